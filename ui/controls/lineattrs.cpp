/*
 * Fills and paints the owner-drawn lists from which a line's colour, style, width or complete line
 * type is picked. A row's meaning lies in its item data: a pen number, a style number, a width in
 * quarter points or a pointer to a line type. Both the painters and the selection methods work
 * from that value and not from the row's position. DrawNormal and DrawSelected sort the draw
 * requests into the two looks of a row. In the line type list, NoteTypeName has to see the names
 * before painting, because the widest one decides where the line samples begin.
 */
#include "ui/controls/lineattrs.h"

#include <QWidget>
#include <cstdio>

#include "iface/ruletypes.h"
#include "iface/screen.h"
#include "platform/base/resources.h"
#include "platform/qt/qtdc.h"

using qb::desk::getsyscolour;
using qb::desk::listdrawitem;
using qb::desk::syscolour;

namespace {

// Half the height is rounded down and taken from the bottom, so a row from 0 to 15 gives 8.
int middlerow(const qb::winrect& r) { return r.bottom - (r.bottom - r.top) / 2; }

qb::dcrect dcr(int l, int t, int r, int b) { return qb::dcrect{l, t, r, b}; }

// Four strips one pixel thick, all inside the rectangle, whose right and bottom edges are
// exclusive.
void framerect(qb::DeviceContext* dc, const qb::winrect& r, qb::colorref c) {
  if (r.empty()) return;
  dc->fillrect(dcr(r.left, r.top, r.right, r.top + 1), c);
  dc->fillrect(dcr(r.left, r.bottom - 1, r.right, r.bottom), c);
  dc->fillrect(dcr(r.left, r.top, r.left + 1, r.bottom), c);
  dc->fillrect(dcr(r.right - 1, r.top, r.right, r.bottom), c);
}

// The rows' texts are the front end's own (the rule-type names of the
// resources, numbers), so UTF-8.
int textwidth(qb::desk::QtDC* dc, const std::string& text) {
  int32_t w = 0, h = 0;
  // A text that cannot be measured counts as having no width.
  return dc->textextentutf8(text, &w, &h) ? w : 0;
}

int textheight(qb::desk::QtDC* dc) { return dc->textmetrics().height; }

// One line, vertically centred; left-aligned, right-aligned or centred.
enum class align { left, right, centre };
void drawline(qb::desk::QtDC* dc, const std::string& text, const qb::winrect& r, align a) {
  const int w = textwidth(dc, text);
  int x = r.left;
  // A text wider than the rectangle starts left of it here, and the clip below cuts off its
  // beginning.
  if (a == align::right) x = r.right - w;
  if (a == align::centre) x = r.left + (r.width() - w) / 2;
  const int y = r.top + (r.height() - textheight(dc)) / 2;
  dc->settextalign(qb::dcalign::top);
  // Whatever clip the caller had set is dropped and not put back: the context has none on return.
  dc->setcliprect(nullptr);
  const qb::dcrect clip = dcr(r.left, r.top, r.right, r.bottom);
  dc->setcliprect(&clip);
  dc->textoututf8(x, y, text);
  dc->setcliprect(nullptr);
}

void fill(qb::DeviceContext* dc, const qb::winrect& r, qb::colorref c) {
  dc->fillrect(dcr(r.left, r.top, r.right, r.bottom), c);
}

}  // namespace

int LineWidthPixels(int quarterpoints) {
  const double points = quarterpoints * 0.25;
  // Points become millimetres at 25.4/72 and then pixels of 0.29 mm, with the fraction cut off.
  // For 18 quarter points that is 4.5 points, 1.5875 mm and 5.47, so 5 pixels; 2 quarter points
  // come to 0.6 and are raised to 1 so that a thin line stays visible.
  const int pixels = static_cast<int>(points * 25.4 / 72.0 / 0.29);
  return pixels < 1 ? 1 : pixels;
}

// ---------------------------------------------------------------- shared

int CLineAttrListBox::additem(const std::string& text, uintptr_t data) {
  const int index = addstring(text);
  // A failed insertion returns a negative index, and there is then no row to carry the data.
  if (index >= 0) setitemdata(index, data);
  return index;
}

uintptr_t CLineAttrListBox::GetSelectedData() const {
  const int index = getcursel();
  // The result 0 is ambiguous: it stands for no selection, but also for a selected row whose data
  // is 0, such as the colour list's last row.
  return index >= 0 && getsel(index) ? getitemdata(index) : 0;
}

void CLineAttrListBox::SelectByData(uintptr_t v) {
  clearselection();
  // Searching from the end picks the last of several rows with equal data, where SelectFirstByData
  // picks the first. Without a match nothing stays selected.
  for (int k = getcount() - 1; k >= 0; --k)
    if (getitemdata(k) == v) {
      setcursel(k);
      return;
    }
}

void CLineAttrListBox::SelectFirstByData(intptr_t v) {
  clearselection();
  // A negative value is a request for no selection; cast to the unsigned item data it would
  // otherwise be compared as a huge number.
  if (v < 0) return;
  for (int k = 0; k < getcount(); ++k)
    if (getitemdata(k) == static_cast<uintptr_t>(v)) {
      setcursel(k);
      return;
    }
}

void CLineAttrListBox::RefreshSelection() {
  // Read before the selection is cleared, as it is needed to set the same row again.
  const int index = getcursel();
  if (index < 0) return;
  clearselection();
  setcursel(index);
  if (QWidget* w = widget()) w->update();
}

bool CLineAttrListBox::DrawNormal(const listdrawitem& item) {
  const bool selected = (item.state & qb::desk::kItemSelected) != 0;
  // Also true for a selected row that is drawn entire. The painters therefore test this first and
  // DrawSelected second, so that the selected look ends up on top.
  return (item.action & qb::desk::kDrawEntire) != 0 || (!selected && (item.action & qb::desk::kDrawSelect) != 0);
}

bool CLineAttrListBox::DrawSelected(const listdrawitem& item) {
  const bool selected = (item.state & qb::desk::kItemSelected) != 0;
  return selected && (item.action & (qb::desk::kDrawEntire | qb::desk::kDrawSelect)) != 0;
}

// ---------------------------------------------------------------- colours

void CLineColorListBox::Fill() {
  resetcontent();
  // The text is the same in each row and is not painted; the pen number tells the rows apart. Pens
  // 1 to 26 take indexes 0 to 25, and pen 0 comes last at index 26.
  for (int pen = 1; pen <= 26; ++pen) additem("Color", static_cast<uintptr_t>(pen));
  additem("Color", 0);
}

void CLineColorListBox::drawitem(listdrawitem& item) {
  if (item.dc == nullptr) return;
  const int pen = static_cast<int>(item.data);
  const qb::colorref colour = static_cast<qb::colorref>(iGetPenColorref(pen));
  // The inset leaves room for the one-pixel selection frame, so a change of selection can redraw
  // the frame without touching the swatch.
  const qb::winrect swatch{item.rect.left + 5, item.rect.top + 2, item.rect.right - 5, item.rect.bottom - 2};
  if ((item.action & qb::desk::kDrawEntire) != 0) {
    fill(item.dc, swatch, colour);
    if (pen == 0) {
      // The row without a colour says so on its (white) swatch.
      const std::string text(qb::res::string(23647));
      int32_t w = 0, h = 0;
      item.dc->textextentutf8(text, &w, &h);
      item.dc->settextalign(qb::dcalign::top);
      item.dc->textoututf8(swatch.left + (swatch.width() - w) / 2, swatch.top + (swatch.height() - h) / 2, text);
    }
  }
  const bool selected = (item.state & qb::desk::kItemSelected) != 0;
  if (DrawSelected(item))
    framerect(item.dc, item.rect, getsyscolour(syscolour::highlight));
  else if (!selected && (item.action & qb::desk::kDrawSelect) != 0)
    framerect(item.dc, item.rect, getsyscolour(syscolour::window));
}

// ---------------------------------------------------------------- styles

void CLineStyleListBox::Fill() {
  resetcontent();
  setitemheight(14);
  // The style numbers have gaps, so a row's index is not its style: index 4 holds style 10.
  for (int style : {0, 1, 2, 3, 10, 20, 30, 40, 50, 60, 70}) additem("Style", static_cast<uintptr_t>(style));
}

void CLineStyleListBox::drawitem(listdrawitem& item) {
  if (item.dc == nullptr) return;
  const int x = item.rect.left + 5, length = item.rect.width() - 10, y = middlerow(item.rect);
  const int style = static_cast<int>(item.data);
  if (DrawNormal(item)) {
    fill(item.dc, item.rect, getsyscolour(syscolour::window));
    iDrawStyledLine(item.dc, 1, style, 1, x, y, length);
  }
  if (DrawSelected(item)) {
    fill(item.dc, item.rect, getsyscolour(syscolour::highlight));
    iDrawStyledLine(item.dc, 0, style, 1, x, y, length);
  }
}

// ---------------------------------------------------------------- widths

void CLineWidthListBox::Fill() {
  resetcontent();
  static const struct {
    const char* text;
    int data;
  } kWidths[] = {{"Width 0.5", 2},  {"Width .75", 3}, {"Width 1.0", 4}, {"Width 1.25", 5},
                 {"Width 1.5", 6},  {"Width 2", 8},   {"Width 2.5", 10}, {"Width 3", 12},
                 {"Width 3.5", 14}, {"Width 4", 16},  {"Width 4.5", 18}};
  // The data is in quarter points, so "Width 2.5" carries 10. The painter makes its label from
  // this number, "2.50", and not from the text.
  for (const auto& w : kWidths) additem(w.text, static_cast<uintptr_t>(w.data));
}

void CLineWidthListBox::drawitem(listdrawitem& item) {
  if (item.dc == nullptr) return;
  const int quarters = static_cast<int>(item.data);
  const double points = quarters * 0.25;
  const int pixels = LineWidthPixels(quarters);
  char label[32];
  std::snprintf(label, sizeof label, "%.2lf", points);
  // Reserving the room of a fixed sample lets the bars of all rows end at the same place. If it
  // measures 24 in a row from 0 to 100, the bar runs from 5 to 66 and the label from 69 to 95.
  const int r = textwidth(item.dc, "9.99");
  const int mid = middlerow(item.rect);
  // The bar comes out exactly as high as the pixel count, odd or even: 5 pixels around a middle of
  // 8 give 5 to 10.
  const qb::winrect bar{item.rect.left + 5, mid + pixels / 2 - pixels, item.rect.right - r - 10, mid + pixels / 2};
  // Reaching two pixels past the row above and below keeps the clip in drawline from trimming the
  // digits; the centring is unaffected.
  const qb::winrect labelrect{item.rect.right - r - 7, item.rect.top - 2, item.rect.right - 5, item.rect.bottom + 2};
  const qb::colorref oldtext = item.dc->textcolor();
  const qb::colorref oldbk = item.dc->bkcolor();
  const qb::dcbkmode oldmode = item.dc->bkmode();
  if (DrawNormal(item)) {
    fill(item.dc, item.rect, getsyscolour(syscolour::window));
    fill(item.dc, bar, getsyscolour(syscolour::windowtext));
    item.dc->settextcolor(getsyscolour(syscolour::windowtext));
    item.dc->setbkmode(qb::dcbkmode::transparent);
    drawline(item.dc, label, labelrect, align::left);
  }
  if (DrawSelected(item)) {
    fill(item.dc, item.rect, getsyscolour(syscolour::highlight));
    fill(item.dc, bar, getsyscolour(syscolour::highlighttext));
    item.dc->settextcolor(getsyscolour(syscolour::highlighttext));
    item.dc->setbkcolor(getsyscolour(syscolour::highlight));
    item.dc->setbkmode(qb::dcbkmode::transparent);
    drawline(item.dc, label, labelrect, align::left);
  }
  item.dc->settextcolor(oldtext);
  item.dc->setbkcolor(oldbk);
  item.dc->setbkmode(oldmode);
}

// ---------------------------------------------------------------- line types

void CLineTypeListBox::NoteTypeName(const std::string& name) {
  // Measured in the font the rows are drawn in.
  qb::desk::QtDC dc(1, 1);
  const int w = textwidth(&dc, name);
  // The name is stored along with its width because drawitem measures it again on the context it
  // paints to.
  if (w > widestwidth_) {
    widestwidth_ = w;
    widest_ = name;
  }
}

void CLineTypeListBox::AddLineType(PlotStyleLineType* entry) {
  if (entry == nullptr) return;
  // The row holds the pointer itself, so the entry must live for as long as the row does.
  additem(entry->name, reinterpret_cast<uintptr_t>(entry));
}

void CLineTypeListBox::drawitem(listdrawitem& item) {
  auto* entry = reinterpret_cast<PlotStyleLineType*>(item.data);
  if (entry == nullptr || item.dc == nullptr) return;
  const qb::winrect& rc = item.rect;
  const int w = textwidth(item.dc, widest_);
  // The start depends on the widest name and not on this row's, which lines the samples up. With a
  // width of 60 in a row from 0 to 200, the sample starts at 65 and is 130 long.
  const int x = rc.left + w + 5, length = rc.right - 5 - x, y = middlerow(rc);
  char number[16];
  std::snprintf(number, sizeof number, "%d", entry->number);
  const int nw = textwidth(item.dc, number);
  const qb::winrect numberrect{rc.right - 5 - nw - 1, rc.top, rc.right - 5, rc.bottom};
  const qb::winrect namerect{rc.left + 2, rc.top, rc.right, rc.bottom};
  const qb::colorref oldtext = item.dc->textcolor();
  const qb::colorref oldbk = item.dc->bkcolor();
  const qb::dcbkmode oldmode = item.dc->bkmode();
  const int pixels = LineWidthPixels(entry->width);
  item.dc->setbkmode(qb::dcbkmode::transparent);
  if (DrawNormal(item)) {
    fill(item.dc, rc, getsyscolour(syscolour::window));
    iDrawStyledLine(item.dc, entry->pen, entry->style, pixels, x, y, length);
    item.dc->settextcolor(getsyscolour(syscolour::windowtext));
    drawline(item.dc, entry->name, namerect, align::left);
    if (shownumbers_ != 0) {
      // The number on its own ground, as a text cell is drawn opaque: the
      // sample running through it would read as a minus sign.
      // A text cell's ground reaches past the glyphs: the sample stops a
      // little before the digits instead of running into them.
      fill(item.dc, qb::winrect{numberrect.left - 3, rc.top, numberrect.right, rc.bottom}, getsyscolour(syscolour::window));
      drawline(item.dc, number, numberrect, align::right);
    }
  }
  if (DrawSelected(item)) {
    // Only the name's cell is highlighted, and it stops just short of the sample, so the line
    // keeps its colours on the window ground. When the row loses the selection, the normal branch
    // repaints its full width.
    fill(item.dc, qb::winrect{rc.left + 2, rc.top, rc.left + w + 4, rc.bottom}, getsyscolour(syscolour::highlight));
    iDrawStyledLine(item.dc, entry->pen, entry->style, pixels, x, y, length);
    item.dc->settextcolor(getsyscolour(syscolour::highlighttext));
    item.dc->setbkcolor(getsyscolour(syscolour::highlight));
    drawline(item.dc, entry->name, namerect, align::left);
    if (shownumbers_ != 0) {
      fill(item.dc, qb::winrect{numberrect.left - 3, rc.top, numberrect.right, rc.bottom}, getsyscolour(syscolour::highlight));
      drawline(item.dc, number, numberrect, align::right);
    }
  }
  // Both branches change these settings, so the context is handed back as it came.
  item.dc->settextcolor(oldtext);
  item.dc->setbkcolor(oldbk);
  item.dc->setbkmode(oldmode);
}
