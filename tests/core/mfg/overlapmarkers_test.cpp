// Crossing and overlap markers among rules.
#include "core/mfg/overlapmarkers.h"

#include <gtest/gtest.h>

#include "core/geom/itemends.h"
#include "core/model/itemlist.h"
#include "tests/core/model/designfixture.h"

namespace {

// Builds short lists of lines, has the marker code work out where they cross or lie along one
// another, and checks the number and total length of the markers. Most checks pass a bare list to
// overlapmarkersoflist; the last goes through a section's environment with overlapmarkers. The
// markers come back as a list of their own, which the caller frees apart from the input.
class OverlapMarkers : public DesignTest {};

struct zcase {
  const char* what;
  float b[4];        // the second line; the first runs from (0, 0) to (10, 0)
  // With 0 both kinds are marked; kMarkOverlaps or kMarkCrossings alone leaves out the other kind.
  int flags;
  int markers;       // marker items expected
  float length;      // their total length
};

TEST_F(OverlapMarkers, CrossingsAndOverlapsOnly) {
  // Lines over x 0 to 10 and 6 to 14 share 6 to 10: one marker of length 4. A crossing gives two
  // markers, 2 long together.
  const zcase cases[] = {
      {"crossing inside both", {5, -3, 5, 3}, 0, 2, 2},
      {"crossing, overlaps only", {5, -3, 5, 3}, kMarkOverlaps, 0, 0},
      {"a T at the second's end", {5, 0, 5, 3}, 0, 0, 0},
      {"a joint end to end", {10, 0, 20, 0}, 0, 0, 0},
      {"a corner at the ends", {10, 0, 10, 5}, 0, 0, 0},
      {"lying along for 4", {6, 0, 14, 0}, 0, 1, 4},
      {"lying along, crossings only", {6, 0, 14, 0}, kMarkCrossings, 0, 0},
      {"parallel beyond the tolerance", {0, 0.5f, 10, 0.5f}, 0, 0, 0},
  };
  for (const zcase& c : cases) {
    zitem* list = line(1, 0, 0, 10, 0, 2);
    list->next = line(2, c.b[0], c.b[1], c.b[2], c.b[3], 2);
    zitem* m = overlapmarkersoflist(list, 0.127f, c.flags);
    EXPECT_EQ(countlist(m), c.markers) << c.what;
    EXPECT_NEAR(listlength(m), c.length, 0.02f) << c.what;
    for (zitem* i = m; i != nullptr; i = i->next) EXPECT_EQ(static_cast<zitemhdr*>(i)->typecode, 1) << c.what;
    EXPECT_EQ(countlist(list), 2) << "the list is left as it was";
    idelitemlist_impl(&m);
    idelitemlist_impl(&list);
  }
}

TEST_F(OverlapMarkers, ManyCrossingsAtOnePointMarkedOnce) {
  zitem* list = line(1, 0, 0, 10, 0, 2);
  list->next = line(2, 5, -3, 5, 3, 2);
  // Its midpoint is (5, 0), so three pairs cross there; marked pair by pair they would give six
  // items.
  list->next->next = line(3, 2, -3, 8, 3, 2);
  zitem* m = overlapmarkersoflist(list, 0.127f, 0);
  EXPECT_EQ(countlist(m), 2) << "three items through (5, 0): one cross";
  idelitemlist_impl(&m);
  idelitemlist_impl(&list);
}

TEST_F(OverlapMarkers, ReadsTheEnvironment) {
  additemnode(&doc, line(100, 0, 0, 10, 0, 2), doc.rootsection, nullptr);
  additemnode(&doc, line(101, 5, -3, 5, 3, 2), doc.rootsection, nullptr);
  zenviron e;
  initenviron(&doc, doc.rootsection, &e);
  zitem* m = overlapmarkers(&e, nullptr, 0.127f, 0);
  EXPECT_EQ(countlist(m), 2);
  idelitemlist_impl(&m);
  EXPECT_EQ(overlapmarkers(nullptr, nullptr, 0.127f, 0), nullptr);
}

}  // namespace
