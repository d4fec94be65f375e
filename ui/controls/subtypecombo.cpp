/*
 * Fills a combo with numbered entries from two catalogues and turns what is picked or typed back
 * into one of them. Fill writes each entry through EntryText, and NumberOf reads the number back
 * from the front of that text, so the two must agree on the layout. When the focus leaves,
 * OnKillFocus checks the range, finds or adds the entry and tells the parent. remembered_ holds
 * the last entry selected through SelectIndex, to which a refused number falls back.
 */
#include "ui/controls/subtypecombo.h"

#include <cstdio>
#include <cstdlib>

#include <QComboBox>
#include <QLineEdit>

#include "app/msgboxes.h"
#include "app/options.h"
#include "defaults/catalogue/catalogtables.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

// The first child of the right type, or null for no catalogue or no such child; Fill then takes no
// names from that side.
const CSubtypeItem* firsttable(const CSubtypeCatalog* catalog) {
  if (catalog == nullptr) return nullptr;
  for (CDefault* child : const_cast<CSubtypeCatalog*>(catalog)->Children())
    if (auto* item = dynamic_cast<CSubtypeItem*>(child)) return item;
  return nullptr;
}

// The leading number of a text, blanks around it trimmed; 0 for none.
int leadingnumber(const std::string& text) {
  // EntryText puts the name at the ninth character or later, so the first five hold the number and
  // blanks but nothing of the name.
  const std::string head = text.substr(0, 5);
  const char* p = head.c_str();
  while (*p == ' ') ++p;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  if (end == p) return 0;
  return v > 100000 ? 100000 : v < -100000 ? -100000 : static_cast<int>(v);
}

}  // namespace

CSubtypeComboBox::CSubtypeComboBox()
    : user_(new CSubtypeCatalog(nullptr, "")), system_(new CSubtypeCatalog(nullptr, "")) {
  setkillfocusnotice(false);
}

CSubtypeComboBox::~CSubtypeComboBox() {
  delete user_;
  delete system_;
}

// The number is padded to three places and five blanks follow it: 7 with the name "Bolt" gives
// "7", seven blanks, "Bolt". Without a name the padded number stands alone.
std::string CSubtypeComboBox::EntryText(int number, const std::string& name) {
  char text[48];
  std::snprintf(text, sizeof text, "%-3d", number);
  return name.empty() ? std::string(text) : std::string(text) + "     " + name;
}

void CSubtypeComboBox::Fill() {
  user_->Load(kDefaultsUser, 1);
  if (system_->Load(kDefaultsSystem, 1) != 0) {
    CMfcMessageHandler sink;
    sink.ShowMessage(LastOptionsErrorText(), kMessageError, qb::kNoWindow);
  }
  Fill(user_, system_);
}

void CSubtypeComboBox::Fill(const CSubtypeCatalog* user, const CSubtypeCatalog* system) {
  resetcontent();
  const CSubtypeItem* own = firsttable(user);
  const CSubtypeItem* installed = firsttable(system);
  addstring(EntryText(0, std::string()));
  // Entry 0 was just added and is there even with no names, so SelectNumber has a place to fall
  // back to.
  remembered_ = 0;
  // Numbers without a name are skipped, so an index is not a number: with names for 3 and 7 only,
  // their indexes are 1 and 2.
  for (int i = 1; i <= 100; ++i) {
    std::string name = own != nullptr ? own->SubtypeName(i) : std::string();
    if (name.empty() && installed != nullptr) name = installed->SubtypeName(i);
    if (!name.empty()) addstring(EntryText(i, name));
  }
  // The list drops down far enough for twenty entries before it scrolls.
  if (auto* c = qobject_cast<QComboBox*>(widget())) c->setMaxVisibleItems(20);
}

int CSubtypeComboBox::NumberOf(int index) const {
  return leadingnumber(index < 0 ? text() : getlbtext(index));
}

int CSubtypeComboBox::CurrentNumber() const { return NumberOf(getcursel()); }

bool CSubtypeComboBox::CheckRange() {
  // Only the upper end is tested here. A negative number passes, and SelectNumber then turns it
  // down and reselects the remembered entry.
  if (CurrentNumber() <= 100) return true;
  char message[160];
  std::snprintf(message, sizeof message, std::string(qb::res::string(24153)).c_str(), 0, 100);
  ShowAppMessageBox(message, qb::kBoxOk | qb::kBoxIconInformation, qb::kNoWindow);
  setfocus();
  // The number refused is selected whole, ready to be typed over.
  if (auto* c = qobject_cast<QComboBox*>(widget()); c != nullptr && c->lineEdit() != nullptr) c->lineEdit()->selectAll();
  return false;
}

int CSubtypeComboBox::SelectIndex(int index) {
  const int r = setcursel(index);
  if (index >= 0 && index < getcount()) remembered_ = index;
  return r;
}

bool CSubtypeComboBox::SelectNumber(int number) {
  if (number >= 0 && number <= 100) {
    for (int i = 0; i < getcount(); ++i)
      if (NumberOf(i) == number) {
        SelectIndex(i);
        return true;
      }
    if (addunnamed_) {
      addstring(EntryText(number, std::string()));
      // The list is searched again, so the new entry is found wherever the list put it.
      for (int i = 0; i < getcount(); ++i)
        if (NumberOf(i) == number) {
          SelectIndex(i);
          return true;
        }
    }
  }
  setcursel(remembered_);
  return false;
}

bool CSubtypeComboBox::OnKillFocus() {
  const int n = CurrentNumber();
  if (!CheckRange()) return false;
  const std::string typed = text();
  if (!typed.empty())
    for (int i = 0; i < getcount(); ++i)
      if (getlbtext(i).rfind(typed, 0) == 0) {
        if (NumberOf(i) != n) break;
        SelectIndex(i);
        notify();
        return true;
      }
  if (!SelectNumber(n)) return false;
  notify();
  return true;
}

intptr_t CSubtypeComboBox::defwindowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const intptr_t r = ComboBox::defwindowproc(message, wparam, lparam);
  if (message == qb::kMsgKillFocus && exists()) OnKillFocus();
  return r;
}

void CSubtypeComboBox::notify() {
  if (qb::desk::Window* owner = parent()) owner->sendmessage(qb::kMsgUser + 142, dlgctrlid(), 0);
}
