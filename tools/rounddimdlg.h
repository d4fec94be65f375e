// The rounded dimensions of a design: the dimensions whose shown value is
// rounded, with their shown and actual values; rows picked in the list are
// selected in the view, and the picked ones, or all, are reset to show
// their actual values.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"

class CKMView;
struct zselitemref;

// The reset command for the items of the selection text.
std::string ResetRoundedText(const std::string& items);

class CWarningRoundDimDlg : public qb::desk::Dialog {
 public:
  explicit CWarningRoundDimDlg(CKMView* view);
  ~CWarningRoundDimDlg() override;
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

  int Count() const { return static_cast<int>(rows_.size()); }
  // Shown and actual value of a row.
  std::string RowText(int row, int column) const;
  // The rows picked in the list go into the view's selection.
  void SelectRows(const std::vector<int>& rows);
  void ResetSelected();
  void ResetAll();

 private:
  void freelists();
  CKMView* view_;
  zselitemref* rounded_ = nullptr;
  zselitemref* single_ = nullptr;
  struct row {
    zselitemref* ref;
    std::string shown, actual;
  };
  std::vector<row> rows_;
};

// After a design was opened: the warning, when the user's options ask for
// it and the design holds rounded dimensions.
void WarnRoundedDimensions(CKMView* view);
