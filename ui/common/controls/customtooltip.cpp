/*
 * Keeps a popup window beside the pointer while the pointer is over a target window. The owner
 * sets the target, switches the tip on with SetShow and passes messages to RelayEvent, which leads
 * to UpdatePosition for moves and button presses. Whether the tip is seen depends on both show_
 * and the pointer's place.
 */
#include "ui/common/controls/customtooltip.h"

#include "platform/qt/messages.h"
#include "platform/qt/ownerlists.h"

namespace {
constexpr const char* kTipClass = "CustomToolTipCtrl";
}  // namespace

CCustomToolTip::CCustomToolTip() {
  // The class is registered by the first tip and found by later ones.
  if (qb::desk::findclass(kTipClass) == nullptr) {
    qb::desk::windowclass c;
    c.name = kTipClass;
    c.style = qb::kClassDoubleClicks | qb::kClassHRedraw | qb::kClassVRedraw;
    c.background = qb::desk::getsyscolour(qb::desk::syscolour::highlighttext);
    qb::desk::registerclass(c);
  }
}

bool CCustomToolTip::precreatewindow(qb::desk::createparams& p) {
  p.style = (p.style & ~qb::kStyleMaximizeBox) | qb::kStylePopup;
  return true;
}

bool CCustomToolTip::CreateTip(const qb::winrect& rect, uint32_t style, qb::desk::Window* parent) {
  qb::desk::createparams p;
  p.classname = kTipClass;
  p.style = style | qb::kStylePopup;
  p.exstyle = qb::kExStyleTopmost | qb::kExStyleToolWindow;
  p.rect = rect;
  p.parent = parent;
  return create(p);
}

void CCustomToolTip::SetShow(bool show) {
  // Ignored without a target, so SetTarget has to come first.
  if (target_ == nullptr) return;
  show_ = show;
  UpdatePosition();
}

void CCustomToolTip::UpdatePosition() {
  if (!exists()) return;
  const qb::winpoint at = qb::desk::getcursorpos();
  // A missing or destroyed target counts as an empty rectangle, which holds no point, so the tip
  // is hidden.
  const qb::winrect r = target_ != nullptr && target_->exists() ? target_->windowrect() : qb::winrect{0, 0, 0, 0};
  const bool inside = target_ != nullptr && at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
  if (inside) {
    lastx_ = at.x, lasty_ = at.y;
    if (show_) {
      setwindowpos(at.x + 10, at.y + 10, 0, 0, qb::kPlaceNoSize | qb::kPlaceNoActivate);
      showwindow(qb::kShowNoActivate);
      return;
    }
  }
  showwindow(qb::kShowHide);
}

void CCustomToolTip::RelayEvent(const qb::winmsg& message) {
  if (target_ == nullptr || message.window != target_->handle()) return;
  switch (message.message) {
    case qb::kMsgMouseMove:
    case qb::kMsgLButtonDown:
    case qb::kMsgRButtonDown:
      UpdatePosition();
      break;
    case qb::kMsgShowWindow:
      // A zero wparam means the target is being hidden, and the tip goes with it.
      if (message.wparam == 0) showwindow(qb::kShowHide);
      break;
    default:
      break;
  }
}

bool CCustomToolTip::pretranslatemessage(qb::winmsg& msg) {
  // Reported as handled, so a focus message goes no further.
  if (msg.message == qb::kMsgSetFocus) return true;
  return qb::desk::Window::pretranslatemessage(msg);
}
