#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/fold/edgefolds.h"
#include "core/fold/meshoutline.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "meshfixture.h"

namespace {

class CutHoles : public FoldDocTest {
 protected:
  zfolddesign* face(float caliper = 0.5f) {
    return meshtest::design(state(), {foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}})}, caliper);
  }
  static zitem* rect() { return foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}}); }
};

// The area of any set of closed rings, holes against their outer ring.
double areaof(const zitem* l) {
  double sum = 0;
  for (const zitem* it = l; it != nullptr; it = it->next) addlineareaterm(asline(it)->geom, {0, 0}, &sum);
  return std::fabs(sum / 2);
}
int ofrule(const zitem* l, int code) {
  int n = 0;
  for (; l != nullptr; l = l->next) n += static_cast<const zitemhdr*>(l)->typecode == code;
  return n;
}

TEST_F(CutHoles, HolesInsideAcrossOutsideOrBroken) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct {
    const char* name;
    std::initializer_list<zcoord_tag> hole;
    double area;
    int items, bridges;
  } cases[] = {
      // Bridged into one path by the loops formed over outline and hole.
      {"inside", {{40, 20}, {60, 20}, {60, 40}, {40, 40}}, 5600, 11, 2},
      // Reaching over the edge: the outline is notched instead.
      {"across", {{40, -10}, {60, -10}, {60, 20}, {40, 20}}, 5600, 8, 0},
      {"outside", {{140, 20}, {160, 20}, {160, 40}, {140, 40}}, 6000, 4, 0},
      {"not a number", {{40, 20}, {nan, 20}, {60, 40}, {40, 40}}, 6000, 4, 0},
  };
  zfolddesign* d = face();
  for (const auto& c : cases) {
    zitem* o = rect();
    zholesec* h = allocholesec();
    h->items = foldtest::outline(c.hole);
    h->next = allocholesec();  // an empty record is passed over
    cutholes(nullptr, nullptr, &o, d, h);
    EXPECT_NEAR(areaof(o), c.area, 0.01) << c.name;
    EXPECT_EQ(countlist(o), c.items) << c.name;
    EXPECT_EQ(ofrule(o, 99), c.bridges) << c.name;
    EXPECT_FALSE(closegaps(o, 0.01f)) << c.name;
    EXPECT_TRUE(msgok()) << c.name;
    idelitemlist_impl(&o);
    releaseholeseclist(&h);
  }
}

TEST_F(CutHoles, InnerLoopsSubtractedNotchedOrLeftAlone) {
  struct {
    const char* name;
    std::initializer_list<zcoord_tag> loop;
    float caliper;
    double area;
    bool onepath;
  } cases[] = {
      // Inside, the loop stays a ring of its own until holes are joined in.
      {"inside", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0.5f, 5900, false},
      {"outside", {{110, 10}, {120, 10}, {120, 20}, {110, 20}}, 0.5f, 6000, true},
      {"crossing", {{10, -10}, {20, -10}, {20, 10}, {10, 10}}, 0.5f, 5900, true},
      // A diamond touching the lower edge at a vertex: opened there by 0.03
      // and cut out as a notch, unless it is thin against the board.
      {"touching", {{50, 0}, {60, 10}, {50, 20}, {40, 10}}, 0.5f, 5800 - 0.15, true},
      {"touching thin", {{50, 0}, {60, 10}, {50, 20}, {40, 10}}, 20.0f, 6000, true},
  };
  for (const auto& c : cases) {
    zfolddesign* d = face(c.caliper);
    // The outline's rule types come through the region operations.
    zitem* o = meshtest::coded({{0, 0}, {100, 0}, {100, 60}, {0, 60}}, {1, 1, 2, 1});
    zholesec* l = allocholesec();
    l->items = foldtest::outline(c.loop);
    cutholes(l, nullptr, &o, d, nullptr);
    EXPECT_NEAR(areaof(o), c.area, 0.01) << c.name;
    EXPECT_EQ(closegaps(o, 0.01f), !c.onepath) << c.name;
    EXPECT_EQ(ofrule(o, 2), 1) << c.name;
    EXPECT_TRUE(msgok()) << c.name;
    idelitemlist_impl(&o);
    releaseholeseclist(&l);
  }
}

TEST_F(CutHoles, LoopRegionsGoBackIntoTheOutlineBeforeTheHoles) {
  zfolddesign* d = face();
  zitem* o = rect();
  zholesec* l = allocholesec();
  l->items = foldtest::square(10, 10, 20);
  zitemlistnode* g = alloclistnode();
  g->items = foldtest::square(15, 15, 10);
  zholesec* h = allocholesec();
  h->items = foldtest::square(60, 20, 10);
  cutholes(l, g, &o, d, h);
  EXPECT_NEAR(areaof(o), 6000 - 400 + 100 - 100, 0.1);
  EXPECT_TRUE(msgok());
  idelitemlist_impl(&o);
  releaseholeseclist(&l);
  releaseholeseclist(&h);
  freelistchain(&g);
}

TEST_F(CutHoles, GapCloserAndLoopPointSides) {
  // Gaps up to the tolerance close; one beyond it, or a second ring, stays.
  for (const float gap : {0.009f, 0.011f}) {
    zitem* o = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    zcoord_tag p{0, gap};
    setitemend(1, &p, o->next->next->next);
    EXPECT_EQ(closegaps(o, 0.01f), gap > 0.01f) << gap;
    if (gap < 0.01f) { EXPECT_FALSE(closegaps(o, 0.0f)); }
    idelitemlist_impl(&o);
  }
  zitem* two = foldtest::square(0, 0, 10);
  zitem* tail = two;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = foldtest::square(2, 2, 2);
  EXPECT_TRUE(closegaps(two, 0.01f));
  idelitemlist_impl(&two);

  zitemtree* t = nullptr;
  treeadditemscur(rect(), 0, &t);
  struct {
    std::initializer_list<zcoord_tag> loop;
    int sides;
  } cases[] = {
      {{{110, 10}, {120, 10}, {120, 20}}, -1},
      {{{10, -10}, {20, 10}, {10, 10}}, 0},
      {{{10, 10}, {20, 10}, {20, 20}}, 0},
      {{{50, 0}, {60, 10}, {50, 20}, {40, 10}}, 1},
      {{{0, 0}, {100, 0}, {50, 20}}, 2},
  };
  for (const auto& c : cases) {
    zitem* l = foldtest::outline(c.loop);
    zcoord_tag pts[10];
    EXPECT_EQ(looppointsides(l, t, pts), c.sides);
    idelitemlist_impl(&l);
  }
  ideletetree_impl(&t);
}

}  // namespace
