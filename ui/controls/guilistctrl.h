// The report list of the front end's report windows: every row one band of
// colour across the list, and rows picked by a click anywhere across them.
#pragma once

#include <array>

#include "platform/qt/reportlist.h"

class CGuiListCtrl : public qb::desk::ReportList {
 public:
  // Column settings kept for the owners; the list itself does not read them.
  struct ColumnEntry {
    int kind = 2;
    int value = 0;
  };
  std::array<ColumnEntry, 20> columns;

  void drawitem(qb::desk::reportdrawitem& item) override;
  // Shift extends from the first selected row, Ctrl toggles the row; a
  // click into an empty selection is left to the list's own tracking.
  bool onleftbuttondown(uint32_t flags, int32_t x, int32_t y) override;
};
