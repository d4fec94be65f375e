// The command layer's own windows opened in a headless host for a test: the
// core runs alone (no window front end), the windows' first repaints are
// taken, and everything is closed and reset afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "korvid/cmdoptions.h"
#include "korvid/cmdwindows.h"
#include "korvid/screendraw.h"
#include "korvid/textwindow.h"
#include "tests/platform/base/headlesshost.h"

class HeadlessWindowsTest : public ::testing::Test {
 protected:
  static qb::headlessconfig desktop(int workheight = 600) {
    qb::headlessconfig c;
    c.workarea = {0, 0, 1024, workheight};
    c.caption = 20;
    c.border = 1;
    return c;
  }
  void SetUp() override { open(desktop()); }
  void TearDown() override {
    closecmdwindows();
    qb::setwindowhost(nullptr);
    isetguirunning_impl(savedgui_);
    resetbackgroundcolor();
    resetcmdoptions();
    setconsolesink(nullptr);
    clearmsg();
  }
  void open(const qb::headlessconfig& config) {
    host_ = std::make_unique<qb::HeadlessHost>(config);
    qb::setwindowhost(host_.get());
    savedgui_ = getguirunning();
    isetguirunning_impl(0);
    loadwindowfonts();  // for this desktop, whatever an earlier test loaded
    text_ = iKorvidCmdWindowCreate_impl("Korvid");
    graphics_ = graphicswindowid();
    ASSERT_NE(text_, qb::kNoWindow);
    ASSERT_NE(graphics_, qb::kNoWindow);
    settle();
  }
  // Hands every waiting message (first repaints) to its window.
  void settle() {
    qb::winmsg m;
    while (host_->events().peekmessage(&m, true)) host_->dispatchmessage(m);
    int16_t l, t, r, b;
    getdamagerect(&l, &t, &r, &b);
    clearmsg();
  }
  zinputrequest wait(int mode) {
    zinputrequest r{};
    r.mode = mode;
    waitinputevent(&r);
    return r;
  }

  std::unique_ptr<qb::HeadlessHost> host_;
  qb::windowid text_ = qb::kNoWindow;
  qb::windowid graphics_ = qb::kNoWindow;
  int savedgui_ = 1;
};
