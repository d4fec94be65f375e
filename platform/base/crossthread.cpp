// Events and posted messages between threads.
#include "platform/base/crossthread.h"

#include <atomic>
#include <chrono>

namespace qb {

namespace {

// Atomic, so one thread may install a poster while others are posting.
std::atomic<crossthreadposter> gposter{nullptr};

}  // namespace

void syncevent::set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  // Every waiter is woken, since the event stays set until reset().
  changed_.notify_all();
}

void syncevent::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

bool syncevent::wait(uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ms == 0) return set_;
  // The predicate ignores spurious wake-ups and lets an event that is already set return at once.
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; });
}

void setcrossthreadposter(crossthreadposter poster) { gposter.store(poster); }

bool postfromanythread(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Loaded once, so the pointer tested is the one called.
  const crossthreadposter poster = gposter.load();
  if (window == kNoWindow || message == 0 || poster == nullptr) return false;
  return poster(window, message, wparam, lparam);
}

}  // namespace qb
