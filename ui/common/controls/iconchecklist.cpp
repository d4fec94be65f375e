/*
 * Keeps the checkable lines in parallel vectors indexed by line number, while the list widget
 * holds the rows and stores that number as the row's item data. AddItem fills both sides; drawing,
 * measuring and the keys go from row to line through the item data. Mouse clicks go from a point
 * to a line through the cell rectangles, which are viewport positions and so must be rebuilt by
 * RecalcIconRects after scrolling. A user's change ends in toggle, which flips the check and
 * notifies the parent window.
 */
#include "ui/common/controls/iconchecklist.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QWidget>
#include <algorithm>
#include <stdexcept>

#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"

namespace {

// Null when the window has no widget or its widget is not a QListWidget, so callers must test the
// result.
QListWidget* listof(const qb::desk::Window* w) { return qobject_cast<QListWidget*>(w->widget()); }

void frame(qb::desk::QtDC* dc, const qb::winrect& r, qb::colorref tl, qb::colorref br) {
  dc->fillrect({r.left, r.top, r.right, r.top + 1}, tl);
  dc->fillrect({r.left, r.top, r.left + 1, r.bottom}, tl);
  // The bottom and right strips come last, so the top-right and bottom-left corners take the br
  // colour.
  dc->fillrect({r.left, r.bottom - 1, r.right, r.bottom}, br);
  dc->fillrect({r.right - 1, r.top, r.right, r.bottom}, br);
}

// A checked cell is sunk in by a full two-pixel edge; an unchecked one
// stands out by a one-pixel outer edge (light above, dark shadow below).
void edge(qb::desk::QtDC* dc, const qb::winrect& r, bool sunken) {
  const qb::colorref highlight = qb::rgbcolor(255, 255, 255), shadow = qb::rgbcolor(160, 160, 160);
  const qb::colorref light = qb::rgbcolor(227, 227, 227), darkshadow = qb::rgbcolor(105, 105, 105);
  if (!sunken) {
    frame(dc, r, light, darkshadow);
    return;
  }
  frame(dc, r, shadow, highlight);
  frame(dc, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, darkshadow, light);
}

// The picture over what the cell holds, its transparent parts letting the
// cell's colour through.
void drawpicture(qb::desk::QtDC* dc, const QImage& picture, int x, int y, const qb::winrect& clip, qb::colorref under) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  for (int j = 0; j < image.height(); ++j) {
    for (int i = 0; i < image.width(); ++i) {
      const int px = x + i, py = y + j;
      // Clipped by hand, as a picture larger than the cell would otherwise paint outside it.
      if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
      const QRgb p = image.pixel(i, j);
      const int a = qAlpha(p);
      if (a == 0) continue;
      // Weighted by alpha and rounded down: over 200, below 100 and a 128 give (100 * 127 + 200 *
      // 128) / 255 = 150.
      auto mix = [a](int over, int below) { return static_cast<uint8_t>((below * (255 - a) + over * a) / 255); };
      dc->setpixel(px, py, qb::rgbcolor(mix(qRed(p), qb::redof(under)), mix(qGreen(p), qb::greenof(under)),
                                        mix(qBlue(p), qb::blueof(under))));
    }
  }
}

// Right and bottom are exclusive, so the empty rectangle of a line out of view contains no point.
bool inside(const qb::winrect& r, qb::winpoint p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// Returns the row the list gave the text, not the line number; the methods that take a line expect
// the latter, which is the count before the call.
int CIconCheckList::AddItem(const std::string& text, uint32_t toolbarid, qb::colorref background, bool checked) {
  const int line = Count();
  texts_.push_back(text);
  textrects_.push_back({});
  ids_.push_back(toolbarid);
  icons_.push_back({});
  backgrounds_.push_back(background);
  images_.emplace_back();
  checks_.push_back(checked ? 1 : 0);
  enabled_.push_back(1);
  // Each line is as high as its own text needs.
  setvariableheights();
  // The vectors are filled first, so that measuring or drawing the new row finds its text and
  // state.
  const int index = addstring(text);
  if (index >= 0) setitemdata(index, static_cast<uintptr_t>(line));
  // The cell is 4 pixels higher than the icon in a clickable list: 19 for the default height of
  // 15.
  if (getitemheight() < CellHeight()) setitemheight(CellHeight());
  RecalcIconRects();
  return index;
}

void CIconCheckList::SetLineImage(int line, const QImage& image) {
  // A negative line also raises std::out_of_range, because the cast turns it into a huge index.
  images_.at(static_cast<size_t>(line)) = image;
  invalidate(false);
}

// Enabling a line again does not bring back its earlier check.
void CIconCheckList::SetEnabled(int line, bool enabled) {
  enabled_.at(static_cast<size_t>(line)) = enabled ? 1 : 0;
  if (!enabled) checks_.at(static_cast<size_t>(line)) = 0;
  invalidate(true);
}

int CIconCheckList::GetCheck(int line) const { return checks_.at(static_cast<size_t>(line)); }

int CIconCheckList::IsEnabled(int line) const { return enabled_.at(static_cast<size_t>(line)); }

// Disabled lines keep the state they have. The parent is told once, after the checks are stored,
// and gets value as passed: 5 is stored as 1 but sent as 5.
void CIconCheckList::SetAllChecks(int value) {
  for (size_t n = 0; n < checks_.size(); ++n)
    if (enabled_[n] != 0) checks_[n] = static_cast<uint16_t>(value != 0 ? 1 : 0);
  if (qb::desk::Window* p = parent())
    p->sendmessage(kMsgAllChecksSet, static_cast<uintptr_t>(handle()), static_cast<intptr_t>(value));
  invalidate(true);
}

void CIconCheckList::SetIconRect(int line, qb::winpoint topleft) {
  if (line < 0 || line >= Count()) return;
  // The cell starts 4 pixels in from the row's left edge, where drawitem paints it. With the
  // default icon in a clickable list, a row at (0, 38) gives left 4, top 38, right 24, bottom 57.
  icons_[static_cast<size_t>(line)] = {topleft.x + 4, topleft.y, topleft.x + 4 + CellWidth(), topleft.y + CellHeight()};
}

void CIconCheckList::RecalcIconRects() {
  // Cleared first, so that lines scrolled out of view keep no old rectangle that a click could
  // hit.
  for (auto& r : icons_) r = {};
  for (auto& r : textrects_) r = {};
  QListWidget* l = listof(this);
  if (l == nullptr) return;
  const int bottom = l->viewport()->height();
  // indexAt gives row -1 when no item lies at the corner; the walk then starts at row 0.
  for (int row = std::max(0, l->indexAt(QPoint(0, 0)).row()); row < l->count(); ++row) {
    const QRect r = l->visualItemRect(l->item(row));
    if (r.top() >= bottom) break;
    SetIconRect(static_cast<int>(getitemdata(row)), {r.left(), r.top()});
  }
}

int CIconCheckList::measureitem(int index) const {
  const int line = static_cast<int>(getitemdata(index));
  const QWidget* w = const_cast<CIconCheckList*>(this)->widget();
  if (line < 0 || line >= Count() || w == nullptr) return CellHeight();
  const QFontMetrics fm(w->font());
  const QString text = QString::fromStdString(texts_[static_cast<size_t>(line)]);
  // Matches drawitem: 4 pixels before the cell and 4 between the cell and the text.
  const int beside = CellWidth() + 8;
  const auto* l = qobject_cast<const QListWidget*>(w);
  const int client = l != nullptr ? l->viewport()->width() : clientrect().width();
  const int room = std::max(1, client - beside);
  // Narrowed a pixel at a time while the wrapped text is still wider than
  // the room beside the cell, up to a text 256 pixels high.
  int width = room;
  // The result can be wider than the width asked for, since word wrap does not split a single long
  // word.
  QRect r = fm.boundingRect(QRect(0, 0, width, 5000), Qt::TextWordWrap, text);
  while (r.width() > room && r.height() < 256 && width > 1) {
    --width;
    r = fm.boundingRect(QRect(0, 0, width, 5000), Qt::TextWordWrap, text);
  }
  int height = std::max(r.height(), CellHeight());
  if (height > 255) {
    const int lineheight = std::max(1, fm.height());
    // One line fewer than fits in 256: with a line height of 16 this is (16 - 1) * 16 = 240.
    height = (256 / lineheight - 1) * lineheight;
  }
  return height;
}

// Relies on the rectangles of the last RecalcIconRects; -1 when the point is in none of them.
int CIconCheckList::lineat(qb::winpoint p) const {
  for (int n = 0; n < Count(); ++n)
    if (inside(icons_[static_cast<size_t>(n)], p)) return n;
  return -1;
}

// The new state is stored before the parent hears of it, so GetCheck called from its handler sees
// the change. The message does not name the line.
void CIconCheckList::toggle(int line) {
  if (line < 0 || line >= Count()) return;
  checks_[static_cast<size_t>(line)] = checks_[static_cast<size_t>(line)] != 0 ? 0 : 1;
  invalidate(false);
  if (qb::desk::Window* p = parent()) p->sendmessage(kMsgCheckChanged, static_cast<uintptr_t>(handle()), 0);
}

void CIconCheckList::drawitem(qb::desk::listdrawitem& item) {
  const int line = static_cast<int>(item.data);
  if (line < 0 || line >= Count() || item.dc == nullptr) return;
  const size_t n = static_cast<size_t>(line);
  const bool selected = (item.state & qb::desk::kItemSelected) != 0;
  const qb::colorref back = getsyscolour(selected ? qb::desk::syscolour::highlight : qb::desk::syscolour::window);
  // A selected line reads in the highlight colours, disabled or not.
  const qb::colorref fore = selected            ? getsyscolour(qb::desk::syscolour::highlighttext)
                            : enabled_[n] == 0 ? getsyscolour(qb::desk::syscolour::graytext)
                                               : getsyscolour(qb::desk::syscolour::windowtext);
  const qb::winrect& r = item.rect;
  const int textx = r.left + CellWidth() + 8;
  // Only the text part takes the selection colour; the icon cell keeps the line's own.
  item.dc->fillrect({textx, r.top, r.right, r.bottom}, back);
  item.dc->setbkmode(qb::dcbkmode::transparent);
  item.dc->settextcolor(fore);
  int32_t tw = 0, th = 0;
  item.dc->textextentutf8(texts_[n], &tw, &th);
  item.dc->textoututf8(textx, r.top + (r.bottom - r.top - th) / 2, texts_[n]);
  textrects_[n] = {textx, r.top, r.right, r.bottom};
  // The focus mark: a dotted frame around the text part.
  if ((item.state & qb::desk::kItemFocus) != 0) {
    const qb::winrect& t = textrects_[n];
    for (int x = t.left; x < t.right; x += 2) {
      item.dc->setpixel(x, t.top, fore);
      item.dc->setpixel(x, t.bottom - 1, fore);
    }
    for (int y = t.top; y < t.bottom; y += 2) {
      item.dc->setpixel(t.left, y, fore);
      item.dc->setpixel(t.right - 1, y, fore);
    }
  }
  // The icon cell: the line's colour with an edge that shows the check.
  const qb::winrect cell{r.left + 4, r.top, r.left + 4 + CellWidth(), r.top + CellHeight()};
  const QImage& picture = images_[n];
  // An icon-sized picture centred in the cell.
  const int px = cell.left + (CellWidth() - iconwidth_) / 2, py = cell.top + (CellHeight() - iconheight_) / 2;
  if (clickable_) {
    // Colour and edge stay one pixel inside the cell, but a click on that outer ring still counts,
    // because icons_ holds the full cell.
    const qb::winrect inner{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
    item.dc->fillrect({inner.left, inner.top, inner.right, inner.bottom}, backgrounds_[n]);
    // A checked line's picture sits a pixel lower and to the right, pressed in.
    const int shift = checks_[n] != 0 ? 1 : 0;
    if (!picture.isNull()) drawpicture(item.dc, picture, px + shift, py + shift, inner, backgrounds_[n]);
    if (drawer_) drawer_(item.dc, ids_[n], cell.left + 2 + shift, cell.top + 2 + shift, backgrounds_[n]);
    // The edge goes over the picture: a checked one loses its last two
    // rows and columns under it.
    edge(item.dc, inner, checks_[n] != 0);
  } else {
    item.dc->fillrect({cell.left, cell.top, cell.right, cell.bottom}, backgrounds_[n]);
    if (!picture.isNull()) drawpicture(item.dc, picture, px, py, cell, backgrounds_[n]);
    if (drawer_) drawer_(item.dc, ids_[n], cell.left, cell.top, backgrounds_[n]);
  }
}

intptr_t CIconCheckList::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const qb::winpoint p{qb::xparam(lparam), qb::yparam(lparam)};
  switch (message) {
    case qb::kMsgLButtonDown:
    // A double click counts as another press, so that fast clicking toggles each time.
    case qb::kMsgLButtonDblClk:
      if (clickable_) {
        // Scrolling may have moved the rows since the rectangles were last computed.
        RecalcIconRects();
        const int line = lineat(p);
        // The press only remembers the line; the check changes on release. Disabled lines are not
        // remembered.
        pressed_ = line >= 0 && enabled_[static_cast<size_t>(line)] != 0 ? line : -1;
        if (pressed_ >= 0) {
          // The capture brings the release here even when the pointer has left the list.
          setcapture();
          pressing_ = true;
        }
      }
      break;
    case qb::kMsgLButtonUp:
      if (clickable_ && pressed_ >= 0) {
        // Moving off the cell before letting go cancels the click.
        if (inside(icons_[static_cast<size_t>(pressed_)], p)) toggle(pressed_);
        pressed_ = -1;
        pressing_ = false;
        qb::desk::releasecapture();
      }
      break;
    case qb::kMsgKeyDown:
    case qb::kMsgKeyUp:
      // While the cells are not clickable, key messages end here and the base class does not get
      // them.
      if (!clickable_) return 0;
      if (wparam == qb::kKeySpace) {
        // Space toggles on release; the press is swallowed as well, so the base class sees
        // neither.
        if (message == qb::kMsgKeyUp) {
          const int row = getcursel();
          if (row >= 0) toggle(static_cast<int>(getitemdata(row)));
        }
        return 0;
      }
      if (wparam == qb::kKeyNext && message == qb::kMsgKeyDown && PageDown()) return 0;
      break;
    default:
      break;
  }
  return qb::desk::OwnerDrawListBox::windowproc(message, wparam, lparam);
}

bool CIconCheckList::PageDown() {
  QListWidget* l = listof(this);
  if (l == nullptr) return false;
  const int current = l->currentRow();
  if (current < 0 || current >= l->count() - 1) return false;
  // The current line goes to the top; the selection to the last line that
  // still fits below it on the page.
  const int page = l->viewport()->height();
  int last = current, height = 0;
  // With rows 19 high, a page of 100 and current row 3, rows 3 to 7 add up to 95 and row 8 would
  // make 114, so row 7 is selected.
  for (int row = current; row < l->count(); ++row) {
    height += l->visualItemRect(l->item(row)).height();
    if (height > page) break;
    last = row;
  }
  int top = current;
  // A current line that fills the page alone would otherwise hold the selection in place. The next
  // row exists, because the last row was turned away above.
  if (last == current) top = last = current + 1;
  // Updates are held back so that the scroll and the new selection appear together.
  l->setUpdatesEnabled(false);
  l->scrollToItem(l->item(top), QAbstractItemView::PositionAtTop);
  setcursel(last);
  l->setUpdatesEnabled(true);
  RecalcIconRects();
  l->viewport()->update();
  return true;
}

std::vector<qb::colorref> CreateToolbarPalette() {
  static const uint8_t kEntries[48][3] = {
      {102, 102, 102}, {153, 153, 153}, {192, 192, 192}, {203, 203, 203}, {221, 221, 221}, {241, 241, 241},
      {204, 51, 51},   {255, 124, 128}, {255, 153, 153}, {255, 204, 204}, {204, 153, 153}, {208, 176, 184},
      {168, 152, 144}, {255, 153, 0},   {255, 204, 0},   {255, 204, 153}, {230, 216, 174}, {236, 213, 157},
      {222, 222, 160}, {204, 204, 153}, {213, 204, 187}, {194, 191, 165}, {204, 255, 0},   {192, 220, 192},
      {204, 204, 0},   {153, 204, 153}, {162, 200, 169}, {102, 255, 204}, {0, 102, 102},   {0, 153, 153},
      {102, 153, 153}, {144, 176, 168}, {136, 192, 184}, {153, 204, 204}, {157, 185, 200}, {131, 153, 177},
      {102, 153, 204}, {166, 202, 240}, {153, 255, 255}, {51, 255, 255},  {204, 255, 255}, {204, 236, 255},
      {204, 204, 255}, {174, 168, 217}, {153, 153, 204}, {204, 153, 204}, {204, 153, 255}, {153, 102, 153},
  };
  // Built anew on each call, in the order of the table.
  std::vector<qb::colorref> out;
  for (const auto& e : kEntries) out.push_back(qb::rgbcolor(e[0], e[1], e[2]));
  return out;
}
