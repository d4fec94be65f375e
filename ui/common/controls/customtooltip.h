// A tip window that follows the mouse over a target window: top-most, never
// activated, shown 10 pixels right of and below the pointer while the
// pointer is over the target. Subclasses draw the content.
#pragma once

#include "platform/qt/window.h"

class CCustomToolTip : public qb::desk::Window {
 public:
  CCustomToolTip();
  bool CreateTip(const qb::winrect& rect, uint32_t style, qb::desk::Window* parent);
  void SetTarget(qb::desk::Window* target) { target_ = target; }
  qb::desk::Window* Target() const { return target_; }
  void SetShow(bool show);
  void UpdatePosition();
  // The owner hands over each message it pre-translates.
  void RelayEvent(const qb::winmsg& message);
  bool precreatewindow(qb::desk::createparams& p) override;
  bool pretranslatemessage(qb::winmsg& msg) override;
  bool IsShown() const { return show_; }

 protected:
  qb::desk::Window* target_ = nullptr;
  bool show_ = false;
  int32_t lastx_ = 0, lasty_ = 0;
};
