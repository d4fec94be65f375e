/*
 * Paints the rows of a report list and decides which rows a left click selects. The two halves
 * meet in the row state flags: the click handler sets and clears kRowSelected and kRowFocused and
 * then asks the widget to repaint, and the painter reads kRowSelected to choose the colours of the
 * band.
 */
#include "ui/controls/guilistctrl.h"

#include <QWidget>

#include "platform/base/winmsg.h"
#include "platform/qt/ownerlists.h"
#include "platform/qt/qtdc.h"

using qb::desk::getsyscolour;
using qb::desk::syscolour;

void CGuiListCtrl::drawitem(qb::desk::reportdrawitem& item) {
  qb::desk::QtDC* dc = item.dc;
  if (dc == nullptr) return;
  int count = 0;
  while (getcolumn(count, nullptr)) ++count;
  const bool selected = (item.state & qb::desk::kRowSelected) != 0;
  const qb::colorref back = getsyscolour(selected ? syscolour::highlight : syscolour::window);
  const qb::colorref ink = getsyscolour(selected ? syscolour::highlighttext : syscolour::windowtext);
  const qb::colorref oldtext = dc->textcolor();
  const qb::dcbkmode oldmode = dc->bkmode();
  dc->fillrect(qb::dcrect{item.rect.left, item.rect.top, item.rect.right, item.rect.bottom}, back);
  dc->settextcolor(ink);
  dc->setbkmode(qb::dcbkmode::transparent);
  dc->settextalign(qb::dcalign::top);
  int x = item.rect.left;
  for (int c = 0; c < count; ++c) {
    const int width = getcolumnwidth(c);
    const std::string text = getitemtext(item.row, c);
    int32_t w = 0, h = 0;
    dc->textextentutf8(text, &w, &h);
    // Clipping to the column keeps a long text from running into its neighbour.
    const qb::dcrect clip{x + 1, item.rect.top, x + width, item.rect.bottom};
    dc->setcliprect(&clip);
    dc->textoututf8(x + 1, item.rect.top + (item.rect.bottom - item.rect.top - h) / 2, text);
    dc->setcliprect(nullptr);
    x += width;
  }
  // The band goes on to the list's right edge.
  if (x < item.clientright) dc->fillrect(qb::dcrect{x, item.rect.top, item.clientright, item.rect.bottom}, back);
  dc->settextcolor(oldtext);
  dc->setbkmode(oldmode);
}

bool CGuiListCtrl::onleftbuttondown(uint32_t flags, int32_t x, int32_t y) {
  (void)x;
  // The fixed x of 1 makes the hit test depend on the height alone, so a click beyond the last
  // column still finds its row.
  const int row = hittest(1, y);
  if (row < 0) return false;
  setfocus();
  if (!hasfocus()) return true;
  // Counted before the loops below change the selection, because the return value depends on the
  // state the click found.
  const int before = getselectedcount();
  const bool ctrl = (flags & qb::kModControl) != 0, shift = (flags & qb::kModShift) != 0;
  const uint32_t both = qb::desk::kRowSelected | qb::desk::kRowFocused;
  if (!ctrl || shift) {
    if (!shift) {
      for (int k = 0; k < getitemcount(); ++k) setitemstate(k, 0, both);
    } else if (before > 0) {
      int first = -1;
      for (int k = 0; k < getitemcount() && first < 0; ++k)
        if (getitemstate(k, qb::desk::kRowSelected) != 0) first = k;
      const int lo = first < row ? first : row, hi = first < row ? row : first;
      // Fills in only the rows between the two ends. With row 2 selected and a click on row 6,
      // rows 3 to 5 are set here and row 6 at the end of the method.
      for (int k = lo + 1; k < hi; ++k) setitemstate(k, qb::desk::kRowSelected, qb::desk::kRowSelected);
    }
  }
  if (ctrl && getitemstate(row, qb::desk::kRowSelected) != 0)
    setitemstate(row, 0, both);
  else
    setitemstate(row, both, both);
  if (QWidget* w = widget()) w->update();
  // A plain click into an empty selection lets the list track a drag; the
  // list's own handling would undo what a modifier did here.
  return before != 0 || ctrl || shift;
}
