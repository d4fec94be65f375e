// The view style dialog: picks the current plotting style, changes the pen
// of each line type, saves a style under a new name and deletes the user's
// styles. Closing it writes the user's style file and announces the change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/dialog.h"
#include "ui/common/controls/buttons.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/controls/lineattrs.h"

class CTableData;
namespace qb::desk {
class ComboBox;
}

// Refuses a name a system or user style already has.
class PlottingStypeNameValidator : public CSimpleLineDialog::LineValidator {
 public:
  bool Validate(const std::string& name) override;
};

class CPlottingStyleDialog : public qb::desk::Dialog {
 public:
  explicit CPlottingStyleDialog(qb::desk::Window* parent = nullptr);
  ~CPlottingStyleDialog() override;
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  qb::desk::ComboBox* StyleCombo() const;
  CLineTypeListBox& LineTypes() { return types_; }
  CLineColorListBox& Colours() { return colours_; }
  CLineWidthListBox& Widths() { return widths_; }
  CLineStyleListBox& Styles() { return styles_; }
  bool IsModified() const { return modified_; }
  // The row of the style combo's entry, null for none.
  CTableData* RowOf(int item) const;

  // The handlers of the controls, as their notifications run them.
  void OnStyleSelected();
  void OnLineSelected();
  void OnPenChanged();
  void OnSaveAs();
  void OnDelete();

 private:
  struct styleitem {
    int system = 0;
    CTableData* row = nullptr;
  };
  void fillstylecombo(const std::string& select);
  void loadstyle(CTableData* row);
  void storeentries(CTableData* row);
  bool querysavemodified(bool ask, bool* savedasnew, std::string* newname);
  // The name dialog; false when cancelled.
  bool askname(std::string& name);
  void freeitems();
  int selecteditem() const;
  PlotStyleLineType* selectedentry() const;

  CLineTypeListBox types_;
  CLineColorListBox colours_;
  CLineWidthListBox widths_;
  CLineStyleListBox styles_;
  CPngButton deletebutton_, saveasbutton_;
  std::vector<std::unique_ptr<styleitem>> items_;
  std::vector<std::unique_ptr<PlotStyleLineType>> entries_;
  // The style the entries were loaded from (a copy: the records go with
  // every refill of the combo).
  styleitem previous_;
  bool hasprevious_ = false;
  bool modified_ = false;
  qb::desk::Window* parent_;
};

// Runs the dialog modally (the design view's command).
void RunPlottingStyleDialog(qb::desk::Window* parent);
