// Strip rules: hooks at border ends, short end pieces merged when stored,
// storing without a strip layer, and the even-chop tool's counts and
// offsets between two lines and toward a free point.
#include <cmath>

#include "core/geom/itemends.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "mfg/stripping/striprules.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

class StripRuleTest : public StripTest {
 protected:
  static int length(const zitem* list) {
    int n = 0;
    for (; list != nullptr; list = list->next) ++n;
    return n;
  }
  // The y of the start of every rule of a list (a rule's further pieces
  // go on from the end of the one before).
  static std::vector<float> ys(const zitem* list) {
    std::vector<float> out;
    zcoord_tag end{1e30f, 1e30f};
    for (; list != nullptr; list = list->next) {
      zcoord_tag s{};
      itemstartpt(list, &s);
      if (std::hypot(s.x - end.x, s.y - end.y) > 0.005f) out.push_back(s.y);
      itemendpt(list, &end);
    }
    return out;
  }
  // A sheet 0..100 x -20..40, one-ups far away, two die lines at y 0 and 10.
  void chopdesign(bool secondline) {
    box(make(":SHEET"), 0, -20, 100, 40);
    box(make(":L1"), 200, 200, 210, 210);
    zitemtree* die = make(":DIE");
    additemnode(&doc, line(100, 0, 0, 100, 0), die, nullptr);
    if (secondline) additemnode(&doc, line(200, 0, 10, 100, 10), die, nullptr);
    updateancestors(die);
  }
};

TEST_F(StripRuleTest, HooksOnlyAtTheBordersThePlacementNames) {
  const zsize_tag extent{0, 100, 0, 100};
  zhookparams hooks{};
  hooks.type = 0;
  hooks.placement = 2;
  hooks.length = 5;
  hooks.angle = 90;
  struct Case {
    float x, y;
    int placement;
    int pieces;
  };
  const Case cases[] = {
      {0, 50, 2, 2}, {100, 50, 2, 2}, {50, 100, 2, 2}, {50, 0, 2, 1}, {50, 0, 3, 2}, {60, 60, 3, 1}, {0, 50, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " placement " << c.placement);
    hooks.placement = c.placement;
    zitem* rule = line(0, 50, 50, c.x, c.y, 93);
    addhooks(&extent, &hooks, rule);
    EXPECT_EQ(length(rule), c.pieces);
    if (c.pieces == 2) {
      // The leg turns off the rule by the hook angle and has its length.
      EXPECT_NEAR(itemlength(rule->next), 5.0f, 1e-4);
      zcoord_tag s{}, e{};
      itemstartpt(rule->next, &s);
      itemendpt(rule->next, &e);
      EXPECT_NEAR(s.x, c.x, 1e-4);
      EXPECT_NEAR(s.y, c.y, 1e-4);
    }
    idelitemlist_impl(&rule);
  }
}

TEST_F(StripRuleTest, HookBendsJoinTheRuleToItsLegAndCrossPiecesAreRoundedBothSides) {
  const zsize_tag extent{0, 100, 0, 100};
  zhookparams hooks{};
  hooks.placement = 3;
  hooks.length = 5;
  hooks.angle = 90;
  hooks.radius = 1;
  struct Case {
    int type;
    int pieces;       // rule, bends, leg
    int bridgekind;   // of the bends
  };
  for (const Case& c : {Case{1, 3, 0}, Case{2, 3, 4}, Case{3, 4, 0}, Case{4, 4, 4}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    hooks.type = c.type;
    // A rule ending on the right border: the hook turns down (LTA 0).
    zitem* rule = line(0, 50, 50, 100, 50, 93);
    addhooks(&extent, &hooks, rule);
    ASSERT_EQ(length(rule), c.pieces);
    zcoord_tag e{};
    itemendpt(rule, &e);
    EXPECT_NEAR(e.x, 99.0f, 1e-3) << "the rule stops where its bend begins";
    const zlineitem* bend = asline(rule->next);
    EXPECT_NEAR(bend->geom.radius, 1.0f, 1e-4);
    EXPECT_EQ(bend->bridgekind, c.bridgekind);
    EXPECT_NEAR(bend->geom.endy, 49.0f, 1e-3);
    zitem* leg = rule;
    while (leg->next != nullptr) leg = leg->next;
    zcoord_tag ls{}, le{};
    itemstartpt(leg, &ls);
    itemendpt(leg, &le);
    EXPECT_NEAR(le.x, 100.0f, 1e-3);
    EXPECT_NEAR(le.y, 45.0f, 1e-3);
    if (c.type >= 3) {
      // The second bend turns up, and the cross piece spans both sides.
      const zlineitem* other = asline(rule->next->next);
      EXPECT_NEAR(other->geom.starty, 50.0f, 1e-3);
      EXPECT_NEAR(other->geom.endy, 51.0f, 1e-3);
      EXPECT_EQ(other->bridgekind, c.bridgekind);
      EXPECT_NEAR(ls.y, 55.0f, 1e-3);
    } else {
      EXPECT_NEAR(ls.y, 49.0f, 1e-3) << "the leg starts where the bend ends";
    }
    idelitemlist_impl(&rule);
  }
}

TEST_F(StripRuleTest, StoredRunsMergeShortCollinearEnds) {
  make(":STRIP");
  zitem* run = line(0, 0, 0, 1.5f, 0, 93);
  run->next = line(0, 1.5f, 0, 30, 0, 93);
  insertstriprules(&doc, run, &view, 1, 2, 93, 1);
  zitemtree* rule = sec(":STRIP:GEOM:U150:S1");
  ASSERT_NE(rule, nullptr) << code();
  ASSERT_EQ(entries(rule), 1);
  const zlineitem* l = lineat(":STRIP:GEOM:U150:S1", 100);
  ASSERT_NE(l, nullptr);
  EXPECT_NEAR(l->geom.startx, 0.0f, 1e-5);
  EXPECT_NEAR(l->geom.endx, 30.0f, 1e-5);
  EXPECT_EQ(l->typecode, 93);
  EXPECT_EQ(l->pointage, 2);
  EXPECT_EQ(steps(), 1);
  // A second rule goes beside the first; two runs make two members.
  zitem* two = line(0, 0, 10, 10, 10, 96);
  two->next = line(0, 0, 20, 10, 20, 96);
  insertstriprules(&doc, two, &view, 0, 1, 96, 1);
  zitemtree* second = sec(":STRIP:GEOM:U150:S2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(entries(second), 2);
}

TEST_F(StripRuleTest, NothingIsStoredWithoutTheStripLayer) {
  zitem* run = line(0, 0, 0, 10, 0, 93);
  insertstriprules(&doc, run, &view, 1, 2, 93, 1);
  EXPECT_EQ(sec(":STRIP"), nullptr);
  EXPECT_EQ(steps(), 0);
  EXPECT_TRUE(msgok());
  insertstriprules(&doc, nullptr, &view, 1, 2, 93, 1);
}

TEST_F(StripRuleTest, EvenChopBetweenTwoLines) {
  chopdesign(true);
  CIEvenChop chop;
  zcoord_tag p{50, 0.2f};
  ASSERT_EQ(chop.SelectFirstLine(&doc, &p, 0.5f), 1);
  // Too small a spacing gives nothing.
  zitem* rules = nullptr;
  int count = -1;
  p = {50, 10};
  EXPECT_EQ(chop.GetDragLines(&p, 0.05f, &rules, &count), 0);
  EXPECT_EQ(rules, nullptr);
  chop.spacing = 3;
  float distance = 0;
  ASSERT_EQ(chop.SecondClick(&p, 0.5f, &distance, &count, &rules), 1);
  EXPECT_FLOAT_EQ(distance, 10);
  EXPECT_EQ(count, 3);
  EXPECT_FLOAT_EQ(chop.spacing, 2.5f);
  const std::vector<float> got = ys(rules);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NEAR(got[0], 2.5f, 1e-4);
  EXPECT_NEAR(got[1], 5.0f, 1e-4);
  EXPECT_NEAR(got[2], 7.5f, 1e-4);
  idelitemlist_impl(&rules);
  // Three rules divide the distance in four.
  ASSERT_EQ(chop.ChangeNumber(3, &rules), 1);
  EXPECT_FLOAT_EQ(chop.spacing, 2.5f);
  idelitemlist_impl(&rules);
  EXPECT_EQ(chop.ChangeNumber(0, &rules), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(StripRuleTest, EvenChopTowardAFreePoint) {
  chopdesign(false);
  struct Case {
    float distance;
    std::vector<float> offsets;
  };
  const Case cases[] = {{10, {3, 6, 9, 12}}, {9, {3, 6, 9}}};
  for (const Case& c : cases) {
    CIEvenChop chop;
    zcoord_tag p{50, 0};
    ASSERT_EQ(chop.SelectFirstLine(&doc, &p, 0.5f), 1);
    chop.spacing = 3;
    p = {50, c.distance};
    zitem* rules = nullptr;
    int count = 0;
    float distance = 0;
    EXPECT_EQ(chop.SecondClick(&p, 0.5f, &distance, &count, &rules), 3);
    EXPECT_EQ(count, static_cast<int>(c.offsets.size()));
    const std::vector<float> got = ys(rules);
    ASSERT_EQ(got.size(), c.offsets.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.offsets[i], 1e-4);
    idelitemlist_impl(&rules);
    // The rules are stored as chop rules.
    make(":STRIP");
    ASSERT_EQ(chop.ChangeSpacingNumber(3, 2, &rules), 1);
    chop.InsertChopLines(rules, &view);
    EXPECT_NE(sec(":STRIP:GEOM"), nullptr);
    EXPECT_TRUE(msgok());
  }
}

}  // namespace

namespace {

TEST_F(StripRuleTest, PickFollowsTheConnectedPieces) {
  box(make(":SHEET"), 0, 0, 100, 100);
  zitemtree* strip = make(":STRIP");
  additemnode(&doc, line(1, 0, 50, 30, 50, 93), strip, nullptr);
  additemnode(&doc, line(2, 60, 50, 30, 50, 93), strip, nullptr);  // runs the other way
  additemnode(&doc, line(3, 60, 50, 80, 60, 93), strip, nullptr);  // bends on
  additemnode(&doc, line(4, 40, 0, 40, 20, 93), strip, nullptr);   // not connected
  additemnode(&doc, line(5, 0, 70, 100, 70, 1), strip, nullptr);   // a knife, not a strip rule
  additemnode(&doc, line(6, 60, 50, 60, 50, 93), strip, nullptr);  // no length, at a joint
  updateancestors(strip);
  int bent = 0;
  zcoord_tag nearest{};
  zstriprecord* records = nullptr;
  zitem* rule = pickstriprule(&doc, strip, zcoord_tag{45, 50.3f}, 1, &bent, &nearest, &records);
  ASSERT_NE(rule, nullptr);
  EXPECT_NEAR(nearest.x, 45, 1e-4);
  EXPECT_NEAR(nearest.y, 50, 1e-4);
  EXPECT_EQ(length(rule), 3);
  EXPECT_EQ(bent, 1);
  zcoord_tag s{}, e{};
  chainends(rule, &s, &e);
  // One chain from the left border to the bend's end.
  EXPECT_TRUE((s.x == 0 && e.x == 80) || (s.x == 80 && e.x == 0)) << s.x << " " << e.x;
  int n = 0;
  for (zstriprecord* r = records; r != nullptr; r = r->next) ++n;
  EXPECT_EQ(n, 4) << "the piece of no length is recorded with the rule, not followed";
  freestriprecords(&records);
  idelitemlist_impl(&rule);
  EXPECT_EQ(pickstriprule(&doc, strip, zcoord_tag{50, 70}, 1, &bent, &nearest, nullptr), nullptr);
}

}  // namespace

namespace {

TEST_F(StripRuleTest, BridgesAreFoundAndClearedButOnHookBends) {
  zitem* rule = line(0, 0, 0, 10, 0, 93);
  rule->next = line(0, 10, 0, 10, 5, 93);
  EXPECT_FALSE(hasbridges(rule));
  zbridgedata data{};
  data.kind = 3;
  data.count = 1;
  data.width = 1;
  data.centres[0] = 5;
  setitembridges(&data, rule);
  setitembridges(&data, rule->next);
  asline(rule->next)->bridgekind = 4;
  EXPECT_TRUE(hasbridges(rule));
  clearrulebridges(rule);
  EXPECT_EQ(asline(rule)->bridge, nullptr);
  EXPECT_NE(asline(rule->next)->bridge, nullptr);
  EXPECT_TRUE(hasbridges(rule));
  asline(rule->next)->bridgekind = 0;
  clearrulebridges(rule);
  EXPECT_FALSE(hasbridges(rule));
  idelitemlist_impl(&rule);
}

}  // namespace

namespace {

TEST_F(StripRuleTest, ZeroLengthRulesAreNotMade) {
  const zsize_tag sheet{0, 100, 0, 100};
  zhookparams hooks{};
  int limited = -1;
  EXPECT_EQ(makestriprule(&doc, zcoord_tag{50, 50}, 1, zcoord_tag{50, 50}, zcoord_tag{0, 0}, &sheet, &hooks, &sheet,
                          0, nullptr, &limited),
            nullptr);
  EXPECT_EQ(limited, 0);
  // Outside the clip extent nothing is left either.
  const zsize_tag away{200, 300, 200, 300};
  EXPECT_EQ(makestriprule(&doc, zcoord_tag{50, 50}, 1, zcoord_tag{50, 50}, zcoord_tag{1, 0}, &sheet, &hooks, &away, 0,
                          nullptr, &limited),
            nullptr);
  // Farther than the reach from the pick.
  EXPECT_EQ(makestriprule(&doc, zcoord_tag{150, 50}, 1, zcoord_tag{50, 50}, zcoord_tag{1, 0}, &sheet, &hooks, &sheet,
                          0, nullptr, &limited),
            nullptr);
  zitem* made = makestriprule(&doc, zcoord_tag{50, 50}, 1, zcoord_tag{50, 50}, zcoord_tag{1, 0}, &sheet, &hooks,
                              &sheet, 0, nullptr, &limited);
  ASSERT_NE(made, nullptr);
  float total = 0;
  for (const zitem* i = made; i != nullptr; i = i->next) total += itemlength(i);
  EXPECT_NEAR(total, 100, 1e-3);
  idelitemlist_impl(&made);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

class StripCrossingTest : public StripTest {};

TEST_F(StripCrossingTest, CrossingLineAtAnEndAndMergedPieces) {
  zitemtree* strip = make(":STRIP");
  additemnode(&doc, line(1, -5, 10, 5, 10, 93), strip, nullptr);
  additemnode(&doc, line(2, 0, 10, 1, 20, 94), strip, nullptr);  // along the piece: not steep
  updateancestors(strip);
  zitem* piece = line(0, 0, 0, 0, 10, 93);
  zcoord_tag at{};
  zitem* crossed = rulecrossingat(strip, piece, 1, &at);
  ASSERT_NE(crossed, nullptr);
  EXPECT_NEAR(at.y, 10, 1e-4);
  EXPECT_NEAR(std::fabs(at.x), 0.5f, 1e-4) << "half a unit off the crossing";
  ideleteitem_impl(&crossed);
  EXPECT_EQ(rulecrossingat(strip, piece, 0, &at), nullptr);
  ideleteitem_impl(&piece);
  // Two collinear pieces become one.
  zitem* run = line(0, 0, 0, 4, 0, 93);
  run->next = line(0, 4, 0, 10, 0, 93);
  mergerulepieces(run);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->next, nullptr);
  zcoord_tag e{};
  itemendpt(run, &e);
  EXPECT_NEAR(e.x, 10, 1e-4);
  idelitemlist_impl(&run);
  EXPECT_TRUE(msgok());
}

TEST_F(StripCrossingTest, SplitAtStripAndDieCrossings) {
  zitemtree* strip = make(":STRIP");
  additemnode(&doc, line(1, 5, -5, 5, 5, 93), strip, nullptr);
  additemnode(&doc, line(2, 0, -5, 0, 5, 93), strip, nullptr);  // through the rule's start: no split
  updateancestors(strip);
  zitemtree* die = make(":DIE");
  additemnode(&doc, line(1, 8, -1, 8, 1, 174), die, nullptr);
  additemnode(&doc, line(2, 3, -1, 3, 1, 1), die, nullptr);  // a knife: not split at
  updateancestors(die);
  zitem* rule = line(0, 0, 0, 10, 0, 93);
  const std::vector<zcoord_tag> points = splitatcrossings(&doc, strip, rule);
  std::vector<float> ends;
  for (const zitem* i = rule; i != nullptr; i = i->next) {
    zcoord_tag e{};
    itemendpt(i, &e);
    ends.push_back(e.x);
  }
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_NEAR(ends[0], 5, 1e-4);
  EXPECT_NEAR(ends[1], 8, 1e-4);
  EXPECT_NEAR(ends[2], 10, 1e-4);
  ASSERT_EQ(points.size(), 1u) << "only the strip line is rebuilt";
  EXPECT_NEAR(points[0].x, 5, 1e-4);
  EXPECT_NEAR(std::fabs(points[0].y), 0.5f, 1e-4);
  idelitemlist_impl(&rule);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

// A rule is traced from its quarter point to the first rule it meets; the
// stretch before comes as a lead-in, and with a grid bar clearance an
// oblique crossing bends the rule's end onto the rule it meets.
TEST_F(StripRuleTest, TracedToTheFirstRuleItMeets) {
  const zsize_tag sheet{0, 100, 0, 100};
  zhookparams hooks{};
  hooks.placement = 3;
  hooks.length = 5;
  hooks.angle = 90;
  zitemtree* die = make(":DIE");
  additemnode(&doc, line(1, 60, 0, 60, 100, 1), die, nullptr);
  additemnode(&doc, line(2, 20, 0, 20, 100, 1), die, nullptr);  // behind the quarter point
  updateancestors(die);
  int limited = -1;
  zitem* made = makestriprule(&doc, zcoord_tag{80, 50}, 1, zcoord_tag{80, 50}, zcoord_tag{1, 0}, &sheet, &hooks,
                              &sheet, 0, nullptr, &limited);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(limited, 0);
  ASSERT_EQ(length(made), 2) << "lead-in and trace, no hook off the border";
  zcoord_tag a{}, b{};
  chainends(made, &a, &b);
  EXPECT_NEAR(a.x, 100, 1e-4);
  EXPECT_NEAR(b.x, 60, 1e-4);
  itemendpt(made, &b);
  EXPECT_NEAR(b.x, 75, 1e-4) << "the lead-in ends at the quarter point";
  idelitemlist_impl(&made);
  // An oblique knife and a clearance of 2: the trace stops 2 off it and a
  // last piece bends onto it.
  freetreenode(die);
  die = make(":DIE");
  additemnode(&doc, line(1, 50, 0, 70, 100, 1), die, nullptr);
  updateancestors(die);
  made = makestriprule(&doc, zcoord_tag{80, 50}, 1, zcoord_tag{80, 50}, zcoord_tag{1, 0}, &sheet, &hooks, &sheet, 2,
                       nullptr, &limited);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(length(made), 3);
  const zitem* last = made->next->next;
  EXPECT_NEAR(itemlength(last), 2, 1e-3);
  itemstartpt(last, &a);
  EXPECT_NEAR(a.y, 50, 1e-4);
  EXPECT_NEAR(a.x, 60 + 2 * std::hypot(20.0f, 100.0f) / 100, 1e-3);
  itemendpt(last, &b);
  // The foot on the knife x = 50 + y / 5.
  EXPECT_NEAR(b.x, 50 + b.y / 5, 1e-3);
  idelitemlist_impl(&made);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

// The first line of a chop row may be any rule of the die and strip
// layers, a crease as well as a knife or a strip rule.
TEST_F(StripRuleTest, EvenChopStartsAtAnyRule) {
  box(make(":SHEET"), 0, -20, 100, 40);
  box(make(":L1"), 200, 200, 210, 210);
  zitemtree* die = make(":DIE");
  additemnode(&doc, line(100, 0, 0, 100, 0, 2), die, nullptr);
  additemnode(&doc, line(200, 0, 10, 100, 10, 93), die, nullptr);
  updateancestors(die);
  for (const float y : {0.0f, 10.0f}) {
    SCOPED_TRACE(y);
    CIEvenChop chop;
    zcoord_tag p{50, y + 0.2f};
    ASSERT_EQ(chop.SelectFirstLine(&doc, &p, 0.5f), 1);
    EXPECT_NEAR(chop.firstpoint.y, y, 1e-4);
  }
  CIEvenChop chop;
  zcoord_tag nowhere{50, 5};
  EXPECT_EQ(chop.SelectFirstLine(&doc, &nowhere, 0.5f), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

// A stored rule keeps its bridges unless the caller asks for new ones, which
// come from the document's bridging settings.
TEST_F(StripRuleTest, StoredRulesGetBridgesAnewOnlyWhenAsked) {
  make(":STRIP");
  auto stored = [&](int flag, int autobridging) {
    doc.bridging.autobridging = autobridging;
    zitem* rule = line(0, 0, 0, 30, 0, 93);
    zbridgedata data{};
    data.kind = 3;
    data.count = 1;
    data.width = 1;
    data.centres[0] = 5;
    setitembridges(&data, rule);
    insertstriprules(&doc, rule, &view, 0, 2, 93, flag);
    zitemtree* geom = sec(":STRIP:GEOM:U150");
    const zlineitem* l = nullptr;
    foreachsectionentry(geom, [&](zitemtree* n) {
      if (n->kind != TREE_LEAF) foreachsectionentry(n, [&](zitemtree* m) {
        if (m->kind == TREE_LEAF && m->item->type == ITEM_LINE) l = asline(m->item);
      });
      else if (n->item->type == ITEM_LINE) l = asline(n->item);
    });
    zbridgedata got{};
    if (l != nullptr) igetbridgedata_impl(l, &got);
    return got;
  };
  const zbridgedata kept = stored(0, 0);
  EXPECT_EQ(kept.kind, 3);
  EXPECT_EQ(kept.count, 1);
  const zbridgedata dropped = stored(1, 0);
  EXPECT_EQ(dropped.count, 0);
  const zbridgedata automatic = stored(1, 1);
  EXPECT_NE(automatic.kind, 3);
}

}  // namespace
