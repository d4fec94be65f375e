// The board material of a design on tabbed pages: caliper, cost, test,
// papers and texture. All pages show one board record held in record units
// (millimetres, grams and cost per 1000 square metres) and show lengths in
// the document's units through the sheet's unit factor. The sheet is always
// a child window of a dialog; the 3D board pages reuse its helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "iface/dbrecords.h"
#include "mfg/frontend/boardcontrols.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "ui/common/controls/colourcontrols.h"
#include "ui/controls/valueedit.h"

class CBoardInfoSheet;

// A value box's change told to its page; an answer of 2 refuses it.
constexpr uint32_t WM_VALUE_CHANGED = qb::kMsgUser + 101;

// ---- record units

// True for a unit factor that counts as millimetres.
inline bool IsMetricFactor(float factor) { return factor - 1.0f < 0.005f && 1.0f - factor < 0.005f; }
// The record's lengths, weight and cost between document units (towards
// false) and record units (towards true). Any scale not above 1.005 leaves
// the record as it is.
void ConvertBoardUnits(zidbboard* rec, bool torecord, float scale);
// Cost per 1000 square metres from the cost per 1000 kilograms and the
// weight in grams per 1000 square metres, and back (0 for no weight).
float CostPerArea(float costperweight, float weight);
float CostPerWeight(float costperarea, float weight);
// The cost page's display factors for a unit factor.
struct BoardCostFactors {
  float weight, costperarea, costperweight;
};
BoardCostFactors CostFactors(float unitfactor);
// "%.5f" without trailing zeros and point: 12.5, 3, 0.125.
std::string FormatTestValue(float value);
// At most room - 1 bytes of a box's text into a record field.
void CopyBoardText(char* field, int room, const std::string& text);

// ---- pages

class CBoardPropertyPage : public qb::desk::Dialog {
 public:
  CBoardPropertyPage(uint32_t templateid, zidbboard* record) : qb::desk::Dialog(templateid), record_(record) {}
  virtual void UpdateControls() {}
  virtual void ExchangeBoard(zidbboard* record, int save) { (void)record, (void)save; }
  // Every child control of the page enabled or disabled.
  virtual void SetEditable(int flag);
  virtual void SetUnitFactor(float factor) { unitfactor_ = factor; }
  // The framework's activation: the sheet's editable flag, then a load.
  virtual bool OnSetActive();
  // The value boxes' change (the box's id); answers 0 to accept.
  virtual intptr_t OnValueChanged(uint32_t id) {
    (void)id;
    return 0;
  }
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  void SetRecord(zidbboard* record) { record_ = record; }
  zidbboard* Record() const { return record_; }
  float UnitFactor() const { return unitfactor_; }
  bool Modified() const { return modified_; }
  void SetSheet(CBoardInfoSheet* sheet) { sheet_ = sheet; }
  CBoardInfoSheet* Sheet() const { return sheet_; }

 protected:
  void SetModified() { modified_ = true; }
  zidbboard* record_;
  float unitfactor_ = 1.0f;
  bool modified_ = false;
  CBoardInfoSheet* sheet_ = nullptr;
};

class CBoardCalPage : public CBoardPropertyPage {
 public:
  explicit CBoardCalPage(zidbboard* record) : CBoardPropertyPage(102, record) {}
  void ExchangeBoard(zidbboard* record, int save) override;
  intptr_t OnValueChanged(uint32_t id) override;
  bool oninitdialog() override;
  CValueEdit caliper, insideloss, outsidegain, crrv;

 private:
  float* field(uint32_t id);
  CValueEdit* box(uint32_t id);
};

class CBoardCostPage : public CBoardPropertyPage {
 public:
  explicit CBoardCostPage(zidbboard* record) : CBoardPropertyPage(332, record) {}
  void ExchangeBoard(zidbboard* record, int save) override;
  intptr_t OnValueChanged(uint32_t id) override;
  bool oninitdialog() override;
  CValueEdit costperweight, costperarea, weight;  // 1851, 1852, 1853

 private:
  float read(CValueEdit& box);
};

class CBoardTestPage : public CBoardPropertyPage {
 public:
  explicit CBoardTestPage(zidbboard* record) : CBoardPropertyPage(28320, record) {}
  void ExchangeBoard(zidbboard* record, int save) override;
  void UpdateControls() override;
  intptr_t OnValueChanged(uint32_t id) override;
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  CValueEdit testvalue;  // 1854
  bool Corrugated() const { return corrugated_; }

 private:
  bool corrugated_ = false;
  CFocusNotifyEdit testcode_;
};

class CBoardPapersPage : public CBoardPropertyPage {
 public:
  explicit CBoardPapersPage(zidbboard* record) : CBoardPropertyPage(331, record) {}
  void ExchangeBoard(zidbboard* record, int save) override;
  void SetEditable(int flag) override;
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
};

class CBoardTexturePage : public CBoardPropertyPage {
 public:
  explicit CBoardTexturePage(zidbboard* record) : CBoardPropertyPage(28321, record) {}
  ~CBoardTexturePage() override;
  // Shows the record, read-only; a save writes nothing.
  void ExchangeBoard(zidbboard* record, int save) override;
  bool oninitdialog() override;
  CBoardTextureCtrl texture;
};

// ---- the sheet

class CBoardInfoSheet : public qb::desk::Window {
 public:
  static constexpr uint32_t kFirstTabId = 3560;
  CBoardInfoSheet(const std::string& caption, qb::desk::Window* parent, zidbboard* record, int firstpage,
                  int papersallowed, int textureallowed);
  ~CBoardInfoSheet() override;

  // A child window of parent; false when it could not be made.
  bool Create(qb::desk::Window* parent);
  // Loads (save 0) a record, correcting the page set first, or stores the
  // pages into it (save 1); nothing for a null record.
  virtual void SetBoard(zidbboard* record, int save);

  // The pages in the sheet, in tab order, and the one shown.
  const std::vector<CBoardPropertyPage*>& Pages() const { return pages_; }
  CBoardPropertyPage* ActivePage() const { return active_; }
  void ActivatePage(CBoardPropertyPage* page);
  bool HasPage(const CBoardPropertyPage* page) const;
  // The tab of a place, null when there is none.
  qb::desk::Button* Tab(size_t index) const { return index < tabs_.size() ? tabs_[index].get() : nullptr; }
  // The tabs and pages together, in the sheet's client units.
  qb::winrect TabRect() const;

  int Editable() const { return editable_; }
  void StoreEditable(int flag) { editable_ = flag; }
  zidbboard* Board() const { return record_; }

  CBoardCalPage cal;
  CBoardCostPage cost;
  CBoardPapersPage papers;
  CBoardTexturePage texture;
  CBoardTestPage test;

  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

 private:
  void AddPage(CBoardPropertyPage* page);
  void RemovePage(CBoardPropertyPage* page);
  bool WantsPapers(const zidbboard* record) const;
  bool WantsTexture(const zidbboard* record) const;
  void layout();

  std::string caption_;
  zidbboard* record_;
  int firstpage_;
  int papersallowed_, textureallowed_;
  int editable_ = 1;
  std::vector<CBoardPropertyPage*> pages_;
  std::vector<std::unique_ptr<qb::desk::Button>> tabs_;
  CBoardPropertyPage* active_ = nullptr;
};

void SetSheetUnitFactor(CBoardInfoSheet* sheet, float factor);
void SetSheetEditable(CBoardInfoSheet* sheet, int flag);
