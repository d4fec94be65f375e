// The manufacturing page of a special rule in the defaults, and the base
// kinds the special-rule pages offer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "defaults/catalogue/specialrules.h"
#include "ui/props/defaultssheet.h"
#include "ui/common/controls/buttons.h"
#include "ui/controls/subtypecombo.h"
#include "ui/controls/valueedit.h"

class CSpecialRuleTableItem;
class CDefaultContainer;
class CSpecialRuleBase;
class CSpecialRuleCtrlDlg;
class CKMView;

// The base kinds in their order, each with its code as item data.
void FillBaseKindList(qb::desk::ComboBox& list);
// The first entry with the data, else the first entry.
void SelectByItemData(qb::desk::ComboBox& list, int kind);
// Whether a base kind has parameters of its own (a page of them).
bool HasAttributeParameters(int kind);
// The width of the representation "槽口" (index 2): the item's slot, or
// 0.028 inch when it has none; the edit is enabled only for it.
void ShowRepresentationWidth(int index, qb::desk::Window* edit, CSpecialRuleTableItem* item, float unitfactor);

// A length adjustment in display units (load) or back in core units: the
// first variable's breakpoints and the values of a table expression
// divided or multiplied by the unit factor; any other text unchanged.
std::string ConvertLengthAdjust(const std::string& text, float unitfactor, bool load);

// The bridging-formula chooser of the button beside the bridge formula:
// bridges on teeth or not; true with the chosen formula's name. The
// manufacturing dialogs put theirs in at start; without one the button
// does nothing.
using BridgeFormulaChooser = std::function<bool(qb::desk::Window* parent, bool teeth, std::string* formula)>;
void SetBridgeFormulaChooser(BridgeFormulaChooser chooser);

// The editor of the item's base kind and its panel, made on the page below
// its rename button and filled from the item; owner hears each committed
// change, modified each edit. Released: the panel's window goes first.
void BuildSpecialRuleEditor(qb::desk::Dialog* page, CKMView* view, CSpecialRuleTableItem* item,
                            std::unique_ptr<CSpecialRuleBase>* editor, std::unique_ptr<CSpecialRuleCtrlDlg>* panel,
                            std::function<bool(int)> owner, std::function<void()> modified);
void ReleaseSpecialRuleEditor(std::unique_ptr<CSpecialRuleBase>* editor, std::unique_ptr<CSpecialRuleCtrlDlg>* panel);

class CSpecialRuleManufacturingPage : public CCADDefaultsPropertyPage {
 public:
  CSpecialRuleManufacturingPage(CSpecialRuleTableItem* item, bool editable);
  bool oninitdialog() override;
  void onok() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // The sweep angle lies from 0 to 90 degrees, else the page is kept.
  bool OnKillActive() override;
  // The values shown written into the item; false (nothing written) for a
  // refused pointage.
  bool StoreToItem();
  void EnableTeethControls(bool on);
  void EnableRotaryControls(bool flat);
  // The bridging-formula dialog; its choice into the formula edit.
  bool ChooseBridgeFormula();
  int Representation() const { return representation_; }
  // Told of a new base kind (already in the item), so that the host puts
  // the parameter page of the kind in place.
  std::function<void(int kind)> onkindchanged;

 private:
  CSpecialRuleTableItem* item_;
  CSubtypeComboBox subtype_;
  CEditExpTreeBut expression_;
  // Lengths and the sweep angle are typed as values or expressions, with
  // the keypad; the cost is a plain number.
  CValueEdit height_, slot_, nominal_, actual_, diameter_, extend_;
  CAngleEdit cost_, sweep_;
  int representation_ = 0;
  int flatrotary_ = 0, bendcorner_ = 0;
};

// The parameters of the item's base kind, in the panel of that kind.
class CSpecialRulePage : public CCADDefaultsPropertyPage {
 public:
  CSpecialRulePage(CSpecialRuleTableItem* item, bool editable);
  ~CSpecialRulePage() override;
  bool oninitdialog() override;
  void onok() override;
  // The panel's entries are checked before the page is left or the sheet
  // takes OK: a refused one keeps the page, told and selected.
  bool OnKillActive() override;
  virtual bool ApplyChange(bool mainsizechanged);
  // On the options sheet the entries keep their own flags.
  virtual void SetEditFlag(int flag) { (void)flag; }
  void SetViewAndItem(CKMView* view, CSpecialRuleTableItem* item);
  void RebuildEditor();
  void ReleaseEditor();
  CSpecialRuleBase* GetEditor() const { return editor_.get(); }
  CSpecialRuleCtrlDlg* Panel() const { return panel_.get(); }

 protected:
  virtual void PlaceRenameButton();
  CSpecialRuleTableItem* item_;
  CKMView* view_ = nullptr;
  std::unique_ptr<CSpecialRuleBase> editor_;
  std::unique_ptr<CSpecialRuleCtrlDlg> panel_;
};

// A special rule row's own sheet, made once and kept by the row: its
// manufacturing page and, for a base kind with parameters, the page of
// them, replaced in the sheet (running or not) as the kind changes.
class CSpecialRulePages : public MSpecialRuleSheet {
 public:
  explicit CSpecialRulePages(CSpecialRuleTableItem* item);
  ~CSpecialRulePages() override;
  // 1 on OK, 2 otherwise.
  int Run(void* parentwindow) override;
  CCADDefaultsPropSheet& Sheet() { return sheet_; }
  CSpecialRuleManufacturingPage& Manufacturing() { return *manufacturing_; }
  CSpecialRulePage* Parameters() const;
  void ChangeBaseKind(int kind);

 private:
  CSpecialRuleTableItem* item_;
  CCADDefaultsPropSheet sheet_;
  CSpecialRuleManufacturingPage* manufacturing_ = nullptr;
};

// The special rules whose "Rotary" value is the filter's, from the
// installation's and the user's table; name holds the current rule and,
// after OK, the chosen one ("" for none).
class CRotaryRuleDlg : public qb::desk::Dialog {
 public:
  CRotaryRuleDlg(int filter, std::string name);
  ~CRotaryRuleDlg() override;
  bool oninitdialog() override;
  void onok() override;
  // The rules listed (tests fill the table before the dialog opens).
  CDefaultContainer& Table() { return *table_; }
  bool loadtable = true;
  std::string name;

 private:
  int filter_;
  std::unique_ptr<CDefaultContainer> table_;
};
