// The 3D records' pools: a pool that hands out blocks gives fresh records in
// address order, takes back and reuses records cleared, and keeps its blocks
// while any record of it is live.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fold/foldpool.h"

namespace {

struct zrecord {
  int value = 0;
  zrecord* next = nullptr;
};

TEST(BlockPool, BlocksGiveRecordsInAddressOrderAndReuseThemCleared) {
  zpool3d<zrecord, &zrecord::next, 4> pool;
  std::vector<zrecord*> taken;
  for (int i = 0; i < 6; ++i) {
    taken.push_back(pool.take());
    taken.back()->value = 10 + i;
  }
  EXPECT_EQ(pool.live, 6);
  // The first block's records follow one another; the second block starts
  // a new run.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(taken[i], taken[i - 1] + 1) << i;
  EXPECT_EQ(taken[5], taken[4] + 1);
  EXPECT_EQ(pool.onfree(), 2);
  // A record given back is the next one taken, cleared.
  pool.give(taken[2]);
  zrecord* again = pool.take();
  EXPECT_EQ(again, taken[2]);
  EXPECT_EQ(again->value, 0);
  EXPECT_EQ(again->next, nullptr);
  // Draining with records live frees nothing: they stay usable.
  pool.drain();
  for (zrecord* r : taken) r->value = 1;
  EXPECT_EQ(taken[0]->value + taken[5]->value, 2);
  for (zrecord* r : taken) pool.give(r);
  EXPECT_EQ(pool.live, 0);
  EXPECT_EQ(pool.onfree(), 8);
  pool.drain();
  EXPECT_EQ(pool.onfree(), 0);
  // A drained pool starts a block again.
  zrecord* fresh = pool.take();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(pool.onfree(), 3);
  pool.give(fresh);
  pool.drain();
}

// Records that own memory (the faces hold vectors) are made whole in the
// block, cleared when reused and destroyed when the blocks go (the sanitiser
// build sees a leak otherwise).
struct zowning {
  std::string text;
  std::vector<int> values;
  zowning* next = nullptr;
};

TEST(BlockPool, OwningRecordsAreClearedOnReuseAndDestroyedOnDrain) {
  zpool3d<zowning, &zowning::next, 2> pool;
  zowning* a = pool.take();
  zowning* b = pool.take();
  a->text.assign(100, 'a');
  a->values.assign(50, 7);
  b->values.assign(20, 1);
  pool.give(a);
  zowning* again = pool.take();
  ASSERT_EQ(again, a);
  EXPECT_TRUE(again->text.empty());
  EXPECT_TRUE(again->values.empty());
  again->values.assign(30, 2);
  pool.give(again);
  pool.give(b);
  pool.drain();
  EXPECT_EQ(pool.onfree(), 0);
}

}  // namespace
