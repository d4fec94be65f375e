// Male tooling and female holes of one place repeated onto the congruent
// one-ups, and male element copies named after the highest number.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/varstore.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/stripservices.h"
#include "core/model/itemnumbers.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undoexec.h"
#include "mfg/stripping/maleboard.h"
#include "mfg/stripping/stripping.h"
#include "tests/core/mfg/wastefixture.h"

namespace {

class MaleRepeats : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
    sheet(0, 0, 100, 50);
    oneup("BOX", 10, 20);
    oneup("BOX", 40, 20);
    boards();
  }
  void boards() {
    zitemtree* f = node(doc.rootsection, "FSTRIP", 900);
    zitemtree* out = node(f, "STRIPOUT", 100);
    node(out, "DIE", 100);
    node(f, "STRIPIN", 200);
    carry = node(f, "CARRY", 300);
    node(f, "CARRYOUT", 400);
    zitemtree* m = node(doc.rootsection, "MSTRIP", 1000);
    in = node(m, "STRIPIN", 100);
    node(node(m, "STRIPOUT", 200), "GUL", 100);
    definevarbyname(&doc, "FSTR.");
    definevarbyname(&doc, "FSTR.WOOD.");
    for (const char* v : {"FSTR.WOOD.SUGG", "FSTR.WOOD.X1", "FSTR.WOOD.X2", "FSTR.WOOD.Y2"})
      setrealvarbyname(&doc, v, 5);
    clearmsg();
  }
  zitemtree* node(zitemtree* parent, const char* name, int number, int16_t cls = 0) {
    zitemtree* n = newnamedtreenode(name);
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    n->header->classcode = cls;
    ijointree_impl(n, parent);
    return n;
  }
  static int sections(zitemtree* s) {
    int n = 0;
    foreachsectionentry(s, [&](zitemtree* e) { n += e->header != nullptr; });
    return n;
  }
  // The left, bottom and right of every element under the section.
  std::vector<std::vector<float>> elements(const char* path) {
    std::vector<std::vector<float>> out;
    foreachsectionentry(findsection(&doc, doc.rootsection, path), [&](zitemtree* e) {
      if (e->header != nullptr) out.push_back({e->extent.xmin, e->extent.ymin, e->extent.xmax});
    });
    std::sort(out.begin(), out.end());
    return out;
  }
  zitemtree* carry = nullptr;
  zitemtree* in = nullptr;
};

TEST_F(MaleRepeats, FemaleOnlyCopiesTheHoleAndItsCarriers) {
  zcoord_tag p{15, 25};
  ASSERT_EQ(MakeLowerHole(&doc, nullptr, &p, 0), 1);
  endundostep(&doc);
  zitemtree* c1 = node(carry, "C1", 100, 1000);
  additemnode(&doc, line(100, 13, 25, 17, 25, 94), c1, nullptr);
  zitemtree* rule = node(in, "RULE105", 105, 1000);
  additemnode(&doc, line(100, 14, 24, 16, 24, 186), rule, nullptr);
  node(in, "PIN120", 120, 700);
  ASSERT_EQ(RepeatUpperHole(&doc, nullptr, &p, 10, 1, 0), 1);
  endundostep(&doc);
  zitemtree* holes = findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN");
  EXPECT_EQ(sections(holes), 2);
  zcoord_tag q{45, 25};
  zitemtree* copy = findlowerholeat(&doc, q);
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR(copy->extent.xmin, 43, 1e-3);
  EXPECT_EQ(sections(findsection(&doc, doc.rootsection, ":FSTRIP:CARRY")), 2);
  EXPECT_EQ(sections(findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN")), 2);

  // The male tooling goes over the copy, named after the highest number.
  ASSERT_EQ(RepeatUpperHole(&doc, nullptr, &p, 10, 0, 1), 1);
  endundostep(&doc);
  zitemtree* moved = findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:RULE121");
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->extent.xmin, 44, 1e-3);
  EXPECT_EQ(sections(findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN")), 2);
  clearmsg();
}

// A hole already standing at the repeat's place is filled anew: its own
// carriers go, the source's come over, and the modifiers crossing the place
// make way for those crossing the source. One undo step takes it all back.
TEST_F(MaleRepeats, FemaleRepeatRefillsTheHoleStandingThere) {
  zcoord_tag p{15, 25};
  ASSERT_EQ(MakeLowerHole(&doc, nullptr, &p, 0), 1);
  endundostep(&doc);
  zitemtree* holes = findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN");
  zitemtree* small = node(holes, "H9", 900, 1000);
  const float sq[5][2] = {{44, 24}, {46, 24}, {46, 26}, {44, 26}, {44, 24}};
  for (int k = 0; k < 4; ++k)
    additemnode(&doc, line(100 * (k + 1), sq[k][0], sq[k][1], sq[k + 1][0], sq[k + 1][1], 176), small, nullptr);
  additemnode(&doc, line(100, 13.5f, 24, 16.5f, 24, 94), node(carry, "C1", 100, 1000), nullptr);
  additemnode(&doc, line(100, 44.5f, 25, 45.5f, 25, 94), node(carry, "C2", 110, 1000), nullptr);
  zitemtree* mods = node(findsection(&doc, doc.rootsection, ":FSTRIP"), "MOD", 500);
  additemnode(&doc, line(100, 11, 25, 15, 25, 1), node(mods, "M1", 1, 1000), nullptr);
  additemnode(&doc, line(100, 41, 26.5f, 45, 26.5f, 1), node(mods, "M2", 2, 1000), nullptr);
  clearmsg();
  ASSERT_EQ(RepeatUpperHole(&doc, nullptr, &p, 10, 1, 0), 1);
  endundostep(&doc);
  EXPECT_EQ(sections(findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN")), 2);
  zcoord_tag q{45, 25};
  zitemtree* there = findlowerholeat(&doc, q);
  ASSERT_NE(there, nullptr);
  EXPECT_NEAR(there->extent.xmin, 43, 1e-3);
  auto lefts = [&](const char* path) {
    std::vector<float> out;
    foreachsectionentry(findsection(&doc, doc.rootsection, path), [&](zitemtree* e) {
      if (e->header != nullptr) out.push_back(e->extent.xmin);
    });
    std::sort(out.begin(), out.end());
    return out;
  };
  auto near = [](const std::vector<float>& got, const std::vector<float>& want) {
    bool same = got.size() == want.size();
    for (size_t k = 0; same && k < got.size(); ++k) same = std::fabs(got[k] - want[k]) < 1e-3f;
    return same;
  };
  EXPECT_TRUE(near(lefts(":FSTRIP:CARRY"), {13.5f, 43.5f})) << ::testing::PrintToString(lefts(":FSTRIP:CARRY"));
  EXPECT_TRUE(near(lefts(":FSTRIP:MOD"), {11, 41})) << ::testing::PrintToString(lefts(":FSTRIP:MOD"));
  // The copy takes the number after the highest left.
  zitemtree* moved = findsection(&doc, doc.rootsection, ":FSTRIP:MOD:M2");
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->extent.ymin, 25, 1e-3);
  undosteps(&doc, false);
  there = findlowerholeat(&doc, q);
  ASSERT_NE(there, nullptr);
  EXPECT_NEAR(there->extent.xmin, 44, 1e-3);
  EXPECT_TRUE(near(lefts(":FSTRIP:CARRY"), {13.5f, 44.5f})) << ::testing::PrintToString(lefts(":FSTRIP:CARRY"));
  EXPECT_TRUE(near(lefts(":FSTRIP:MOD"), {11, 41})) << ::testing::PrintToString(lefts(":FSTRIP:MOD"));
  moved = findsection(&doc, doc.rootsection, ":FSTRIP:MOD:M2");
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->extent.ymin, 26.5f, 1e-3);
  clearmsg();
}

TEST_F(MaleRepeats, ToolingAtAHoleGoesOnItsCongruentHoles) {
  zcoord_tag p{15, 25};
  ASSERT_EQ(MakeLowerHole(&doc, nullptr, &p, 10), 1);
  endundostep(&doc);
  definevarbyname(&doc, "MSTRP.");
  for (const char* v : {"MSTRP.AUTO.", "MSTRP.AUTO.BLK.", "MSTRP.AUTO.BPIN.", "MSTRP.AUTO.BPIN.PIN1."})
    definevarbyname(&doc, v);
  const struct {
    const char* name;
    float value;
  } vars[] = {{"MSTRP.AUTO.BLK.OFF", 0.5f}, {"MSTRP.AUTO.BPIN.DIST", 20}, {"MSTRP.AUTO.BPIN.PNUM", 1},
              {"MSTRP.AUTO.BPIN.PIN1.SIZE", 1}, {"MSTRP.AUTO.BPIN.PIN1.CLRN", 1}};
  for (const auto& v : vars) ASSERT_EQ(setrealvarbyname(&doc, v.name, v.value), 1) << v.name;
  clearmsg();
  // Blocks that need no pins, over the clicked hole and its copy.
  ASSERT_EQ(MakeUpperHole(&doc, nullptr, nullptr, &p, 10, 4), 1);
  zitemtree* first = findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:BLK100");
  zitemtree* copy = findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:BLK101");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR(copy->extent.xmin - first->extent.xmin, 30, 1e-3);
  EXPECT_NEAR(first->extent.xmax - first->extent.xmin, 3, 1e-3);
  // Undone in one step.
  undosteps(&doc, false);
  EXPECT_EQ(sections(findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN")), 0);
  clearmsg();
}

TEST_F(MaleRepeats, ShapeKindTwoMakesTheFemaleHoleFirst) {
  definevarbyname(&doc, "MSTRP.");
  for (const char* v : {"MSTRP.AUTO.", "MSTRP.AUTO.RULE."}) definevarbyname(&doc, v);
  const struct {
    const char* name;
    float value;
  } vars[] = {{"MSTRP.AUTO.USER", 1},       {"MSTRP.AUTO.RULE.OFF", 0.1f}, {"MSTRP.AUTO.RULE.MIN", 2},
              {"MSTRP.AUTO.RULE.MINL", 1}, {"MSTRP.AUTO.RULE.POI", 2}};
  for (const auto& v : vars) ASSERT_EQ(setrealvarbyname(&doc, v.name, v.value), 1) << v.name;
  clearmsg();
  zitemtree* holes = findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN");
  zcoord_tag p{15, 25};
  ASSERT_EQ(findlowerholeat(&doc, p), nullptr);
  ASSERT_EQ(MakeUpperHole(&doc, nullptr, nullptr, &p, 10, 2), 1);
  // The female hole on both one-ups, push rules in both.
  EXPECT_EQ(sections(holes), 2);
  zitem* rules = nullptr;
  foreachsectionentry(in, [&](zitemtree* e) {
    if (e->header != nullptr) iappitemlist_impl(sectiontreelines(e), &rules);
  });
  clearmsg();
  int left = 0, right = 0;
  for (const zitem* it = rules; it != nullptr; it = it->next) {
    zcoord_tag s{};
    itemstartpt(it, &s);
    (s.x < 30 ? left : right) += 1;
  }
  EXPECT_GT(left, 0);
  EXPECT_EQ(left, right);
  idelitemlist_impl(&rules);
  // One step takes back holes and tooling alike.
  undosteps(&doc, false);
  EXPECT_EQ(sections(findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN")), 0);
  EXPECT_EQ(sections(findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN")), 0);
  clearmsg();
}

// A push rule begun on the end of one that has copies on the congruent
// holes joins it there too: each copy is refilled with the joined rule, no
// new rule is made, and one step takes it all back.
TEST_F(MaleRepeats, JoiningARepeatedPushRuleRefillsItsCopies) {
  definevarbyname(&doc, "MSTRP.");
  for (const char* v : {"MSTRP.AUTO.", "MSTRP.AUTO.RULE."}) definevarbyname(&doc, v);
  const struct {
    const char* name;
    float value;
  } vars[] = {{"MSTRP.AUTO.RULE.OFF", 0.1f}, {"MSTRP.AUTO.RULE.MIN", 1}, {"MSTRP.AUTO.RULE.POI", 2}};
  for (const auto& v : vars) ASSERT_EQ(setrealvarbyname(&doc, v.name, v.value), 1) << v.name;
  zcoord_tag p{15, 25};
  ASSERT_EQ(MakeLowerHole(&doc, nullptr, &p, 10), 1);
  endundostep(&doc);
  clearmsg();
  CIPushRule tool;
  ASSERT_EQ(tool.setRule(&doc, 1, 0, 0, nullptr), 1);
  zcoord_tag a{14, 24}, b{16, 24};
  ASSERT_EQ(tool.firstClick(&a, 0.2f), 1);
  ASSERT_EQ(tool.addRule(nullptr, nullptr, &b, 0.2f, 0, 2, 10), 1);
  ASSERT_EQ(sections(in), 2);
  auto leaves = [&](const char* path) {
    std::vector<std::vector<float>> out;
    foreachsectionentry(findsection(&doc, doc.rootsection, path), [&](zitemtree* e) {
      if (e->header != nullptr || e->item == nullptr || e->item->type != ITEM_LINE) return;
      const zgeomline& g = asline(e->item)->geom;
      out.push_back({g.startx, g.starty, g.endx, g.endy});
    });
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto first = leaves(":MSTRIP:STRIPIN:RULE100");
  ASSERT_FALSE(first.empty());
  zcoord_tag c{16.1f, 24}, d{16, 26};
  ASSERT_EQ(tool.firstClick(&c, 0.2f), 1);
  ASSERT_EQ(tool.addRule(nullptr, nullptr, &d, 0.2f, 0, 2, 10), 1);
  EXPECT_EQ(sections(in), 2);
  const auto own = leaves(":MSTRIP:STRIPIN:RULE100");
  const auto copy = leaves(":MSTRIP:STRIPIN:RULE101");
  EXPECT_GT(own.size(), first.size());
  ASSERT_EQ(own.size(), copy.size());
  for (size_t k = 0; k < own.size(); ++k) {
    EXPECT_NEAR(copy[k][0], own[k][0] + 30, 1e-3);
    EXPECT_NEAR(copy[k][1], own[k][1], 1e-3);
    EXPECT_NEAR(copy[k][2], own[k][2] + 30, 1e-3);
    EXPECT_NEAR(copy[k][3], own[k][3], 1e-3);
  }
  undosteps(&doc, false);
  EXPECT_EQ(leaves(":MSTRIP:STRIPIN:RULE100"), first);
  EXPECT_EQ(leaves(":MSTRIP:STRIPIN:RULE101").size(), first.size());
  EXPECT_EQ(sections(in), 2);
  clearmsg();
}

// A long push rule is looked for as an element of 30 within its outline
// grown by 29; a short one as it is.
TEST_F(MaleRepeats, LongPushRuleQueryIsCapped) {
  for (const float length : {10.0f, 40.0f}) {
    SCOPED_TRACE(length);
    zitem* rule = line(100, 5, 5, 5 + length, 5, 186);
    zrepeatquery q{};
    initrepeatquery(&doc, 5, &q);
    fillrulerepeatquery(rule, &q);
    if (length < 30) {
      EXPECT_NEAR(q.size, length, 1e-3);
    } else {
      EXPECT_FLOAT_EQ(q.size, 30);
      ASSERT_NE(q.offsetoutline, nullptr);
      zsize_tag e{};
      itemlistextent(q.offsetoutline, &e);
      EXPECT_NEAR(e.xmin, 5 - 29, 0.2);
      EXPECT_NEAR(e.xmax, 5 + length + 29, 0.2);
    }
    freerepeatquery(&q);
    idelitemlist_impl(&rule);
  }
  clearmsg();
}

// A carrier across a hole: the hole's tooling is made once, not again for
// each piece of waste the carrier leaves.
TEST_F(MaleRepeats, HoleToolingIsMadeOnceWhateverItsCarriers) {
  definevarbyname(&doc, "MSTRP.");
  for (const char* v : {"MSTRP.AUTO.", "MSTRP.AUTO.RULE."}) definevarbyname(&doc, v);
  const struct {
    const char* name;
    float value;
  } vars[] = {{"MSTRP.AUTO.USER", 1},       {"MSTRP.AUTO.RULE.OFF", 0.1f}, {"MSTRP.AUTO.RULE.MIN", 0.5f},
              {"MSTRP.AUTO.RULE.MINL", 0.5f}, {"MSTRP.AUTO.RULE.POI", 2}};
  for (const auto& v : vars) ASSERT_EQ(setrealvarbyname(&doc, v.name, v.value), 1) << v.name;
  clearmsg();
  zcoord_tag p{15, 25};
  ASSERT_EQ(MakeLowerHole(&doc, nullptr, &p, 0), 1);
  endundostep(&doc);
  zitemtree* hole = findlowerholeat(&doc, p);
  ASSERT_NE(hole, nullptr);
  const zsize_tag he = hole->extent;
  const float mid = (he.xmin + he.xmax) / 2;
  additemnode(&doc, line(100, mid, he.ymin - 1, mid, he.ymax + 1, 179), node(carry, "C1", 100, 1000), nullptr);
  clearmsg();
  openundostep(&doc);
  zcoord_tag first{};
  const int status = makeholetooling(&doc, nullptr, hole, &first);
  endundostep(&doc);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(sections(in), 2);
  // Made again, the old tooling makes way.
  openundostep(&doc);
  EXPECT_EQ(makeholetooling(&doc, nullptr, hole, &first), 1);
  endundostep(&doc);
  EXPECT_EQ(sections(in), 2);
  clearmsg();
}

TEST_F(MaleRepeats, ToolingAtTheDieEdgeTakesTheRegionThere) {
  // Strip lines out to the sheet's right edge make a die-edge region there.
  strip(50, 22, 100, 22);
  strip(50, 28, 100, 28);
  zcoord_tag p{70, 25};
  auto made = [&] {
    return sections(findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN")) +
           sections(findsection(&doc, doc.rootsection, ":MSTRIP:STRIPOUT:GUL"));
  };
  // The push-rule tool knows the place for the outer die edge.
  {
    CIPushRule tool;
    tool.setRule(&doc, 1, 0, 0, nullptr);
    zcoord_tag q = p;
    EXPECT_EQ(tool.firstClick(&q, 1), 2);
    zcoord_tag inside{15, 25};
    EXPECT_EQ(tool.firstClick(&inside, 1), 1);
    clearmsg();
  }
  // No back or side waste on the female board: nothing to tool.
  EXPECT_EQ(MakeUpperHole(&doc, nullptr, nullptr, &p, 0, 0), -18);
  EXPECT_EQ(made(), 0);
  definevarbyname(&doc, "FSTR.WTYP.");
  ASSERT_EQ(setrealvarbyname(&doc, "FSTR.WTYP.SIDES", 1), 1);
  clearmsg();
  // Every kind at the edge (kind 0) needs pin kinds: there are none.
  EXPECT_EQ(MakeUpperHole(&doc, nullptr, nullptr, &p, 0, 0), -10);
  EXPECT_EQ(made(), 0);
  // Cross rules: without the female board's edge outline no edge tooling
  // is made; with it, a region not running along it gets none either.
  definevarbyname(&doc, "MSTRP.");
  for (const char* v : {"MSTRP.AUTO.", "MSTRP.AUTO.EXT."}) definevarbyname(&doc, v);
  // The kind is the whole part of the setting: 2.6 still asks for pins.
  ASSERT_EQ(setrealvarbyname(&doc, "MSTRP.AUTO.EXT.ETYP", 2.6f), 1);
  clearmsg();
  EXPECT_EQ(MakeUpperHole(&doc, nullptr, nullptr, &p, 0, 0), -10);
  ASSERT_EQ(setrealvarbyname(&doc, "MSTRP.AUTO.EXT.ETYP", 3), 1);
  clearmsg();
  EXPECT_EQ(MakeUpperHole(&doc, nullptr, nullptr, &p, 0, 0), -1);
  EXPECT_EQ(made(), 0);
  zitemtree* fixed = node(findsection(&doc, doc.rootsection, ":FSTRIP:STRIPOUT:DIE"), "FIXED", 100);
  (void)fixed;
  clearmsg();
  EXPECT_EQ(MakeUpperHole(&doc, nullptr, nullptr, &p, 0, 0), 0);
  EXPECT_EQ(made(), 0);
  clearmsg();
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

// A pin at the die edge finds its region there (the die's loops are open
// at the outer edge) and reports the edge, so that it goes to the gutter.
TEST_F(MaleRepeats, APinAtTheDieEdgeFitsThereAndTellsTheEdge) {
  strip(50, 22, 100, 22);
  strip(50, 28, 100, 28);
  zpinparams pin{};
  clearpinparams(&pin);
  const zcoord_tag o{0, 0};
  pin.outline = newcircle(&o, 3, 190);
  pin.pinitems = newcircle(&o, 2, 188);
  pin.circular = 1;
  pin.mode = 0;
  struct row {
    zcoord_tag at;
    int result;
  };
  // Against the strip line at the edge: moved clear, at the edge (2); in
  // the middle of the edge region: where asked (4); inside the die (1).
  for (const row& r : {row{{51, 23}, 2}, row{{70, 25}, 4}, row{{15, 25}, 1}}) {
    SCOPED_TRACE(testing::Message() << r.at.x << "," << r.at.y);
    zitemtree* section = nullptr;
    ztransform_tag t{};
    EXPECT_EQ(fitpin(&doc, &pin, r.at, 0.5f, false, &section, &t, nullptr), r.result);
  }
  freepinparams(&pin);
  clearmsg();
}

// Without a hole the die-edge region at the point, closed out to the male
// board, stands for one: the male elements over it go, no others.
TEST_F(MaleRepeats, ClearingWithoutAHoleTakesTheDieEdgeRegion) {
  strip(50, 22, 100, 22);
  strip(50, 28, 100, 28);
  definevarbyname(&doc, "MSTRP.");
  const struct {
    const char* name;
    float value;
  } vars[] = {{"MSTRP.SUGG", 3}, {"MSTRP.X1", 5}, {"MSTRP.X2", 80}, {"MSTRP.Y2", 5}};
  for (const auto& v : vars) ASSERT_EQ(setrealvarbyname(&doc, v.name, v.value), 1) << v.name;
  clearmsg();
  additemnode(&doc, line(100, 70, 25, 75, 25, 186), node(in, "RULE105", 105, 1000), nullptr);
  additemnode(&doc, line(100, 70, 40, 75, 40, 186), node(in, "RULE106", 106, 1000), nullptr);
  zcoord_tag p{72, 25};
  ASSERT_EQ(DeleteUpperInHole(&doc, nullptr, &p, 0, 2), 1);
  endundostep(&doc);
  EXPECT_EQ(findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:RULE105"), nullptr);
  EXPECT_NE(findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:RULE106"), nullptr);
  undosteps(&doc, false);
  EXPECT_NE(findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:RULE105"), nullptr);
  clearmsg();
}

// Cleared by overlap alone, an element goes only with an item inside the
// place: a block around a small place stays, one the place reaches into
// goes.
TEST_F(MaleRepeats, ClearingByOverlapNeedsAnItemInside) {
  auto square = [&](float x0, float y0, float x1, float y1, int rule, int first) {
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    zitem* out = nullptr;
    for (int k = 0; k < 4; ++k) appenditem(&out, line(first + 100 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], rule));
    return out;
  };
  const struct {
    float x0, y0, x1, y1;
    bool stays;
  } places[] = {{18, 18, 22, 22, true}, {30, 10, 50, 30, false}};
  for (const auto& pl : places) {
    SCOPED_TRACE(pl.x0);
    zitemtree* block = node(in, "BLK100", 100, 1000);
    for (zitem* it = square(0, 0, 40, 40, 180, 100); it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      additemnode(&doc, it, block, nullptr);
      it = next;
    }
    clearmsg();
    zitem* place = square(pl.x0, pl.y0, pl.x1, pl.y1, 1, 100);
    openundostep(&doc);
    clearmaleelementsinlist(&doc, false, place);
    endundostep(&doc);
    idelitemlist_impl(&place);
    zitemtree* left = findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:BLK100");
    EXPECT_EQ(left != nullptr, pl.stays);
    if (left != nullptr) deleteitembynum(in, 100);
    clearmsg();
  }
}

TEST_F(MaleRepeats, SelectingTheCopiesOfAnElement) {
  zcoord_tag p{15, 25};
  ASSERT_EQ(MakeLowerHole(&doc, nullptr, &p, 10), 1);
  endundostep(&doc);
  zitemtree* rule = node(in, "RULE105", 105, 1000);
  additemnode(&doc, line(100, 14, 24, 16, 24, 186), rule, nullptr);
  additemnode(&doc, line(200, 14, 26, 16, 26, 186), rule, nullptr);
  ASSERT_EQ(RepeatUpperHole(&doc, nullptr, &p, 10, 0, 1), 1);
  endundostep(&doc);
  zitemtree* copy = findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:RULE106");
  ASSERT_NE(copy, nullptr);
  zenviron env{};
  initenviron(&doc, in, &env);
  zselitemref* selection = makeselitemrefrange(&env, 105, 105);
  EXPECT_EQ(SelectRepeatElements(&doc, nullptr, selection, 10), 1);
  ASSERT_NE(selection->next, nullptr);
  EXPECT_EQ(selection->next->ranges->from, copy->firstnum);
  // A second search adds nothing twice.
  EXPECT_EQ(SelectRepeatElements(&doc, nullptr, selection, 10), 0);
  EXPECT_EQ(selection->next->next, nullptr);
  idelselitemlst_impl(&selection);
  // A copy moved by 0.03 is no copy.
  foreachsectionentry(copy, [](zitemtree* n) {
    if (n->header == nullptr && n->item != nullptr && n->item->type == ITEM_LINE) {
      asline(n->item)->geom.startx += 0.03f;
      asline(n->item)->geom.endx += 0.03f;
    }
  });
  updateancestors(copy);
  copy->extent.xmin += 0.03f;
  copy->extent.xmax += 0.03f;
  selection = makeselitemrefrange(&env, 105, 105);
  EXPECT_EQ(SelectRepeatElements(&doc, nullptr, selection, 10), 0);
  EXPECT_EQ(selection->next, nullptr);
  idelselitemlst_impl(&selection);
  clearmsg();
}

// A copy kept inside a plain grouping section is found below it.
TEST_F(MaleRepeats, SelectingACopyInsideAGroupingSection) {
  zcoord_tag p{15, 25};
  ASSERT_EQ(MakeLowerHole(&doc, nullptr, &p, 10), 1);
  endundostep(&doc);
  zitemtree* rule = node(in, "RULE105", 105, 1000);
  additemnode(&doc, line(100, 14, 24, 16, 24, 186), rule, nullptr);
  additemnode(&doc, line(200, 14, 26, 16, 26, 186), rule, nullptr);
  ASSERT_EQ(RepeatUpperHole(&doc, nullptr, &p, 10, 0, 1), 1);
  endundostep(&doc);
  zitemtree* copy = findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:RULE106");
  ASSERT_NE(copy, nullptr);
  zitem* lines = sectiontreelines(copy);
  deleteitembynum(in, copy->firstnum);
  zitemtree* group = node(in, "GRP", 900);
  zitemtree* moved = node(group, "RULE107", 107, 1000);
  int n = 100;
  for (zitem* it = lines; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    static_cast<zitemhdr*>(it)->itemnum = static_cast<uint16_t>(n += 100);
    additemnode(&doc, it, moved, nullptr);
    it = next;
  }
  updateancestors(moved);
  zenviron env{};
  initenviron(&doc, in, &env);
  zselitemref* selection = makeselitemrefrange(&env, 105, 105);
  EXPECT_EQ(SelectRepeatElements(&doc, nullptr, selection, 10), 1);
  ASSERT_NE(selection->next, nullptr);
  EXPECT_EQ(selection->next->env.node, group);
  EXPECT_EQ(selection->next->ranges->from, 107);
  idelselitemlst_impl(&selection);
  clearmsg();
}

TEST_F(MaleRepeats, StripRulesAndAirHolesRepeatOntoTheOneUps) {
  // A strip rule across the first one-up.
  zitemtree* strip = node(doc.rootsection, "STRIP", 300);
  zitemtree* user = node(node(strip, "GEOM", 100), "U1", 15000);
  zitem* rule = line(100, 12, 21, 18, 21, 96);
  asline(rule)->pointage = 3;
  additemnode(&doc, rule, user, nullptr);
  zenviron env{};
  initenviron(&doc, user, &env);
  zselitemref* selection = makeselitemrefrange(&env, 100, 100);
  ASSERT_EQ(RepeatElements(&doc, nullptr, selection, 10), 1);
  // The copy on the second one-up: a strip rule of the same rule type and
  // pointage, 30 to the right.
  zitem* all = sectiontreelines(strip);
  int copies = 0;
  for (const zitem* it = all; it != nullptr; it = it->next) {
    zcoord_tag a{}, b{};
    itemstartpt(it, &a);
    itemendpt(it, &b);
    if (std::fabs(a.x - 42) < 1e-3f && std::fabs(b.x - 48) < 1e-3f && std::fabs(a.y - 21) < 1e-3f) {
      ++copies;
      EXPECT_EQ(asline(it)->typecode, 96);
      EXPECT_EQ(asline(it)->pointage, 3);
    }
  }
  EXPECT_EQ(copies, 1);
  idelitemlist_impl(&all);
  undosteps(&doc, false);
  all = sectiontreelines(strip);
  EXPECT_EQ(countlist(all), 1);
  idelitemlist_impl(&all);
  idelselitemlst_impl(&selection);

  // A copy standing in the same section is selected with the rule, once.
  additemnode(&doc, line(200, 42, 21, 48, 21, 96), user, nullptr);
  additemnode(&doc, line(300, 42.03f, 23, 48.03f, 23, 96), user, nullptr);
  selection = makeselitemrefrange(&env, 100, 100);
  EXPECT_EQ(SelectRepeatElements(&doc, nullptr, selection, 10), 1);
  ASSERT_NE(selection->next, nullptr);
  EXPECT_EQ(selection->next->ranges->from, 200);
  EXPECT_EQ(selection->next->next, nullptr);
  EXPECT_EQ(SelectRepeatElements(&doc, nullptr, selection, 10), 0);
  idelselitemlst_impl(&selection);
  clearmsg();
}

// The count limits air holes as it limits strip rules: one block of copies
// is one repeat.
TEST_F(MaleRepeats, AirHoleRepeatsFollowTheCount) {
  oneup("BOX", 70, 20);
  zitemtree* airh = node(findsection(&doc, doc.rootsection, ":MSTRIP"), "AIRH", 300);
  clearmsg();
  zitemtree* hole = node(airh, "H100", 100, 953);
  additemnode(&doc, line(100, 13, 23, 15, 23, 1), hole, nullptr);
  additemnode(&doc, line(101, 15, 23, 15, 25, 1), hole, nullptr);
  additemnode(&doc, line(102, 15, 25, 13, 25, 1), hole, nullptr);
  additemnode(&doc, line(103, 13, 25, 13, 23, 1), hole, nullptr);
  zenviron env{};
  initenviron(&doc, airh, &env);
  for (int count : {1, 0}) {
    SCOPED_TRACE(count);
    zselitemref* selection = makeselitemrefrange(&env, 100, 100);
    ASSERT_EQ(RepeatElements(&doc, nullptr, selection, count), 1);
    EXPECT_EQ(sections(airh), count == 1 ? 2 : 3);
    idelselitemlst_impl(&selection);
    undosteps(&doc, false);
    EXPECT_EQ(sections(airh), 1);
  }
  clearmsg();
}

TEST_F(MaleRepeats, CopiesTakeTheNextNumber) {
  zitemtree* blk = node(in, "BLK103", 103, 1000);
  additemnode(&doc, line(100, 80, 40, 85, 40, 184), node(blk, "BLK", 100, 950), nullptr);
  node(in, "PIN120", 120, 700);
  const ztransform_tag t{1, 0, 1, 0, 0, 1};
  zitemtree* copy = repeatelement(&doc, blk, t);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:BLK121"), copy);
  EXPECT_NE(findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:BLK121:BLK"), nullptr);
  EXPECT_NEAR(copy->extent.xmin, 81, 1e-3);
  clearmsg();
}

// A mirrored copy of a pin with a symmetric outline keeps its handedness
// (its outline runs the same way round); a block is mirrored as it is.
TEST_F(MaleRepeats, MirroredCopiesOfSymmetricElementsKeepTheirHandedness) {
  auto outline = [&](zitemtree* s, int16_t rule) {
    const float c[5][2] = {{10, 10}, {20, 10}, {20, 14}, {10, 14}, {10, 10}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(lastitemnum(s) + 1, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], rule), s, nullptr);
  };
  auto turning = [&](zitemtree* s, int16_t rule) {
    zitem* all = sectiontreelines(s);
    zitem* kept = extractitemsbyrule(rule, &all);
    idelitemlist_impl(&all);
    const float a = calcchainarea(kept);
    idelitemlist_impl(&kept);
    return a;
  };
  zitemtree* pin = node(in, "PIN100", 100, 700);
  outline(pin, 190);
  zitemtree* blk = node(in, "BLK101", 101, 1000);
  outline(node(blk, "BLK", 100, 950), 184);
  clearmsg();
  const ztransform_tag mirror{200, 0, -1, 0, 0, 1};
  zitemtree* pincopy = repeatelement(&doc, pin, mirror);
  ASSERT_NE(pincopy, nullptr);
  EXPECT_GT(turning(pin, 190) * turning(pincopy, 190), 0.0f);
  EXPECT_NEAR(pincopy->extent.xmin, 180, 1e-3);
  zitemtree* blkcopy = repeatelement(&doc, findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:BLK101"), mirror);
  ASSERT_NE(blkcopy, nullptr);
  EXPECT_LT(turning(findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:BLK101"), 184) * turning(blkcopy, 184), 0.0f);
  clearmsg();
}

// A pin moved inside a block with its repeats takes its copy on the
// congruent block along; the step takes both moves back.
TEST_F(MaleRepeats, MovingABlockPinMovesItsCopiesToo) {
  auto square = [&](zitemtree* s, float x0, float y0, float x1, float y1, int rule) {
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(lastitemnum(s) + 1, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], rule), s, nullptr);
  };
  zitemtree* blocks[2] = {};
  zitemtree* first = nullptr;
  for (int k = 0; k < 2; ++k) {
    const float dx = 30.0f * k;
    blocks[k] = makeelementsection(&doc, "BLK", 1000, nullptr, in);
    square(node(blocks[k], "BLK", 100, 950), 12 + dx, 22, 18 + dx, 28, 184);
    zitemtree* pin = node(blocks[k], "PIN101", 101, 952);
    square(pin, 13 + dx, 23, 14 + dx, 24, 190);
    if (k == 0) first = pin;
  }
  clearmsg();
  // Where the pins stand: the lower left corner of every pin section.
  auto pins = [&] {
    std::vector<std::vector<float>> out;
    for (zitemtree* b : blocks)
      foreachsectionentry(b, [&](zitemtree* e) {
        if (e->header != nullptr && e->header->classcode == 952) out.push_back({e->extent.xmin, e->extent.ymin});
      });
    std::sort(out.begin(), out.end());
    return out;
  };
  using rows = std::vector<std::vector<float>>;
  const rows before{{13, 23}, {43, 23}};
  ASSERT_EQ(pins(), before);
  CIBlockPin tool;
  std::string path = pathof(first);
  ASSERT_EQ(tool.setMovePin(&doc, path.data(), 0), 1);
  zcoord_tag at{16, 26};
  const int placed = tool.addPin(nullptr, &at, 0.5f, 10);
  ASSERT_TRUE(placed == 1 || placed == 4) << placed;
  EXPECT_EQ(doc.undo.stepopen, 0);
  EXPECT_EQ(pins(), (rows{{15.5f, 25.5f}, {45.5f, 25.5f}})) << ::testing::PrintToString(pins());
  undosteps(&doc, false);
  EXPECT_EQ(pins(), before) << ::testing::PrintToString(pins());
  clearmsg();
}

// Two one-ups one above the other at the right of the die, each with a
// die-edge region between two strip lines: what stands in the lower region
// is repeated into the upper one along the die, the only stretch of the
// die's outline that matches the lower one with its strip lines.
class DieEdgeRepeats : public MaleRepeats {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
    sheet(0, 0, 100, 50);
    oneup("BOX", 40, 10);
    oneup("BOX", 40, 30);
    boards();
    for (float y : {12.0f, 18.0f, 32.0f, 38.0f}) strip(50, y, 100, y);
    // The die outline along the right of both one-ups, in stretches of
    // the one-ups' height.
    zitemtree* die = findsection(&doc, doc.rootsection, ":FSTRIP:STRIPOUT:DIE");
    for (int k = 0; k < 3; ++k)
      additemnode(&doc, line(100 + 100 * k, 50, 10 + 10.0f * k, 50, 20 + 10.0f * k, 175), die, nullptr);
    clearmsg();
  }
};

TEST_F(DieEdgeRepeats, ToolingInADieEdgeRegionRepeatsAlongTheDie) {
  additemnode(&doc, line(100, 60, 15, 70, 15, 186), node(in, "RULE105", 105, 1000), nullptr);
  // In the upper region already: it makes way for the copy.
  additemnode(&doc, line(100, 75, 35, 85, 35, 186), node(in, "RULE110", 110, 1000), nullptr);
  // Above both regions: untouched.
  additemnode(&doc, line(100, 60, 45, 70, 45, 186), node(in, "RULE120", 120, 1000), nullptr);
  zitemtree* mods = node(findsection(&doc, doc.rootsection, ":FSTRIP"), "MOD", 500);
  // Modifiers across the lower region's outline and across the upper one's.
  additemnode(&doc, line(100, 45, 14, 55, 14, 180), node(mods, "M1", 1, 1000), nullptr);
  additemnode(&doc, line(100, 80, 36, 80, 40, 180), node(mods, "M2", 2, 1000), nullptr);
  clearmsg();
  const auto before = elements(":MSTRIP:STRIPIN");
  zcoord_tag p{65, 16};
  zitem* region = nullptr;
  int index = 0;
  ASSERT_EQ(findedgeregion(&doc, p, &region, &index), 1) << "no die-edge region at the point";
  idelitemlist_impl(&region);
  ASSERT_EQ(findlowerholeat(&doc, p), nullptr);

  ASSERT_EQ(RepeatUpperHole(&doc, nullptr, &p, 10, 1, 1), 1);
  EXPECT_EQ(doc.undo.stepopen, 0);
  using rows = std::vector<std::vector<float>>;
  EXPECT_EQ(elements(":MSTRIP:STRIPIN"), (rows{{60, 15, 70}, {60, 35, 70}, {60, 45, 70}}))
      << ::testing::PrintToString(elements(":MSTRIP:STRIPIN"));
  zitemtree* copy = findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:RULE121");
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->extent.ymin, 35);
  // The modifier crossing the region is copied with it; the one crossing
  // the place it goes to makes way.
  EXPECT_EQ(elements(":FSTRIP:MOD"), (rows{{45, 14, 55}, {45, 34, 55}})) << ::testing::PrintToString(elements(":FSTRIP:MOD"));
  // No female hole is made where there was none.
  EXPECT_EQ(sections(findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN")), 0);

  // One undo step takes it all back.
  undosteps(&doc, false);
  EXPECT_EQ(elements(":MSTRIP:STRIPIN"), before) << ::testing::PrintToString(elements(":MSTRIP:STRIPIN"));
  EXPECT_EQ(elements(":FSTRIP:MOD"), (rows{{45, 14, 55}, {80, 36, 80}}));

  // Between the one-ups, where the strip lines hold no region, and beside
  // the die where none stand, nothing is repeated.
  for (zcoord_tag q : {zcoord_tag{65, 25}, zcoord_tag{20, 25}}) {
    EXPECT_EQ(RepeatUpperHole(&doc, nullptr, &q, 10, 1, 1), 0) << q.x << "," << q.y;
    EXPECT_EQ(elements(":MSTRIP:STRIPIN"), before);
  }
  clearmsg();
}

// The die outline runs on straight past the upper one-up and turns away
// 6 above it: near the die, what stands by the lower one-up repeats by the
// upper one, since the outline within reach of the element is alike there,
// however the outline differs farther off.
class NearDieRepeats : public MaleRepeats {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
    sheet(0, 0, 100, 60);
    oneup("BOX", 40, 10);
    oneup("BOX", 40, 30);
    boards();
    for (float y : {12.0f, 18.0f, 32.0f, 38.0f}) strip(50, y, 100, y);
    zitemtree* die = findsection(&doc, doc.rootsection, ":FSTRIP:STRIPOUT:DIE");
    const float ys[] = {0, 10, 20, 30, 40, 46};
    for (int k = 0; k + 1 < 6; ++k)
      additemnode(&doc, line(100 + k, 50, ys[k], 50, ys[k + 1], 175), die, nullptr);
    additemnode(&doc, line(106, 50, 46, 56, 52, 175), die, nullptr);
    clearmsg();
  }
  // The moves of the repeats found for a rule from (x, 15) to (x + 4, 15).
  std::vector<std::vector<float>> moves(float x) {
    zitem* rule = line(100, x, 15, x + 4, 15, 186);
    zrepeatquery q{};
    initrepeatquery(&doc, 5, &q);
    addtorepeatquery(rule, &q);
    zrepeatnode* nodes = getrepeatpositions(&q, 10, 0);
    std::vector<std::vector<float>> out;
    for (zrepeatnode* n = nodes; n != nullptr; n = n->next)
      if (std::fabs(n->transform.tx) > 0.005f || std::fabs(n->transform.ty) > 0.005f)
        out.push_back({n->transform.tx, n->transform.ty});
    freerepeatnodes(&nodes);
    freerepeatquery(&q);
    idelitemlist_impl(&rule);
    clearmsg();
    return out;
  }
};

TEST_F(NearDieRepeats, AnElementByTheDieRepeatsWhereTheOutlineNearItRepeats) {
  zcoord_tag p{53, 15};
  zitem* region = nullptr;
  int index = 0;
  ASSERT_EQ(findedgeregion(&doc, p, &region, &index), 1) << "no die-edge region at the point";
  idelitemlist_impl(&region);
  using rows = std::vector<std::vector<float>>;
  EXPECT_EQ(moves(52), (rows{{0, 20}})) << ::testing::PrintToString(moves(52));
  // Beyond the reach of its grown outline the wider stretch decides, and
  // the turn above the upper one-up tells the two places apart.
  EXPECT_EQ(moves(70), rows{}) << ::testing::PrintToString(moves(70));
}

// A one-up far to the right widens the die past the sheet: the die-edge
// regions of the two one-ups on the left, bounded by the sheet, stand
// inside the die, and the repeats come from the places of the region's
// outline along the die.
class InsideEdgeRepeats : public MaleRepeats {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
    sheet(0, 0, 200, 200);
    oneup("U", 40, 10);
    oneup("U", 40, 60);
    oneup("BOX", 195, 150);
    boards();
    for (float y : {13.0f, 37.0f, 63.0f, 87.0f}) strip(70, y, 260, y);
    zitemtree* die = findsection(&doc, doc.rootsection, ":FSTRIP:STRIPOUT:DIE");
    // The die outline beside the two one-ups.
    additemnode(&doc, line(100, 70, 10, 70, 40, 175), die, nullptr);
    additemnode(&doc, line(200, 70, 60, 70, 90, 175), die, nullptr);
    clearmsg();
  }
};

TEST_F(InsideEdgeRepeats, ToolingInAnInsideRegionRepeatsAlongTheDie) {
  additemnode(&doc, line(100, 140, 25, 160, 25, 186), node(in, "RULE105", 105, 1000), nullptr);
  clearmsg();
  zcoord_tag p{150, 26};
  zitem* region = nullptr;
  int index = 0;
  ASSERT_EQ(findedgeregion(&doc, p, &region, &index), 1) << "no die-edge region at the point";
  idelitemlist_impl(&region);
  zitem* outline = nullptr;
  bool inside = false;
  ASSERT_TRUE(findregionat(&doc, p, true, &outline, &inside));
  idelitemlist_impl(&outline);
  ASSERT_TRUE(inside) << "the region reaches past the die";
  const auto before = elements(":MSTRIP:STRIPIN");
  ASSERT_EQ(RepeatUpperHole(&doc, nullptr, &p, 10, 0, 1), 1);
  using rows = std::vector<std::vector<float>>;
  EXPECT_EQ(elements(":MSTRIP:STRIPIN"), (rows{{140, 25, 160}, {140, 75, 160}}))
      << ::testing::PrintToString(elements(":MSTRIP:STRIPIN"));
  undosteps(&doc, false);
  EXPECT_EQ(elements(":MSTRIP:STRIPIN"), before);
  clearmsg();
}

}  // namespace

#include "core/mfg/rubberedits.h"
#include "tests/mfg/rubber/rubberfixture.h"

namespace {

class RubberRepeats : public RubberTest {};

TEST_F(RubberRepeats, SelectingRepeatsOfRubberAddsItsCongruentCopiesOnce) {
  zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
  const pts ell{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
  element(rt, "R1", 10, ell);
  element(rt, "R2", 20, ell, 50, 0);
  element(rt, "R3", 30, box(2, 2), 0, 50);
  renamerubberelmts(&doc, -1, false);
  const std::string before = state();
  zselitemref* sel = select(rt, {10});
  EXPECT_EQ(SelectRepeatElements(&doc, &view, sel, 10), 1);
  int refs = 0;
  for (zselitemref* r = sel; r != nullptr; r = r->next) ++refs;
  EXPECT_EQ(refs, 2);  // the moved copy, not the box
  // Both already selected: nothing more is found.
  EXPECT_EQ(SelectRepeatElements(&doc, &view, sel, 10), 0);
  EXPECT_EQ(state(), before);
  // Repeating rubber finds no male element to take it: nothing changes.
  EXPECT_EQ(RepeatElements(&doc, &view, select(rt, {10}), 10), 0);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

}  // namespace
