// Deleting what a sheet layout holds: print items of its one-up designs,
// and the manual nests of its layout estimator.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"

struct zdoc_tag;

// A row of the print item list: the one-up (from 1) and the item's id.
struct PrintItemRow {
  int oneup = 0;
  int id = 0;
};

// The number of print items the selected rows (ascending) take away: a
// one-up's first print item (id 1) that is selected together with every
// row after it up to the list's end or into the next one-up is not counted.
int CountSelectedPrintItems(const std::vector<PrintItemRow>& rows, const std::vector<int>& selected);

class CDeletePrintItemsDlg : public qb::desk::Dialog {
 public:
  // limit: the most print items that may remain (0 no limit).
  CDeletePrintItemsDlg(zdoc_tag* layout, int limit, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  const std::vector<PrintItemRow>& Rows() const { return rows_; }
  std::vector<std::string> RowTexts() const;
  void SetSelection(const std::vector<int>& rows);
  std::vector<int> Selection() const;
  int Total() const { return total_; }
  int SelectedCount() const { return selected_; }
  int Remaining() const { return remaining_; }
  bool OkEnabled() const;
  bool LimitShown() const { return limitshown_; }

 private:
  void selectionchanged();
  void show();

  std::vector<PrintItemRow> rows_;
  int remaining_ = 0, selected_ = 0, total_ = 0;
  zdoc_tag* layout_;
  int limit_;
  bool limitshown_ = false;
};

class CILDeleteNestDlg : public qb::desk::Dialog {
 public:
  explicit CILDeleteNestDlg(zdoc_tag* layout, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;

  // The rows: the two designs' texts and the nest number.
  struct Row {
    std::string first, second;
    int nest = 0;
  };
  const std::vector<Row>& Rows() const { return rows_; }
  void SetSelection(const std::vector<int>& rows);
  std::vector<int> Selection() const;

 private:
  zdoc_tag* layout_;
  std::vector<Row> rows_;
};
