// The calculator keypad, the variable pad and the keypad's prompt edit
// wait for the parametric input windows.
#include <utility>

#include "core/lang/message.h"
#include "platform/base/winstyles.h"
#include "ui/param/modalkeypad.h"

namespace {

void notimp() {
  clearmsg();
  setmsg("NOTIMP");
}

}  // namespace

CModalKeypadDlg::CModalKeypadDlg(CCadView* view, int exprkind, std::string start, int keypadkind,
                                 qb::desk::Window* parent)
    : view_(view), exprkind_(exprkind), text_(std::move(start)), keypadkind_(keypadkind), parent_(parent) {}

int CModalKeypadDlg::DoModal() {
  notimp();
  return qb::kAnswerCancel;
}

bool ShowApplicationPads(CCadView*, CDispKeypadEdit*, int) {
  notimp();
  return false;
}

qb::desk::Window* GetKeypadPromptEdit() { return nullptr; }

void BindKeypadPromptEdit(CDispKeypadEdit*) {}

void UnbindKeypadPromptEdit(CDispKeypadEdit*) {}
