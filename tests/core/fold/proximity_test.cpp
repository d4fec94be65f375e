// Faces of sibling designs lying against each other.
#include "core/fold/proximity.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/fold/edgefolds.h"
#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

class Proximity : public FoldDocTest {};

TEST_F(Proximity, UnhingedFaceWithinReach) {
  // Squares of side 10 leave the first face at x 0 to 10, the second from 10.4 and the third
  // ending at -0.4, so there is a gap of 0.4 on either side.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10.4f, 0, 10), foldtest::square(-10.4f, 0, 10)});
  zfoldface* a = d->facelist;
  zfoldface* right = a->next;
  zfoldface* left = right->next;
  // The point lies 0.4 from the right face and 0.6 from the left one.
  EXPECT_EQ(nearunhingedface(a, {10, 5}, 0.5f, d), right);
  // A reach of 0.39 falls just short of the 0.4 gap, so the reach passed in decides and nothing is
  // returned.
  EXPECT_EQ(nearunhingedface(a, {10, 5}, 0.39f, d), nullptr);
  EXPECT_EQ(nearunhingedface(a, {0.2f, 5}, 0.5f, d), nullptr);  // 0.6 from the left face
  // Joining the two faces changes no coordinates, so the null result that follows comes from the
  // fold alone.
  fold(d, a, right, 10, 0, 10, 10, 3.14159265f);
  EXPECT_EQ(nearunhingedface(a, {10, 5}, 0.5f, d), nullptr);  // hinged
  // The fold rules out just the neighbour it joins; the left face, 0.4 from x = 0, is still found.
  EXPECT_EQ(nearunhingedface(a, {0, 5}, 0.5f, d), left);
}

TEST_F(Proximity, SiblingsAndShortChains) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfolddesign* s = design({foldtest::square(10.3f, 0, 10)});
  // The two designs count as siblings through a shared tear group with different part numbers;
  // their faces lie 0.3 apart, inside the 0.5 reach.
  d->teargroup = s->teargroup = 4;
  d->tearparts = s->tearparts = 2;
  d->tearpart = 1;
  s->tearpart = 2;
  d->reals3[1] = s->reals3[1] = 0.5f;
  zfoldface* face = d->facelist;
  EXPECT_TRUE(nearfaceinsiblings(doc_, d, face, {10, 5}, 0.5f));
  zitem* along = newlinexy(10, 2, 10, 8);
  EXPECT_TRUE(chaintouchesface(doc_, d, face, along));
  // With a caliper of 0.5 the limit is 1.5: this chain is 0.9 long and fails, while the one above
  // is 6 long and passes.
  zitem* shortone = newlinexy(10, 2, 10, 2.9f);  // under caliper + 1
  EXPECT_FALSE(chaintouchesface(doc_, d, face, shortone));
  // Part number 0 takes the design out of the siblings although its face has not moved.
  s->tearpart = 0;
  EXPECT_FALSE(nearfaceinsiblings(doc_, d, face, {10, 5}, 0.5f));
  idelitemlist_impl(&along);
  idelitemlist_impl(&shortone);
}

TEST_F(Proximity, NearestGroupWithinReach) {
  zitem* chain = newlinexy(0, 0, 10, 0);  // midpoint (5, 0)
  // Both midpoints have x = 5, so the distance equals the y value; the two values bracket the
  // reach between 12.7 and 12.72.
  for (float at : {12.7f, 12.72f}) {
    zitemgroup* g = allocitemgroup();
    g->items = newlinexy(0, at, 10, at);
    refreshgroup(g);
    EXPECT_EQ(nearestgrouptochain(chain, g) == g, at < 12.71f) << at;
    freeitemgroups(g);
  }
  idelitemlist_impl(&chain);
}

TEST_F(Proximity, ClosureCandidatesFollowTheirEntries) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->reals3[1] = 0.5f;  // caliper: candidates from 1.85 long
  zitemgroup* group = allocitemgroup();
  group->items = newlinexy(0, 30, 10, 30);
  refreshgroup(group);
  struct Case {
    const char* what;
    int16_t rule;
    float length;
    float y;
    int16_t crush;
    bool added;
  };
  // At y = 100 the gap is far from the group at y = 30, so rule, length and crush decide. In the
  // last case the midpoints (0.25, 20) and (5, 30) are about 11.1 apart, within reach of the
  // group.
  const Case cases[] = {
      {"a short tear point", 105, 0.5f, 100, 0, true},
      {"a long cut, not crushed, no sibling", 1, 5.0f, 100, 0, false},
      {"a long cut at a crushed edge", 1, 5.0f, 100, 1, true},
      {"a short cut at a crushed edge", 1, 1.8f, 100, 1, false},
      {"a cut near a group", 1, 0.5f, 20, 0, true},
  };
  for (const Case& c : cases) {
    d->edgecrush = c.crush;
    std::unique_ptr<zedgefold[]> table(new zedgefold[kMaxEdgeFolds]());
    zitem* run0 = newlinexy(0, 0, 1, 0);
    zitem* gap = newlinexy(0, c.y, c.length, c.y);
    asline(gap)->typecode = c.rule;
    zitem* run1 = newlinexy(0, 50, 1, 50);
    // The gap starts out attached to the first run. When accepted it becomes an entry of its own
    // between the two runs, which pushes the second run to index 2.
    table[0].run = run0;
    table[0].gap = gap;
    table[1].run = run1;
    int count = 2;
    EXPECT_EQ(addclosurecandidates(doc_, d, d->facelist, group, table.get(), &count), c.added) << c.what;
    if (c.added) {
      ASSERT_EQ(count, 3) << c.what;
      EXPECT_EQ(table[0].gap, nullptr) << c.what;
      EXPECT_EQ(table[1].run, gap) << c.what;
      EXPECT_EQ(table[1].group, c.y < 100 ? group : nullptr) << c.what;
      EXPECT_EQ(table[2].run, run1) << c.what;
    } else {
      EXPECT_EQ(count, 2) << c.what;
      EXPECT_EQ(table[0].gap, gap) << c.what;
    }
    // The table only points at these chains, so they are freed here whether or not the gap was
    // moved.
    idelitemlist_impl(&run0);
    idelitemlist_impl(&gap);
    idelitemlist_impl(&run1);
  }
  freeitemgroups(group);
}

TEST_F(Proximity, NoClosureCandidatesOnMarkedOutlinesOrAFullTable) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  std::unique_ptr<zedgefold[]> table(new zedgefold[kMaxEdgeFolds]());
  zitem* gap = newlinexy(0, 0, 1, 0);
  asline(gap)->typecode = 105;
  table[0].gap = gap;
  // A full table has no room for the extra entry, so even a short gap of rule 105 is refused and
  // the count stays put.
  int count = kMaxEdgeFolds;
  EXPECT_FALSE(addclosurecandidates(doc_, d, d->facelist, nullptr, table.get(), &count));
  EXPECT_EQ(count, kMaxEdgeFolds);
  // With room again, the 108 on the first outline item is what causes the refusal.
  count = 1;
  asline(d->facelist->outlineitems)->typecode = 108;
  EXPECT_FALSE(addclosurecandidates(doc_, d, d->facelist, nullptr, table.get(), &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(table[0].gap, gap);
  idelitemlist_impl(&gap);
}

}  // namespace
