/*
 * Implements a colour button, the popup it drops and the palette list inside that popup. Releasing
 * the mouse on the button toggles dropped_ and shows the popup; a click in the list sets the
 * selection and notifies the popup, which calls the button's CloseUp, and the parent receives the
 * chosen row. ChooseDropDownColour then tells whether that row stands for a colour, opening the
 * CMYK dialog for the last row. The flags dropped_ and state_ together keep the click that takes
 * the focus from an open list from dropping it again. Pictures come from resource strips in which
 * red is a placeholder for the item's colour.
 */
#include "ui/common/controls/dropdowns.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

#include "iface/plotstyles.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"
#include "ui/common/controls/colourcontrols.h"
#include "ui/common/controls/colourlist.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/common/util/filepaths.h"
#include "ui/common/util/fronthelpers.h"

namespace {

constexpr qb::colorref kLightGrey = qb::rgbcolor(192, 192, 192);
constexpr qb::colorref kPureRed = qb::rgbcolor(255, 0, 0);

qb::colorref menucolour() {
  const QColor c = QApplication::palette().color(QPalette::Window);
  return qb::rgbcolor(c.red(), c.green(), c.blue());
}

QImage resourceimage(uint32_t id) {
  const auto bytes = qb::res::image(id);
  QImage image;
  // An unknown id leaves the image null, and so does the conversion below; callers test for that.
  if (!bytes.empty()) image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
  return image.convertToFormat(QImage::Format_RGB32);
}

// Pure red becomes the colour (unless it is red itself), then light grey
// the menu colour.
QImage recoloured(QImage image, qb::colorref red) {
  if (red != kPureRed) ReplaceBitmapColour(image, kPureRed, red);
  ReplaceBitmapColour(image, kLightGrey, menucolour());
  return image;
}

QImage cellimage(uint32_t bitmapid, int index, int width, int height, qb::colorref colour) {
  const QImage strip = resourceimage(bitmapid);
  // Cells lie side by side in one strip. In a strip 400 wide with cells of 10, index 39 ends at
  // 400 and is valid, while 40 would end at 410 and gives a null image.
  if (strip.isNull() || width <= 0 || (index + 1) * width > strip.width()) return {};
  return recoloured(strip.copy(index * width, 0, width, height), colour);
}

qb::colorref fromqrgb(QRgb p) { return qb::rgbcolor(qRed(p), qGreen(p), qBlue(p)); }

void edge(qb::desk::QtDC& dc, const qb::winrect& r, bool sunken) {
  const qb::colorref light = qb::rgbcolor(255, 255, 255), dark = qb::rgbcolor(128, 128, 128);
  const qb::colorref topleft = sunken ? dark : light, bottomright = sunken ? light : dark;
  dc.fillrect({r.left, r.top, r.right, r.top + 1}, topleft);
  dc.fillrect({r.left, r.top, r.left + 1, r.bottom}, topleft);
  // Drawn after the light sides, so the top-right and bottom-left corner pixels take this colour.
  dc.fillrect({r.left, r.bottom - 1, r.right, r.bottom}, bottomright);
  dc.fillrect({r.right - 1, r.top, r.right, r.bottom}, bottomright);
}

// The palette's text rows are in the font the front end gives the
// controls it makes, like its parent's.
qb::dcfont rowfont(const qb::desk::Window* parent) {
  const QFont f = CreateFontLike(parent);
  qb::dcfont out;
  // Qt answers -1 for a font sized in points, so 11 pixels stand in then.
  out.height = -(f.pixelSize() > 0 ? f.pixelSize() : 11);
  out.weight = 400;
  out.face = f.family().toStdString();
  return out;
}

}  // namespace

// ---------------------------------------------------------------- the palette list

bool CDropDownListBox::CreateList(uint32_t style, const qb::winrect& rect, qb::desk::Window* parent, uint32_t id) {
  qb::desk::createparams p;
  p.style = style | qb::kStyleChild;
  p.rect = rect;
  p.parent = parent;
  p.id = id;
  // Kept because windowproc looks at the notify flag in it later.
  liststyle_ = style;
  return create(p);
}

// Only notes the strip's id and the cell size; the picture itself is fetched when painting. The
// cell height depends on margin_, so rows have no proper height before this call.
void CDropDownListBox::LoadImages(int width, int height, int grow, uint32_t bitmapid) {
  (void)grow;
  imagewidth_ = width;
  imageheight_ = height;
  bitmapid_ = bitmapid;
  cellheight_ = height + 2 * margin_;
}

// An empty text marks a picture cell and any other text a row with a label; layout, FindColor and
// ChooseDropDownColour rely on that difference. The result is the new row's index.
int CDropDownListBox::AddItem(const std::string& text, intptr_t data, qb::colorref colour) {
  items_.push_back({text, data, colour});
  invalidate(true);
  return static_cast<int>(items_.size()) - 1;
}

void CDropDownListBox::SetItemColour(int index, intptr_t data, qb::colorref colour) {
  if (index < 0 || index >= GetCount()) return;
  items_[static_cast<size_t>(index)].data = data;
  items_[static_cast<size_t>(index)].colour = colour;
  invalidate(true);
}

std::string CDropDownListBox::GetText(int index) const {
  return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].text : std::string();
}

intptr_t CDropDownListBox::GetItemData(int index) const {
  return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].data : qb::kListError;
}

void CDropDownListBox::ResetContent() {
  items_.clear();
  // The old indices would point at rows that are gone. The table and the custom colour are left
  // alone.
  cursel_ = hot_ = -1;
  invalidate(true);
}

qb::winsize CDropDownListBox::GetItemSize(int index) const {
  int width = imagewidth_ + 2 * margin_;
  const std::string text = GetText(index);
  if (!text.empty()) {
    // A one-pixel surface is enough here, as it serves only to measure the text in the font that
    // paint uses.
    qb::desk::QtDC dc(1, 1);
    dc.selectfont(rowfont(parent()));
    int32_t tw = 0, th = 0;
    dc.textextentutf8(text, &tw, &th);
    width += margin_ + tw;
  }
  return {width, cellheight_};
}

// Walks from the first row, since each place depends on the one before. With images 16 wide, a
// margin of 2 and a client width of 184, cells are 20 wide and start at 5, 27, 49 and so on. The
// eighth ends at 179, exactly the area's edge, and the ninth would end at 201, so it wraps. After
// a labelled row a new line starts in any case.
qb::winrect CDropDownListBox::GetItemRect(int index) const {
  const qb::winrect client = clientrect();
  const qb::winrect area{client.left + 5, client.top + 5, client.right - 5, client.bottom - 5};
  qb::winrect r{};
  for (int n = 0; n <= index && n < GetCount(); ++n) {
    const qb::winsize s = GetItemSize(n);
    if (n == 0) {
      r = {area.left, area.top, area.left + s.width, area.top + s.height};
      continue;
    }
    const bool previousimage = items_[static_cast<size_t>(n - 1)].text.empty();
    if (previousimage && r.right + margin_ + s.width <= area.right)
      r = {r.right + margin_, r.top, r.right + margin_ + s.width, r.top + s.height};
    else
      r = {area.left, r.bottom + margin_, area.left + s.width, r.bottom + margin_ + s.height};
  }
  return r;
}

qb::winsize CDropDownListBox::GetLayoutSize() const {
  // rows counts the line that the next picture cells go into, and so starts at 1. A label first,
  // then 40 cells in 8 columns, then another label takes it to 2, 6 and 7, which matches one line,
  // five lines and one line.
  int rows = 1, run = 0;
  int width = columns_ * (imagewidth_ + 2 * margin_) + margin_ * (columns_ - 1);
  for (int n = 0; n < GetCount(); ++n) {
    if (items_[static_cast<size_t>(n)].text.empty()) {
      if (run < columns_) {
        ++run;
      } else {
        ++rows;
        run = 1;
      }
    } else {
      ++rows;
      run = 0;
      width = std::max(width, static_cast<int>(GetItemSize(n).width));
    }
  }
  // The 10 is the inset of 5 on both sides that GetItemRect takes off again; the two must change
  // together.
  return {width + 10, rows * cellheight_ + (rows - 1) * margin_ + 10};
}

// The gaps between cells and the border belong to no row and give -1.
int CDropDownListBox::HitTest(qb::winpoint p) const {
  for (int n = 0; n < GetCount(); ++n) {
    const qb::winrect r = GetItemRect(n);
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return n;
  }
  return -1;
}

int CDropDownListBox::FindColor(int c, int m, int y, int k) const {
  const cmyk want{c, m, y, k};
  for (const item& it : items_) {
    // Labelled rows are skipped, because their data need not be a table index even when it falls
    // in that range.
    if (it.data < 0 || it.data >= kTableSize || !it.text.empty()) continue;
    // The result is built from the table index, not from the loop position, so cells must stand in
    // table order. Entry 7 is row 7, or row 8 when a labelled row comes first.
    if (table_[static_cast<size_t>(it.data)] == want)
      return static_cast<int>(it.data) + (!items_.empty() && !items_[0].text.empty() ? 1 : 0);
  }
  return -1;
}

void CDropDownListBox::GetCurrentColor(int* c, int* m, int* y, int* k) const {
  *c = current_.c;
  *m = current_.m;
  *y = current_.y;
  *k = current_.k;
}

void CDropDownListBox::SetCurrentColor(int c, int m, int y, int k) { current_ = {c, m, y, k}; }

int CDropDownListBox::SetCurSel(int index) {
  // An index outside the list clears the selection. No notification is sent from here, so code may
  // set the selection without closing the popup.
  cursel_ = index >= 0 && index < GetCount() ? index : -1;
  invalidate(true);
  return cursel_;
}

qb::colorref CDropDownListBox::CellColour(int index) const {
  if (index < 0 || index >= GetCount()) return 0;
  const QImage cell = cellimage(bitmapid_, index, imagewidth_, imageheight_, items_[static_cast<size_t>(index)].colour);
  // The middle pixel stands for the whole cell, taken after recolouring.
  return cell.isNull() ? 0 : fromqrgb(cell.pixel(imagewidth_ / 2, imageheight_ / 2));
}

// Packs the list's id in the low word and the code in the high word, as CDropDownDlg::windowproc
// unpacks them. The call returns only after the parent has handled it.
void CDropDownListBox::notify(uint32_t code) {
  if (qb::desk::Window* p = parent())
    p->sendmessage(qb::kMsgCommand, qb::makewparam(static_cast<int>(dlgctrlid()), static_cast<int>(code)),
                   static_cast<intptr_t>(handle()));
}

void CDropDownListBox::paint() {
  qb::desk::PaintDC pdc(*this);
  qb::desk::QtDC& dc = pdc.dc();
  const qb::winrect client = clientrect();
  // The whole client area is filled here, which is why windowproc swallows the erase message:
  // erasing first would only add flicker.
  dc.fillrect({client.left, client.top, client.right, client.bottom}, menucolour());
  edge(dc, client, false);
  dc.selectfont(rowfont(parent()));
  // Loaded once for the whole pass instead of once per cell.
  const QImage strip = resourceimage(bitmapid_);
  for (int n = 0; n < GetCount(); ++n) {
    const item& it = items_[static_cast<size_t>(n)];
    const qb::winrect r = GetItemRect(n);
    dc.fillrect({r.left, r.top, r.right, r.bottom}, menucolour());
    // Rows past the end of the strip are drawn without a picture.
    if (!strip.isNull() && (n + 1) * imagewidth_ <= strip.width()) {
      const QImage cell = recoloured(strip.copy(n * imagewidth_, 0, imagewidth_, imageheight_), it.colour);
      for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) dc.setpixel(r.left + margin_ + x, r.top + margin_ + y, fromqrgb(cell.pixel(x, y)));
    }
    if (!it.text.empty()) {
      int32_t tw = 0, th = 0;
      dc.textextentutf8(it.text, &tw, &th);
      dc.setbkmode(qb::dcbkmode::transparent);
      dc.settextcolor(qb::rgbcolor(0, 0, 0));
      dc.textoututf8(r.left + imagewidth_ + 2 * margin_, r.top + (r.bottom - r.top - th) / 2, it.text);
    }
    // A selected row looks sunken even with the pointer over it.
    if (n == cursel_) edge(dc, r, true);
    else if (n == hot_) edge(dc, r, false);
  }
}

intptr_t CDropDownListBox::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgPaint:
      paint();
      return 0;
    case qb::kMsgEraseBackground:
      return 0;
    case qb::kMsgMouseMove: {
      const int hit = HitTest({qb::xparam(lparam), qb::yparam(lparam)});
      // Repaints only when the pointer enters another row, not on each move.
      if (hit != hot_) {
        hot_ = hit;
        invalidate(false);
      }
      break;
    }
    case qb::kMsgLButtonDown:
      if (!(liststyle_ & qb::kListNotify)) return 0;
      break;
    case qb::kMsgLButtonUp: {
      const int hit = HitTest({qb::xparam(lparam), qb::yparam(lparam)});
      // The selection must be set before the notification, because CloseUp reads it while handling
      // that. A click between cells selects -1 and still notifies, so the popup closes with no row
      // chosen.
      SetCurSel(hit);
      setfocus();
      notify(qb::kNotifyListSelChange);
      return 0;
    }
    case qb::kMsgKillFocus:
      notify(kNotifyListKillFocus);
      break;
    default:
      break;
  }
  return qb::desk::Window::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- palette services

bool ChooseDropDownColour(CDropDownListBox* list, int index, qb::desk::Window* parent) {
  if (list == nullptr) return false;
  // A label in the first row shows that the list was filled with a default row, which moves the
  // palette down by one.
  const bool withdefault = list->GetCount() > 0 && !list->GetText(0).empty();
  const int first = withdefault ? 1 : 0;
  // With 40 cells and a default row, rows 1 to 40 return true at once and row 41 opens the dialog.
  // Row 0 and -1 return false, so the default row has to be handled by the caller.
  if (index >= first && index < first + CDropDownListBox::kTableSize) return true;
  if (index != first + CDropDownListBox::kTableSize) return false;
  std::string table;
  // When no table is found the dialog still opens, with an empty path.
  if (!FindTextFileOnSearchPath("TBLFCCOL", &table)) table.clear();
  int c, m, y, k;
  list->GetCurrentColor(&c, &m, &y, &k);
  CCMYKColorDlg dlg(c, m, y, k, parent);
  dlg.tablepath = table;
  const bool ok = dlg.DoModal() == qb::kAnswerOk;
  // The selection is dropped whether or not the dialog was confirmed, while the custom colour
  // changes only on OK.
  list->SetCurSel(-1);
  if (ok) list->SetCurrentColor(dlg.cyan, dlg.magenta, dlg.yellow, dlg.black);
  return ok;
}

// ---------------------------------------------------------------- the popup

CDropDownDlg::CDropDownDlg(CDropDownButton* owner, qb::desk::Window* parent) : qb::desk::Dialog(404), owner_(owner) {
  createmodeless(parent);
  // The popup is made once and stays hidden until ShowDropDown, so its list keeps rows and
  // selection between openings.
  showwindow(qb::kShowHide);
}

// The window goes while list_ still exists, as members are destroyed only after this body.
CDropDownDlg::~CDropDownDlg() { destroywindow(); }

bool CDropDownDlg::oninitdialog() {
  const uint32_t style = qb::kStyleChild | qb::kStyleVScroll | qb::kListHasStrings | qb::kListNotify;
  // The size is provisional: the real one is known only after the rows have been added, and both
  // windows are then resized to it.
  if (!list_.CreateList(style, {0, 0, 20, 20}, this, kListId)) return false;
  FillColourList(&list_, 0, nullptr, false, 0);
  const qb::winsize size = list_.GetLayoutSize();
  const qb::winrect r = windowrect();
  movewindow(r.left, r.top, size.width, size.height);
  list_.movewindow(0, 0, size.width, size.height);
  list_.showwindow(qb::kShow);
  return true;
}

intptr_t CDropDownDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand && qb::loword(wparam) == kListId && owner_ != nullptr) {
    const uint32_t code = qb::hiword(wparam);
    if (code == qb::kNotifyListSelChange) {
      qb::desk::releasecapture();
      owner_->CloseUp();
      return 0;
    }
    if (code == kNotifyListKillFocus) {
      // The focus may have gone because the user pressed the button itself. Setting its state
      // makes the coming release clear dropped_ instead of toggling it, so the popup does not
      // reopen. Unlike a selection, this path sends the button's parent no row.
      qb::desk::releasecapture();
      if (owner_->isvisible()) {
        showwindow(qb::kShowHide);
        owner_->ClearDropped();
        owner_->SetState(true);
        owner_->Redraw();
      }
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- the button

CDropDownButton::~CDropDownButton() {
  // The popup holds a pointer back to this button, so it must go first.
  dialog_.reset();
  destroywindow();
}

bool CDropDownButton::CreateButton(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id) {
  if (parent == nullptr) return false;
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kButtonOwnerDraw;
  QWidget* w = qb::desk::makecontrol("BUTTON", style, std::string(), parent->widget());
  if (w == nullptr) return false;
  w->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  if (!attach(w, parent, id)) {
    // A widget that could not be attached has no window object to look after it, so it is deleted
    // here.
    delete w;
    return false;
  }
  w->show();
  Redraw();
  return true;
}

void CDropDownButton::SetUp(bool hasdrop, qb::desk::Window* dropwindow, int word1, int word2, uint32_t bitmapid,
                            qb::colorref indicator, bool arrow) {
  hasdrop_ = hasdrop ? 1 : 0;
  dropwindow_ = dropwindow;
  // The first word counts only together with a second one: 5 and 0 are stored as 0 and 0, while 0
  // and 5 stay as given.
  word1_ = word1 != 0 && word2 == 0 ? 0 : word1;
  word2_ = word2;
  bitmapid_ = bitmapid;
  indicator_ = indicator;
  arrow_ = arrow ? 1 : 0;
  Redraw();
}

int CDropDownButton::CreateDropDownDlg() {
  // Later calls keep the existing popup and its list.
  if (dialog_ == nullptr) dialog_ = std::make_unique<CDropDownDlg>(this, nullptr);
  return 1;
}

// Null until CreateDropDownDlg has run, so that call must come before filling or reading the list.
CDropDownListBox* CDropDownButton::GetDropDownList() { return dialog_ != nullptr ? &dialog_->List() : nullptr; }

void CDropDownButton::CloseUp() {
  // Cleared before anything else, so the redraw below and the parent's handler see a closed
  // button.
  dropped_ = 0;
  qb::desk::releasecapture();
  int index = -1;
  // A drop window given to SetUp takes precedence over the button's own popup. If it is neither
  // kind of list, it is hidden all the same and -1 is reported.
  if (dropwindow_ != nullptr) {
    if (auto* l = dynamic_cast<qb::desk::ListBox*>(dropwindow_)) index = l->getcursel();
    else if (auto* p = dynamic_cast<CDropDownListBox*>(dropwindow_)) index = p->GetCurSel();
    dropwindow_->showwindow(qb::kShowHide);
  } else if (dialog_ != nullptr) {
    index = dialog_->List().GetCurSel();
    dialog_->showwindow(qb::kShowHide);
  }
  Redraw();
  // Comes last, when the popup is hidden and the button redrawn, as the parent may open a dialog
  // in answer.
  if (qb::desk::Window* p = parent())
    p->sendmessage(kMsgDropDownClosed, dlgctrlid(), static_cast<intptr_t>(index));
}

void CDropDownButton::ShowDropDown(bool show) {
  if (dialog_ == nullptr) return;
  if (!show) {
    dialog_->showwindow(qb::kShowHide);
    return;
  }
  // The right edges line up. For a button with right edge 200 and bottom 50, a popup of 184 x 130
  // opening downwards goes to (16, 48).
  const qb::winrect me = windowrect(), box = dialog_->clientrect();
  const int32_t w = box.right, h = box.bottom;
  // Below the button, its top 2 pixels over the button's bottom, or above
  // it, its bottom 2 pixels below the button's top.
  dialog_->movewindow(me.right - w, opensup_ != 0 ? me.top + 2 - h : me.bottom - 2, w, h);
  dialog_->showwindow(qb::kShow);
  // The desktop may add a frame once shown: its edges are what line up.
  const qb::winrect now = dialog_->windowrect();
  // The amount by which the real edge misses its target is subtracted from the first position. If
  // the popup of the example shows its right edge at 204 and its top at 52, it is moved to (12,
  // 44).
  if (opensup_ != 0) {
    if (now.right != me.right || now.bottom != me.top + 2)
      dialog_->movewindow(me.right - w - (now.right - me.right), me.top + 2 - h - (now.bottom - (me.top + 2)), w, h);
  } else if (now.right != me.right || now.top != me.bottom - 2) {
    dialog_->movewindow(me.right - w - (now.right - me.right), me.bottom - 2 - (now.top - (me.bottom - 2)), w, h);
  }
  // The list must have the focus, since losing it is what closes the popup on a click elsewhere.
  dialog_->List().setfocus();
}

void CDropDownButton::SetState(bool state) {
  // Read by the next button release, which then clears dropped_ rather than toggling it; the
  // toolkit's pressed look follows along.
  state_ = state ? 1 : 0;
  if (auto* b = qobject_cast<QAbstractButton*>(widget())) b->setDown(state);
}

void CDropDownButton::SetIndicatorColour(qb::colorref colour) {
  indicator_ = colour;
  Redraw();
}

namespace {

// An owner-drawn button shows only the face its owner draws: the picture
// over the button's colour and, with an arrow part, the arrow in the last
// 9 pixels; a raised or sunken edge around each part as the look asks,
// none while disabled, never the template's text.
class OwnerDrawnFace : public QObject {
 public:
  // Being a child of the widget, the filter is deleted with it. The owner is kept as an id and
  // looked up at each paint, so no pointer to a destroyed button is followed.
  OwnerDrawnFace(QAbstractButton* button, qb::windowid owner) : QObject(button), owner_(owner) {}
  void setface(const QImage& face, const QImage& arrow) {
    face_ = face;
    arrow_ = arrow;
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    // Until a face has been set, the toolkit paints the button as usual.
    if (event->type() != QEvent::Paint || face_.isNull()) return false;
    auto* b = static_cast<QAbstractButton*>(object);
    auto* owner = dynamic_cast<CDropDownButton*>(qb::desk::Window::fromhandle(owner_));
    QPainter p(b);
    const QRect r = b->rect();
    p.fillRect(r, b->palette().color(QPalette::Button));
    const bool arrow = owner != nullptr && owner->HasArrowPart();
    // In a button 41 wide the picture gets 0 to 31 and the arrow 32 to 40. QRect's right() is the
    // last pixel inside, hence the + 1 further down.
    const QRect picture = arrow ? r.adjusted(0, 0, -9, 0) : r;
    const CDropDownButton::Look look = owner != nullptr ? owner->FaceLook() : CDropDownButton::Look::flat;
    auto put = [&](const QImage& image, const QRect& in) {
      if (image.isNull()) return;
      const QPoint at(in.left() + (in.width() - image.width()) / 2, in.top() + (in.height() - image.height()) / 2);
      // The disabled look is made here from the same image, so Redraw need not be called when the
      // button is enabled or disabled.
      p.drawImage(at, b->isEnabled() ? image : image.convertToFormat(QImage::Format_Grayscale8));
    };
    put(face_, picture);
    const QRect arrowpart(picture.right() + 1, r.top(), 9, r.height());
    if (arrow) put(arrow_, arrowpart);
    if (b->isEnabled() && look != CDropDownButton::Look::flat) {
      const QPalette pal = b->palette();
      const bool sunken = look == CDropDownButton::Look::sunken;
      auto frame = [&](const QRect& e) {
        p.setPen(sunken ? pal.color(QPalette::Dark) : pal.color(QPalette::Light));
        p.drawLine(e.topLeft(), e.topRight());
        p.drawLine(e.topLeft(), e.bottomLeft());
        p.setPen(sunken ? pal.color(QPalette::Light) : pal.color(QPalette::Dark));
        p.drawLine(e.bottomLeft(), e.bottomRight());
        p.drawLine(e.topRight(), e.bottomRight());
      };
      frame(picture);
      if (arrow) frame(arrowpart);
    }
    // Stops the event, or the toolkit would paint its own button over this face.
    return true;
  }

 private:
  qb::windowid owner_;
  QImage face_, arrow_;
};

}  // namespace

CDropDownButton::Look CDropDownButton::FaceLook() const {
  const auto* b = qobject_cast<const QAbstractButton*>(const_cast<CDropDownButton*>(this)->widget());
  // An open or pressed button stays sunken even with the focus. The focus alone raises it, which
  // is how FocusOnHover brings up an edge under the pointer.
  if (dropped_ != 0 || (b != nullptr && (b->isDown() || b->isChecked()))) return Look::sunken;
  if (b != nullptr && b->hasFocus()) return Look::raised;
  return Look::flat;
}

void CDropDownButton::Redraw() {
  auto* b = qobject_cast<QAbstractButton*>(widget());
  // Setters may run before CreateButton: they store their values, and the Redraw at the end of
  // creation picks them up.
  if (b == nullptr || bitmapid_ == 0) return;
  const QImage face = recoloured(resourceimage(bitmapid_), indicator_);
  if (face.isNull()) return;
  // Passing pure red leaves any red in the arrow as it is; only its grey background is matched to
  // the window.
  const QImage arrow = HasArrowPart() ? recoloured(resourceimage(12021), kPureRed) : QImage();
  // The toolkit's own picture of the button, for whatever reads it: both
  // parts side by side.
  QImage both = face;
  if (!arrow.isNull()) {
    both = QImage(face.width() + 9, std::max(face.height(), arrow.height()), QImage::Format_RGB32);
    both.fill(qRgb(qb::redof(menucolour()), qb::greenof(menucolour()), qb::blueof(menucolour())));
    QPainter p(&both);
    p.drawImage(0, 0, face);
    p.drawImage(face.width(), 0, arrow);
  }
  b->setIcon(QIcon(QPixmap::fromImage(both)));
  b->setIconSize(both.size());
  OwnerDrawnFace* painter = nullptr;
  // The existing filter is reused, as a new one for each redraw would pile up on the widget.
  for (QObject* child : b->children())
    if (auto* f = dynamic_cast<OwnerDrawnFace*>(child)) painter = f;
  if (painter == nullptr) {
    painter = new OwnerDrawnFace(b, handle());
    b->installEventFilter(painter);
  }
  painter->setface(face, arrow);
  b->update();
}

intptr_t CDropDownButton::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgLButtonUp: {
      // A list that just closed by losing the focus to this click stays
      // closed: the click only clears the flag.
      if (state_ != 0) dropped_ = 0;
      else dropped_ = dropped_ != 0 ? 0 : 1;
      Redraw();
      // dropped_ is toggled even for a button with nothing to drop; it then serves only as a
      // pushed state, and no opened message is sent.
      if (dropped_ != 0 && hasdrop_ != 0) {
        bool opened = false;
        if (dropwindow_ != nullptr) {
          dropwindow_->showwindow(qb::kShow);
          // A window supplied from outside takes the mouse capture, which CloseUp releases; the
          // button's own popup relies on the focus instead.
          dropwindow_->setcapture();
          opened = true;
        } else if (dialog_ != nullptr) {
          ShowDropDown(true);
          opened = true;
        }
        if (opened && parent() != nullptr) parent()->sendmessage(kMsgDropDownOpened, dlgctrlid(), 0);
      } else if (dropped_ == 0 && hasdrop_ != 0 && (dropwindow_ != nullptr || dialog_ != nullptr) && state_ == 0) {
        // Reached by a second click on an open button, which reports the list's current row like a
        // pick.
        CloseUp();
      }
      const intptr_t r = qb::desk::Button::windowproc(message, wparam, lparam);
      // Reset only after the base has seen the release, so the flag covers exactly this one click.
      state_ = 0;
      return r;
    }
    case qb::kMsgKillFocus:
      state_ = 0;
      // Opening the popup moves the focus from the button to the list, so with a popup this
      // message must not close anything. Only a supplied drop window is closed from here.
      if (dialog_ == nullptr) {
        const bool was = dropped_ != 0;
        dropped_ = 0;
        if (was && hasdrop_ != 0 && dropwindow_ != nullptr) CloseUp();
      }
      break;
    case qb::kMsgMouseMove:
      // Passed on in the parent's coordinates, so a parent that follows the pointer also sees it
      // over the button; while the list is down it is not told.
      if (dropped_ == 0 && parent() != nullptr) {
        const qb::winpoint s = clienttoscreen({qb::xparam(lparam), qb::yparam(lparam)});
        const qb::winpoint at = parent()->screentoclient(s);
        parent()->sendmessage(qb::kMsgMouseMove, wparam, qb::makelparam(at.x, at.y));
      }
      break;
    default:
      break;
  }
  return qb::desk::Button::windowproc(message, wparam, lparam);
}

namespace {

class HoverFocus : public QObject {
 public:
  // Both windows are kept as ids and looked up at each event, so either may be destroyed before
  // the other.
  HoverFocus(CDropDownButton* button, qb::desk::Window* back, bool whilefocused)
      : QObject(button->widget()), back_(back->handle()), button_(button->handle()), whilefocused_(whilefocused) {}
  bool eventFilter(QObject* object, QEvent* event) override {
    (void)object;
    if (event->type() != QEvent::Enter && event->type() != QEvent::Leave) return false;
    auto* button = dynamic_cast<CDropDownButton*>(qb::desk::Window::fromhandle(button_));
    qb::desk::Window* back = qb::desk::Window::fromhandle(back_);
    // Moving the focus while the list is down would take it from the list and close the popup.
    if (button == nullptr || back == nullptr || button->IsDropped()) return false;
    if (event->type() == QEvent::Enter) button->setfocus();
    else if (!whilefocused_ || qb::desk::getfocus() == button_) back->setfocus();
    return false;
  }

 private:
  qb::windowid back_, button_;
  bool whilefocused_;
};

}  // namespace

void FocusOnHover(CDropDownButton* button, qb::desk::Window* back, bool whilefocused) {
  if (button == nullptr || back == nullptr) return;
  // The button's widget must exist by now, or nothing is installed. Call this once for a button,
  // since each call adds another filter.
  if (QWidget* w = button->widget()) w->installEventFilter(new HoverFocus(button, back, whilefocused));
}
