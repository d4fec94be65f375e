// The thread event and the message post from any thread.
#include "platform/base/crossthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Atomic because countpost runs on the second thread as well as on the test's own.
std::atomic<int> gposts{0};
bool countpost(qb::windowid, uint32_t, uintptr_t, intptr_t) {
  ++gposts;
  return true;
}

TEST(CrossThread, AnEventSetOnAnotherThreadIsSeen) {
  qb::syncevent e;
  EXPECT_FALSE(e.wait(0));
  std::thread t([&] { e.set(); });
  EXPECT_TRUE(e.wait(5000));
  t.join();
  // A successful wait does not clear the event; only the reset below does.
  EXPECT_TRUE(e.wait(0));
  e.reset();
  EXPECT_FALSE(e.wait(1));
}

TEST(CrossThread, PostsGoThroughThePosterOnly) {
  gposts = 0;
  EXPECT_FALSE(qb::postfromanythread(3, 0x8000, 1, 2));  // no poster
  qb::setcrossthreadposter(countpost);
  EXPECT_FALSE(qb::postfromanythread(qb::kNoWindow, 0x8000, 1, 2));
  EXPECT_FALSE(qb::postfromanythread(3, 0, 1, 2));
  std::thread t([] { qb::postfromanythread(3, 0x8000, 1, 2); });
  t.join();
  EXPECT_TRUE(qb::postfromanythread(3, 0x8000, 1, 2));
  // One post came from the thread and one from here; the three refused ones never reached
  // countpost.
  EXPECT_EQ(gposts.load(), 2);
  // Removed so that later tests find no poster.
  qb::setcrossthreadposter(nullptr);
}

}  // namespace
