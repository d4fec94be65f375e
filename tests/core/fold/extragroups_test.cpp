// Extra item groups: class lines with the cut pieces along them, special
// rules sorted into plain copies and expansions, strips, long perforation
// chains, and runs of pieces linked along a line.
#include "core/fold/extragroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../style/stylefixture.h"
#include "core/fold/extralines.h"
#include "core/fold/extraruns.h"
#include "core/fold/extrastrips.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "core/style/ruletypes.h"

namespace {

zitem* ln(float x0, float y0, float x1, float y1, int code, int cls = 0) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = static_cast<int16_t>(code);
  l->pointage = static_cast<int16_t>(cls);
  return l;
}

int rulecodeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }
const zgeomline& geom(const zitem* i) { return static_cast<const zlineitem*>(i)->geom; }

zitem* listof(std::initializer_list<zitem*> items) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : items) appenditemtail(i, &head, &tail);
  return head;
}

// A group of a main line and one piece along it.
zitemgroup* groupof(zitem* main, zitem* piece) {
  zitemgroup* g = allocitemgroup();
  g->next = nullptr;
  main->next = piece;
  g->items = main;
  setgroupextent(g);
  return g;
}

class ExtraGroups : public StyleTest {
 protected:
  void TearDown() override {
    for (zitem* i : cuts_) idelitemlist_impl(&i);
    for (zitem* i : creases_) idelitemlist_impl(&i);
    freeitemgroups(groups_);
    StyleTest::TearDown();
  }
  zitemgroup* build(zitem* classlist) {
    zitem* list = classlist;
    groups_ = buildextragroups(&doc, cuts_, creases_, nullptr, &list);
    EXPECT_EQ(list, nullptr);
    return groups_;
  }
  std::vector<zitem*> cuts_, creases_;
  zitemgroup* groups_ = nullptr;
};

TEST_F(ExtraGroups, EmptyClassListGivesNoGroups) {
  cuts_ = {ln(0, 0, 100, 0, 1), ln(100, 0, 100, 60, 1)};
  EXPECT_EQ(build(nullptr), nullptr);
  EXPECT_TRUE(msgok());
}

// A tear line over cut pieces takes copies of them in order along it; one
// over a single plain cut, or over none, stays a line of its own.
TEST_F(ExtraGroups, TearLineTakesTheCutPiecesAlongIt) {
  // The cuts are drawn as 1-point rules: a pointage is no class.
  cuts_ = {ln(0, 0, 100, 0, 1, 1),  ln(100, 0, 100, 60, 1, 1), ln(100, 60, 0, 60, 1, 1), ln(0, 60, 0, 0, 1, 1),
           ln(20, 30, 80, 30, 1, 1), ln(80, 15, 50.5f, 15, 1, 1), ln(20, 15, 50, 15, 1, 1)};
  build(listof({ln(20, 30, 80, 30, 3, 3), ln(20, 45, 80, 45, 3, 3), ln(20, 15, 80, 15, 3, 3)}));
  const zitemgroup* single = nullptr;
  const zitemgroup* alone = nullptr;
  const zitemgroup* pieces = nullptr;
  for (const zitemgroup* g = groups_; g != nullptr; g = g->next) {
    if (rulecodeof(g->items) != 3) continue;
    if (geom(g->items).starty == 30.0f) single = g;
    if (geom(g->items).starty == 45.0f) alone = g;
    if (geom(g->items).starty == 15.0f) pieces = g;
  }
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->items->next, nullptr);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone->items->next, nullptr);
  ASSERT_NE(pieces, nullptr);
  ASSERT_EQ(countlist(pieces->items), 3);
  const zitem* first = pieces->items->next;
  const zitem* second = first->next;
  EXPECT_EQ(rulecodeof(first), 1);
  EXPECT_NEAR(geom(first).startx, 20.0f, 1e-4f);
  EXPECT_NEAR(geom(first).endx, 50.0f, 1e-4f);
  // The second piece, drawn the other way, runs along the tear too.
  EXPECT_NEAR(geom(second).startx, 50.5f, 1e-4f);
  EXPECT_NEAR(geom(second).endx, 80.0f, 1e-4f);
  EXPECT_EQ(extraclass(first), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(ExtraGroups, SpecialRulesLeavePlainCopiesAndExpansions) {
  entry(3, {{"TCODE", 43}, {"GENTP", 8}, {"ZIGZAG", 4}, {"WIDTH", 1}});
  ASSERT_NE(findruletype(&doc, 43), nullptr);
  ASSERT_EQ(findruletype(&doc, 43)->kind, RKIND_ZIGZAG);
  zitem* plain = nullptr;
  zitem* expanded = nullptr;
  // A plain line passes as it is; the special rule leaves a class 2 copy of
  // its generic rule and its zigzag of class 1; a rule type that is missing
  // drops its line.
  sortspecialrules(&doc, listof({ln(0, 10, 50, 10, 3, 3), ln(0, 0, 40, 0, 43), ln(0, 20, 40, 20, 77)}), &plain,
                   &expanded);
  ASSERT_EQ(countlist(plain), 2);
  EXPECT_EQ(rulecodeof(plain), 3);
  EXPECT_EQ(extraclass(plain), 3);
  EXPECT_EQ(rulecodeof(plain->next), 8);
  EXPECT_EQ(extraclass(plain->next), 2);
  EXPECT_NEAR(geom(plain->next).endx, 40.0f, 1e-4f);
  ASSERT_GT(countlist(expanded), 2);
  for (const zitem* i = expanded; i != nullptr; i = i->next) EXPECT_EQ(extraclass(i), 1);
  idelitemlist_impl(&plain);
  idelitemlist_impl(&expanded);
  EXPECT_TRUE(msgok());
}

TEST_F(ExtraGroups, StripsOfRule9BesideRule4) {
  struct Case {
    float length;  // of the rule 4 line, centred beside the rule 9 line
    bool strip;
  };
  for (const Case& c : {Case{55, false}, Case{90, true}, Case{70, false}}) {
    const float x0 = 50 - c.length / 2, x1 = 50 + c.length / 2;
    // A connector between the starts, drawn the wrong way round.
    zitem* extras = listof({ln(0, 0, 100, 0, 9), ln(x0, 3, x1, 3, 4), ln(0, 0, x0, 3, 205)});
    zitemgroup* strips = pairstrips(&doc, &extras);
    if (!c.strip) {
      EXPECT_EQ(strips, nullptr) << c.length;
      EXPECT_EQ(countlist(extras), 3) << c.length;
    } else {
      ASSERT_EQ(countitemgroups(strips), 1);
      ASSERT_EQ(countlist(strips->items), 2);
      for (const zitem* i = strips->items; i != nullptr; i = i->next) EXPECT_EQ(rulecodeof(i), 107);
      // The connector runs from the rule 4 line's start into the strip.
      EXPECT_NEAR(geom(strips->items).startx, x0, 1e-4f);
      EXPECT_NEAR(geom(strips->items).endx, 0.0f, 1e-4f);
      ASSERT_EQ(countlist(extras), 1);
      EXPECT_EQ(rulecodeof(extras), 4);
    }
    freeitemgroups(strips);
    idelitemlist_impl(&extras);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(ExtraGroups, LongPerforationChainsTakeTheirGenericType) {
  entry(1, {{"TCODE", 41}, {"GENTP", 5}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}, {"GAPTP", 2}}, "PERF");
  const zruletype* r = findruletype(&doc, 41);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->kind, RKIND_PLAIN);
  ASSERT_FLOAT_EQ(r->patternlen, 2.0f);
  for (float length : {148.0f, 147.9f}) {
    zitemgroup* chains = cornerchains(&doc, listof({ln(0, 0, 100, 0, 41), ln(100, 0, length, 0, 41)}), 1.0f);
    ASSERT_EQ(countitemgroups(chains), 1);
    retypelongperfs(&doc, chains);
    for (const zitem* i = chains->items; i != nullptr; i = i->next) EXPECT_EQ(rulecodeof(i), length == 148.0f ? 5 : 41);
    freeitemgroups(chains);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(ExtraGroups, ChainHelpers) {
  // Two lines at 60 degrees stay one chain at 65.1 degrees, part at 10.
  const float c = std::cos(1.0471976f) * 10, s = std::sin(1.0471976f) * 10;
  for (float angle : {kCutChainCorner, kExtraChainCorner}) {
    zitemgroup* g = cornerchains(&doc, listof({ln(0, 0, 10, 0, 3), ln(10, 0, 10 + c, s, 3)}), angle);
    EXPECT_EQ(countitemgroups(g), angle == kCutChainCorner ? 1 : 2);
    freeitemgroups(g);
  }
  // Collinear pieces merge into one straight line, two quarter arcs of a
  // circle into a half.
  zitem* straight = listof({ln(0, 0, 5, 0, 3), ln(5, 0, 10, 0, 3)});
  mergeintoarcs(straight);
  ASSERT_EQ(countlist(straight), 1);
  EXPECT_NEAR(geom(straight).length, 10.0f, 1e-4f);
  EXPECT_LT(geom(straight).radius, 0.0f);
  idelitemlist_impl(&straight);
  zitem* arcs = listof({newchordarc(10, 0, 0, 10, 10), newchordarc(0, 10, -10, 0, 10)});
  for (zitem* i = arcs; i != nullptr; i = i->next) ashdr(i)->typecode = 3;
  mergeintoarcs(arcs);
  ASSERT_EQ(countlist(arcs), 1);
  EXPECT_NEAR(geom(arcs).radius, 10.0f, 1e-3f);
  EXPECT_NEAR(geom(arcs).length, 31.4159f, 1e-2f);
  idelitemlist_impl(&arcs);
  // Positions along a chain, beyond its ends too.
  zitem* chain = listof({ln(0, 0, 10, 0, 3), ln(10, 0, 10, 10, 3)});
  zcoord_tag on{};
  float pos = 0;
  EXPECT_NEAR(nearestonchain(chain, {12, 4}, &on, &pos), 2.0f, 1e-4f);
  EXPECT_NEAR(pos, 14.0f, 1e-4f);
  idelitemlist_impl(&chain);
  // Items ordered and oriented along a line.
  zitem* line = ln(0, 0, 100, 0, 3);
  const zgeomline axis = geom(line);
  idelitemlist_impl(&line);
  zitem* items = listof({ln(60, 0, 50, 0, 1), ln(10, 0, 20, 0, 1)});
  orderalong(axis, &items);
  EXPECT_NEAR(geom(items).startx, 10.0f, 1e-4f);
  EXPECT_NEAR(geom(items->next).startx, 50.0f, 1e-4f);
  idelitemlist_impl(&items);
}

TEST_F(ExtraGroups, ThreeSegmentsInLineMakeOneRun) {
  // Tear segments along y = 0 with one piece each, listed out of order; no
  // cut line near their joints.
  cuts_ = {ln(-50, 0, -50, 60, 1)};
  zitemgroup* list = groupof(ln(20, 0, 30, 0, 3), ln(21, 0, 29, 0, 1));
  appenditemgroup(groupof(ln(0, 0, 10, 0, 3), ln(1, 0, 9, 0, 1)), &list);
  appenditemgroup(groupof(ln(10, 0, 20, 0, 3), ln(11, 0, 19, 0, 1)), &list);
  // A main line without pieces takes no part.
  zitemgroup* bare = allocitemgroup();
  bare->items = ln(30, 0, 40, 0, 3);
  appenditemgroup(bare, &list);
  // A joint turning by 20 degrees is not followed.
  appenditemgroup(groupof(ln(40, 0, 40 + 9.397f, 3.420f, 3), ln(41, 0.2f, 48, 2.8f, 1)), &list);
  linkextraruns(&doc, cuts_, creases_, &list);
  groups_ = list;
  std::vector<float> starts;
  for (const zitemgroup* g = list; g != nullptr; g = g->next) starts.push_back(geom(g->items).startx);
  EXPECT_EQ(starts, (std::vector<float>{30, 0, 10, 20, 40}));
  // Ending near a cut line stops a run going on.
  for (zitem* i : cuts_) idelitemlist_impl(&i);
  cuts_ = {ln(10, -1, 10, -10, 1)};
  freeitemgroups(groups_);
  list = groupof(ln(0, 0, 10, 0, 3), ln(1, 0, 9, 0, 1));
  appenditemgroup(groupof(ln(10, 0, 20, 0, 3), ln(11, 0, 19, 0, 1)), &list);
  linkextraruns(&doc, cuts_, creases_, &list);
  groups_ = list;
  EXPECT_EQ(countitemgroups(list), 2);
  EXPECT_TRUE(cutlinenear(cuts_, {10, 0}));
  EXPECT_FALSE(cutlinenear(cuts_, {20, 0}));
}

TEST_F(ExtraGroups, BridgePiecesCoverTheBridges) {
  zitem* cut = ln(0, 0, 10, 0, 1);
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = 3;
  rec.count = 1;
  rec.centres[0] = 0.5f;
  rec.width = 2.0f;
  setitembridges(&rec, cut);
  asline(cut)->bridgekind = 3;
  zitemgroup* g = allocitemgroup();
  g->items = cut;
  zitem* pieces = bridgepieces(g);
  ASSERT_EQ(countlist(pieces), 1);
  EXPECT_EQ(rulecodeof(pieces), 206);
  EXPECT_NEAR(geom(pieces).startx, 0.0f, 1e-4f);
  EXPECT_NEAR(geom(pieces).endx, 1.65f, 1e-4f);
  EXPECT_EQ(asline(pieces)->bridge, nullptr);
  // A crease over the bridge is cut where the piece covers it.
  zitem* extras = ln(0, 0, 10, 0, 3);
  trimatbridges(pieces, &extras);
  float covered = 0;
  for (const zitem* i = extras; i != nullptr; i = i->next)
    if (geom(i).startx < 1.6f && geom(i).endx > 0.05f) covered += 1;
  EXPECT_EQ(covered, 0);
  for (const zitem* i = extras; i != nullptr; i = i->next) EXPECT_LT(rulecodeof(i), 30000);
  idelitemlist_impl(&extras);
  idelitemlist_impl(&pieces);
  freeitemgroups(g);
  clearmsg();
}

TEST_F(ExtraGroups, BadInputIsSkippedWithoutACrash) {
  // A special rule of no pattern length, one of no rule type, a tear ring,
  // lines with ends that are not numbers, and 10,000 short cuts along a tear
  // line.
  entry(1, {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 0}, {"GAP", 0}, {"LAND", 0}, {"GAPTP", 2}}, "P");
  entry(2, {{"TCODE", 55}, {"GENTP", 8}, {"ZIGZAG", 0}, {"WIDTH", 0}});
  cuts_ = {ln(0, 0, 200, 0, 1), ln(200, 0, 200, 100, 1), ln(200, 100, 0, 100, 1), ln(0, 100, 0, 0, 1)};
  for (int k = 0; k < 10000; ++k) cuts_.push_back(ln(10 + k * 0.018f, 50, 10 + k * 0.018f + 0.01f, 50, 1));
  const zcoord_tag centre{100, 20};
  zitem* ring = newcircle(&centre, 10, 3);
  setextraclass(ring, 3);
  const float nan = std::nanf("");
  zitem* list = listof({ln(10, 50, 190, 50, 3, 3), ln(20, 10, 60, 10, 41), ln(20, 30, 60, 30, 55),
                        ln(20, 40, 60, 40, 66), ring, ln(nan, 5, 30, nan, 3, 3), ln(5, 5, nan, 5, 9),
                        ln(5, 80, 50, 80, 205)});
  build(list);
  int groups = 0;
  for (const zitemgroup* g = groups_; g != nullptr; g = g->next) ++groups;
  EXPECT_GT(groups, 0);
  // The tear line leads a group with its cuts along it.
  const zitemgroup* tear = nullptr;
  for (const zitemgroup* g = groups_; g != nullptr && tear == nullptr; g = g->next)
    if (g->items != nullptr && rulecodeof(g->items) == 3 && geom(g->items).starty == 50.0f &&
        countlist(g->items) > 100)
      tear = g;
  EXPECT_NE(tear, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(ExtraGroups, JunctionsTakeTheCutChainTheyRunOnInto) {
  // A straight cut chain running on from the extra line's start is taken
  // into the extra line and its junction group.
  zitemgroup* cutchains = cornerchains(&doc, ln(-10, 0, 0, 0, 1), kCutChainCorner);
  ASSERT_EQ(countitemgroups(cutchains), 1);
  zitem* extras = ln(0, 0, 10, 0, 3);
  zitemgroup* junctions = joincutjunctions(&doc, &extras, cutchains);
  float lo = 1e9f, hi = -1e9f;
  for (const zitemgroup* g = junctions; g != nullptr; g = g->next)
    for (const zitem* i = g->items; i != nullptr; i = i->next) {
      lo = std::min({lo, geom(i).startx, geom(i).endx});
      hi = std::max({hi, geom(i).startx, geom(i).endx});
      EXPECT_EQ(rulecodeof(i), 0);
    }
  EXPECT_FLOAT_EQ(lo, -10.0f);
  EXPECT_FLOAT_EQ(hi, 10.0f);
  // The extra list is a copy of its chained items, now run on into the cut.
  EXPECT_EQ(countlist(extras), 2);
  for (const zitem* i = extras; i != nullptr; i = i->next) EXPECT_EQ(rulecodeof(i), 3);
  // The cut chain knows its ends.
  EXPECT_FLOAT_EQ(cutchains->startPt.x + cutchains->endPt.x, -10.0f);
  freeitemgroups(junctions);
  freeitemgroups(cutchains);
  idelitemlist_impl(&extras);
  EXPECT_TRUE(msgok());
}

TEST_F(ExtraGroups, LoosePiecesJoinTheNearestRule13GroupInItsOrder) {
  zitemgroup* rule13 = groupof(ln(0, 0, 100, 0, 13), nullptr);
  appenditemgroup(groupof(ln(0, 50, 100, 50, 13), nullptr), &rule13);
  // Pieces listed against the line and drawn against it.
  zitemgroup* others = groupof(ln(70, 1, 60, 1, 1), nullptr);
  appenditemgroup(groupof(ln(10, 1, 20, 1, 1), nullptr), &others);
  attachtorule13(&doc, rule13, &others);
  EXPECT_EQ(others, nullptr);
  ASSERT_EQ(countlist(rule13->items), 3);
  EXPECT_EQ(rulecodeof(rule13->items), 13);
  const zitem* a = rule13->items->next;
  EXPECT_FLOAT_EQ(geom(a).startx, 10.0f);
  EXPECT_FLOAT_EQ(geom(a->next).startx, 60.0f);
  EXPECT_FLOAT_EQ(geom(a->next).endx, 70.0f);
  EXPECT_EQ(countlist(rule13->next->items), 1);
  freeitemgroups(rule13);
}

TEST_F(ExtraGroups, Rule205LinesMergeOnlyWhereTheyContinueOneAnother) {
  // Collinear pieces become one line; a turn of 5 degrees is kept, not fitted by an arc.
  build(listof({ln(0, 0, 50, 0, 205), ln(50, 0, 100, 4.3744f, 205), ln(0, 30, 20, 30, 205), ln(20, 30, 50, 30, 205)}));
  int n = 0;
  for (const zitemgroup* g = groups_; g != nullptr; g = g->next) {
    if (rulecodeof(g->items) != 205) continue;
    ++n;
    EXPECT_LT(geom(g->items).radius, 0.0f);
  }
  EXPECT_EQ(n, 3);
}

// A crease stops a run where the main line crosses it, or where the line's
// meeting with it lies past an end that touches it; a crease the line lies
// along, or one it only points at from afar, does not.
TEST_F(ExtraGroups, CrossingACreaseNeedsAMeetingPoint) {
  struct Case {
    float x0, y0, x1, y1;
    bool crosses;
  };
  for (const Case& c : {Case{5, -5, 5, 5, true}, Case{12, -5, 12, 5, false}, Case{10.001f, -5, 10.001f, 5, true},
                        Case{5, 0, 20, 0, false}, Case{0, 0.001f, 10, 0.001f, false},
                        Case{-0.002f, 3, -0.002f, -3, true}}) {
    zitem* main = ln(0, 0, 10, 0, 3, 3);
    std::vector<zitem*> creases{ln(c.x0, c.y0, c.x1, c.y1, 2)};
    EXPECT_EQ(crossesanyitem(creases, main), c.crosses) << c.x0 << "," << c.y0;
    idelitemlist_impl(&main);
    idelitemlist_impl(&creases[0]);
  }
}

// A cut line split where one extra line runs on into it still carries the
// next extra line on into the part split off.
TEST_F(ExtraGroups, AnExtraLineRunsOnIntoThePartOfACutSplitOffBefore) {
  zitemgroup* cutchains =
      cornerchains(&doc, listof({ln(0, 0, 5, 0, 1), ln(5, 0, 10, 0, 1), ln(10, 0, 12.5f, 4.330127f, 1)}), kCutChainCorner);
  ASSERT_NE(cutchains, nullptr);
  ASSERT_EQ(cutchains->next, nullptr);
  zitem* extras = listof({ln(20, 0, 10, 0, 3, 3), ln(-10, 0, 0, 0, 3, 3)});
  groups_ = joincutjunctions(&doc, &extras, cutchains);
  bool first = false, second = false;
  for (const zitem* i = extras; i != nullptr; i = i->next) {
    const zgeomline& g = geom(i);
    const float lo = std::fmin(g.startx, g.endx), hi = std::fmax(g.startx, g.endx);
    if (std::fabs(lo - 5) < 1e-3f && std::fabs(hi - 10) < 1e-3f) first = true;
    if (std::fabs(lo) < 1e-3f && std::fabs(hi - 5) < 1e-3f) second = true;
  }
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  idelitemlist_impl(&extras);
  freeitemgroups(cutchains);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

zitem* circlearc(zcoord_tag c, float r, float fromdeg, float todeg) {
  const float a0 = fromdeg * 0.017453292f, a1 = todeg * 0.017453292f;
  zitem* a = newchordarc(c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.x + r * std::cos(a1), c.y + r * std::sin(a1), r);
  ashdr(a)->typecode = 1;
  return a;
}

}  // namespace

// A tear ring takes the cut arcs lying on it, the one across the ring's
// start as well as one half way round.
TEST_F(ExtraGroups, TearRingTakesTheCutArcsOnItAcrossItsStart) {
  const zcoord_tag centre{50, 50};
  cuts_ = {ln(0, 0, 100, 0, 1), ln(100, 0, 100, 100, 1), ln(100, 100, 0, 100, 1), ln(0, 100, 0, 0, 1),
           circlearc(centre, 10, -110, -80), circlearc(centre, 10, 0, 40)};
  zitem* ring = newcircle(&centre, 20, 3);
  setextraclass(ring, 3);
  build(listof({ring}));
  const zitemgroup* tear = nullptr;
  for (const zitemgroup* g = groups_; g != nullptr; g = g->next)
    if (g->items != nullptr && rulecodeof(g->items) == 3) tear = g;
  ASSERT_NE(tear, nullptr);
  // The arc across the ring's start may come in two pieces; together the
  // copies cover both cut arcs.
  ASSERT_GE(countlist(tear->items), 3);
  float sweep = 0.0f;
  for (const zitem* i = tear->items->next; i != nullptr; i = i->next) {
    EXPECT_EQ(rulecodeof(i), 1);
    EXPECT_NEAR(geom(i).radius, 10.0f, 1e-3f);
    EXPECT_EQ(extraclass(i), 0);
    sweep += std::fabs(geom(i).sweep);
  }
  EXPECT_NEAR(sweep, 70.0f * 0.017453292f, 1e-3f);
  EXPECT_TRUE(msgok());
}

// A ring drawn in two halves: the half after the ring's start still takes
// the part of a cut arc lying across the start.
TEST_F(ExtraGroups, RingInHalvesTakesTheCutAcrossItsStartOnBothHalves) {
  const zcoord_tag centre{50, 50};
  cuts_ = {ln(0, 0, 100, 0, 1), ln(100, 0, 100, 100, 1), ln(100, 100, 0, 100, 1), ln(0, 100, 0, 0, 1),
           circlearc(centre, 10, -20, 15), circlearc(centre, 10, 100, 130)};
  zitem* upper = newchordarc(60, 50, 40, 50, 10);
  zitem* lower = newchordarc(40, 50, 60, 50, 10);
  for (zitem* h : {upper, lower}) {
    ashdr(h)->typecode = 3;
    setextraclass(h, 3);
  }
  build(listof({upper, lower}));
  float upperSweep = 0.0f, lowerSweep = 0.0f;
  int halves = 0;
  for (const zitemgroup* g = groups_; g != nullptr; g = g->next) {
    // The halves themselves (pieces of the cut that the ring runs on into
    // at its start make groups of their own).
    if (g->items == nullptr || rulecodeof(g->items) != 3 || geom(g->items).radius <= 0.0f ||
        std::fabs(geom(g->items).sweep) < 3.0f)
      continue;
    ++halves;
    zcoord_tag m{};
    igetmidpt_impl(g->items, &m);
    float sweep = 0.0f;
    for (const zitem* i = g->items->next; i != nullptr; i = i->next) sweep += std::fabs(geom(i).sweep);
    (m.y > 50 ? upperSweep : lowerSweep) = sweep;
  }
  EXPECT_EQ(halves, 2);
  // The upper half: 0..15 of the first arc and the arc 100..130.
  EXPECT_NEAR(upperSweep, 45.0f * 0.017453292f, 1e-3f);
  // The lower half: -20..0 of the first arc.
  EXPECT_NEAR(lowerSweep, 20.0f * 0.017453292f, 1e-3f);
  EXPECT_TRUE(msgok());
}
