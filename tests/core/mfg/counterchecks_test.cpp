// Counter checks: the circle of a small outline, the perimeter marking of
// "COUNTERR", the united fills of "JOINFILLs" and the counter layers of
// embedded designs.
#include "core/mfg/counterchecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "../geom/chainitems.h"
#include "../geom/geomcmdfixture.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/countertune.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

// The fifth entry of xs and ys repeats the first, so side i runs from corner i to corner i + 1 and
// the last side closes the outline. For 0,0,2,2 the sides go 0,0 to 2,0 to 2,2 to 0,2 and back,
// counter-clockwise.
zitem* rectangle(float x0, float y0, float x1, float y1, int16_t rule = 1) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float xs[5] = {x0, x1, x1, x0, x0}, ys[5] = {y0, y0, y1, y1, y0};
  for (int i = 0; i < 4; ++i) appenditemtail(chaintest::line(xs[i], ys[i], xs[i + 1], ys[i + 1], rule), &head, &tail);
  return head;
}

// The tests share the one tuning record behind countertune(): SetUp fills it anew for each test
// and TearDown empties its lists, so no test sees the lists of the one before.
class CounterChecks : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    // Value-initialised, so every parameter but the two set below is zero.
    zcounterparams p{};
    p.chwwg = p.chwxg = 1.0f;
    fillcountertune(&p, &countertune(), 0);
  }
  void TearDown() override {
    clearcounterlists(&countertune());
    GeomCommandTest::TearDown();
  }
  // Adds a chain to a section item by item, numbered first, first + 100 and so on. A rectangle put
  // at 100 takes 100 to 400, so the next one in the same section can start at 500.
  void put(zitemtree* section, zitem* list, int first) {
    for (zitem* it = list; it != nullptr;) {
      // The link is read before it is cut: each item goes into the tree on its own, without the
      // rest of the chain behind it.
      zitem* next = it->next;
      it->next = nullptr;
      ashdr(it)->itemnum = static_cast<uint16_t>(first);
      first += 100;
      additemnode(&doc, it, section, nullptr);
      it = next;
    }
  }
  // Gives the type code of the first leaf of the section, or -1 when it holds no leaf; the test on
  // code keeps later leaves from overwriting it.
  int16_t firsttype(zitemtree* section) {
    int16_t code = -1;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (code < 0 && n->kind == TREE_LEAF) code = ashdr(n->item)->typecode;
    });
    return code;
  }
};

TEST_F(CounterChecks, SmallOutlinesBecomeCircles) {
  zitem* square = rectangle(0, 0, 2, 2);
  // The outline is replaced through the pointer: square now heads the result, not the four sides.
  // Half the side of 2 gives the radius 1, to which the end clearance is added.
  inscribedcircle(&square);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->next, nullptr) << "one circle";
  const zgeomline& g = asline(square)->geom;
  EXPECT_NEAR(g.radius, 1.0f + countertune().endclearance, 0.02f);
  EXPECT_NEAR(g.centrex, 1, 0.02f);
  EXPECT_NEAR(g.centrey, 1, 0.02f);
  EXPECT_NEAR(g.sweep, 6.2831853f, 1e-5);
  idelitemlist_impl(&square);

  // For outlines this long and narrow the list comes back empty, so there is nothing to free.
  for (float width : {20.0f, 10.0f}) {
    zitem* strip = rectangle(0, 0, width, 1);
    inscribedcircle(&strip);
    EXPECT_EQ(strip, nullptr) << width << " x 1 is no small hole";
  }
  zitem* none = nullptr;
  inscribedcircle(&none);
  EXPECT_EQ(none, nullptr);
}

TEST_F(CounterChecks, ARoughOutlineStillGivesOneCircle) {
  // Drawn in pieces, out of order, one side doubled and one corner open by
  // 0.05, or a rule running on out of it: still one hole, and one circle at its middle.
  const struct {
    const char* what;
    float pts[6][4];
    int n;
  } cases[] = {
      {"sides out of order", {{2, 0, 2, 2}, {0, 0, 2, 0}, {0, 2, 0, 0}, {2, 2, 0, 2}}, 4},
      {"a doubled side", {{0, 0, 2, 0}, {2, 0, 2, 2}, {2, 2, 0, 2}, {0, 2, 0, 0}, {0, 0, 2, 0}}, 5},
      {"a corner open by 0.05", {{0, 0, 2, 0}, {2, 0, 2, 2}, {2, 2, 0, 2}, {0, 2, 0, 0.05f}}, 4},
      {"a tail left open", {{0, 0, 2, 0}, {2, 0, 2, 2}, {2, 2, 5, 2}, {2, 2, 0, 2}, {0, 2, 0, 0}}, 5},
      {"a side drawn in two", {{0, 0, 0.2f, 0}, {0.2f, 0, 2, 0}, {2, 0, 2, 2}, {2, 2, 0, 2}, {0, 2, 0, 0}}, 5},
      {"two sides drawn in three", {{0, 0, 1.8f, 0}, {1.8f, 0, 2, 0}, {2, 0, 2, 0.1f}, {2, 0.1f, 2, 2}, {2, 2, 0, 2}, {0, 2, 0, 0}}, 6},
  };
  for (const auto& c : cases) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    // Only the first n rows are drawn. The unused rows of pts are zero and would add lines of no
    // length at the origin.
    for (int i = 0; i < c.n; ++i)
      appenditemtail(chaintest::line(c.pts[i][0], c.pts[i][1], c.pts[i][2], c.pts[i][3], 12), &head, &tail);
    inscribedcircle(&head);
    ASSERT_NE(head, nullptr) << c.what;
    EXPECT_EQ(head->next, nullptr) << c.what;
    const zgeomline& g = asline(head)->geom;
    EXPECT_NEAR(g.centrex, 1, 0.05f) << c.what;
    EXPECT_NEAR(g.centrey, 1, 0.05f) << c.what;
    EXPECT_NEAR(g.radius, 1.0f + countertune().endclearance, 0.05f) << c.what;
    idelitemlist_impl(&head);
  }
}

TEST_F(CounterChecks, LoopsOfChainsAndTheLargest) {
  zitem* list = rectangle(0, 0, 2, 2);
  iappitemlist_impl(rectangle(10, 0, 16, 5), &list);
  zholesec* loops = joinedchainloops(list);
  ASSERT_NE(loops, nullptr);
  EXPECT_EQ(countloops(loops), 2);
  EXPECT_NE(loops->tree, nullptr);
  zitem* big = largestloopcopy(loops);
  // The larger outline is 6 by 5, so 30 against 4 for the square. The sign of a chain's area
  // depends on its direction, hence fabs.
  EXPECT_NEAR(std::fabs(calcchainarea(big)), 30, 1e-3);
  idelitemlist_impl(&big);
}

TEST_F(CounterChecks, PerimeterNearMillIsMarked) {
  zitemtree* perif = addsection(doc.rootsection, "PERIF", 100);
  zitemtree* mill = addsection(doc.rootsection, "MILL", 200);
  put(perif, chaintest::line(0, 0, 10, 0, 103), 100);
  put(perif, chaintest::line(200, 0, 210, 0, 103), 200);
  // A mill item left of the first one within the widened window.
  put(mill, chaintest::line(-30, 5, -25, 5, 110), 100);
  ASSERT_EQ(exec("COUNTERR"), "      ");
  int16_t near = 0, far = 0;
  // The two perimeter lines are told apart by where they start, 0 or 200, not by their order in
  // the section. Both codes begin at 0, so a line that went missing fails the checks below.
  foreachsectionentry(perif, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF) return;
    (asline(n->item)->geom.startx < 100 ? near : far) = ashdr(n->item)->typecode;
  });
  EXPECT_EQ(near, 19);
  EXPECT_EQ(far, 103);
}

// With no MILL section the command still ends without an error code, and the perimeter keeps its
// type 103.
TEST_F(CounterChecks, CounterrWithoutMillChangesNothing) {
  zitemtree* perif = addsection(doc.rootsection, "PERIF", 100);
  put(perif, chaintest::line(0, 0, 10, 0, 103), 100);
  EXPECT_EQ(exec("COUNTERR"), "      ");
  EXPECT_EQ(firsttype(perif), 103);
}

TEST_F(CounterChecks, JoinFillsUnitesOverlappingSquares) {
  put(doc.rootsection, rectangle(0, 0, 10, 10), 100);
  put(doc.rootsection, rectangle(5, 5, 15, 15), 500);
  ASSERT_EQ(exec("JOINFILLs"), "      ");
  int loops = 0;
  float area = 0;
  // A std::function, because the lambda calls itself to go down into nested sections.
  std::function<void(zitemtree*)> walk = [&](zitemtree* s) {
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF || n->header == nullptr) return;
      // A section whose name starts with F counts as one united loop and is not searched further.
      // Its items are copied into a chain of their own for the area, which leaves the tree's links
      // alone.
      if (n->header->name[0] == 'F') {
        ++loops;
        zitem* items = nullptr;
        zitem* tail = nullptr;
        foreachsectionentry(n, [&](zitemtree* l) {
          if (l->kind == TREE_LEAF) appenditemtail(icopyitem_impl(l->item), &items, &tail);
        });
        area += std::fabs(calcchainarea(items));
        idelitemlist_impl(&items);
      } else {
        walk(n);
      }
    });
  };
  walk(doc.rootsection);
  EXPECT_EQ(loops, 1);
  // Two squares of 100 that share a 5 by 5 corner: 100 + 100 - 25 = 175.
  EXPECT_NEAR(area, 175.0f, 0.01f);
}

TEST_F(CounterChecks, EmbeddedCounterLayersOfUsedDesigns) {
  zcounterlayerlist list{};
  EXPECT_EQ(getembedcounterlayers(&doc, &list), 0);
  // Twelve used designs with one counter layer each and one unused one.
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  // Design k is named Dk. D0 gets its layers but no include, so D1 to D12 are the twelve in use.
  for (int k = 0; k < 13; ++k) {
    const std::string name = "/x/D" + std::to_string(k) + ".DES";
    zdoc_tag* d = addembeddoc(&doc, name.c_str());
    d->rootsection = newnamedtreenode("");
    zitemtree* layer = addsection(d->rootsection, "CNT", 100, 9);
    additemnode(d, line(100, 0, 0, 1, 0), layer, nullptr);
    addsection(d->rootsection, "EMPTY", 200, 9);  // holds nothing: no counter layer
    if (k == 0) continue;  // no one-up uses it
    zitem* inc = newsectionitem();
    zsectionitem* si = assection(inc);
    // The name field takes ten characters padded with blanks, and no terminator is copied. All the
    // includes share this name and differ in their item numbers, 200 for D1 up to 1300 for D12.
    std::memcpy(si->name, "O1        ", 10);
    si->itemnum = static_cast<uint16_t>(100 * (k + 1));
    si->include = 1;
    si->placement = ztransform_tag{0, 0, 1, 0, 0, 1};
    addincludenode(inc, d, l1);
    ideleteitem_impl(&inc);
  }
  // Twelve designs qualify but the list stops at ten, so D11 and D12 are left out without an error
  // and the result equals list.count.
  EXPECT_EQ(getembedcounterlayers(&doc, &list), 10) << "the list holds ten";
  EXPECT_EQ(list.count, 10);
  EXPECT_EQ(list.layers[0], 1);
  EXPECT_STREQ(list.names[0], "D1") << "the unused design is skipped";
  EXPECT_STREQ(list.names[9], "D10");
}

}  // namespace
