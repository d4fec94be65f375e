// What work running on one thread uses to talk to windows and to be stopped
// from another: a manual-reset event that one thread sets and another polls
// or waits for, and the posting of a window message from any thread, which
// the desktop layer serves (nothing is posted where none serves it).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/base/winmsg.h"

namespace qb {

class syncevent {
 public:
  void set();
  void reset();
  // Waits up to ms milliseconds (0: only looks) for the event; true when set.
  bool wait(uint32_t ms);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// Queues a message for a window from whatever thread calls it; false when
// it was not queued.
using crossthreadposter = bool (*)(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// The desktop layer's poster (none: nothing is posted).
void setcrossthreadposter(crossthreadposter poster);
// Posts through the poster; false without a window, a message or a poster.
bool postfromanythread(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam);

}  // namespace qb
