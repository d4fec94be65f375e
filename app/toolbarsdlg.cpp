/*
 * Fills a check list with the bars that Bars() names and passes check changes on to the main
 * frame. Item index and list row are kept apart: an item's index is stored as its row's data, so
 * code that starts from one has to look up the other. Clicks and SetChecked both end in a message
 * from the list to windowproc, which calls OnItemChanged, and that shows or hides the bar. Until
 * the list is attached Count() is 0, which turns the index-based methods into no-ops.
 */
#include "app/toolbarsdlg.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "app/cadview.h"
#include "app/controlbars.h"
#include "app/mainframe.h"
#include "platform/base/resources.h"

namespace {

bool inlist(int id, std::initializer_list<int> ids) {
  for (int i : ids)
    if (i == id) return true;
  return false;
}

}  // namespace

bool IsThreeDToolBar(int id) { return inlist(id, {25435, 25411, 25412, 25433, 25437}); }

// Both ends of the ranges count: 25420 belongs here, while 25421 falls in the gap and is a
// designer bar.
bool IsMfgToolBar(int id) {
  return (id >= 25418 && id <= 25420) || (id >= 25423 && id <= 25425) || id == 25430 || id == 25431 ||
         (id >= 25438 && id <= 25440);
}

// The families overlap: all five 3D ids are in this list too, so a bar can answer true to both
// tests.
bool IsDesignerToolBar(int id) {
  return inlist(id, {25405, 25411, 25412, 25413, 25416, 25421, 25426, 25427, 25433, 25434, 25435, 25436, 25437,
                     25441});
}

const qb::desk::MessageMap* CDesToolbarsDlg::classmap() {
  static const qb::desk::MessageEntry entries[] = {
      qb::desk::oncmd<&CDesToolbarsDlg::OnAllOn>(5844),
      qb::desk::oncmd<&CDesToolbarsDlg::OnAllOff>(5845),
  };
  static const qb::desk::MessageMap map{Dialog::classmap(), entries};
  return &map;
}

bool CDesToolbarsDlg::oninitdialog() {
  // A list that cannot be attached still lets the dialog open, just without lines.
  if (!list_.exists() && !list_.subclasslist(2001, this)) return true;
  CMainFrame* frame = CMainFrame::Get();
  list_.SetClickable(true);
  int width = 16, height = 15;
  GetToolbarButtonSize(&width, &height);
  list_.SetIconSize(width, height);
  // The cells hold each bar's first picture (bar 25403 shows its second);
  // without the frame there are none.
  if (frame != nullptr)
    list_.SetImageDrawer([](qb::DeviceContext* dc, uint32_t id, int x, int y, qb::colorref back) {
      // The frame is fetched again at drawing time, as the lambda captures nothing and may run
      // long after this method returned.
      CMainFrame* f = CMainFrame::Get();
      CFlyOutToolBar* bar = f != nullptr ? f->GetBarById(static_cast<int>(id)) : nullptr;
      if (bar != nullptr) bar->DrawStripFrame(dc, id == 25403 ? 1 : 0, x, y, back);
    });
  for (int id : Bars()) {
    const qb::colorref background =
        frame != nullptr ? frame->GetBarBackground(id, false) : qb::rgbcolor(240, 240, 240);
    list_.AddItem(std::string(qb::res::string(static_cast<uint32_t>(id))), static_cast<uint32_t>(id), background,
                  frame != nullptr && frame->IsBarVisible(id));
  }
  FitList();
  return true;
}

// Needs the lines already added, because the wanted height comes from Count(). With 6 bars, 20
// pixel lines and a list 100 high, wanted is 7 * 20 = 140, so list and dialog grow by 40; if the
// dialog ends 15 above the limit, they grow by 15.
void CDesToolbarsDlg::FitList() {
  if (!list_.exists()) return;
  // Stays in force when no screen is found.
  int usable = 460;
  if (const QScreen* screen = widget() != nullptr ? widget()->screen() : QGuiApplication::primaryScreen()) {
    const QRect work = screen->availableGeometry();
    // Top plus height is the edge just past the work area; QRect::bottom() would be one less.
    usable = work.top() + work.height() - 20;
  }
  const qb::winrect dialog = windowrect();
  const qb::winrect list = list_.windowrect();
  const int wanted = (Count() + 1) * list_.getitemheight();
  const int height = list.bottom - list.top;
  if (dialog.bottom >= usable || height >= wanted) return;
  // Every bar in view, as far as the screen's usable height allows.
  const int grow = std::min(wanted - height, usable - dialog.bottom);
  if (grow <= 0) return;
  const qb::winpoint at = screentoclient({list.left, list.top});
  list_.movewindow(at.x, at.y, list.right - list.left, height + grow);
  // The buttons go 3 pixels below the list's new bottom edge, each keeping its own x and size.
  const int below = at.y + height + grow + 3;
  for (uint32_t id : {5844u, 5845u, 1u})
    if (qb::desk::Window* button = getdlgitem(id)) {
      const qb::winrect r = button->windowrect();
      const qb::winpoint p = screentoclient({r.left, r.top});
      button->movewindow(p.x, below, r.right - r.left, r.bottom - r.top);
    }
  movewindow(dialog.left, dialog.top, dialog.right - dialog.left, dialog.bottom - dialog.top + grow);
}

intptr_t CDesToolbarsDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kMsgCheckChanged && list_.exists()) {
    // The line changed is the current one: the click or the space bar made it so.
    const int row = list_.getcursel();
    if (row >= 0) OnItemChanged(static_cast<int>(list_.getitemdata(row)));
    return 0;
  }
  if (message == kMsgAllChecksSet && list_.exists()) {
    for (int k = 0; k < Count(); ++k) OnItemChanged(k);
    return 0;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

int CDesToolbarsDlg::Count() const { return list_.exists() ? list_.Count() : 0; }

bool CDesToolbarsDlg::IsChecked(int index) const {
  return index >= 0 && index < Count() && list_.GetCheck(index) != 0;
}

std::string CDesToolbarsDlg::ItemText(int index) const {
  if (index < 0 || index >= Count()) return std::string();
  for (int row = 0; row < list_.getcount(); ++row)
    if (static_cast<int>(list_.getitemdata(row)) == index) return list_.gettext(row);
  return std::string();
}

void CDesToolbarsDlg::SetChecked(int index, bool on) {
  // The space key sent below toggles rather than sets, so a check already in the wanted state must
  // return here or it would flip.
  if (index < 0 || index >= Count() || IsChecked(index) == on) return;
  // As the user would: the row made current, then its check switched.
  for (int row = 0; row < list_.getcount(); ++row)
    if (static_cast<int>(list_.getitemdata(row)) == index) list_.setcursel(row);
  list_.sendmessage(qb::kMsgKeyUp, qb::kKeySpace, 0);
}

// Takes an item index, not a row, and reads the check as it stands now, so it must run after the
// list has switched it.
void CDesToolbarsDlg::OnItemChanged(int index) {
  CMainFrame* frame = CMainFrame::Get();
  if (frame == nullptr || index < 0 || index >= Count()) return;
  const int id = static_cast<int>(list_.ToolbarId(index));
  // A bar the frame does not have is passed over.
  if (frame->GetBarById(id) == nullptr || frame->GetBarById(id)->BarId() != id) return;
  // A floating bar shown comes onto the main window's screen first.
  frame->ShowBar(id, IsChecked(index));
}

// Changes the checks alone; the bars follow when windowproc receives kMsgAllChecksSet and goes
// through every item.
void CDesToolbarsDlg::setall(bool on) {
  if (list_.exists()) list_.SetAllChecks(on ? 1 : 0);
}

namespace {

// The stage bar's button of the dialog stops showing it open.
void finishtoolbars(int command) {
  if (CMainFrame* frame = CMainFrame::Get()) frame->ClearStageButtonState(static_cast<uint32_t>(command));
}

}  // namespace

void CDesToolbarsDlg::onok() {
  finishtoolbars(GetToolbarsCommand());
  enddialog(qb::kAnswerOk);
}

// Bars were switched as their checks changed, so cancelling restores nothing and differs from onok
// in the answer alone.
void CDesToolbarsDlg::oncancel() {
  finishtoolbars(GetToolbarsCommand());
  enddialog(qb::kAnswerCancel);
}
