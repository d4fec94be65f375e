// Windows that record the messages they get, for the desktop layer's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "platform/qt/window.h"

namespace qbtest {

// A drawing window whose procedure notes every message before the usual
// handling.
class Recorder : public qb::desk::Window {
 public:
  struct seen {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
  };
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    log.push_back({message, wparam, lparam});
    return Window::windowproc(message, wparam, lparam);
  }
  // The messages of the given kinds, in order.
  std::vector<seen> only(std::initializer_list<uint32_t> kinds) const {
    std::vector<seen> out;
    for (const seen& s : log)
      for (uint32_t k : kinds)
        if (s.message == k) out.push_back(s);
    return out;
  }
  std::vector<seen> log;
};

// Makes a shown top-level drawing window of a class at (x, y).
inline bool makewindow(qb::desk::Window& w, int width, int height, const std::string& classname = std::string(),
                       int x = 10, int y = 10) {
  qb::desk::createparams p;
  p.classname = classname;
  p.style = qb::kStylePopup | qb::kStyleVisible;
  p.rect = {x, y, x + width, y + height};
  return w.create(p);
}

// Every test leaves the hooks, the clock and the key state as it found them.
class DeskTest : public ::testing::Test {
 protected:
  void TearDown() override { resethooks(); }
  void resethooks() {
    qb::desk::setclock(nullptr);
    qb::desk::pumpmessages();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    qb::desk::setfiledialoghook(nullptr);
    qb::desk::setpopupmenuhook(nullptr);
    qb::desk::setcursorposhook(nullptr);
    qb::desk::releasecapture();
    qb::desk::resetkeystate();
  }
  // The clock tests set (setclock(&clock_)); TearDown puts the system clock back.
  qb::desk::ManualClock clock_;
};

}  // namespace qbtest
