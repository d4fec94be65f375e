// The rule-type combo: entries that stand for a rule code, and entries that
// are a rule type's name only (a special rule of the design), the last one
// "其它..." for more. The hatch property control lists its rule types here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/qt/controls.h"
#include "ui/controls/linetypectrl.h"

struct zdoc_tag;
struct zview_tag;

class CKMView;

class CLineTypeComboBox : public qb::desk::ComboBox, public CLineTypeCtrl {
 public:
  // Entries of no code: a rule by its name.
  static constexpr int32_t kNoCode = kNamed;
  CLineTypeComboBox();
  ~CLineTypeComboBox() override;
  // An entry showing text of the type (a code, kNamed for a rule by its
  // name, kMore for the closing "其它...").
  int AddEntry(const std::string& text, int type);
  // The rule code of an entry; kNoCode for names, "其它..." and none.
  int32_t CodeAt(int index) const;
  // The first entry of that code; false (no selection change) when none.
  bool SelectRuleCode(int code);
  // From now on the drop-down draws each entry's name in a text column as
  // wide as the widest name needs and a sample of its rule beside it: the
  // picture of a special rule's kind (found by name in the active view's
  // design), a line for any other rule, nothing for "其它...".
  void DrawSamples();

  // The design's pending special rule, else the current type (added by
  // its number when missing).
  void SelectCurrentType(CKMView* view) override;
  // The pending special rule or the current type as SelectCurrentType
  // finds them; a type the list lacks is added before "其它..." with its
  // name when asked to, else the first entry becomes the view's choice.
  void SelectDefaultType(CKMView* view, bool addifmissing);
  // Selects the entry and keeps it as the view's choice: a rule by its
  // name waits in the design, a code becomes the type new lines get.
  void RememberSelection(CKMView* view, int index) override;
  // The first entry of the type (a named one by the type's display name),
  // added before "其它..." when missing.
  void SelectType(CKMView* view, int type);
  // A rule type chosen for the design outside the list (a type of 0 or
  // more, design views only): a plain type becomes the type new lines get
  // and the list is filled again; kNamed or more takes up the rule the
  // design last named for the current layer's kind of tool, when listed.
  // The design remembers the choice for that kind.
  void ApplyTypeToDocument(CKMView* view, int type);
  void SetDefaultPointage(CKMView* view, int pointage) override;
  // Redrawn with the samples of the style.
  void ApplyPlottingStyle() override;
  // The entry remembered for the view, -1 without one.
  int Remembered(const CKMView* view) const;
  void ForgetView(const CKMView* view) { remembered_.erase(view); }

  // ---- the rule-type list's primitives: the combo's own
  int AddString(const std::string& text) override { return addstring(text); }
  int InsertString(int index, const std::string& text) override { return insertstring(index, text); }
  void DeleteString(int index) override;
  void ResetList() override { resetcontent(); }
  void SetItemPointer(int index, CLineTypeEntry* entry) override;
  CLineTypeEntry* GetItemPointer(int index) const override;
  int GetCount() const override { return getcount(); }
  int GetCurSel() const override { return getcursel(); }
  void SetCurSel(int index) override { setcursel(index); }
  std::string GetText(int index) const override { return getlbtext(index); }
  int FindItemText(const std::string& text) const override;
  // At most twenty lines, fewer where the screen would not hold them.
  void SizeDropDown() override;
  // Filled for the view, its remembered entry selected again, the list
  // kept in the design.
  void AttachView(CKMView* view) override;
  // The design keeps what the list offers, so that a new special rule
  // never takes the code of a name listed here.
  void StoreListInDocument(CKMView* view);

 private:
  // The design's pending special rule selected when the list has it.
  bool SelectPendingRule(CKMView* view);
  // The items' texts by row, following the combo's model whoever changes
  // it; made on the first search.
  struct TextIndex;
  TextIndex& textindex() const;
  mutable std::unique_ptr<TextIndex> textindex_;
};

// The sample picture of an entry of a special rule by its name in the
// design (0 without one).
uint32_t SpecialRuleSampleOf(zdoc_tag* doc, zview_tag* view, const std::string& name);

// The rule types the hatch control offers (211, 7, 84, 0, 207 to 210 by
// their names, "类型 %d" for a code without one) and "其它...".
void FillHatchRuleTypes(CLineTypeComboBox* combo, zdoc_tag* doc, zview_tag* view);
// The rule type of a hatch shown: an integer text selects that code; a
// name is selected, added before "其它..." when the list lacks it. An empty
// text counts as "0".
void SetHatchRuleType(CLineTypeComboBox* combo, const std::string& text, int pointsize);
// The rule type read back: the selected entry's code as decimal, or its
// text for a name; "" without a selection.
std::string GetHatchRuleType(const CLineTypeComboBox* combo);
