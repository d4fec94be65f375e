// Crease selection for counter work: chains split at cuts, crossings and
// bends, the obstacle rules of designs and embedded designs.
#include "core/mfg/creaseselect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/creaseendgaps.h"
#include "tests/core/model/designfixture.h"
#include "tests/core/style/stylefixture.h"

namespace {

// Runs crease selection on a small drawn design. A test draws rules with rule(), code 2 for a
// crease and 1 for a cut, then either compares the sorted lengths from chains() or calls
// selectcreases itself when it needs the items, the groups or the error record.
class CreaseSelect : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    definevarbyname(&doc, "CNTP.");
    setrealvarbyname(&doc, "CNTP.WGAL", 45);
    // The defining and setting above may leave a message behind; clearing it makes a later msgok()
    // speak for the test's own work.
    clearmsg();
  }
  // Adds a straight rule to the root section of d, which need not be the fixture's document. The
  // item number comes from next_, which climbs by 100 over the whole test, so two rules of one
  // test do not share a number.
  void rule(zdoc_tag* d, float x0, float y0, float x1, float y1, int16_t code) {
    zitem* l = line(next_, x0, y0, x1, y1, code);
    asline(l)->pointage = 2;
    next_ += 100;
    additemnode(d, l, d->rootsection, nullptr);
  }
  // Selects the creases of doc against its cuts and returns one length per chain, shortest first.
  // Both the groups and the obstacle tree belong to this method and are freed here, so a test may
  // call it again with another minimum.
  std::vector<float> chains(float minimum = 1) {
    zitemtree* cuts = obstacletree(&doc, 1);
    zitemgroup* groups = nullptr;
    zenviron env;
    initenviron(&doc, doc.rootsection, &env);
    selectcreases(&env, &doc, 0.1f, cuts, 0.127f, minimum, nullptr, &groups, nullptr);
    std::vector<float> lengths;
    for (zitemgroup* g = groups; g != nullptr; g = g->next) lengths.push_back(listlength(g->items));
    freeitemgroups(groups);
    ideletetree_impl(&cuts);
    // Sorting frees the tests from the order in which the groups are found: got[0] is the shortest
    // chain.
    std::sort(lengths.begin(), lengths.end());
    return lengths;
  }
  int next_ = 100;
};

// The crease is 20 long. The cut at x 8 divides it into 8 and 12, while the one at x 20 touches
// its end and must not split off an empty third piece.
TEST_F(CreaseSelect, CutsSplitCreasesInTheMiddleOnly) {
  rule(&doc, 0, 0, 20, 0, 2);
  rule(&doc, 8, 0, 8, 10, 1);   // meets the crease in its middle
  rule(&doc, 20, 0, 20, 10, 1); // meets its end
  const std::vector<float> got = chains();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0], 8, 1e-3);
  EXPECT_NEAR(got[1], 12, 1e-3);
  EXPECT_TRUE(msgok());
}

// The same cut at x 8 as in the splitting test, but with the checking flag set and an error record
// passed. The split is then reported as code 30 instead of being carried out quietly, and the
// group list stays null.
TEST_F(CreaseSelect, CheckingReportsSplitsInsideItems) {
  rule(&doc, 0, 0, 20, 0, 2);
  rule(&doc, 8, 0, 8, 10, 1);
  zitemtree* cuts = obstacletree(&doc, 1);
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  zlaserprocesserrors errors;
  initlaserprocesserrors(&errors);
  zitemgroup* groups = nullptr;
  selectcreases(&env, &doc, 0.1f, cuts, 0.127f, 1, nullptr, &groups, nullptr, true, &errors);
  EXPECT_EQ(groups, nullptr) << "faults found: no chains";
  ASSERT_EQ(laserreportcount(&errors), 1);
  EXPECT_EQ(laserreportcode(&errors, 0), 30);
  freelaserprocesserrors(&errors);
  ideletetree_impl(&cuts);
}

TEST_F(CreaseSelect, CheckingReportsCrossingAndOverlappingCreases) {
  // Each second crease is laid against the first, which runs from (0, 0) to (20, 0). Sharing just
  // the end point (20, 0) is the one case that must not give code 29.
  struct {
    const char* what;
    float b[4];
    bool kind29;
  } cases[] = {
      {"crossing", {10, -5, 10, 5}, true},
      {"lying along", {5, 0, 15, 0}, true},
      {"end to end", {20, 0, 30, 0}, false},
  };
  for (const auto& c : cases) {
    // A fresh document per case keeps the rules of one case from meeting those of the next. It is
    // built by hand, so the loaded flag, the root section and the CNTP. variables have to be in
    // place before rules are added and selected.
    zdoc_tag d{};
    initdoc(&d);
    d.loaded = 1;
    d.rootsection = newnamedtreenode("");
    definevarbyname(&d, "CNTP.");
    setcurdoc(&d);
    rule(&d, 0, 0, 20, 0, 2);
    rule(&d, c.b[0], c.b[1], c.b[2], c.b[3], 2);
    zenviron env;
    initenviron(&d, d.rootsection, &env);
    zlaserprocesserrors errors;
    initlaserprocesserrors(&errors);
    zitemgroup* groups = nullptr;
    // No obstacle tree is passed, so whatever is reported comes from the creases themselves.
    selectcreases(&env, &d, 0.1f, nullptr, 0.127f, 1, nullptr, &groups, nullptr, true, &errors);
    bool found = false;
    // Looks for code 29 anywhere in the record, so the test does not depend on how many reports
    // there are or on their order.
    for (int k = 0; k < laserreportcount(&errors); ++k) found = found || laserreportcode(&errors, k) == 29;
    EXPECT_EQ(found, c.kind29) << c.what;
    if (c.kind29) EXPECT_EQ(groups, nullptr) << c.what;
    else EXPECT_NE(groups, nullptr) << c.what;
    freeitemgroups(groups);
    freelaserprocesserrors(&errors);
    // The fixture's document becomes current again before d is freed; otherwise the current
    // document would be one that no longer exists.
    setcurdoc(&doc);
    freedoc(&d);
  }
  clearmsg();
}

TEST_F(CreaseSelect, ContactAtABendSplitsAtTheJoint) {
  // A cut that stops just short of the second piece passes 0.05 beyond the
  // end of the first: a contact, split at the joint, not beside it.
  rule(&doc, 0, 0, 10, 0, 2);
  // This piece climbs at 45 degrees, so at x 10.05 it is at y 0.05 and the cut's tip at 0.03 ends
  // 0.02 below it.
  rule(&doc, 10, 0, 17, 7, 2);
  rule(&doc, 10.05f, -5, 10.05f, 0.03f, 1);
  const std::vector<float> got = chains();
  ASSERT_EQ(got.size(), 2u);
  // Sorting puts the second piece first: 7 times the root of 2 is about 9.9, just under 10. A
  // split made 0.05 beside the joint would miss the tolerance of 0.002.
  EXPECT_NEAR(got[0], 7 * std::sqrt(2.0f), 2e-3);
  EXPECT_NEAR(got[1], 10, 2e-3);
}

// A design with a rule type table.
class CombinationCreases : public StyleTest {};

TEST_F(CombinationCreases, LeftOutOrTakenWholeByTheirSetting) {
  // A special rule whose generic type is a cut-crease is the only crease.
  definevarbyname(&doc, "CNTP.");
  // Gives type 41 the generic type 5. Selection has to find the crease through this entry, as the
  // drawn code is not 2.
  entry(1, {{"TCODE", 41}, {"GENTP", 5}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Cut crease");
  zitem* special = rule(0, 0, 30, 0, 41);
  // Unlike the helper of CreaseSelect, this rule() hands the item back, so the test numbers it and
  // adds it to the design itself.
  asline(special)->itemnum = 100;
  additemnode(&doc, special, doc.rootsection, nullptr);
  zcounterparams params;
  // Zeroes the whole record so that a field the test does not set cannot hold a chance value; wgal
  // and ccseg are then filled in.
  std::memset(&params, 0, sizeof params);
  params.wgal = 45;
  // Runs the selection anew with the given ccseg and returns the number of chains. The lambda
  // writes into the shared params, so each call leaves its ccseg there until the next one.
  auto count = [&](int ccseg) {
    params.ccseg = ccseg;
    zenviron env;
    initenviron(&doc, doc.rootsection, &env);
    zitemgroup* groups = nullptr;
    selectcreases(&env, &doc, 0.1f, nullptr, 0.127f, 1, &params, &groups, nullptr);
    const int n = countitemgroups(groups);
    freeitemgroups(groups);
    return n;
  };
  EXPECT_EQ(count(0), 1) << "taken whole";
  EXPECT_EQ(count(3), 0) << "left out: no chains";
  // Finding no chains with ccseg 3 is an ordinary result and must not raise a message.
  EXPECT_TRUE(msgok()) << code();
}

// Three pieces of 10 in a row with a cut at x 20. The joint at x 10 disappears in the merge, the
// one at x 20 has to survive as a chain boundary. The test selects directly because it needs item
// counts, which chains() does not return.
TEST_F(CreaseSelect, CollinearPiecesMergeButNotAtSplits) {
  rule(&doc, 0, 0, 10, 0, 2);
  rule(&doc, 10, 0, 20, 0, 2);
  rule(&doc, 20, 0, 30, 0, 2);
  rule(&doc, 20, 0, 20, 10, 1);  // a cut at the second joint
  zitemtree* cuts = obstacletree(&doc, 1);
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  zitemgroup* groups = nullptr;
  selectcreases(&env, &doc, 0.1f, cuts, 0.127f, 1, nullptr, &groups, nullptr);
  ASSERT_EQ(countitemgroups(groups), 2);
  // Relies on the first group being the one that starts at x 0; the group behind the cut is 10
  // long and would fail the length check below.
  EXPECT_EQ(countlist(groups->items), 1) << "the first two pieces are one item";
  EXPECT_NEAR(listlength(groups->items), 20, 1e-3);
  freeitemgroups(groups);
  ideletetree_impl(&cuts);
}

// A line and a flat arc running on along it become one straight crease; a
// line and an arc that bends away stay two.
TEST_F(CreaseSelect, ALineAndAFlatArcAlongItMerge) {
  // At y 0 the arc rises 0.002 from its chord, at y 50 it rises 0.5.
  for (float y : {0.0f, 50.0f}) {
    rule(&doc, 0, y, 10, y, 2);
    // The item starts as a straight line to get its number and type; its geometry is then replaced
    // by an arc through three points, and the length is worked out again to match.
    zitem* a = line(next_, 10, y, 20, y, 2);
    next_ += 100;
    // With a chord of 10, a rise of 0.002 means a radius of about 6250, and a rise of 0.5 one of
    // about 25.
    const zcoord_tag s{10, y}, m{15, y + (y > 0 ? 0.5f : 0.002f)}, e{20, y};
    arc3points(&s, &m, &e, &asline(a)->geom);
    calcgeomlength(&asline(a)->geom);
    asline(a)->pointage = 2;
    additemnode(&doc, a, doc.rootsection, nullptr);
  }
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  zitemgroup* groups = nullptr;
  selectcreases(&env, &doc, 0.1f, nullptr, 0.127f, 1, nullptr, &groups, nullptr);
  ASSERT_EQ(countitemgroups(groups), 2);
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    // The flat pair lies at y 0 and the bent one at y 50 and above, so 25 tells the groups apart
    // whatever their order.
    const bool flat = g->extent.ymax < 25;
    EXPECT_EQ(countlist(g->items), flat ? 1 : 2) << (flat ? "flat" : "bent");
    if (flat) {
      // A negative radius marks a straight line, so the merged item must not have kept the arc's
      // radius.
      EXPECT_LT(asline(g->items)->geom.radius, 0.0f) << "one straight line";
    }
  }
  freeitemgroups(groups);
}

// The second piece is 0.05 long and ends at the cut at x 10.05. Checking gives a single report,
// code 28, and returns no chains.
TEST_F(CreaseSelect, CheckingReportsShortPiecesAtCuts) {
  rule(&doc, 0, 0, 10, 0, 2);
  rule(&doc, 10, 0, 10.05f, 0, 2);
  rule(&doc, 10.05f, -5, 10.05f, 5, 1);
  zitemtree* cuts = obstacletree(&doc, 1);
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  zlaserprocesserrors errors;
  initlaserprocesserrors(&errors);
  zitemgroup* groups = nullptr;
  selectcreases(&env, &doc, 0.1f, cuts, 0.127f, 1, nullptr, &groups, nullptr, true, &errors);
  ASSERT_EQ(laserreportcount(&errors), 1);
  EXPECT_EQ(laserreportcode(&errors, 0), 28);
  EXPECT_EQ(groups, nullptr);
  freelaserprocesserrors(&errors);
  ideletetree_impl(&cuts);
}

// The two meet at (10, 5), the middle of both, which leaves two chains of 10 and two of 5.
TEST_F(CreaseSelect, CrossingCreasesSplitEachOther) {
  rule(&doc, 0, 5, 20, 5, 2);
  rule(&doc, 10, 0, 10, 10, 2);
  EXPECT_EQ(chains().size(), 4u);
}

TEST_F(CreaseSelect, NearlyCollinearCreasesDoNotSplit) {
  rule(&doc, 0, 0, 40, 0, 2);
  // It falls by 4 over 40, about 5.7 degrees, and meets the other crease at x 30. Both stay whole,
  // so there are two chains and not four.
  rule(&doc, 0, 3, 40, -1, 2);  // crosses at under 6 degrees
  EXPECT_EQ(chains().size(), 2u);
}

// All four pieces are 10 long. The turn of 60 degrees leaves two chains of 10 and the turn of 30
// degrees joins its pieces into one of 20, which sorting puts last.
TEST_F(CreaseSelect, SharpTurnsMakeTwoChains) {
  rule(&doc, 0, 0, 10, 0, 2);
  rule(&doc, 10, 0, 15, 8.66f, 2);  // turns by 60 degrees
  rule(&doc, 0, 30, 10, 30, 2);
  rule(&doc, 10, 30, 18.66f, 35, 2);  // turns by 30 degrees
  const std::vector<float> got = chains();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NEAR(got[2], 20, 1e-2) << "the gentle turn stays one chain";
}

TEST_F(CreaseSelect, ShortChainsAreDropped) {
  rule(&doc, 0, 0, 3, 0, 2);
  rule(&doc, 0, 10, 30, 10, 2);
  // The chain of 3 falls below the minimum of 5; a minimum of 50 drops the one of 30 as well and
  // leaves an empty result.
  EXPECT_EQ(chains(5).size(), 1u);
  EXPECT_TRUE(chains(50).empty());
}

// The minimum has to be applied after the splitting. Were the crease of 4 removed first, the long
// one would come back as one chain of 30 instead of two of 15.
TEST_F(CreaseSelect, ADroppedShortCreaseStillSplitsTheOneItCrosses) {
  rule(&doc, 0, 10, 30, 10, 2);
  rule(&doc, 15, 8, 15, 12, 2);  // too short to keep, crosses in the middle
  const std::vector<float> got = chains(5);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0], 15, 1e-3);
  EXPECT_NEAR(got[1], 15, 1e-3);
}

TEST_F(CreaseSelect, ObstaclesOfDesignsAndEmbeddedDesigns) {
  // Counts the leaves with a stack of its own. Null children are pushed too and skipped when taken
  // off, which also makes a null tree count as 0.
  auto count = [](zitemtree* t) {
    int n = 0;
    std::vector<zitemtree*> stack{t};
    while (!stack.empty()) {
      zitemtree* x = stack.back();
      stack.pop_back();
      if (x == nullptr) continue;
      if (x->kind == TREE_LEAF) {
        ++n;
        // Obstacles carry type 1 in the tree even though they were drawn with codes 3, 93 and 94.
        EXPECT_EQ(asline(x->item)->typecode, 1);
        continue;
      }
      stack.push_back(x->left);
      stack.push_back(x->right);
    }
    return n;
  };
  rule(&doc, 0, 0, 10, 0, 3);
  rule(&doc, 0, 5, 10, 5, 93);
  rule(&doc, 0, 7, 10, 7, 94);
  zitemtree* t = obstacletree(&doc, 1);
  EXPECT_EQ(count(t), 2) << "strip and carrier rules, not the perforation";
  ideletetree_impl(&t);

  // For an embedded design the choice turns round: code 3 is an obstacle and 93 is not. Its root
  // section and work environment are set up here before rules are added to it.
  zdoc_tag* e = addembeddoc(&doc, "PART.DES");
  e->loaded = 1;
  e->rootsection = newnamedtreenode("");
  initenviron(e, e->rootsection, &e->workenv);
  rule(e, 0, 0, 10, 0, 3);
  rule(e, 0, 5, 10, 5, 93);
  t = obstacletree(e, 1);
  EXPECT_EQ(count(t), 1) << "the perforation only";
  ideletetree_impl(&t);
}

// Existing channel outlines count as obstacles only on the layers the view
// shows.
TEST_F(CreaseSelect, ChannelOutlinesOfHiddenLayersAreNoObstacles) {
  // Sections C1 and C2 get the numbers 100 and 200, with one line of type 100 in each.
  for (int k = 0; k < 2; ++k) {
    zitemtree* layer = addsection(doc.rootsection, ("C" + std::to_string(k + 1)).c_str(), 100 * (k + 1));
    additemnode(&doc, line(100, 0, 10.0f * k, 20, 10.0f * k, 100), layer, nullptr);
  }
  auto count = [&] {
    // The second argument is 0 here, where the crease tests pass 1. The tree may come back null,
    // which is counted as no items.
    zitemtree* t = obstacletree(&doc, 0);
    zitem* items = t != nullptr ? copysectionitems(t) : nullptr;
    const int n = countlist(items);
    idelitemlist_impl(&items);
    ideletetree_impl(&t);
    return n;
  };
  EXPECT_EQ(count(), 2);
  // The range goes by section number: both lines have the item number 100, so matching on that
  // would let them both through.
  appendselrange(&view.viewfilter, SELK_ITEMS, 100, 100);
  EXPECT_EQ(count(), 1) << "the second layer is not shown";
}

// Only the layers the view shows give creases and cuts; a filter given by
// the caller names its own layers.
TEST_F(CreaseSelect, OnlyTheLayersTheViewShowsAreSearched) {
  // Three layers: two creases and a cut through both.
  const float rules[3][5] = {{0, 0, 20, 0, 2}, {0, 10, 30, 10, 2}, {8, -5, 8, 15, 1}};
  for (int k = 0; k < 3; ++k) {
    zitemtree* layer = addsection(doc.rootsection, ("L" + std::to_string(k + 1)).c_str(), 100 * (k + 1));
    zitem* l = line(100, rules[k][0], rules[k][1], rules[k][2], rules[k][3], static_cast<int16_t>(rules[k][4]));
    asline(l)->pointage = 2;
    additemnode(&doc, l, layer, nullptr);
  }
  // The cut at x 8 crosses both creases and gives 8 and 12 from the first, 8 and 22 from the
  // second.
  EXPECT_EQ(chains().size(), 4u) << "every layer: both creases cut in two";
  appendselrange(&view.viewfilter, SELK_ITEMS, 100, 200);
  const std::vector<float> shown = chains();
  ASSERT_EQ(shown.size(), 2u) << "the cut's layer is not shown";
  EXPECT_NEAR(shown[0], 20, 1e-3);
  EXPECT_NEAR(shown[1], 30, 1e-3);
  zseldata filter;
  iinitseldata_impl(&filter);
  // The view shows sections 100 to 200 and this filter names 200 to 300. The crease in section 100
  // must stay out although the view shows it, and section 300 holds a cut, which the type set "2"
  // leaves out.
  appendselrange(&filter, SELK_ITEMS, 200, 300);
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  zitem* creases = collectrulesbyset(&filter, &env, "2", false);
  ASSERT_NE(creases, nullptr);
  EXPECT_EQ(creases->next, nullptr);
  EXPECT_NEAR(listlength(creases), 30, 1e-3);
  idelitemlist_impl(&creases);
  idelseldata_impl(&filter);
  EXPECT_TRUE(msgok());
}

// The crease marks take a filter's section classes in place of the
// default ones; without asking, the default classes hold.
TEST_F(CreaseSelect, FilterClassesReplaceTheDefaultOnesWhenAsked) {
  const int16_t classes[2] = {0, 5};
  for (int k = 0; k < 2; ++k) {
    zitemtree* layer = addsection(doc.rootsection, ("L" + std::to_string(k + 1)).c_str(), 100 * (k + 1), classes[k]);
    // The creases are 20 and 30 long, so the length alone tells which section class was taken.
    zitem* l = line(100, 0, 10.0f * static_cast<float>(k), 20.0f + 10.0f * static_cast<float>(k),
                    10.0f * static_cast<float>(k), 2);
    additemnode(&doc, l, layer, nullptr);
  }
  zseldata filter;
  iinitseldata_impl(&filter);
  appendselrange(&filter, SELK_CLASSES, 5, 5);
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  // Not asked, the filter's class 5 is ignored and the class 0 section gives 20; asked, class 5
  // replaces the defaults and gives 30.
  for (bool asked : {false, true}) {
    zitem* creases = collectrulesbyset(&filter, &env, "2", false, asked);
    ASSERT_NE(creases, nullptr);
    EXPECT_EQ(creases->next, nullptr);
    EXPECT_NEAR(listlength(creases), asked ? 30 : 20, 1e-3);
    idelitemlist_impl(&creases);
  }
  idelseldata_impl(&filter);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

// A half circle of radius 10 drawn in a cut-crease rule (cuts and crease
// gaps of 1): the inner crease pieces move each end by the offset, on the
// circle, and a first piece keeps the rule's start.
TEST_F(CombinationCreases, ArcPiecesMoveEachEndOnTheirCircle) {
  definevarbyname(&doc, "CNTP.");
  entry(1, {{"TCODE", 41}, {"GENTP", 5}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"GAPTP", 2}}, "Cut crease");
  struct Case {
    int ccseg;
    // For ccseg 1 the piece of 1 gains the offset of 0.2 at both ends: 1 + 2 * 0.2 = 1.4.
    float inner;  // length of a crease piece between two others
  } cases[] = {{1, 1.4f}, {2, 0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ccseg);
    zlineitem* a = newlinexy(10, 0, -10, 0);
    // The item is made as a straight line along the diameter, so radius, sweep and length have to
    // be set by hand to turn it into the half circle.
    a->geom.radius = 10;
    a->geom.sweep = 3.14159265f;
    a->geom.length = 10 * 3.14159265f;
    a->typecode = 41;
    a->pointage = 2;
    zcounterparams params;
    std::memset(&params, 0, sizeof params);
    params.wgal = 45;
    params.ccseg = c.ccseg;
    params.ccoff = 0.2f;
    params.chwwg = params.chwxg = 1;
    zitem* out = combinationcreasepieces(&doc, &params, a);
    // With fewer than three pieces there is none between two others, and the loop below reads
    // out->next.
    ASSERT_GE(countlist(out), 3);
    if (c.ccseg == 1) {
      // Lengthened at its inner end only (a shortened first piece is gone).
      EXPECT_NEAR(asline(out)->geom.startx, 10, 1e-4) << "the first piece keeps the rule's start";
      EXPECT_NEAR(asline(out)->geom.starty, 0, 1e-4);
    }
    int inner = 0;
    // Leaves out the first and last pieces, which have an end on the end of the rule and so need
    // not have the inner length.
    for (zitem* i = out->next; i != nullptr && i->next != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      if (g.radius <= 0) continue;
      ++inner;
      EXPECT_NEAR(g.length, c.inner, 1e-3);
      EXPECT_NEAR(std::hypot(g.startx, g.starty), 10, 1e-3);
      EXPECT_NEAR(std::hypot(g.endx, g.endy), 10, 1e-3);
      // An arc of length L on radius 10 has a chord of 20 sin(L / 20), about 1.399 for 1.4. This
      // catches a piece whose length was changed without its end points moving along.
      EXPECT_NEAR(std::hypot(g.endx - g.startx, g.endy - g.starty), 20 * std::sin(c.inner / 20), 1e-3);
    }
    // Keeps the test from passing when the loop met no arc piece at all.
    EXPECT_GT(inner, 0);
    idelitemlist_impl(&out);
  }
}

}  // namespace
