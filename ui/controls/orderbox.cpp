/*
 * Keeps a list box, a parallel vector of data words and a spin control in step while entries move
 * one place at a time. A spin step reaches OnSpinDelta, which picks MoveUp or MoveDown; these
 * insert a copy at the new place, delete the old entry and do the same to data_. They end in
 * SelectEntry, which reselects the entry and resets the spin, and then in the OnMoved hook. data_
 * is indexed like the list, so an insertion or deletion in one must be matched in the other.
 */
#include "ui/controls/orderbox.h"

#include <QScrollBar>
#include <algorithm>

#include "platform/base/winstyles.h"

COrderBox::~COrderBox() {
  if (spin_.exists()) spin_.destroywindow();
}

bool COrderBox::CreateList(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id) {
  if (parent == nullptr || exists()) return false;
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder | qb::kStyleVScroll |
                         qb::kStyleHScroll | qb::kListNotify;
  QWidget* w = qb::desk::makecontrol("LISTBOX", style, "", parent->widget());
  if (w == nullptr || !attach(w, parent, id)) return false;
  qb::desk::connectnotifications(this, "LISTBOX", style);
  movewindow(rect.left, rect.top, rect.width(), rect.height());
  data_.clear();
  return true;
}

bool COrderBox::CreateSpin(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id, bool horizontal) {
  if (parent == nullptr || spin_.exists()) return false;
  // A scroll bar with its arrows only stands in for the up-down control.
  QWidget* w = qb::desk::makecontrol("SCROLLBAR", qb::kStyleChild | qb::kStyleVisible | (horizontal ? 0u : 1u), "",
                                     parent->widget());
  if (w == nullptr || !spin_.attach(w, parent, id)) return false;
  spin_.movewindow(rect.left, rect.top, rect.width(), rect.height());
  setspin(spinlower_, spinupper_, spinpos_);
  return true;
}

// The bounds are kept as given, even with lower above upper, but the scroll bar gets them sorted.
// With three entries and entry 1 chosen, SelectEntry passes 2, 0, 1 and the bar runs from 0 to 2.
// The blocker keeps the bar from signalling this as a step of the user.
void COrderBox::setspin(int lower, int upper, int pos) {
  spinlower_ = lower;
  spinupper_ = upper;
  spinpos_ = pos;
  if (auto* bar = qobject_cast<QScrollBar*>(spin_.widget())) {
    const QSignalBlocker quiet(bar);
    bar->setRange(std::min(lower, upper), std::max(lower, upper));
    bar->setValue(pos);
  }
}

void COrderBox::SelectEntry(int index) {
  setcursel(index);
  setspin(getcount() - 1, 0, index);
}

void COrderBox::SyncSpin() { setspin(spinlower_, spinupper_, getcursel()); }

void COrderBox::OnSpinDelta(int oldpos, int delta, intptr_t* result) {
  if (delta <= 0) MoveUp(oldpos);
  else MoveDown(oldpos);
  if (result != nullptr) *result = 0;
}

void COrderBox::MoveUp(int index) {
  if (index <= 0 || index >= getcount()) return;
  const std::string text = gettext(index);
  const uintptr_t data = GetEntryData(index);
  insertstring(index - 1, text);
  data_.insert(data_.begin() + (index - 1), data);
  // The entry moved one further down by the insertion.
  deletestring(index + 1);
  data_.erase(data_.begin() + (index + 1));
  SelectEntry(index - 1);
  OnMoved(index, index - 1);
}

void COrderBox::MoveDown(int index) {
  if (index < 0 || index >= getcount() - 1) return;
  const std::string text = gettext(index);
  const uintptr_t data = GetEntryData(index);
  // The original still holds its place, so the copy goes two further on: A B C with index 0
  // becomes A B A C, and deleting 0 leaves B A C. For the last but one entry, index + 2 is the end
  // of the vector.
  insertstring(index + 2, text);
  data_.insert(data_.begin() + (index + 2), data);
  deletestring(index);
  data_.erase(data_.begin() + index);
  SelectEntry(index + 1);
  OnMoved(index, index + 1);
}

int COrderBox::AddEntry(const std::string& text, uintptr_t data) {
  const int index = addstring(text);
  if (index < 0) return index;
  // The vector grows to the list's count before the word is stored, so places not yet given data
  // read 0.
  data_.resize(static_cast<size_t>(getcount()), 0);
  data_[static_cast<size_t>(index)] = data;
  return index;
}

uintptr_t COrderBox::GetEntryData(int index) const {
  return index >= 0 && static_cast<size_t>(index) < data_.size() ? data_[static_cast<size_t>(index)] : 0;
}

void COrderBox::SetEntryData(int index, uintptr_t data) {
  if (index >= 0 && static_cast<size_t>(index) < data_.size()) data_[static_cast<size_t>(index)] = data;
}
