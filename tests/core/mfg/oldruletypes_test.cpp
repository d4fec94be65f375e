// Rule types of an older file version: plain renumbering, the two types
// older versions lack, and sections whose types convert by an offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/mfg/oldruletypes.h"
#include "core/mfg/runconversion.h"
#include "core/geom/projections.h"
#include "core/model/itemlist.h"
#include "core/model/item.h"
#include "../model/designfixture.h"
#include "wastefixture.h"

namespace {

class OldRuleTypes : public DesignTest {
 protected:
  static zitem* nextless(zitem* i) {
    i->next = nullptr;
    return i;
  }
  zitem* at(zitemtree* section, int number) {
    zitemtree* n = nullptr;
    finditembynum(section, number, &n);
    return n != nullptr ? n->item : nullptr;
  }
  int16_t type(zitemtree* section, int number) { return ashdr(at(section, number))->typecode; }
};

TEST_F(OldRuleTypes, TypesRenumberedByVersion) {
  const struct {
    int version;
    int16_t from;
    int16_t want;
  } cases[] = {
      {2, 190, 84}, {2, 180, 0}, {3, 212, 11}, {5, 212, 11}, {4, 216, 171},
      {5, 261, 1},  {4, 184, 184}, {5, 187, 187}, {2, 5, 5},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " type " << c.from);
    ++n;
    zitemtree* s = addsection(doc.rootsection, ("T" + std::to_string(n)).c_str(), 100 * n);
    additemnode(&doc, line(100, 0, 0, 10, 0, c.from), s, nullptr);
    EXPECT_EQ(iConvertToOldTypes_impl(c.version, &doc), c.want != c.from ? 1 : 0);
    EXPECT_EQ(type(s, 100), c.want);
    EXPECT_TRUE(msgok());
    // Each case alone: what it converted is not met again.
    ideletetree_impl(&doc.rootsection);
    doc.rootsection = newnamedtreenode("");
  }
}

// Every tooling type that older versions draw beside the cut: a closed
// square of it comes back as the old type, grown or shrunk by the type's
// value and numbered from 29900; a plain rule of the section follows it.
TEST_F(OldRuleTypes, OffsetTypesRedrawnBesideTheirOutline) {
  const struct {
    int16_t from;
    int16_t to;
    float by;
  } cases[] = {
      {170, 12, 0.3556f},  {171, 12, -0.3556f}, {172, 12, -0.3556f}, {175, 95, 0.3556f},  {176, 95, -0.3556f},
      {177, 95, -0.3556f}, {183, 92, 0.3556f},  {184, 92, 0.3556f},  {191, 92, -0.3556f}, {192, 92, -0.3556f},
      {195, 95, 0.3556f},  {196, 95, -0.3556f}, {197, 18, 0.0f},     {198, 95, 0.3556f},  {199, 95, 0.3556f},
      {200, 95, -0.3556f}, {216, 12, -0.3556f}, {217, 12, -0.3556f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.from);
    zitemtree* s = addsection(doc.rootsection, "T", 100);
    // Counter-clockwise for even types, clockwise for odd ones: the side
    // does not depend on the way the square runs.
    const float xs[] = {0, 10, 10, 0, 0};
    const float ys[] = {0, 0, 10, 10, 0};
    for (int k = 0; k < 4; ++k) {
      const int a = c.from % 2 == 0 ? k : 4 - k;
      const int b = c.from % 2 == 0 ? k + 1 : 3 - k;
      additemnode(&doc, line(100 * (k + 1), xs[a], ys[a], xs[b], ys[b], c.from), s, nullptr);
    }
    additemnode(&doc, line(500, 20, 0, 30, 0, 1), s, nullptr);
    EXPECT_EQ(iConvertToOldTypes_impl(3, &doc), 1);
    EXPECT_TRUE(msgok()) << code();
    clearmsg();
    const std::vector<int> items = numbers(s);
    if (c.by == 0.0f) {
      EXPECT_EQ(items, (std::vector<int>{100, 200, 300, 400, 500}));
    } else {
      ASSERT_EQ(items.size(), 5u);
      EXPECT_EQ(items.front(), 29900);
    }
    zsize_tag box{1e10f, -1e10f, 1e10f, -1e10f};
    for (int n : items) {
      zitem* i = at(s, n);
      ASSERT_NE(i, nullptr);
      if (asline(i)->geom.startx >= 19.0f) {
        EXPECT_EQ(type(s, n), 1);
        EXPECT_NEAR(asline(i)->geom.starty, 0.0f, 1e-5);
        continue;
      }
      EXPECT_EQ(type(s, n), c.to);
      for (float x : {asline(i)->geom.startx, asline(i)->geom.endx}) box.xmin = std::min(box.xmin, x), box.xmax = std::max(box.xmax, x);
      for (float y : {asline(i)->geom.starty, asline(i)->geom.endy}) box.ymin = std::min(box.ymin, y), box.ymax = std::max(box.ymax, y);
    }
    EXPECT_NEAR(box.xmin, -c.by, 1e-3);
    EXPECT_NEAR(box.xmax, 10 + c.by, 1e-3);
    EXPECT_NEAR(box.ymin, -c.by, 1e-3);
    EXPECT_NEAR(box.ymax, 10 + c.by, 1e-3);
    ideletetree_impl(&doc.rootsection);
    doc.rootsection = newnamedtreenode("");
  }
}

// One side of a cut outline carries the tooling type: it moves away from
// the outline's inside for a positive value and into it for a negative one,
// whichever way the side and the outline run; off any outline an open run
// is only retyped.
TEST_F(OldRuleTypes, OpenRunTakesItsSideFromTheOutlineUnderIt) {
  const struct {
    int16_t type;
    bool reversedside;
    bool clockwise;
    float wanty;
  } cases[] = {
      {170, false, false, -0.3556f}, {170, true, false, -0.3556f}, {170, false, true, -0.3556f},
      {171, false, false, 0.3556f},  {171, true, true, 0.3556f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.reversedside ? " reversed" : "")
                                    << (c.clockwise ? " clockwise" : ""));
    zitemtree* s = addsection(doc.rootsection, "CUT", 100);
    zitemtree* t = addsection(doc.rootsection, "STRIP", 200);
    // The outline's other sides, in a section of their own.
    if (c.clockwise) {
      additemnode(&doc, line(100, 10, 0, 10, 10), s, nullptr);
      additemnode(&doc, line(200, 10, 10, 0, 10), s, nullptr);
      additemnode(&doc, line(300, 0, 10, 0, 0), s, nullptr);
    } else {
      additemnode(&doc, line(100, 0, 0, 0, 10), s, nullptr);
      additemnode(&doc, line(200, 0, 10, 10, 10), s, nullptr);
      additemnode(&doc, line(300, 10, 10, 10, 0), s, nullptr);
    }
    if (c.reversedside) additemnode(&doc, line(100, 10, 0, 0, 0, c.type), t, nullptr);
    else additemnode(&doc, line(100, 0, 0, 10, 0, c.type), t, nullptr);
    // A lone rule of the type far off.
    additemnode(&doc, line(200, 50, 50, 60, 50, c.type), t, nullptr);
    EXPECT_EQ(iConvertToOldTypes_impl(3, &doc), 1);
    EXPECT_TRUE(msgok()) << code();
    clearmsg();
    t = sec(":STRIP");
    const std::vector<int> items = numbers(t);
    ASSERT_EQ(items.size(), 2u);
    for (int n : items) {
      const zgeomline& g = asline(at(t, n))->geom;
      EXPECT_EQ(type(t, n), 12);
      if (g.startx < 20.0f) {
        EXPECT_NEAR(g.starty, c.wanty, 1e-4);
        EXPECT_NEAR(g.endy, c.wanty, 1e-4);
        EXPECT_NEAR(std::fabs(g.endx - g.startx), 10.0f, 1e-3);
      } else {
        EXPECT_NEAR(g.starty, 50.0f, 1e-5);
        EXPECT_NEAR(g.endy, 50.0f, 1e-5);
      }
    }
    // The cut outline itself is not touched.
    EXPECT_EQ(numbers(sec(":CUT")), (std::vector<int>{100, 200, 300}));
    ideletetree_impl(&doc.rootsection);
    doc.rootsection = newnamedtreenode("");
  }
}

// Curved runs: a circle of its own grows about its centre; a Bezier side of
// an outline moves into it for a negative value.
TEST_F(OldRuleTypes, ArcsAndBeziersKeepTheirSide) {
  zitemtree* s = addsection(doc.rootsection, "C", 100);
  zlineitem* circle = asline(line(100, 5, 0, 5, 0, 183));
  circle->geom.radius = 5.0f;
  circle->geom.centrex = 0.0f;
  circle->geom.centrey = 0.0f;
  circle->geom.sweep = 6.2831853f;
  circle->geom.length = 31.415927f;
  additemnode(&doc, circle, s, nullptr);
  zitemtree* d = addsection(doc.rootsection, "D", 200);
  additemnode(&doc, line(100, 20, 0, 30, 0), d, nullptr);
  zitem* bz = nullptr;
  allocitem(&bz, ITEM_BEZIER);
  asbezier(bz)->p[0] = {30, 0};
  asbezier(bz)->p[1] = {30, 8};
  asbezier(bz)->p[2] = {20, 8};
  asbezier(bz)->p[3] = {20, 0};
  asbezier(bz)->typecode = 216;
  asbezier(bz)->itemnum = 200;
  additemnode(&doc, bz, d, nullptr);
  EXPECT_EQ(iConvertToOldTypes_impl(3, &doc), 1);
  EXPECT_TRUE(msgok()) << code();
  clearmsg();
  s = sec(":C");
  d = sec(":D");
  zitem* made = nullptr;
  for (int n : numbers(s)) {
    EXPECT_EQ(type(s, n), 92);
    appenditem(&made, nextless(icopyitem_impl(at(s, n))));
  }
  ASSERT_NE(made, nullptr);
  for (float a : {0.0f, 1.0f, 2.5f, 4.0f}) {
    const zcoord_tag p{5.3556f * std::cos(a), 5.3556f * std::sin(a)};
    EXPECT_LT(idistfromlines_impl(p, made), 2e-3) << a;
  }
  idelitemlist_impl(&made);
  for (int n : numbers(d)) {
    if (type(d, n) == 1) continue;
    EXPECT_EQ(type(d, n), 12);
    appenditem(&made, nextless(icopyitem_impl(at(d, n))));
  }
  ASSERT_NE(made, nullptr);
  // The curve's top is (25, 6): its old rule runs 0.3556 below it.
  EXPECT_LT(idistfromlines_impl({25, 6 - 0.3556f}, made), 0.01);
  EXPECT_NEAR(idistfromlines_impl({25, 6}, made), 0.3556, 0.01);
  idelitemlist_impl(&made);
}

// Two sides of an outline carry the type, a plain side numbered between
// them: they still make one run, so their old rules meet at the corner.
TEST_F(OldRuleTypes, ARunIsNotEndedByItemsOfOtherTypes) {
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  additemnode(&doc, line(100, 0, 0, 10, 0, 170), s, nullptr);
  additemnode(&doc, line(200, 10, 10, 0, 10, 1), s, nullptr);
  additemnode(&doc, line(300, 10, 0, 10, 10, 170), s, nullptr);
  additemnode(&doc, line(400, 0, 10, 0, 0, 1), s, nullptr);
  EXPECT_EQ(iConvertToOldTypes_impl(3, &doc), 1);
  EXPECT_TRUE(msgok()) << code();
  s = sec(":S");
  int ends = 0, starts = 0;
  for (int n : numbers(s)) {
    const zgeomline& g = asline(at(s, n))->geom;
    if (type(s, n) != 12) continue;
    if (std::fabs(g.endx - 10.3556f) < 1e-3 && std::fabs(g.endy + 0.3556f) < 1e-3) ++ends;
    if (std::fabs(g.startx - 10.3556f) < 1e-3 && std::fabs(g.starty + 0.3556f) < 1e-3) ++starts;
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(starts, 1);
}

class OldRuleTypesLayout : public WasteLayout {};

// On a layout the outlines are the one-ups' where they lie: a stripping
// rule of the layout along a one-up's bottom edge moves away from the
// one-up, one along its hole's edge away from the hole, as a closed chain
// of old tooling rules grows on reading whichever way it runs.
TEST_F(OldRuleTypesLayout, RulesAlongOneUpsTakeTheirSideFromTheOneUp) {
  oneup("BOX", 50, 0);
  strip(50, 0, 60, 0, 170);
  strip(53, 3, 57, 3, 170);
  EXPECT_EQ(iConvertToOldTypes_impl(3, &doc), 1);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  zitemtree* s = findsection(&doc, doc.rootsection, "STRIP");
  ASSERT_NE(s, nullptr);
  std::vector<float> ys;
  foreachsectionentry(s, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF) return;
    EXPECT_EQ(ashdr(n->item)->typecode, 12);
    ys.push_back(asline(n->item)->geom.starty);
    EXPECT_NEAR(asline(n->item)->geom.endy, ys.back(), 1e-4);
  });
  std::sort(ys.begin(), ys.end());
  ASSERT_EQ(ys.size(), 2u);
  EXPECT_NEAR(ys[0], -0.3556f, 1e-4);
  EXPECT_NEAR(ys[1], 3 - 0.3556f, 1e-4);
}

TEST_F(OldRuleTypes, BadRunsLeaveACodeAndNothingMade) {
  EXPECT_EQ(getchaintable(nullptr), nullptr);
  EXPECT_EQ(code(), "UIDMIS");
  clearmsg();
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  zchaintable* table = getchaintable(&env);  // an empty document has none
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(msgok());
  zitem* run = line(0, 0, 0, 10, 0, 170);
  run->next = line(0, 10, 0, 20, 0, 1);  // another type inside the run
  zitem* out = nullptr;
  convertrunoldtype(run, 170, 12, 2, 0.3556f, table, &out);
  EXPECT_EQ(code(), "UILDAT");
  EXPECT_EQ(out, nullptr);
  clearmsg();
  convertrunoldtype(run, 170, 40000, 2, 0.3556f, table, &out);
  EXPECT_EQ(out, nullptr);
  clearmsg();
  idelitemlist_impl(&run);
  freechaintable(&table);
  EXPECT_EQ(table, nullptr);
  freechaintable(&table);
  freechaintable(nullptr);
}

TEST_F(OldRuleTypes, SectionRenumberingCarriesTheOtherToolingTypes) {
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  additemnode(&doc, line(100, 0, 0, 10, 0, 189), s, nullptr);
  additemnode(&doc, line(200, 0, 1, 10, 1, 185), s, nullptr);
  additemnode(&doc, line(300, 0, 2, 10, 2, 190), s, nullptr);
  additemnode(&doc, line(400, 0, 3, 10, 3, 1), s, nullptr);
  zchaintable* chains = nullptr;
  EXPECT_TRUE(convertsectiontypes(&doc, s, 189, 0, 0.0f, &chains));
  EXPECT_EQ(type(s, 100), 0);
  EXPECT_EQ(type(s, 200), 95);
  EXPECT_EQ(asline(at(s, 200))->pointage, 2);
  EXPECT_EQ(type(s, 300), 84);
  EXPECT_EQ(type(s, 400), 1);
  // A plain renumbering changes only its own type.
  EXPECT_FALSE(convertsectiontypes(&doc, s, 7, 8, 0.0f, &chains));
  EXPECT_TRUE(convertsectiontypes(&doc, s, 1, 5, 0.0f, &chains));
  EXPECT_EQ(type(s, 400), 5);
  EXPECT_EQ(chains, nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
