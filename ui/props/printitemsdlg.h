// Which print items of a design shall print a new layer: every print item
// starts ticked; OK appends the layer to the overlay lists of the ticked
// ones.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"

class QListWidget;
struct zdoc_tag;

class CPrintItemsForLayerDlg : public qb::desk::Dialog {
 public:
  // number: the number appended to each ticked item's overlay list (the
  // new layer's number plus one).
  CPrintItemsForLayerDlg(zdoc_tag* doc, const std::string& layername, int number, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;

  // The print items listed, in list order.
  const std::vector<int>& RowItems() const { return rows_; }
  bool IsTicked(int row) const;
  void SetTicked(int row, bool on);

 private:
  void fit(QListWidget* list);
  zdoc_tag* doc_;
  std::string layername_;
  int number_;
  std::vector<int> rows_;
};
