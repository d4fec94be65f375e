// The add-variable dialog comes with the common dialogs; until then it
// answers "not implemented" and adds nothing.
#include "core/lang/message.h"
#include "platform/base/winstyles.h"
#include "ui/common/controls/addvariabledlg.h"

CSimpleAddVariableDlg::CSimpleAddVariableDlg(CCadView* view, std::string name, std::string value,
                                             qb::desk::Window* owner)
    : view_(view), name_(std::move(name)), value_(std::move(value)), owner_(owner) {}

int CSimpleAddVariableDlg::DoModal() {
  (void)view_;
  (void)owner_;
  clearmsg();
  setmsg("NOTIMP");
  return qb::kAnswerCancel;
}
