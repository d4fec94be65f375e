/*
 * Checks the small helpers behind chain handling: the distance histogram, the removal of doubled
 * lines, tests on chains and rule codes, and the share of a chain inside a section. There is no
 * fixture, so each test frees its own lists and, where a call may leave a message, checks or
 * clears it itself.
 */
#include "core/geom/chainhelpers.h"

#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

TEST(ChainHelpers, DistanceHistogram) {
  float values[kHistogramSize];
  int16_t counts[kHistogramSize];
  // Counts the entries in use; the arrays start uninitialised, so nothing from index n upwards may
  // be read.
  int16_t n = 0;
  // 1.003 is close enough to 1.000 to be counted on its entry, which keeps the value 1.0.
  for (float d : {1.000f, 1.003f, 2.0f}) histogramdistance(false, values, d, counts, &n);
  ASSERT_EQ(n, 2);
  EXPECT_FLOAT_EQ(values[0], 1.0f);
  EXPECT_EQ(counts[0], 2);
  EXPECT_FLOAT_EQ(values[1], 2.0f);
  EXPECT_EQ(counts[1], 1);
  histogramdistance(true, values, 8.5f, counts, &n);
  EXPECT_EQ(n, 2);
  // A full histogram counts a new distance on an existing entry.
  n = 0;
  for (int i = 0; i < kHistogramSize; ++i) histogramdistance(false, values, i * 1.0f, counts, &n);
  // 10.5 lies halfway between entries 10 and 11, and the extra count lands on 11.
  histogramdistance(false, values, 10.5f, counts, &n);
  EXPECT_EQ(n, kHistogramSize);
  EXPECT_EQ(counts[11], 2);
}

TEST(ChainHelpers, DoubledLines) {
  auto rule = [](zitem* l) {
    ashdr(l)->typecode = 221;
    return l;
  };
  zitem* list = rule(newlinexy(0, 0, 5, 0));
  list->next = rule(newlinexy(5, 0, 0, 0));
  // Two lines over the same ends in opposite directions count as doubled: one is returned and the
  // source list ends up empty. The pair below runs in the same direction and stays where it is.
  zitem* got = takedoubledlines(&list);
  EXPECT_EQ(countlist(got), 1);
  EXPECT_EQ(list, nullptr);
  idelitemlist_impl(&got);

  list = rule(newlinexy(0, 0, 5, 0));
  list->next = rule(newlinexy(0, 0, 5, 0));
  got = takedoubledlines(&list);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(countlist(list), 2);
  idelitemlist_impl(&list);
}

TEST(ChainHelpers, ChainTestsAndCodes) {
  zitem* list = newlinexy(0, 0, 1, 0);
  list->next = newlinexy(1, 0, 1, 1);
  EXPECT_FALSE(ischainclosed(list));
  // The outer ends stay at (0, 0) and (1, 1). What changes is the joint, from an exact meeting to
  // a gap of 0.006, and that alone turns the result to true.
  asline(list->next)->geom.startx = 1.006f;
  EXPECT_TRUE(ischainclosed(list));
  setitemscodes(list, 0, 14, 0);
  EXPECT_EQ(ashdr(list->next)->typecode, 14);
  idelitemlist_impl(&list);
  for (int c : {2, 9, 15, 206, 224, 251, 256}) EXPECT_EQ(isfoldtype(c), 1) << c;
  // The arguments are the whole length and the part inside. 0.7 of 2 is a share of 0.35; 1.5 of 10
  // is a share of 0.15 but passes as a length above 1; 0.9 of 10 fails both ways.
  EXPECT_TRUE(insideshareholds(2, 0.7));
  EXPECT_TRUE(insideshareholds(10, 1.5));
  EXPECT_FALSE(insideshareholds(10, 0.9));
  for (int c : {1, 7, 14, 250, 257}) EXPECT_EQ(isfoldtype(c), 0) << c;

  // A chain measured against itself lies at distance 0 everywhere.
  zitem* a = newlinexy(0, 0, 1, 0);
  // Starts at a value no distance can have, so a 0 afterwards must have been written by the call.
  float d = -1;
  EXPECT_TRUE(commondistance(false, a, a, &d));
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(d, 0.0f, 1e-6f);
  clearmsg();
  idelitemlist_impl(&a);
}

// The share of a chain inside a section's loops: more than 0.3 of the chain
// or more than 1.
TEST(ChainHelpers, ChainInsideShare) {
  zitem* square = newlinexy(0, 0, 10, 0);
  appenditem(&square, newlinexy(10, 0, 10, 10));
  appenditem(&square, newlinexy(10, 10, 0, 10));
  appenditem(&square, newlinexy(0, 10, 0, 0));
  zitemtree* section = nullptr;
  treeadditems(nullptr, square, 1, &section);
  ASSERT_NE(section, nullptr);
  struct {
    float x0, x1;
    bool inside;
  } cases[] = {
      {5, 25, true},          // 5 of 20 inside: more than 1
      {9.5f, 29.5f, false},   // 0.5 of 20
      {9.5f, 10.5f, true},    // 0.5 of 1: more than 0.3 of it
  };
  for (const auto& c : cases) {
    zitem* chain = newlinexy(c.x0, 5, c.x1, 5);
    EXPECT_EQ(chaininsideshare(chain, section), c.inside) << c.x0;
    EXPECT_TRUE(msgok());
    idelitemlist_impl(&chain);
  }
  ideletetree_impl(&section);
}

}  // namespace
