/*
 * Checks that the current document, view and 3D state are set independently of each other, and
 * that the core lock can be taken repeatedly by its owner while shutting out other threads.
 */
#include "korvid/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(CoreContext, SettersChangeOnlyTheirOwnField) {
  // Made-up addresses are enough because the test only compares them.
  auto* doc = reinterpret_cast<zdoc_tag*>(0x1000);
  auto* view = reinterpret_cast<zview_tag*>(0x2000);
  auto* state = reinterpret_cast<z3dstate*>(0x3000);
  setcurdoc(nullptr);
  setcurview(view);
  setcur3dstate(state);
  setcurdoc(doc);
  EXPECT_EQ(getcurdoc(), doc);
  EXPECT_EQ(getcurview(), view);
  EXPECT_EQ(getcur3dstate(), state);
  setcurview(nullptr);
  EXPECT_EQ(getcurdoc(), doc);
  setcurdoc(nullptr);
  setcurview(nullptr);
  setcur3dstate(nullptr);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(getcurview(), nullptr);
  EXPECT_EQ(getcur3dstate(), nullptr);
}

TEST(CoreLock, RecursiveForOwnerAndExclusiveForOthers) {
  unlockcore();  // nothing held: ignored
  zcoremutex* m = getcoremutex();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(getcoremutex(), m);
  {
    zcoreguard outer;
    lockcore();  // the owner may take it again
    EXPECT_TRUE(m->ownedbycaller());
    std::atomic<bool> got{false};
    // The attempt needs a second thread, as the owner's own would succeed.
    std::thread other([&] {
      unlockcore();  // not the owner: ignored
      got = m->try_lock();
    });
    other.join();
    EXPECT_FALSE(got);
    // Undoes only the inner lockcore; the guard's hold remains until its scope ends.
    unlockcore();
    EXPECT_TRUE(m->ownedbycaller());
  }
  EXPECT_FALSE(m->ownedbycaller());
  std::atomic<bool> got{false};
  std::thread other([&] {
    zcoreguard g;
    got = true;
  });
  other.join();
  EXPECT_TRUE(got);
}

}  // namespace
