// A control that tells its dialog when it loses the focus, as the edits
// and combo boxes of the pages expect (the platform's controls do not).
#pragma once

#include "platform/base/winmsg.h"
#include "platform/qt/window.h"

template <typename Base, uint16_t Code>
class CFocusNotice : public Base {
 public:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    const intptr_t result = Base::windowproc(message, wparam, lparam);
    if (message == qb::kMsgKillFocus)
      if (qb::desk::Window* p = this->parent())
        p->sendmessage(qb::kMsgCommand, qb::makewparam(static_cast<int>(this->dlgctrlid()), Code),
                       static_cast<intptr_t>(this->handle()));
    return result;
  }
};
