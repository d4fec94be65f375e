// Slot outlines, zigzag passes, centre markers, the inward loop offset and
// the grouping of cut-out loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "loopfixtures.h"

namespace {

using loopfix::arc;
using loopfix::join;
using loopfix::line;
using loopfix::square;

struct List {
  zitem* head = nullptr;
  explicit List(zitem* h = nullptr) : head(h) {}
  ~List() { idelitemlist_impl(&head); }
  List(const List&) = delete;
  List& operator=(const List&) = delete;
};

std::vector<const zlineitem*> items(const zitem* l) {
  std::vector<const zlineitem*> v;
  for (; l != nullptr; l = l->next) v.push_back(asline(l));
  return v;
}

zsize_tag extentof(const zitem* l) {
  zsize_tag e{};
  itemlistextent(l, &e);
  return e;
}

TEST(SlotOutline, FillPassesAlternateAcrossTheSlot) {
  List chain(line(0, 0, 10, 0));
  List path(slotoutline(1, 0, 0.5f, 2.0f, 0.1f, chain.head));
  // Passes at y = -0.75 (plus side, right of travel), -0.375, 0, 0.375, 0.75
  // with straight connectors between them.
  auto v = items(path.head);
  ASSERT_EQ(v.size(), 9u);
  const float ys[5] = {-0.75f, -0.375f, 0.0f, 0.375f, 0.75f};
  for (int k = 0; k < 5; ++k) {
    const zlineitem* p = v[2 * k];
    EXPECT_NEAR(p->geom.starty, ys[k], 1e-3) << k;
    EXPECT_NEAR(p->geom.endy, ys[k], 1e-3) << k;
    const bool forward = p->geom.endx > p->geom.startx;
    EXPECT_EQ(forward, k % 2 == 0) << k;
  }
  EXPECT_TRUE(loopfix::closedchain(path.head) == false);
}

TEST(SlotOutline, TinyBeamWithFillGivesOnePass) {
  List chain(line(0, 0, 10, 0));
  List path(slotoutline(1, 0, 0.001f, 1.0f, 0.0f, chain.head));
  ASSERT_EQ(loopfix::count(path.head), 1);
  EXPECT_NEAR(asline(path.head)->geom.starty, -0.4995f, 1e-3);
}

TEST(SlotOutline, OutlineIsClosedAroundTheRule) {
  List chain(line(0, 0, 10, 0));
  List path(slotoutline(0, 0, 0.2f, 1.0f, 0.0f, chain.head));
  ASSERT_EQ(loopfix::count(path.head), 4);
  EXPECT_TRUE(loopfix::closedchain(path.head));
  const zsize_tag e = extentof(path.head);
  EXPECT_NEAR(e.ymin, -0.4f, 1e-3);
  EXPECT_NEAR(e.ymax, 0.4f, 1e-3);
}

TEST(SlotOutline, SmallArcBecomesAPie) {
  // A counter-clockwise arc of radius 0.3 with a slot half-width of 0.45.
  List chain(arc(0, 0, 0.3f, 0.0f, 1.5f));
  List path(slotoutline(0, 0, 0.1f, 1.0f, 0.0f, chain.head));
  ASSERT_EQ(loopfix::count(path.head), 3);
  auto v = items(path.head);
  EXPECT_GT(v[0]->geom.radius, 0.7f);
  EXPECT_NEAR(v[1]->geom.endx, 0.0f, 1e-3);
  EXPECT_NEAR(v[1]->geom.endy, 0.0f, 1e-3);
  EXPECT_TRUE(loopfix::closedchain(path.head));
}

TEST(SlotOutline, CloseLegsAreCutHalfWay) {
  // A U whose legs are 0.3 apart, slotted with a beam of 0.5.
  List chain(join(join(line(0, 10, 0, 0), line(0, 0, 0.15f, 0)), join(line(0.15f, 0, 0.3f, 0), line(0.3f, 0, 0.3f, 10))));
  List path(slotoutlinesplit(0, 0, 0.5f, 1.0f, 0.0f, &chain.head));
  // Each half is a leg and half the bottom; the caller's chain keeps its four
  // items and no markers.
  EXPECT_EQ(loopfix::count(chain.head), 4);
  for (const zitem* i = chain.head; i != nullptr; i = i->next) EXPECT_NE(asline(i)->typecode, 98);
  ASSERT_NE(path.head, nullptr);
  // Two separate closed outlines.
  int starts = 0;
  const zitem* prev = nullptr;
  for (const zitem* i = path.head; i != nullptr; prev = i, i = i->next) {
    if (prev == nullptr) {
      ++starts;
      continue;
    }
    if (std::fabs(asline(prev)->geom.endx - asline(i)->geom.startx) > 0.005f ||
        std::fabs(asline(prev)->geom.endy - asline(i)->geom.starty) > 0.005f)
      ++starts;
  }
  EXPECT_GE(starts, 2);
}

TEST(SlotOutline, ShortItemsOfAStraightRunAreNotCut) {
  // A rule of many items shorter than the beam runs on without coming back.
  zitem* chain = nullptr;
  for (int k = 0; k < 20; ++k) iappitemlist_impl(line(k * 0.1f, 0, (k + 1) * 0.1f, 0), &chain);
  List keep(chain);
  EXPECT_EQ(markselfapproaches(&keep.head, 0.5f), 0);
  List path(slotoutlinesplit(0, 0, 0.2f, 1.0f, 0.0f, &keep.head));
  EXPECT_TRUE(loopfix::closedchain(path.head));
  const zsize_tag e = extentof(path.head);
  EXPECT_NEAR(e.ymax, 0.4f, 1e-3);
  EXPECT_EQ(loopfix::count(keep.head), 20);
}

TEST(CentreMarker, InnerPointsAndShrinkSteps) {
  {
    List circle(arc(5, 5, 2, 0, 6.2831853f));
    zcoord_tag p{};
    loopinnerpoint(circle.head, &p);
    EXPECT_NEAR(p.x, 5, 1e-3);
    EXPECT_NEAR(p.y, 5, 1e-3);
  }
  {
    List rect(makerectitems(0, 0, 20, 1, 1));
    zcoord_tag p{};
    loopinnerpoint(rect.head, &p);
    EXPECT_NEAR(p.x, 10, 1e-3);
    EXPECT_NEAR(p.y, 0.5f, 1e-3);
  }
  {
    List cw(arc(5, 5, 2, 0, -6.2831853f));
    zcoord_tag p{};
    loopinnerpoint(cw.head, &p);
    EXPECT_NEAR(p.x, 3, 1e-3);  // the midpoint of the clockwise circle
    EXPECT_NEAR(p.y, 5, 1e-3);
  }
  List loop(square(0, 0, 4));
  List marker(loopcentremarker(loop.head, 0.08f));
  EXPECT_EQ(lastmarkershrinks(), 1);
  ASSERT_NE(marker.head, nullptr);
  EXPECT_EQ(asline(marker.head)->geom.length, 0.0f);
  EXPECT_NEAR(asline(marker.head)->geom.startx, 2.0f, 1e-3);
  EXPECT_NEAR(asline(marker.head)->geom.starty, 2.0f, 1e-3);
  List marker2(loopcentremarker(loop.head, 1.0f));
  EXPECT_EQ(lastmarkershrinks(), 4);  // 0.5, 0.25, 0.125, 0.0625
}

TEST(InwardOffset, SquaresAndTheOpenFlag) {
  List big(square(0, 0, 10));
  EXPECT_FALSE(offsetloopinward(&big.head, -1.0f));
  ASSERT_NE(big.head, nullptr);
  EXPECT_TRUE(loopfix::closedchain(big.head));
  const zsize_tag e = extentof(big.head);
  EXPECT_NEAR(e.xmin, 1, 1e-3);
  EXPECT_NEAR(e.xmax, 9, 1e-3);
  EXPECT_NEAR(e.ymin, 1, 1e-3);
  EXPECT_NEAR(e.ymax, 9, 1e-3);
  List small(square(0, 0, 1));
  offsetloopinward(&small.head, -1.0f);
  EXPECT_EQ(small.head, nullptr);
}

// Two bulbs joined by a neck 0.6 wide: offset by -0.5 the neck closes, and
// the repair keeps one closed loop in each bulb and nothing in the neck.
void checkbulbs(zitem** chain, float xmin, float xmax, float ymax, float neck1, float neck2) {
  offsetloopinward(chain, -0.5f);
  ASSERT_NE(*chain, nullptr);
  zitemtree* tree = loopfix::treeof(icopyitemlist_impl(*chain, nullptr));
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t n = 0, stroke = 0;
  formloops(0, 0.005f, &tree, &gaps, &gross, &net, &open, &loops, &n, &stroke);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(gaps, nullptr);
  List all(loops != nullptr ? loopstoitems(loops) : nullptr);
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  const zsize_tag e = extentof(*chain);
  EXPECT_NEAR(e.xmin, xmin, 1e-3);
  EXPECT_NEAR(e.xmax, xmax, 1e-3);
  EXPECT_NEAR(e.ymax, ymax, 1e-3);
  for (const zitem* i = *chain; i != nullptr; i = i->next) {
    zcoord_tag m{};
    igetmidpt_impl(i, &m);
    EXPECT_FALSE(m.x > neck1 && m.x < neck2) << m.x << " " << m.y;
  }
}

TEST(InwardOffset, ClosingNeckLeavesBothBulbs) {
  {
    std::vector<zcoord_tag> p = {{0, 0}, {6, 0}, {6, 2.7f}, {9, 2.7f}, {9, 0}, {15, 0}, {15, 6},
                                 {9, 6}, {9, 3.3f}, {6, 3.3f}, {6, 6}, {0, 6}};
    List chain;
    for (size_t k = 0; k < p.size(); ++k) {
      const zcoord_tag a = p[k], b = p[(k + 1) % p.size()];
      iappitemlist_impl(line(a.x, a.y, b.x, b.y, 100), &chain.head);
    }
    checkbulbs(&chain.head, 0.5f, 14.5f, 5.5f, 6.1f, 8.9f);
  }
  {
    // Round bulbs of radius 3: the raw offset's pieces in the neck meet the
    // bulbs' pieces at crossings and must not take them with them.
    const float kPi = 3.14159265f;
    const float xa = std::sqrt(9.0f - 0.09f);
    const float turn = std::atan2(0.3f, xa);
    List chain(join(join(line(xa, -0.3f, 10 - xa, -0.3f, 100), arc(10, 0, 3, turn - kPi, 2 * (kPi - turn), 100)),
                    join(line(10 - xa, 0.3f, xa, 0.3f, 100), arc(0, 0, 3, turn, 2 * (kPi - turn), 100))));
    checkbulbs(&chain.head, -2.5f, 12.5f, 2.5f, xa, 10 - xa);
  }
}

TEST(InwardOffset, GapPiecesComeBackSizeOnly) {
  // A square whose bottom side carries a gap piece in its middle.
  zitem* sq = join(join(line(0, 0, 4, 0, 100), line(4, 0, 6, 0, 99)),
                   join(line(6, 0, 10, 0, 100), join(line(10, 0, 10, 10, 100), join(line(10, 10, 0, 10, 100), line(0, 10, 0, 0, 100)))));
  List chain(sq);
  offsetloopinward(&chain.head, -1.0f);
  ASSERT_NE(chain.head, nullptr);
  int sizeonly = 0, gaps = 0;
  for (const zitem* i = chain.head; i != nullptr; i = i->next) {
    sizeonly += asline(i)->typecode == 215;
    gaps += asline(i)->typecode == 99;
  }
  EXPECT_GE(sizeonly, 1);
  EXPECT_EQ(gaps, 0);
}

TEST(InwardOffset, KeepInsideClosesSmallGapsOnly) {
  for (float gap : {0.01f, 0.02f}) {
    List src(square(0, 0, 10));
    zitemtree* tree = loopfix::treeof(icopyitemlist_impl(src.head, nullptr));
    zitemgroup* g = allocitemgroup();
    g->items = join(join(line(2, 2, 8, 2), line(8, 2, 8, 8)), join(line(8, 8, 2, 8), line(2, 8, 2, 2 + gap)));
    zitemgroup* outside = allocitemgroup();
    outside->items = line(-1, 5, 5, 5);
    g->next = outside;
    keepgroupsinside(tree, &g);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->next, nullptr);
    const zitem* t = g->items;
    while (t->next != nullptr) t = t->next;
    const zlineitem* last = asline(t);
    if (gap < 0.015f) EXPECT_NEAR(last->geom.endy, 2.0f, 1e-5);
    else EXPECT_NEAR(last->geom.endy, 2.02f, 1e-5);
    freeitemgroups(g);
    ideletetree_impl(&tree);
  }
}

TEST(CutoutGroups, NestingOrderAndLeftovers) {
  {
    // Rectangle with a circle inside: one group.
    List list(join(makerectitems(0, 0, 20, 20, 100), arc(10, 10, 3, 0, 6.2831853f, 100)));
    zitem* loops = nullptr;
    EXPECT_EQ(groupcutoutloops(&list.head, &loops), 1);
    List out(loops);
    EXPECT_EQ(list.head, nullptr);
    // Formed together: the hole is joined to its outline by size-only
    // bridges and the set travels as one closed path.
    EXPECT_TRUE(loopfix::closedchain(out.head));
    int circles = 0;
    for (auto* l : items(out.head)) {
      EXPECT_TRUE(l->typecode == 100 || l->typecode == 215);
      circles += l->geom.radius > 2.9f && l->geom.radius < 3.1f;
    }
    EXPECT_GE(circles, 1);
  }
  {
    List list(join(line(50, 50, 60, 60, 2), join(makerectitems(0, 0, 5, 5, 101), makerectitems(10, 0, 15, 5, 101))));
    zitem* loops = nullptr;
    EXPECT_EQ(groupcutoutloops(&list.head, &loops), 1);
    List out(loops);
    ASSERT_EQ(loopfix::count(out.head), 8);
    EXPECT_LT(asline(out.head)->geom.startx, 6.0f);  // drawing order
    EXPECT_EQ(loopfix::count(list.head), 1);
  }
  {
    List list(join(join(line(0, 0, 5, 0, 100), line(5, 0, 5, 5, 100)), join(line(9, 9, 9, 0, 105), line(20, 20, 30, 20, 1))));
    zitem* loops = nullptr;
    EXPECT_EQ(groupcutoutloops(&list.head, &loops), 0);
    EXPECT_EQ(loops, nullptr);
    auto v = items(list.head);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0]->typecode, 1);
    EXPECT_EQ(v[1]->typecode, 100);
    EXPECT_EQ(v[3]->typecode, 105);  // companions last
  }
  {
    zitem* sq = join(join(line(0, 0, 4, 0, 100), line(4, 0, 6, 0, 99)),
                     join(line(6, 0, 10, 0, 100), join(line(10, 0, 10, 10, 100), join(line(10, 10, 0, 10, 100), line(0, 10, 0, 0, 100)))));
    List list(sq);
    zitem* loops = nullptr;
    EXPECT_EQ(groupcutoutloops(&list.head, &loops), 1);
    List out(loops);
    EXPECT_EQ(asline(out.head->next)->typecode, 215);
  }
}

// A nest of three loops groups the same whichever of them was drawn first:
// the middle loop, once it has gathered the inner one, still joins the outer.
TEST(CutoutGroups, NestGroupsAlikeInEitherDrawingOrder) {
  auto grouped = [](bool innerfirst) {
    zitem* a = makerectitems(4, 4, 6, 6, 100);
    zitem* b = makerectitems(2, 2, 8, 8, 100);
    zitem* c = makerectitems(0, 0, 10, 10, 100);
    List list(innerfirst ? join(a, join(b, c)) : join(c, join(b, a)));
    zitem* loops = nullptr;
    EXPECT_EQ(groupcutoutloops(&list.head, &loops), 1);
    List out(loops);
    // Which outlines the size-only bridges join, by the squares' half sizes
    // about their common centre.
    auto ring = [](float x, float y) { return std::lround(std::fmax(std::fabs(x - 5), std::fabs(y - 5))); };
    std::vector<std::pair<long, long>> bridges;
    int inner = 0;
    for (const zlineitem* l : items(out.head)) {
      if (l->typecode == 100 && ring(l->geom.startx, l->geom.starty) == 1) ++inner;
      if (l->typecode == 215) {
        const long a = ring(l->geom.startx, l->geom.starty), b = ring(l->geom.endx, l->geom.endy);
        bridges.push_back({std::min(a, b), std::max(a, b)});
      }
    }
    EXPECT_GE(inner, 4);  // the innermost loop is not lost
    std::sort(bridges.begin(), bridges.end());
    return bridges;
  };
  const auto outer = grouped(false);
  const auto inner = grouped(true);
  EXPECT_FALSE(outer.empty());
  EXPECT_EQ(inner, outer);
}

}  // namespace
