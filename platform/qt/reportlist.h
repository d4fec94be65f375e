// A report list (rows of texts under column headings) whose rows its owner
// code paints and whose clicks its owner code handles.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/window.h"

namespace qb::desk {

class QtDC;

// Row states.
enum : uint32_t { kRowSelected = 0x2, kRowFocused = 0x1 };
enum class columnalign : uint8_t { left, right, centre };

struct reportdrawitem {
  int row = -1;
  uint32_t state = 0;
  QtDC* dc = nullptr;
  winrect rect;     // the row in dc
  int32_t clientright = 0;  // the right edge of the list's client area in dc
};

class ReportList : public Window {
 public:
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }

  bool createlist(const winrect& rect, Window* parent, uint32_t id);

  // -1 when the column cannot be made.
  int insertcolumn(int index, const std::string& heading, int width, columnalign align = columnalign::left);
  // False for a column that does not exist.
  bool getcolumn(int index, std::string* heading) const;
  int getcolumnwidth(int index) const;
  int insertitem(int index, const std::string& text);
  bool setitemtext(int row, int column, const std::string& text);
  std::string getitemtext(int row, int column) const;
  int getitemcount() const;
  uint32_t getitemstate(int row, uint32_t mask) const;
  void setitemstate(int row, uint32_t state, uint32_t mask);
  int getselectedcount() const;
  // The row under a client point, -1 for none.
  int hittest(int32_t x, int32_t y) const;
  bool hasfocus() const;

  // Paints one row; plain texts here.
  virtual void drawitem(reportdrawitem& item);
  // A left press (flags: kModShift, kModControl); true when it is
  // consumed, false for the list's own handling.
  virtual bool onleftbuttondown(uint32_t flags, int32_t x, int32_t y) {
    (void)flags, (void)x, (void)y;
    return false;
  }
};

}  // namespace qb::desk
