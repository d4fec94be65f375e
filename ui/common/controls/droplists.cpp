/*
 * Builds a combo-like control from an edit field, a push button and a multi-select list, all
 * children of one window that grows when the list opens. The button's click reaches the control's
 * windowproc, which calls ToggleDrop; a selection change, or the release of Ctrl or Shift in the
 * list, leads to ApplySelection, which writes the chosen texts to the edit field and closes the
 * list. The open state is kept in dropped_, which both the control and its list consult.
 * Selections are reported as text: row numbers or item data, each followed by a space. The last
 * class ties such a control to a dialog, telling it of choices and hiding other dialog controls
 * while a list is open.
 */
#include "ui/common/controls/droplists.h"

#include <QFont>
#include <QListWidget>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "app/msgboxes.h"
#include "app/print/plotselect.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "ui/common/controls/simplelinedlg.h"

namespace {

// String resource that stands for no restriction: ClearSelection shows it, GetEditText turns it
// into an empty string, and chosen() returns nothing when a row with this text is selected.
constexpr uint32_t kAllText = 23430;
constexpr uint32_t kButtonUp = 274, kButtonDown = 273;

QListWidget* listwidget(const qb::desk::Window& w) { return qobject_cast<QListWidget*>(w.widget()); }

bool held(uint32_t key) { return (qb::desk::getkeystate(key) & qb::kKeyStateDown) != 0; }

// Makes a native widget and binds it to child. The parent must not be null, as it is dereferenced
// at once.
bool makechild(qb::desk::Window& child, const char* classname, uint32_t style, const qb::winrect& r,
               qb::desk::Window* parent, uint32_t id) {
  QWidget* w = qb::desk::makecontrol(classname, style, std::string(), parent->widget());
  if (w == nullptr) return false;
  w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (!child.attach(w, parent, id)) {
    // Until attach succeeds the widget still belongs to this function, so it has to be deleted
    // here.
    delete w;
    return false;
  }
  qb::desk::connectnotifications(&child, classname, style);
  if (style & qb::kStyleVisible) w->show();
  return true;
}

// Strips spaces and tabs from both ends; a text of nothing else gives an empty string.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The first n characters of a UTF-8 text.
std::string firstchars(const std::string& s, size_t n) {
  size_t at = 0, count = 0;
  while (at < s.size() && count < n) {
    const unsigned char c = static_cast<unsigned char>(s[at]);
    // The lead byte tells the length of the character: 0xC3 lies below 0xE0, so it takes 2 bytes,
    // and 0xE2 takes 3.
    at += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++count;
  }
  // A text cut off inside a character can push the position past the end, hence the limit.
  return s.substr(0, std::min(at, s.size()));
}

}  // namespace

// ---------------------------------------------------------------- the list

bool CExtendListBox::Create(uint32_t style, const qb::winrect& rect, CDropListBox* owner, uint32_t id) {
  owner_ = owner;
  // The null test comes first because makechild dereferences its parent.
  return owner != nullptr && makechild(*this, "LISTBOX", style, rect, owner, id);
}

// Handles what the list must do itself while it has the focus or the pointer; without an owner it
// acts as a plain list box.
intptr_t CExtendListBox::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (owner_ == nullptr) return ListBox::windowproc(message, wparam, lparam);
  switch (message) {
    case qb::kMsgKeyUp:
      // A choice made with Ctrl or Shift is applied once the key is let go.
      if (wparam == qb::kKeyControl || wparam == qb::kKeyShift) {
        released_ = true;
        owner_->ApplySelection();
      }
      break;
    case qb::kMsgKillFocus: {
      const intptr_t r = ListBox::windowproc(message, wparam, lparam);
      qb::desk::Window* to = qb::desk::Window::fromhandle(static_cast<qb::windowid>(wparam));
      // Losing the focus closes an open list, except when the focus goes to the drop button: its
      // click toggles the list too, so closing here would make that click open it again.
      if (owner_->IsDropped() && (to == nullptr || to->dlgctrlid() != CDropListBox::kButtonId)) owner_->ToggleDrop();
      return r;
    }
    case qb::kMsgMouseMove: {
      const intptr_t r = ListBox::windowproc(message, wparam, lparam);
      QListWidget* l = listwidget(*this);
      // With Ctrl or Shift down, or several rows already chosen, the hover must not replace the
      // selection being built up.
      if (l == nullptr || l->count() == 0 || held(qb::kKeyControl) || held(qb::kKeyShift)) return r;
      if (l->selectedItems().size() > 1) return r;
      // The coordinates are signed 16-bit halves of lparam, so a pointer left of or above the list
      // gives negative values rather than large ones.
      const int x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
      if (x > clientrect().right) return r;
      const int top = l->indexAt(QPoint(0, 0)).row();
      const int itemheight = std::max(1, l->sizeHintForRow(0));
      // Row under the pointer, taking every row to be as high as row 0: with row 3 at the top,
      // 16-pixel rows and y = 40 it is 3 + 2 = 5. Points below the last row count as the last row.
      const int row = std::min(std::max(top, 0) + std::max(y, 0) / itemheight, l->count() - 1);
      // Signals are blocked so that mere hovering is not reported as a selection change, which
      // would apply the choice and close the list.
      const QSignalBlocker block(l);
      l->clearSelection();
      l->item(row)->setSelected(true);
      l->setCurrentRow(row, QItemSelectionModel::Select);
      return r;
    }
    default:
      break;
  }
  return ListBox::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- the drop list

CDropListBox::~CDropListBox() { destroywindow(); }

// Origin is both input and output: it gives the position in the parent, and after success holds
// the width and height instead. On failure it is left unchanged.
bool CDropListBox::Create(qb::winpoint& origin, qb::desk::Window* parent, uint32_t listid, uint32_t controlid,
                          int32_t width, int32_t height) {
  const int32_t x = origin.x, y = origin.y, w = width, h = height;
  left_ = x;
  bottom_ = y + h;
  qb::desk::createparams p;
  p.text = "CONTROL";
  p.style = qb::kStyleChild | qb::kStyleVisible;
  p.rect = {x, y, x + w, y + h + 1};
  p.parent = parent;
  p.id = controlid;
  if (parent == nullptr || !create(p)) {
    ShowMessageBox("CWnd control failed", "OOPS", qb::kBoxOk, qb::kNoWindow);
    return false;
  }
  const qb::winrect editrect{0, 0, w - h, h};
  if (!makechild(edit_, "EDIT", qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder, editrect, this, kEditId)) {
    char where[160];
    std::snprintf(where, sizeof where, "rect.top %d, rect.left %d, rect.bottom, %d, rect.right, %d \n", editrect.top,
                  editrect.left, editrect.bottom, editrect.right);
    char id[16];
    std::snprintf(id, sizeof id, " %d", static_cast<int>(kEditId));
    ShowAppMessageBox(std::string("CEdit failed") + where + id, qb::kBoxOk, qb::kNoWindow);
    return false;
  }
  if (!makechild(button_, "BUTTON", qb::kStyleChild | qb::kStyleVisible | qb::kButtonPush, {w - 19, 0, w, h}, this,
                 kButtonId)) {
    ShowMessageBox("CBitmapButton failed", "OOPS", qb::kBoxOk, qb::kNoWindow);
    return false;
  }
  // Its pictures: the arrow, and the arrow pressed while it is held.
  button_.loadbitmaps(kButtonUp, kButtonDown, 0, 0);
  button_.sizetocontent();
  const uint32_t liststyle = qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder | qb::kStyleVScroll |
                             qb::kListExtendedSel | qb::kListNotify;
  // The closed list is a strip one pixel high just under the edit field, and ToggleDrop grows it
  // from there.
  if (!list_.Create(liststyle, {0, h, w - 1, h + 1}, this, listid)) {
    ShowMessageBox("CList failed", "OOPS", qb::kBoxOk, qb::kNoWindow);
    return false;
  }
  movewindow(x, y, w, h + 1);
  listid_ = listid;
  dropped_ = false;
  dropheight_ = 100;
  ApplyFont();
  origin = {width, height};
  return true;
}

int CDropListBox::AddString(const std::string& text) { return list_.addstring(text); }

void CDropListBox::SetItemData(int index, intptr_t value) {
  if (QListWidget* l = listwidget(list_); l != nullptr && index >= 0 && index < l->count())
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(value));
}

intptr_t CDropListBox::GetItemData(int index) const {
  QListWidget* l = listwidget(list_);
  // An index out of range gives kListError, while a row that never had data set reads as 0.
  if (l == nullptr || index < 0 || index >= l->count()) return qb::kListError;
  return static_cast<intptr_t>(l->item(index)->data(Qt::UserRole).toLongLong());
}

void CDropListBox::ApplyFont() {
  const QFont f = CreateFontLike(parent());
  if (edit_.widget() != nullptr) edit_.widget()->setFont(f);
  if (list_.widget() != nullptr) list_.widget()->setFont(f);
}

// Copies the selection to the edit field and returns its row numbers. With rows 0 and 2 selected,
// reading Red and Blue, the field shows "Red,Blue" and the result is "0 2 ". With nothing selected
// both are empty.
std::string CDropListBox::applied(bool shorten) {
  std::string indexes, shown;
  if (QListWidget* l = listwidget(list_)) {
    for (int k = 0; k < l->count(); ++k) {
      if (!l->item(k)->isSelected()) continue;
      indexes += std::to_string(k) + ' ';
      std::string text = l->item(k)->text().toStdString();
      // Cut first, then trimmed, so a space left at the cut goes too: "Wall north" becomes "Wall "
      // and then "Wall".
      if (shorten) text = trimmed(firstchars(text, 5));
      if (!shown.empty()) shown += ',';
      shown += text;
    }
  }
  SetEditText(shown);
  // ToggleDrop flips the state, so calling it on a closed list would open it.
  if (dropped_) ToggleDrop();
  return indexes;
}

std::string CDropListBox::ApplySelection() { return applied(false); }

std::string CDropListBox::ApplySelectionShort() { return applied(true); }

void CDropListBox::SetEditText(const std::string& text) { edit_.settext(text); }

// Adds the row to the selection without clearing the others; as signals are blocked, the edit
// field keeps its text.
void CDropListBox::SelectItem(int index) {
  if (QListWidget* l = listwidget(list_); l != nullptr && index >= 0 && index < l->count()) {
    const QSignalBlocker block(l);
    l->item(index)->setSelected(true);
  }
}

std::string CDropListBox::chosen(bool data, bool allmeansnone) const {
  QListWidget* l = listwidget(list_);
  if (l == nullptr || l->count() == 0) return {};
  const std::string all(qb::res::string(kAllText));
  std::string out;
  for (int k = 0; k < l->count(); ++k) {
    if (!l->item(k)->isSelected()) continue;
    // One selected row with the all text voids the whole result, whatever else is selected; case
    // is ignored.
    if (allmeansnone && strcasecmp(l->item(k)->text().toStdString().c_str(), all.c_str()) == 0) return {};
    out += std::to_string(data ? static_cast<long long>(GetItemData(k)) : static_cast<long long>(k)) + ' ';
  }
  return out;
}

std::string CDropListBox::GetSelectedIndices() const { return chosen(false, true); }

std::string CDropListBox::GetSelectedItemData() const { return chosen(true, true); }

// Unlike chosen(), this reports a selected all row like any other. The count may be null.
std::string CDropListBox::GetSelection(int* count) const {
  QListWidget* l = listwidget(list_);
  if (count != nullptr) *count = l != nullptr ? static_cast<int>(l->selectedItems().size()) : 0;
  std::string out;
  if (l != nullptr)
    for (int k = 0; k < l->count(); ++k)
      if (l->item(k)->isSelected()) out += std::to_string(k) + ' ';
  return out;
}

void CDropListBox::ClearSelection() {
  if (QListWidget* l = listwidget(list_)) {
    const QSignalBlocker block(l);
    l->clearSelection();
  }
  SetEditText(std::string(qb::res::string(kAllText)));
}

void CDropListBox::SetReadOnly() { edit_.setreadonly(true); }

std::string CDropListBox::GetEditText() const {
  std::string text = const_cast<qb::desk::Edit&>(edit_).text();
  return text == qb::res::string(kAllText) ? std::string() : text;
}

void CDropListBox::FocusEdit() { edit_.setfocus(); }

void CDropListBox::ToggleDrop() {
  // Both rectangles are read in screen coordinates before anything moves, as the new sizes are
  // worked out from the old ones.
  const qb::winrect box = windowrect();
  const qb::winrect listbox = list_.windowrect();
  const int32_t grow = dropped_ ? -dropheight_ : dropheight_;
  const int32_t height = (box.bottom - box.top) + grow;
  // Opening takes the list from 1 to 101 pixels with the drop height of 100, and closing brings it
  // back to 1.
  const int32_t listheight = std::max(1, (listbox.bottom - listbox.top) + grow);
  // Passes the state about to be entered, as dropped_ is flipped only further down.
  ShowSiblings(!dropped_);
  if (parent() != nullptr) {
    const qb::winpoint at = parent()->screentoclient({box.left, box.top});
    movewindow(at.x, at.y, box.right - box.left, height);
  }
  const qb::winpoint listat = screentoclient({listbox.left, listbox.top});
  list_.movewindow(listat.x, listat.y, listbox.right - listbox.left, listheight);
  if (QWidget* w = widget()) w->raise();
  if (QWidget* w = list_.widget()) w->raise();
  list_.showwindow(qb::kShow);
  if (!dropped_) list_.setfocus();
  dropped_ = !dropped_;
  // The flag is already false here, so the list's loss of focus to the edit field does not toggle
  // it a second time.
  if (!dropped_) edit_.setfocus();
}

intptr_t CDropListBox::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    const uint32_t id = qb::loword(wparam), code = qb::hiword(wparam);
    if (id == kButtonId && code == qb::kNotifyButtonClicked) {
      ToggleDrop();
      return 0;
    }
    // While Shift or Ctrl is held the choice is still being extended, so it is left for the list's
    // key-up handler to apply.
    if (id == listid_ && code == qb::kNotifyListSelChange && !held(qb::kKeyShift) && !held(qb::kKeyControl))
      ApplySelection();
  }
  return qb::desk::Window::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- the view mode dialog's lists

bool CPlotSelList::CreateInDialog(qb::winpoint& origin, CPlotSelectDlg* dialog, uint32_t listid, uint32_t controlid,
                                  int32_t width, int32_t height) {
  dialog_ = dialog;
  return Create(origin, dialog, listid, controlid, width, height);
}

// The base call comes first, so the edit field is up to date and the list closed when the dialog
// is told.
std::string CPlotSelList::ApplySelection() {
  std::string indexes = CDropListBox::ApplySelection();
  if (dialog_ != nullptr) dialog_->OnListChanged(ListId());
  return indexes;
}

// Hides the dialog controls tied to this list while it is open and shows them again on closing:
// list 1688 covers 1691 and 1693, list 1690 only 1693. Other lists hide nothing.
void CPlotSelList::ShowSiblings(bool dropped) {
  if (dialog_ == nullptr) return;
  std::vector<uint32_t> below;
  if (ListId() == 1688) below = {1691, 1693};
  else if (ListId() == 1690) below = {1693};
  for (uint32_t id : below)
    if (qb::desk::Window* w = dialog_->getdlgitem(id)) w->showwindow(dropped ? qb::kShowHide : qb::kShow);
}
