/*
 * Cuts rules at their bridges and nicks and checks the resulting lists piece by piece, then checks
 * the position arithmetic underneath. Most cases build a rule of length 100 on the x axis with a
 * bridge record, run one cutting call, and compare start, end and codes of the output, so expected
 * numbers can be read straight off as positions along the rule. Calls that fill a separate output
 * list leave the source rule to be deleted by the test, while those taking the address of a list
 * replace its items in place, and only that list is freed afterwards.
 */
#include "core/geom/bridgedpieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"

namespace {

constexpr float kPi = 3.1415927f;

// One expected piece: its start and end x, its type code and its second code (pointage). The y
// values are not held, so this fits pieces lying along the x axis and not the marks drawn across
// it.
struct zspan {
  float from, to;
  int type, second;
};

// A straight rule from (0,0) to (100,0), rule code 5 and second code 7,
// with explicit bridges.
// The deep styles read their mark depth from the nick width.
zitem* bridgedrule(std::vector<float> centres, float width, int style, std::vector<float> nicks = {},
                   float depth = 0.0f) {
  zcoord_tag a{0, 0}, b{100, 0};
  zitem* rule = nullptr;
  newruleline(&a, &b, 5, 7, &rule);
  static zbridgedata rec;
  // The record is static and keeps the previous call's values, so it must be cleared before the
  // fields for this rule are filled in.
  std::memset(&rec, 0, sizeof rec);
  rec.kind = 3;
  rec.style = static_cast<int16_t>(style);
  rec.count = static_cast<int16_t>(centres.size());
  rec.width = width;
  for (size_t i = 0; i < centres.size(); ++i) rec.centres[i] = centres[i];
  rec.nickcount = static_cast<int16_t>(nicks.size());
  // With nicks present the width is fixed at 2 and depth is ignored; a depth only reaches the
  // record when the nick list is empty.
  rec.nickwidth = nicks.empty() ? depth : 2.0f;
  for (size_t i = 0; i < nicks.size(); ++i) rec.nickcentres[i] = nicks[i];
  setitembridges(&rec, rule);
  return rule;
}

std::vector<zspan> spans(const zitem* list) {
  std::vector<zspan> out;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    const zlineitem* l = asline(it);
    out.push_back({l->geom.startx, l->geom.endx, l->typecode, l->pointage});
  }
  return out;
}

void expectspans(const zitem* list, const std::vector<zspan>& want) {
  const std::vector<zspan> got = spans(list);
  // A failed ASSERT leaves only this helper, so the calling test still goes on to free its lists.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].from, want[i].from, 1e-4) << i;
    EXPECT_NEAR(got[i].to, want[i].to, 1e-4) << i;
    EXPECT_EQ(got[i].type, want[i].type) << i;
    EXPECT_EQ(got[i].second, want[i].second) << i;
    EXPECT_EQ(asline(list)->bridge, nullptr);
  }
}

// Sets the current command for one scope. The member initialiser reads the old code before the
// constructor body overwrites it, and the destructor puts it back, so later tests do not see the
// changed command.
struct zcommand {
  int saved = gwork->parsedcmd.cmdcode;
  explicit zcommand(int verb) { gwork->parsedcmd.cmdcode = verb; }
  ~zcommand() { gwork->parsedcmd.cmdcode = saved; }
};

TEST(BridgedPieces, PiecesAndKeptGapsOfAPlainStyle) {
  zitem* rule = bridgedrule({25, 75}, 2, 0);
  zitem* out = nullptr;
  // Mode -1 returns only the pieces between the gaps. A bridge at 25 of width 2 takes out 24 to
  // 26, half the width on each side.
  bridgedlines(rule, -1, 0, &out);
  expectspans(out, {{0, 24, 5, 7}, {26, 74, 5, 7}, {76, 100, 5, 7}});
  idelitemlist_impl(&out);

  // Mode -2 returns the gaps as lines too, in order along the rule, with the second code set to 0.
  bridgedlines(rule, -2, 0, &out);
  expectspans(out, {{0, 24, 5, 7}, {24, 26, 5, 0}, {26, 74, 5, 7}, {74, 76, 5, 0}, {76, 100, 5, 7}});
  idelitemlist_impl(&out);
  {
    // Under the punch command the gap lines are told apart by their type code instead: 5 becomes
    // 20005, and the second code 7 is kept. The inner block ends the command before the results
    // are checked.
    zcommand punch(VERB_PUNCH);
    bridgedlines(rule, -2, 0, &out);
  }
  expectspans(out, {{0, 24, 5, 7}, {24, 26, 20005, 7}, {26, 74, 5, 7}, {74, 76, 20005, 7}, {76, 100, 5, 7}});
  idelitemlist_impl(&out);
  ideleteitem_impl(&rule);
}

TEST(BridgedPieces, AGapAtTheStartLeavesNoFirstPiece) {
  zitem* rule = bridgedrule({1, 50}, 2, 0);
  zitem* out = nullptr;
  bridgedlines(rule, -1, 0, &out);
  // The bridge at 1 covers 0 to 2, so the piece before it would have no length and is left out
  // instead of being returned as an empty line.
  expectspans(out, {{2, 49, 5, 7}, {51, 100, 5, 7}});
  idelitemlist_impl(&out);
  ideleteitem_impl(&rule);
}

TEST(BridgedPieces, CrossMarksOfStyleOne) {
  zitem* rule = bridgedrule({50}, 2, 1);
  zitem* out = nullptr;
  bridgedlines(rule, 0, 0, &out);
  // The geometry is copied out whole because both ends of a mark share one x, which the span
  // comparison could not tell from a point.
  std::vector<zgeomline> lines;
  for (zitem* it = out; it != nullptr; it = it->next) lines.push_back(asline(it)->geom);
  ASSERT_EQ(lines.size(), 4u);
  // Piece, the two marks (codes cleared in mode 0), piece.
  EXPECT_NEAR(lines[0].endx, 49, 1e-4);
  // The marks stand across the rule at the two gap ends, 49 and 51. The first runs up from -2 to 2
  // and the second back down, so each is 4 long for a bridge of width 2.
  const zgeomline& m1 = lines[1];
  const zgeomline& m2 = lines[2];
  EXPECT_NEAR(m1.startx, 49, 1e-4);
  EXPECT_NEAR(m1.starty, -2, 1e-4);
  EXPECT_NEAR(m1.endx, 49, 1e-4);
  EXPECT_NEAR(m1.endy, 2, 1e-4);
  EXPECT_NEAR(m2.startx, 51, 1e-4);
  EXPECT_NEAR(m2.starty, 2, 1e-4);
  EXPECT_NEAR(m2.endy, -2, 1e-4);
  EXPECT_FLOAT_EQ(m1.length, 4.0f);
  EXPECT_EQ(asline(out->next)->typecode, 0);
  EXPECT_NEAR(lines[3].startx, 51, 1e-4);
  idelitemlist_impl(&out);
  ideleteitem_impl(&rule);
}

TEST(BridgedPieces, ArcPolygonsBySweep) {
  struct zcase {
    float sweep;
    size_t lines;
  };
  // A quarter turn gives 3 lines, a sweep of 135 degrees gives 4, and a sweep just over a half
  // turn gives an empty list.
  for (const zcase& c : {zcase{kPi / 2, 3}, zcase{3 * kPi / 4, 4}, zcase{kPi * 1.01f, 0}}) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_LINE);
    zlineitem* arc = asline(it);
    arc->typecode = 3;
    arc->geom.radius = 1;
    arc->geom.startx = 1;
    arc->geom.endx = std::cos(c.sweep);
    arc->geom.endy = std::sin(c.sweep);
    arc->geom.sweep = c.sweep;
    // With radius 1 the arc length equals the sweep.
    arc->geom.length = c.sweep;
    zitem* poly = arcpolygon(arc, -1);
    EXPECT_EQ(static_cast<size_t>(countlist(poly)), c.lines) << c.sweep;
    if (c.lines == 3) {
      // Two tangents meeting at the corner of the square, then the chord.
      EXPECT_NEAR(asline(poly)->geom.endx, 1, 1e-5);
      EXPECT_NEAR(asline(poly)->geom.endy, 1, 1e-5);
      // The chord ends at x = 1, where the arc began, so the polygon closes.
      EXPECT_NEAR(asline(poly->next->next)->geom.endx, 1, 1e-5);
      EXPECT_EQ(asline(poly)->typecode, 3);
    }
    idelitemlist_impl(&poly);
    ideleteitem_impl(&it);
  }
}

TEST(BridgedPieces, BridgedListsAndTheirCopies) {
  zitem* list = bridgedrule({50}, 2, 0);
  zitem* copy = iGetBridgedLines_impl(0, list);
  ASSERT_NE(copy, nullptr);
  // Mode 0 copies the item but shares the bridge record by pointer. Deleting the copy must
  // therefore leave the record usable, as the original is cut right after.
  EXPECT_EQ(asline(copy)->bridge, asline(list)->bridge);
  idelitemlist_impl(&copy);
  zitem* pieces = iGetBridgedLines_impl(1, list);
  EXPECT_EQ(countlist(pieces), 2);
  idelitemlist_impl(&pieces);
  // The result tells whether anything was cut: true while the rule has its bridge, false on the
  // second call because the two pieces carry none.
  EXPECT_TRUE(bridgeitemlist(0, &list));
  EXPECT_EQ(countlist(list), 2);
  EXPECT_FALSE(bridgeitemlist(0, &list));
  idelitemlist_impl(&list);
}

TEST(BridgedPieces, AClosedOutlineTurnsToBeginAfterItsBreak) {
  // A square with a gap between its third and fourth sides.
  const zcoord_tag p[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  zitem* list = nullptr;
  iadditemtolist_impl(&list, &p[0], &p[1]);
  iadditemtolist_impl(&list, &p[1], &p[2]);
  const zcoord_tag shy{1, 10};
  // The third side stops at x = 1, short of the fourth side's start at x = 0. The other joints
  // meet exactly, including the fourth side's end with the first side's start, so this is the only
  // break.
  iadditemtolist_impl(&list, &p[2], &shy);
  iadditemtolist_impl(&list, &p[3], &p[0]);
  // Taken before the turn, as the links change. Comparing pointers afterwards shows that the items
  // are relinked and not copied.
  zitem* fourth = list->next->next->next;
  rotateatbreak(&list);
  EXPECT_EQ(list, fourth);
  EXPECT_EQ(countlist(list), 4);
  idelitemlist_impl(&list);
}

TEST(BridgedPieces, NicksAreCutOutOfTheReplacingItems) {
  zitem* rule = bridgedrule({20}, 2, 0, {50});
  zitem* list = icopyitem_impl(rule);
  // The copy is stripped first, so any bridge found on the pieces later must have come from the
  // rule passed to cutnicks.
  setitembridges(nullptr, list);
  cutnicks(rule, &list);
  ASSERT_EQ(countlist(list), 2);
  EXPECT_NEAR(asline(list)->geom.endx, 49, 1e-4);
  EXPECT_NEAR(asline(list->next)->geom.startx, 51, 1e-4);
  // The rule's bridge at 20 is handed to the first piece only.
  static zbridgedata got;
  copybridgedata(asline(list)->bridgekind, asline(list)->bridge, &got);
  EXPECT_EQ(got.count, 1);
  EXPECT_NEAR(got.centres[0], 20, 1e-4);
  EXPECT_EQ(asline(list->next)->bridge, nullptr);
  idelitemlist_impl(&list);
  ideleteitem_impl(&rule);
}

TEST(BridgePoints, GapEndsAndExplicitForms) {
  static zbridgedata rec;
  std::memset(&rec, 0, sizeof rec);
  rec.kind = 1;
  rec.count = 4;
  rec.width = 2;
  zgeomline g{};
  zcoord_tag a{0, 0}, b{100, 0};
  makegeomline(&a, &b, &g);
  zcoord_tag s{}, e{};
  // Bridges are numbered from 1. Number 0 stands for the rule's start and count + 1 for its end,
  // so a caller can walk from gap to gap without special cases at the ends.
  EXPECT_FLOAT_EQ(getbridgepoints(&g, &rec, 0, &s, &e, false), 0.0f);
  EXPECT_FLOAT_EQ(getbridgepoints(&g, &rec, 5, &s, &e, false), 100.0f);
  EXPECT_FLOAT_EQ(s.x, 100.0f);
  // Kind 1 spreads the bridges evenly: number i of 4 on a length of 100 is centred at (i - 0.5) *
  // 25, giving 37.5 for the second, with its gap from 36.5 to 38.5.
  EXPECT_FLOAT_EQ(getbridgepoints(&g, &rec, 2, &s, &e, false), 37.5f);
  EXPECT_FLOAT_EQ(s.x, 36.5f);
  EXPECT_FLOAT_EQ(e.x, 38.5f);
  // Turns the even spacing into explicit centres for the given length. The kind changes to 3, and
  // the fourth centre is 3.5 * 25 = 87.5.
  setbridgelength(&rec, 100);
  EXPECT_EQ(rec.kind, 3);
  EXPECT_FLOAT_EQ(rec.centres[3], 87.5f);
  EXPECT_FLOAT_EQ(bridgeshapewidth(1, 2), 2.0f);
  // The first argument is the style. Round style 4 opens a gap 1.8229166 times the bridge width,
  // and style 7 one three times as wide.
  EXPECT_FLOAT_EQ(bridgeshapewidth(4, 2), 2 * 1.8229166f);
  EXPECT_FLOAT_EQ(bridgeshapewidth(7, 2), 6.0f);
}

TEST(BridgePoints, FirstNickHeldToTheRule) {
  static zbridgedata rec;
  std::memset(&rec, 0, sizeof rec);
  zgeomline g{};
  zcoord_tag a{0, 0}, b{100, 0};
  makegeomline(&a, &b, &g);
  zcoord_tag s{}, e{};
  EXPECT_FLOAT_EQ(getnickpoints(&g, &rec, &s, &e), 100.0f) << "no nicks: the rule's end";
  EXPECT_FLOAT_EQ(s.x, 100.0f);
  EXPECT_FLOAT_EQ(e.x, 100.0f);
  // A missing record gives -1, unlike a record without nicks, which gives the rule's end.
  EXPECT_FLOAT_EQ(getnickpoints(&g, nullptr, &s, &e), -1.0f);
  rec.nickcount = 2;
  rec.nickwidth = 2;
  rec.nickcentres[0] = 40;
  rec.nickcentres[1] = 99.5f;
  EXPECT_FLOAT_EQ(getnickpoints(&g, &rec, &s, &e), 40.0f);
  EXPECT_FLOAT_EQ(s.x, 39.0f);
  EXPECT_FLOAT_EQ(e.x, 41.0f);
  rec.nickcentres[0] = 0.5f;  // its gap would start before the rule
  // The gap would run from -0.5 to 1.5. Its start is held at 0, and the returned position is 1.5
  // instead of the nick's centre.
  EXPECT_FLOAT_EQ(getnickpoints(&g, &rec, &s, &e), 1.5f);
  EXPECT_FLOAT_EQ(s.x, 0.0f);
}

TEST(BridgePoints, PiecesTakeTheBridgesAndNicksThatFallOnThem) {
  // The source: bridges at 10, 50 and 90, nicks at 30 and 70 on a rule of 100.
  zitem* whole = bridgedrule({10, 50, 90}, 2, 0, {30, 70});
  static zbridgedata source;
  copybridgedata(asline(whole)->bridgekind, asline(whole)->bridge, &source);
  // The second piece runs from 40 to 100 and has a nick of its own at 5.
  zcoord_tag a{40, 0}, b{100, 0};
  zitem* piece = nullptr;
  newruleline(&a, &b, 5, 7, &piece);
  static zbridgedata own;
  std::memset(&own, 0, sizeof own);
  own.nickcount = 1;
  own.nickwidth = 1;
  own.nickcentres[0] = 5;
  setitembridges(&own, piece);
  // The last argument is where the piece starts along the source. Bridges at 50 and 90 become 10
  // and 50, while the one at 10 would fall at -30 and is dropped.
  takebridgesfrom(piece, &source, 40);
  static zbridgedata got;
  copybridgedata(asline(piece)->bridgekind, asline(piece)->bridge, &got);
  ASSERT_EQ(got.count, 2);
  EXPECT_EQ(got.kind, 3);
  EXPECT_NEAR(got.centres[0], 10, 1e-4);
  EXPECT_NEAR(got.centres[1], 50, 1e-4);
  EXPECT_FLOAT_EQ(got.width, 2);
  ASSERT_EQ(got.nickcount, 1) << "the piece's own nicks stay";
  EXPECT_NEAR(got.nickcentres[0], 5, 1e-4);
  // Nicks are replaced, not merged: the piece's own nick at 5 goes, the source's nick at 70
  // becomes 30, the one at 30 falls before the piece, and the width changes from 1 to 2.
  takenicksfrom(piece, &source, 40);
  copybridgedata(asline(piece)->bridgekind, asline(piece)->bridge, &got);
  ASSERT_EQ(got.nickcount, 1);
  EXPECT_NEAR(got.nickcentres[0], 30, 1e-4);
  EXPECT_FLOAT_EQ(got.nickwidth, 2);
  EXPECT_EQ(got.count, 2) << "the bridges stay";
  ideleteitem_impl(&piece);
  ideleteitem_impl(&whole);
}

}  // namespace

namespace {

TEST(BridgedPieces, GapsAloneLeaveTheMarksOut) {
  for (const int style : {0, 1, 4, 11}) {
    zitem* rule = bridgedrule({25, 75}, 2, style);
    zitem* marked = nullptr;
    bridgedlines(rule, -1, 0.5f, &marked);
    std::vector<zspan> along;
    for (const zitem* it = marked; it != nullptr; it = it->next) {
      const zgeomline& g = asline(it)->geom;
      // Keeps only straight items lying on the rule itself, which filters out the marks of each
      // style. What remains is the expected result of cutting the gaps alone.
      if (std::fabs(g.starty) < 1e-5f && std::fabs(g.endy) < 1e-5f && g.radius <= 0)
        along.push_back({g.startx, g.endx, 5, 7});
    }
    idelitemlist_impl(&marked);
    // From here the list owns the rule. The call below replaces it by its pieces, so the old
    // pointer must not be used or deleted again.
    zitem* list = rule;
    EXPECT_TRUE(applybridgegaps(0.5f, &list)) << style;
    expectspans(list, along);
    EXPECT_EQ(countlist(list), 3) << style;
    EXPECT_FALSE(applybridgegaps(0.5f, &list)) << "no bridges are left";
    idelitemlist_impl(&list);
  }
}

}  // namespace

namespace {

// A quarter arc of radius 10 about the origin, one bridge of width 2 at its
// middle, run counter-clockwise (sense 1) or clockwise (sense -1).
zitem* bridgedarc(float sense) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_LINE);
  zlineitem* arc = asline(it);
  arc->typecode = 5;
  arc->geom.radius = 10;
  arc->geom.startx = sense > 0 ? 10.0f : 0.0f;
  arc->geom.starty = sense > 0 ? 0.0f : 10.0f;
  arc->geom.endx = sense > 0 ? 0.0f : 10.0f;
  arc->geom.endy = sense > 0 ? 10.0f : 0.0f;
  // The direction lives in the sign of the sweep, while the length stays positive for both senses.
  arc->geom.sweep = sense * kPi / 2;
  arc->geom.length = 10 * kPi / 2;
  static zbridgedata rec;
  std::memset(&rec, 0, sizeof rec);
  rec.kind = 3;
  rec.count = 1;
  rec.width = 2;
  rec.centres[0] = arc->geom.length / 2;
  setitembridges(&rec, it);
  return it;
}

TEST(BridgedPieces, ArcRulePiecesStayArcsOfTheRuleInItsSense) {
  for (const float sense : {1.0f, -1.0f}) {
    zitem* rule = bridgedarc(sense);
    const zgeomline whole = asline(rule)->geom;
    zitem* out = nullptr;
    bridgedlines(rule, -1, 0, &out);
    ASSERT_EQ(countlist(out), 2) << sense;
    // The bridge width is measured along the arc. Half the length is 7.854, less half the width 1
    // leaves 6.854, and divided by the radius 10 each piece sweeps about 0.685.
    const float each = (whole.length / 2 - 1) / 10;
    for (const zitem* it = out; it != nullptr; it = it->next) {
      const zgeomline& g = asline(it)->geom;
      EXPECT_NEAR(g.radius, 10, 1e-3) << sense;
      EXPECT_NEAR(g.centrex, 0, 1e-3) << sense;
      EXPECT_NEAR(g.centrey, 0, 1e-3) << sense;
      EXPECT_NEAR(g.sweep, sense * each, 1e-4) << sense;
      EXPECT_NEAR(g.length, 10 * each, 1e-3) << sense;
    }
    const zgeomline& first = asline(out)->geom;
    const zgeomline& last = asline(out->next)->geom;
    // The outer ends are compared more tightly than the rest, since the pieces must still meet the
    // rule's neighbours there.
    EXPECT_FLOAT_EQ(first.startx, whole.startx);
    EXPECT_FLOAT_EQ(first.starty, whole.starty);
    EXPECT_FLOAT_EQ(last.endx, whole.endx);
    EXPECT_FLOAT_EQ(last.endy, whole.endy);
    idelitemlist_impl(&out);
    ideleteitem_impl(&rule);
  }
}

// Marks of one bridge of width 2 at 50 on the straight rule, mark depth 0.5
// for the deep styles: the items between the two pieces.
TEST(BridgedPieces, MarksOfTheNotchedAndRoundStyles) {
  struct zmark {
    float sx, sy, ex, ey;
  };
  struct zcase {
    int style;
    std::vector<zmark> marks;
  };
  // Height at which a circle of radius 1.8229166 about the bridge centre crosses x = 49 and x =
  // 51, one unit to either side: about 1.524.
  const float k = std::sqrt(1.8229166f * 1.8229166f - 1.0f);
  const std::vector<zcase> cases = {
      {30, {{49, 0, 49, -0.5f}, {49, -0.5f, 51, -0.5f}, {51, -0.5f, 51, 0}}},
      {31, {{49, 0, 50, -0.5f}, {50, -0.5f, 51, 0}}},
      {4, {{49, k, 49, -k}, {51, -k, 51, k}}},
  };
  for (const zcase& c : cases) {
    zitem* rule = bridgedrule({50}, 2, c.style, {}, 0.5f);
    zitem* out = nullptr;
    bridgedlines(rule, -1, 0, &out);
    // The two pieces of the rule enclose the marks. Stopping here on a wrong count also keeps the
    // walk below from running off the list.
    ASSERT_EQ(countlist(out), static_cast<int>(c.marks.size()) + 2) << c.style;
    // Half the gap. Style 4 opens it to the full radius of its arcs, so the first piece ends at
    // about 48.177 and not at 49.
    const float gap = c.style == 4 ? 1.8229166f : 1.0f;
    EXPECT_NEAR(asline(out)->geom.endx, 50 - gap, 1e-4) << c.style;
    const zitem* it = out->next;
    for (const zmark& m : c.marks) {
      const zgeomline& g = asline(it)->geom;
      EXPECT_NEAR(g.startx, m.sx, 1e-4) << c.style;
      EXPECT_NEAR(g.starty, m.sy, 1e-4) << c.style;
      EXPECT_NEAR(g.endx, m.ex, 1e-4) << c.style;
      EXPECT_NEAR(g.endy, m.ey, 1e-4) << c.style;
      EXPECT_EQ(asline(it)->typecode, 5) << c.style;
      if (c.style == 4) {
        // Round marks: arcs about the bridge centre that bulge out to the
        // gap's ends.
        EXPECT_NEAR(g.centrex, 50, 1e-4);
        EXPECT_NEAR(g.centrey, 0, 1e-4);
        EXPECT_NEAR(g.radius, 1.8229166f, 1e-4);
        // A sweep of about 1.98 shows that each arc takes the outward way round, through the gap's
        // end; the positive sign fixes its direction.
        EXPECT_GT(g.sweep, kPi / 2);
      }
      it = it->next;
    }
    EXPECT_NEAR(asline(it)->geom.startx, 50 + gap, 1e-4) << c.style;
    idelitemlist_impl(&out);
    ideleteitem_impl(&rule);
  }
}

TEST(BridgedPieces, ABridgePastTheEndLeavesTheWholeRuleUnmarked) {
  // The gap would run from 100 to 102 and so only begins where the rule ends. Style 1 would
  // normally draw two cross marks, so a single span also shows that none were added.
  zitem* rule = bridgedrule({101}, 2, 1);
  zitem* out = nullptr;
  bridgedlines(rule, -1, 0, &out);
  expectspans(out, {{0, 100, 5, 7}});
  idelitemlist_impl(&out);
  ideleteitem_impl(&rule);
}

}  // namespace
