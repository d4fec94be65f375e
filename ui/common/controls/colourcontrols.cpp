/*
 * Turns lines of a colour table into combo rows with swatches and keeps a chosen row, four CMYK
 * numbers and a preview in step. The combo stores each raw line beside its row, and both the page
 * control and the dialog look values up there by number or by name. In both, a picked row fills
 * the edits, and leaving an edit selects the row with the same values or clears the selection. The
 * row count is kept by whoever adds the lines, and number lookups return only rows below it, so
 * adding and counting go together. A component below zero means that no value is set.
 */
#include "ui/common/controls/colourcontrols.h"

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>

#include "app/msgboxes.h"
#include "iface/plotstyles.h"
#include "platform/base/codepage.h"
#include "platform/base/fileerrors.h"
#include "platform/base/paths.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/common/util/filepaths.h"

namespace {

constexpr const char* kTableName = "TBLFCCOL";
constexpr uint32_t kRangeMessage = 9600;
// The dialog's controls.
constexpr uint32_t kDialogCombo = 9143, kDialogSwatch = 9144;
// In component order, not in id order: position n here belongs to edits_[n], so 9140 is cyan, 9141
// magenta, 9142 yellow and 9139 black. EditLeft turns an id into a component by its position in
// this array.
constexpr uint32_t kDialogEdits[4] = {9140, 9141, 9142, 9139};

// The fraction is dropped before the clamp: 50 percent gives 127.5 and so 127, and 150 percent
// gives 382, held to 255.
int channel(float percent) { return std::clamp(static_cast<int>(percent * 255.0f / 100.0f), 0, 255); }

qb::colorref rgbfrompercent(float r, float g, float b) { return qb::rgbcolor(channel(r), channel(g), channel(b)); }

QColor qcolour(qb::colorref c) { return QColor(qb::redof(c), qb::greenof(c), qb::blueof(c)); }

QPixmap swatchpixmap(qb::colorref c) {
  QPixmap p(24, 12);
  p.fill(qcolour(c));
  return p;
}

// One dialog unit across in the parent's pixels, rounded as mapping a
// rectangle one unit wide rounds it (not the truncated quarter of four).
int dialogunit(const qb::desk::Window* parent) {
  if (auto* d = dynamic_cast<const qb::desk::Dialog*>(parent)) return std::max(1, d->mapdialogrect({0, 0, 1, 0}).right);
  // Adding 2 before dividing by 4 rounds to the nearest unit: an average width of 7 gives 9 / 4 =
  // 2, and one of 5 gives 1. The lower bound of 1 keeps a tiny font from collapsing every gap to
  // nothing.
  return std::max(1, (QFontMetrics(CreateFontLike(parent)).averageCharWidth() + 2) / 4);
}

// Makes the native widget, places it and ties it to the child object. Notifications are connected
// only after the attach has succeeded, and the widget is shown last, so it appears at its final
// place.
bool makechild(qb::desk::Window& child, const char* classname, uint32_t style, const std::string& text,
               const qb::winrect& r, qb::desk::Window* parent, uint32_t id) {
  QWidget* w = qb::desk::makecontrol(classname, style, text, parent->widget());
  if (w == nullptr) return false;
  w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  // A widget that could not be attached has no child object to look after it, so it is deleted
  // here.
  if (!child.attach(w, parent, id)) {
    delete w;
    return false;
  }
  qb::desk::connectnotifications(&child, classname, style);
  if (style & qb::kStyleVisible) w->show();
  return true;
}

// The whole file; closes it.
std::string slurp(std::FILE* f) {
  std::string all;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
  std::fclose(f);
  return all;
}

// AddColorEntry stores a row's colour under this role and the delegate reads it back when it
// paints. Both sides must use the same role, or the open list shows names without swatches.
constexpr int kColourRole = Qt::UserRole + 77;

// A line of the open list: its name over the whole line, a swatch of its
// colour over the right part, and a navy frame while it is the selected
// line.
class ColourEntryDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect rc = option.rect;
    painter->save();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->fillRect(rc, option.palette.color(QPalette::Base));
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(rc, Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    // QRect corners are inclusive, hence the +1 and -1 terms. For a row at 0,0 that is 100 wide
    // and 16 high, the swatch covers x 60 to 94 and y 2 to 13.
    const QRect swatch(QPoint(rc.left() + static_cast<int>(0.6 * rc.width()), rc.top() + 2),
                       QPoint(rc.right() + 1 - 5 - 1, rc.bottom() + 1 - 2 - 1));
    const QVariant colour = index.data(kColourRole);
    if (colour.isValid() && swatch.isValid()) painter->fillRect(swatch, qcolour(static_cast<qb::colorref>(colour.toUInt())));
    // An unselected line gets its frame too, but in the background colour, so it can't be seen.
    painter->setPen(selected ? QColor(0, 0, 128) : option.palette.color(QPalette::Base));
    painter->setBrush(Qt::NoBrush);
    // A pen one pixel wide draws the right and bottom edges one pixel outside the rectangle it is
    // given. Shrinking by one keeps the frame inside the row.
    painter->drawRect(rc.adjusted(0, 0, -1, -1));
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), C3DColorCombo::kItemHeight);
  }
};

// Selects the whole text as well, so that the next key typed replaces the rejected value.
void refocus(qb::desk::Edit& e) {
  e.setfocus();
  e.setsel(0, -1);
}

}  // namespace

// ---------------------------------------------------------------- the combo

std::string C3DColorCombo::GetDisplayName(const std::string& line) { return ColorEntryDisplayName(line); }

int C3DColorCombo::AddColorEntry(const std::string& line) {
  if (line.empty()) return -1;
  // The position in entries_ has to equal the combo row, because callers hand the result of
  // FindColorIndex straight to setcursel. Lines must therefore be added in the same order to both.
  entries_.push_back(line);
  const int index = addstring(qb::toutf8(GetDisplayName(line)));
  const qb::colorref colour = ParseColorEntry(line, nullptr, nullptr, nullptr, nullptr);
  if (index >= 0) {
    setitemdata(index, colour);
    if (auto* c = qobject_cast<QComboBox*>(widget())) {
      // The closed field shows the swatch beside the name; the open list
      // draws its lines itself.
      c->setItemIcon(index, swatchpixmap(colour));
      c->setItemData(index, static_cast<uint>(colour), kColourRole);
      // The delegate is installed with the first entry and then found again by its type, so later
      // entries don't create another. The combo is its parent and Qt deletes it with the combo.
      if (dynamic_cast<ColourEntryDelegate*>(c->itemDelegate()) == nullptr) c->setItemDelegate(new ColourEntryDelegate(c));
    }
  }
  return index;
}

int C3DColorCombo::FindColorIndex(int c, int m, int y, int k) const {
  const int16_t want[4] = {static_cast<int16_t>(c), static_cast<int16_t>(m), static_cast<int16_t>(y),
                           static_cast<int16_t>(k)};
  for (size_t n = 0; n < entries_.size(); ++n) {
    int v[4];
    ParseColorEntry(entries_[n], &v[0], &v[1], &v[2], &v[3]);
    // A match at or beyond the counted rows is reported as none: with 10 rows counted, a match at
    // position 10 gives -1. Whoever adds an entry must raise EntryCount too, or the entry can't be
    // found by its values.
    if (v[0] == want[0] && v[1] == want[1] && v[2] == want[2] && v[3] == want[3])
      return static_cast<int>(n) < count_ ? static_cast<int>(n) : -1;
  }
  return -1;
}

qb::colorref C3DColorCombo::GetColorByName(const std::string& name, int* c, int* m, int* y, int* k) const {
  if (entries_.empty()) return ParseColorEntry("", c, m, y, k);
  // Brings the name back to the form of the table lines, undoing the UTF-8 step of AddColorEntry
  // and putting underscores for blanks: "Dark Red" is looked up as "Dark_Red".
  std::string key = qb::fromutf8(name);
  std::replace(key.begin(), key.end(), ' ', '_');
  for (const std::string& line : entries_)
    if (line.find(key) != std::string::npos) return ParseColorEntry(line, c, m, y, k);
  return ParseColorEntry(entries_.back(), c, m, y, k);
}

// Compares the complete name as the combo shows it, unlike GetColorByName, which accepts a name
// found anywhere in a line. It looks through all stored lines, counted or not.
bool C3DColorCombo::HasColorName(const std::string& name) const {
  for (const std::string& line : entries_)
    if (qb::toutf8(GetDisplayName(line)) == name) return true;
  return false;
}

// ---------------------------------------------------------------- statics

bool CColorStatic::SetColor(uint32_t value, bool rgb) {
  // Percentages are packed with red in the lowest byte, then green, then blue. A red of 100 and a
  // green of 50 arrive as 100 | 50 << 8 and become 255 and 127, the fraction being dropped.
  brush_ = rgb ? static_cast<qb::colorref>(value & 0xFFFFFF)
               : qb::rgbcolor((value & 0xFF) * 255 / 100 & 0xFF, ((value >> 8) & 0xFF) * 255 / 100 & 0xFF,
                              ((value >> 16) & 0xFF) * 255 / 100 & 0xFF);
  hascolour_ = true;
  value_ = value;
  if (QWidget* w = widget()) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, qcolour(brush_));
    w->setPalette(p);
    // Without this flag Qt would not fill the widget's background from the palette's Window
    // colour, and the new colour would not show.
    w->setAutoFillBackground(true);
    w->update();
  }
  return true;
}

void CColoredTextStatic::SetTextColor(qb::colorref colour) {
  colour_ = colour;
  if (QWidget* w = widget()) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, qcolour(colour));
    w->setPalette(p);
    w->update();
  }
}


// ---------------------------------------------------------------- the colour control

CColorCtrl::~CColorCtrl() { destroywindow(); }

// Makes the window first, then the labels, the edits, the name label and the combo, because each
// column's place depends on the one before. The font and the table come last, since they act on
// the finished children.
int CColorCtrl::Create(qb::winpoint& origin, qb::desk::Window* parent) {
  if (parent == nullptr) return -1;
  const qb::winpoint at = origin;
  qb::desk::createparams p;
  p.text = "CONTROL";
  p.style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleTabStop;
  // One pixel square for now: the real size is known only after the children have been measured
  // and is set by the movewindow near the end.
  p.rect = {at.x, at.y, at.x + 1, at.y + 1};
  p.parent = parent;
  p.id = GetCtrlId();
  if (!create(p)) return -1;
  const int u = dialogunit(parent);
  const QFontMetrics fm(CreateFontLike(parent));
  auto textsize = [&](const std::string& t) {
    const QSize s = fm.size(Qt::TextSingleLine, QString::fromStdString(t));
    return std::pair<int, int>(s.width(), s.height());
  };
  // The component labels, one below the other.
  const uint32_t names[4] = {22078, 22080, 22079, 22081};
  // Each label starts 3 units below the end of the previous one. With a unit of 2 pixels and
  // labels 13 high, they start at 12, 31, 50 and 69. lasty keeps the 69, from which the control's
  // height becomes 69 + 28 = 97.
  int y = 6 * u, firsty = y, lasty = y;
  for (int n = 0; n < 4; ++n) {
    const std::string t(qb::res::string(names[n]));
    const auto [w, h] = textsize(t);
    if (!makechild(labels_[n + 1], "STATIC", qb::kStyleChild | qb::kStyleVisible | qb::kStyleTabStop, t,
                   {3 * u, y, 3 * u + w, y + h}, this, 0xFFFF))
      return -1;
    lasty = y;
    y += h + 3 * u;
  }
  // The edits beside them.
  const int editx = GetEditColumnX() > 0 ? GetEditColumnX() : 83;
  const uint32_t ids[4] = {GetCyanEditId(), GetMagentaEditId(), GetYellowEditId(), GetBlackEditId()};
  int ey = firsty, editright = editx;
  for (int n = 0; n < 4; ++n) {
    // The edits' column, width and height are plain pixels, while the gaps and the combo's size
    // are multiplied by the dialog unit. An override of these getters has to keep to that
    // difference.
    const qb::winrect r{editx, ey, editx + GetEditWidth(), ey + GetEditHeight()};
    if (!makechild(edits_[n], "EDIT", qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder | qb::kStyleTabStop, "",
                   r, this, ids[n]))
      return -1;
    editright = r.right;
    ey = r.bottom + 3 * u;
  }
  const std::string nametext(qb::res::string(22077));
  const auto [nw, nh] = textsize(nametext);
  const int namex = GetNameColumnX() > 0 ? GetNameColumnX() : editright + 10 * u;
  if (!makechild(labels_[0], "STATIC", qb::kStyleChild | qb::kStyleVisible | qb::kStyleTabStop, nametext,
                 {namex, 6 * u, namex + nw, 6 * u + nh}, this, 0xFFFF))
    return -1;
  const int combox = namex + nw + 6 * u;
  const uint32_t combostyle =
      qb::kStyleChild | qb::kStyleVisible | qb::kStyleVScroll | qb::kStyleTabStop | qb::kComboDropDownList;
  // A combo that cannot be made leaves the control at its creation size.
  if (!makechild(combo_, "COMBOBOX", combostyle, "",
                 {combox, 6 * u, combox + GetComboWidth() * u, 6 * u + GetComboDropHeight() * u}, this,
                 GetComboId())) {
    ApplyFont();
    LoadColorTable();
    return 0;
  }
  // The rectangle given to the combo includes the height of its dropped list. The closed field
  // must be cut back to one line, or it would cover that whole area.
  if (QWidget* w = combo_.widget()) w->setFixedHeight(std::max(w->sizeHint().height(), C3DColorCombo::kItemHeight + 4));
  movewindow(at.x, at.y, combox + GetComboWidth() * u + 12 * u, lasty + 14 * u);
  ApplyFont();
  LoadColorTable();
  return 0;
}

void CColorCtrl::ShowControls(bool show) {
  const int cmd = show ? qb::kShow : qb::kShowHide;
  combo_.showwindow(cmd);
  for (auto& l : labels_) l.showwindow(cmd);
  for (auto& e : edits_) e.showwindow(cmd);
}

void CColorCtrl::ApplyFont() {
  const QFont f = CreateFontLike(this);
  if (combo_.widget() != nullptr) combo_.widget()->setFont(f);
  for (auto& l : labels_)
    if (l.widget() != nullptr) l.widget()->setFont(f);
  for (auto& e : edits_)
    if (e.widget() != nullptr) e.widget()->setFont(f);
}

void CColorCtrl::LoadColorTable() {
  // FindColorIndex returns only rows below this count, so the count starts at zero and grows by
  // one for each line the combo accepts.
  combo_.EntryCount() = 0;
  std::string path;
  std::FILE* f = nullptr;
  int cause = qb::kFileNotFound;
  // Not on the search path: the bare name, as the working folder has it.
  if (!FindTextFileOnSearchPath(kTableName, &path)) path = kTableName;
  f = std::fopen(qb::resolvepath(path).c_str(), "r");
  // errno is read straight after the failed open, before the resource and message calls below can
  // overwrite it.
  if (f == nullptr) cause = qb::filecausefromerrno(errno);
  if (f == nullptr) {
    const std::string text = std::string(qb::res::string(21643)) + " - " + kTableName + "\n" + qb::filecausetext(cause);
    ShowMessageBox(text, std::string(qb::res::string(21644)), qb::kBoxOk, handle());
    return;
  }
  // Lines are read 132 characters at a time: a longer one gives several
  // entries.
  for (const std::string& line : SplitColorTableLines(slurp(f), 132))
    if (combo_.AddColorEntry(line) >= 0) ++combo_.EntryCount();
}

// A negative component is shown as a blank edit. ReadEditValues reads a blank as 0, so an unset
// value doesn't come back as -1.
void CColorCtrl::SetEditValues(int c, int m, int y, int k) {
  const int v[4] = {c, m, y, k};
  for (int n = 0; n < 4; ++n) edits_[n].settext(v[n] < 0 ? std::string() : std::to_string(v[n]));
}

int CColorCtrl::SetColor(int c, int m, int y, int k) {
  SetEditValues(c, m, y, k);
  // Cleared after the edits are filled, because an update notification from an edit sets it. A
  // colour set by the program must not count as typed by the user.
  edited_ = 0;
  const int found = combo_.FindColorIndex(c, m, y, k);
  combo_.setcursel(found);
  // A colour missing from the table gets a row of its own, but only when all four components are
  // set. Otherwise the selection just stays cleared.
  if (found < 0 && c >= 0 && m >= 0 && y >= 0 && k >= 0) {
    ++combo_.EntryCount();
    char line[96];
    // The count is raised first, so the name carries the new number: after 12 entries, 10 20 30 40
    // becomes "Color13 10 20 30 40". Five letters, five numbers of up to 10 digits and four blanks
    // need at most 59 characters, which fits the buffer.
    std::snprintf(line, sizeof line, "Color%d %d %d %d %d", combo_.EntryCount(), c, m, y, k);
    combo_.setcursel(combo_.AddColorEntry(line));
  }
  return 1;
}

// With nothing selected the four outputs are left as they were, so a caller sets them beforehand,
// as oncommand does with -1.
void CColorCtrl::GetSelectedColor(int* c, int* m, int* y, int* k) {
  const int sel = combo_.getcursel();
  if (sel < 0) return;
  combo_.GetColorByName(combo_.getlbtext(sel), c, m, y, k);
}

// Stops at the first bad edit: the texts "10", "", "150" and "5" give 10, 0, -2 and -1, the last
// one never being read.
bool CColorCtrl::ReadEditValues(int* c, int* m, int* y, int* k) {
  int* outs[4] = {c, m, y, k};
  for (int* o : outs) *o = -1;
  for (int n = 0; n < 4; ++n) {
    const std::string t = edits_[n].text();
    if (t.empty()) {
      *outs[n] = 0;
      continue;
    }
    int v = 0;
    if (ParseDigitsInRange(t, 0, 100, &v)) {
      *outs[n] = v;
      continue;
    }
    // The message box and the return of the focus can themselves make an edit lose the focus. With
    // this flag at 0, oncommand ignores those notifications instead of checking again and showing
    // a second message.
    validating_ = 0;
    ShowAppMessageBoxById(kRangeMessage, qb::kBoxOk, qb::kNoWindow);
    refocus(edits_[n]);
    validating_ = 1;
    *outs[n] = -2;
    return false;
  }
  return true;
}

std::string CColorCtrl::GetSelectedName() const {
  const int sel = combo_.getcursel();
  return sel < 0 ? std::string() : combo_.getlbtext(sel);
}

bool CColorCtrl::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t code = qb::hiword(wparam);
  if (code == qb::kNotifyComboSelChange && qb::loword(wparam) == GetComboId()) {
    edited_ = 1;
    int c = -1, m = -1, y = -1, k = -1;
    GetSelectedColor(&c, &m, &y, &k);
    SetEditValues(c, m, y, k);
    OnColorChanged(c, m, y, k);
  } else if (code == qb::kNotifyEditKillFocus) {
    int c, m, y, k;
    // Leaving an edit is acted on only after a change and outside a running check. When the values
    // are rejected, edited_ stays set, so they are checked again the next time an edit is left.
    if (edited_ != 0 && validating_ != 0 && ReadEditValues(&c, &m, &y, &k)) {
      combo_.setcursel(combo_.FindColorIndex(c, m, y, k));
      OnColorChanged(c, m, y, k);
      edited_ = 0;
    }
  } else if (code == qb::kNotifyEditUpdate) {
    edited_ = 1;
  }
  return qb::desk::Window::oncommand(wparam, lparam);
}

// ---------------------------------------------------------------- the dialog

CCMYKColorDlg::CCMYKColorDlg(int c, int m, int y, int k, qb::desk::Window* parent)
    : qb::desk::Dialog(9000), cyan(c), magenta(m), yellow(y), black(k), parent_(parent) {}

CCMYKColorDlg::~CCMYKColorDlg() = default;

qb::colorref CCMYKColorDlg::GetRgbColor() const {
  if (cyan < 0 && magenta < 0 && yellow < 0 && black < 0) return 0;
  float r, g, b;
  CmykToRgbPercent(static_cast<float>(cyan), static_cast<float>(magenta), static_cast<float>(yellow),
                   static_cast<float>(black), &r, &g, &b);
  return rgbfrompercent(r, g, b);
}

// A missing or unreadable table leaves the combo empty without a message, unlike the page control.
// The four edits still work without it.
void CCMYKColorDlg::LoadColorTable() {
  combo_.EntryCount() = 0;
  if (tablepath.empty()) return;
  std::FILE* f = std::fopen(qb::resolvepath(tablepath).c_str(), "r");
  if (f == nullptr) return;
  for (const std::string& line : SplitColorTableLines(slurp(f), 0))
    if (combo_.AddColorEntry(line) >= 0) ++combo_.EntryCount();
}

void CCMYKColorDlg::SetEditValues(int c, int m, int y, int k) {
  const int v[4] = {c, m, y, k};
  for (int n = 0; n < 4; ++n) edits_[n].settext(std::to_string(v[n]));
}

void CCMYKColorDlg::UpdateSwatch(int c, int m, int y, int k) {
  float r, g, b;
  CmykToRgbPercent(static_cast<float>(c), static_cast<float>(m), static_cast<float>(y), static_cast<float>(k), &r,
                   &g, &b);
  // Whole percentages from 0 to 100 are what the swatch can take: it keeps only the low byte of
  // each scaled value, so 101 would become 257 and show as 1.
  auto pc = [](float v) { return static_cast<uint32_t>(std::clamp(static_cast<int>(v), 0, 100)); };
  swatch_.SetColor(pc(r) | pc(g) << 8 | pc(b) << 16, false);
  swatch_.showwindow(qb::kShow);
}

// The controls are bound before the table is loaded, since the rows go into the bound combo, and
// the table is loaded before the starting colour is looked up in it.
bool CCMYKColorDlg::oninitdialog() {
  combo_.subclassdlgitem(kDialogCombo, this);
  for (int n = 0; n < 4; ++n) edits_[n].subclassdlgitem(kDialogEdits[n], this);
  swatch_.subclassdlgitem(kDialogSwatch, this);
  LoadColorTable();
  combo_.setcursel(combo_.FindColorIndex(cyan, magenta, yellow, black));
  // SetEditValues writes negative numbers as they are here, so the edits and the swatch are filled
  // only when every component is set.
  if (cyan >= 0 && magenta >= 0 && yellow >= 0 && black >= 0) {
    SetEditValues(cyan, magenta, yellow, black);
    UpdateSwatch(cyan, magenta, yellow, black);
  }
  return true;
}

bool CCMYKColorDlg::ReadEditValues(int* c, int* m, int* y, int* k) const {
  int* outs[4] = {c, m, y, k};
  for (int* o : outs) *o = -1;
  std::string t[4];
  bool any = false;
  for (int n = 0; n < 4; ++n) {
    t[n] = const_cast<CFocusNotifyEdit&>(edits_[n]).text();
    any = any || !t[n].empty();
  }
  // Four blank edits mean that no colour was given. As soon as one is filled, the blanks count as
  // 0: only "50" in the second edit gives 0 50 0 0.
  if (!any) return false;
  for (int n = 0; n < 4; ++n) {
    if (t[n].empty()) {
      *outs[n] = 0;
      continue;
    }
    int v = 0;
    if (!ParseIntText(t[n], &v) || v < 0 || v > 100) return false;
    *outs[n] = v;
  }
  return true;
}

void CCMYKColorDlg::SelectMatchingEntry() {
  int c, m, y, k;
  if (ReadEditValues(&c, &m, &y, &k)) combo_.setcursel(combo_.FindColorIndex(c, m, y, k));
}

// The id must be one of kDialogEdits, which windowproc checks before calling. Any other id would
// give position 4, past the last edit.
void CCMYKColorDlg::EditLeft(uint32_t id) {
  const int n = static_cast<int>(std::find(std::begin(kDialogEdits), std::end(kDialogEdits), id) - kDialogEdits);
  const std::string t = edits_[n].text();
  if (t.empty()) return;
  int v = 0;
  if (!ParseIntText(t, &v)) v = -1;
  int* comps[4] = {&cyan, &magenta, &yellow, &black};
  *comps[n] = v;
  if (v < 0 || v > 100) {
    ShowMessageBox(std::string(qb::res::string(kRangeMessage)), ProductCaption(), qb::kBoxOk, handle());
    refocus(edits_[n]);
    return;
  }
  SelectMatchingEntry();
  UpdateSwatch(cyan, magenta, yellow, black);
}

void CCMYKColorDlg::GetComboColor() {
  const int sel = combo_.getcursel();
  if (sel >= 0) combo_.GetColorByName(combo_.getlbtext(sel), &cyan, &magenta, &yellow, &black);
}

// A selected row wins over the edits. The two agree because SelectMatchingEntry clears the
// selection when valid edits match no row, and the typed values are then read here. If they can't
// be read, the dialog ends as cancelled.
void CCMYKColorDlg::onok() {
  if (combo_.getcursel() >= 0) {
    GetComboColor();
  } else if (!ReadEditValues(&cyan, &magenta, &yellow, &black)) {
    enddialog(qb::kAnswerCancel);
    return;
  }
  enddialog(qb::kAnswerOk);
}

intptr_t CCMYKColorDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    const uint32_t id = qb::loword(wparam), code = qb::hiword(wparam);
    if (id == kDialogCombo && code == qb::kNotifyComboSelChange) {
      // Copies the row's values into the components first, as the edits and the swatch are both
      // filled from those.
      if (combo_.getcursel() >= 0) {
        GetComboColor();
        SetEditValues(cyan, magenta, yellow, black);
        UpdateSwatch(cyan, magenta, yellow, black);
      }
      return 0;
    }
    if (code == qb::kNotifyEditKillFocus &&
        std::find(std::begin(kDialogEdits), std::end(kDialogEdits), id) != std::end(kDialogEdits)) {
      EditLeft(id);
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- helpers of the property sheet

void SetColorStaticFromCmyk(int c, int m, int y, int k, CColorStatic* swatch) {
  if (swatch == nullptr) return;
  float r = 0, g = 0, b = 0;
  // Uses the same conversion as CmykToColour, whereas the CMYK dialog converts with
  // CmykToRgbPercent, so the two can show slightly different shades.
  iconvcmyk(static_cast<float>(c), static_cast<float>(m), static_cast<float>(y), static_cast<float>(k), &r, &g, &b);
  auto pc = [](float v) { return static_cast<uint32_t>(std::clamp(static_cast<int>(v), 0, 255)); };
  swatch->SetColor(pc(r) | pc(g) << 8 | pc(b) << 16, false);
}

// Either pointer may be null. The result is set to 0 whether or not a row matched; with no match
// the combo's selection is cleared.
void SelectColorEntry(int16_t c, int16_t m, int16_t y, int16_t k, C3DColorCombo* combo, int* result) {
  if (combo != nullptr) combo->setcursel(combo->FindColorIndex(c, m, y, k));
  if (result != nullptr) *result = 0;
}
