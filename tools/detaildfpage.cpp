/*
 * Keeps one record of detail defaults in step with the page's controls. FillControls() loads the
 * record through the application and sets the controls from it; oncommand() goes the other way,
 * comparing each control with the record and, on a difference, marking the page modified and
 * storing the whole record. Buttons act on the click, while the text waits until its edit loses
 * the focus or ValidateAndApply() runs.
 */
#include "tools/detaildfpage.h"

#include <algorithm>
#include <cstring>

#include "app/kmapp.h"
#include "platform/base/codepage.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

// Shapes 0..3 are the buttons 2265..2268 and border types 0..1 are 2270..2271; the loops and
// oncommand() need these numbers consecutive.
constexpr uint32_t kText = 2260, kUseText = 2264, kFirstShape = 2265, kFirstBorderType = 2270, kShowBorder = 1055;
// What the page takes of the edit; the record cuts it to its field.
constexpr size_t kTextLimit = 200;

}  // namespace

bool CDetailDfPage::oninitdialog() {
  CPropertyDefaultsPage::oninitdialog();
  if (!textedit_.exists()) textedit_.subclassdlgitem(kText, this);
  FillControls();
  return true;
}

// The second argument sets the direction: 1 fills the record, 0 in StoreSettings() writes it back.
void CDetailDfPage::LoadSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferDetailDefaults(&record_, 1, GetSheetView());
}

void CDetailDfPage::StoreSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferDetailDefaults(&record_, 0, GetSheetView());
}

void CDetailDfPage::FillControls() {
  if (!exists()) return;
  valid = true;
  LoadSettings();
  // The name may fill its array without a closing zero, hence the bounded length.
  setdlgitemtext(kText, qb::toutf8(std::string(record_.name, strnlen(record_.name, sizeof record_.name))));
  for (int i = 0; i < 4; ++i)
    checkdlgbutton(kFirstShape + i, record_.values[0] == i ? qb::kChecked : qb::kUnchecked);
  for (int i = 0; i < 2; ++i)
    checkdlgbutton(kFirstBorderType + i, record_.values[1] == i ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kUseText, record_.values[2] != 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(kShowBorder, record_.values[3] != 0 ? qb::kChecked : qb::kUnchecked);
}

void CDetailDfPage::CommitText() {
  if (!exists()) return;
  std::string text = qb::fromutf8(getdlgitemtext(kText));
  if (text.empty()) return;
  // Cut between whole characters: half a double-byte character would
  // spoil the label.
  char field[sizeof record_.name] = {};
  // One byte of the field is kept for the closing zero.
  const size_t limit = std::min(kTextLimit, sizeof field - 1);
  text.resize(qb::wholechars(text.data(), text.size(), limit));
  std::memcpy(field, text.data(), text.size());
  // The cut text is compared, so typing beyond the limit alone does not count as a change.
  if (std::strncmp(field, record_.name, sizeof field) == 0) return;
  MarkModified(true);
  // The whole zero-filled field is copied, which leaves no tail of a longer old name.
  std::memcpy(record_.name, field, sizeof field);
  StoreSettings();
}

void CDetailDfPage::takeshape(int shape) {
  if (record_.values[0] == shape) return;
  MarkModified(true);
  record_.values[0] = shape;
  StoreSettings();
}

void CDetailDfPage::takeflag(int index, uint32_t control) {
  const int on = isdlgbuttonchecked(control) == qb::kChecked ? 1 : 0;
  if (record_.values[index] == on) return;
  MarkModified(true);
  record_.values[index] = on;
  StoreSettings();
}

// An edit that still has the focus has not reported its text yet, so it is fetched here.
int CDetailDfPage::ValidateAndApply() {
  // Nothing on the page can be refused; a pending text is taken.
  CommitText();
  valid = true;
  return 1;
}

// The low 16 bits of wparam are the control and the high ones the notification. A click on 2267
// gives shape 2267 - 2265 = 2.
bool CDetailDfPage::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wparam >> 16);
  if (id == kText && code == qb::kNotifyEditKillFocus) {
    CommitText();
    return true;
  }
  if (code == qb::kNotifyButtonClicked) {
    if (id >= kFirstShape && id < kFirstShape + 4) {
      takeshape(static_cast<int>(id - kFirstShape));
      return true;
    }
    if (id >= kFirstBorderType && id < kFirstBorderType + 2) {
      if (record_.values[1] != static_cast<int>(id - kFirstBorderType)) {
        MarkModified(true);
        record_.values[1] = static_cast<int>(id - kFirstBorderType);
        StoreSettings();
      }
      return true;
    }
    if (id == kUseText) return takeflag(2, kUseText), true;
    if (id == kShowBorder) return takeflag(3, kShowBorder), true;
  }
  return CPropertyDefaultsPage::oncommand(wparam, lparam);
}
