// Crease end gaps written into the design items under each crease, and the
// verb SHORTCRE that sets them for all creases or one end.
#include "core/mfg/creaseendgaps.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/counterchannels.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/rulequeries.h"
#include "core/style/ruletypes.h"
#include "tests/core/ws/cmdfixture.h"
#include "wastefixture.h"

namespace {

// Each test draws numbered rules into the design D, sets the gaps through the verb SHORTCRE or the
// functions behind it, and reads them back by item number. The lookup is made anew after a run, as
// a run can merge or remove items. live_ is taken once the design is open, so TearDown sees just
// what the test itself did to the searches.
class CreaseEnds : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    // run() gives a message code of six characters; six blanks mean that the command went through.
    ASSERT_EQ(run("NEW D"), "      ");
    live_ = livesearchstates();
  }
  void TearDown() override {
    EXPECT_EQ(livesearchstates(), live_);
    CmdDocTest::TearDown();
  }
  zlineitem* add(const char* path, int n, float x1, float y1, float x2, float y2, int16_t type, int16_t pointage) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->itemnum = static_cast<uint16_t>(n);
    l->typecode = type;
    l->pointage = pointage;
    additemnode(&doc_, l, sec(path), nullptr);
    return l;
  }
  // A box of cuts with a crease across it from cut to cut.
  void box() {
    // The outline is 10 wide and 20 high: a crease at x 5 from y 0 to 20 is 20 long and meets a
    // cut at either end.
    add(":D", 100, 0, 0, 10, 0, 1, 2);
    add(":D", 200, 10, 0, 10, 20, 1, 2);
    add(":D", 300, 10, 20, 0, 20, 1, 2);
    add(":D", 400, 0, 20, 0, 0, 1, 2);
  }
  zlineitem* item(const char* path, int n) {
    zitemtree* node = nullptr;
    finditembynum(sec(path), n, &node);
    return node != nullptr && node->kind == TREE_LEAF ? asline(node->item) : nullptr;
  }
  int live_ = 0;
};

TEST(GapLists, TidyAndSubranges) {
  zgaplists l;
  l.bridges = {{5, 1}, {0.4f, 1}, {5.2f, 1}, {9.8f, 1}};
  // On a rule of length 10 with bridges 1 wide, the one at 0.4 would begin at -0.1, the one at 9.8
  // would end at 10.3, and the one at 5.2 overlaps the bridge at 5, which comes first in the list
  // and stays.
  tidybridgelist(&l, 10);
  ASSERT_EQ(l.bridges.size(), 1u) << "too near the ends or crowding";
  EXPECT_FLOAT_EQ(l.bridges[0].position, 5);
  l.bridges = {{1, 2}, {4, 1}, {9, 2}};
  // Positions are counted from the start of the part: for 3 to 10, 4 becomes 1 and 9 becomes 6,
  // while the bridge at 1 is left out.
  const zgaplists part = subrangebridges(l, false, 3, 10, true);
  ASSERT_EQ(part.bridges.size(), 2u);
  EXPECT_FLOAT_EQ(part.bridges[0].position, 1);
  EXPECT_FLOAT_EQ(part.bridges[1].position, 6);
  // Read backwards over 0 to 5, a position p becomes 5 - p: 4 gives 1 and 1 gives 4, and the list
  // comes out in rising order again.
  const zgaplists back = subrangebridges(l, true, 0, 5, true);
  ASSERT_EQ(back.bridges.size(), 2u);
  EXPECT_FLOAT_EQ(back.bridges[0].position, 1) << "the item running back meets 4 first";
  EXPECT_FLOAT_EQ(back.bridges[1].position, 4);
}

TEST_F(CreaseEnds, NickWidthGivesNicksAndBridgesAtBothEnds) {
  box();
  add(":D", 500, 5, 0, 5, 20, 2, 2);
  EXPECT_EQ(run("SHORTCRE NICKWIDTH 1 SECTION :D"), "      ");
  const zgaplists l = readgaplists(item(":D", 500));
  ASSERT_EQ(l.bridges.size(), 2u);
  ASSERT_EQ(l.nicks.size(), 2u);
  // A position is the middle of the gap, so a gap 1 wide at the start sits at 0.5 and one at the
  // end of the 20 long crease at 19.5.
  EXPECT_FLOAT_EQ(l.bridges[0].position, 0.5f);
  EXPECT_FLOAT_EQ(l.bridges[0].width, 1.0f);
  EXPECT_FLOAT_EQ(l.bridges[1].position, 19.5f);
  EXPECT_FLOAT_EQ(l.nicks[1].width, 1.0f);
  // Again: the end entries are replaced, not doubled.
  EXPECT_EQ(run("SHORTCRE NICKWIDTH 1 SECTION :D"), "      ");
  EXPECT_EQ(readgaplists(item(":D", 500)).bridges.size(), 2u);
  // The cuts are left alone.
  EXPECT_TRUE(readgaplists(item(":D", 100)).bridges.empty());
}

// A crease on a cut-and-crease rule whose cuts reach its ends (a negative
// land) runs on into the cut there: its ends get no bridge or nick. A
// plain crease beside it gets both at both ends.
TEST_F(CreaseEnds, ClosedEndsOfCombinationRules) {
  deftypesrecord(&doc_);
  float count = 0;
  getrealvarbyname(&doc_, "TYPES.NTYPE", &count);
  clearmsg();
  // The new type goes in behind the existing ones. Its count has to be raised and the table loaded
  // again before a rule of type 42 is drawn and measured.
  const std::string entry = "TYPES.TP" + std::to_string(static_cast<int>(count) + 1) + ".";
  definevarbyname(&doc_, entry.c_str());
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, float>>{
           {"TCODE", 42}, {"GENTP", 5}, {"CUT", 2}, {"GAP", 1}, {"LAND", -0.5f}, {"GAPTP", 2}}) {
    const std::string path = entry + name;
    setrealvarbyname(&doc_, path.c_str(), value);
  }
  settextvarbyname(&doc_, (entry + "NAME$").c_str(), "Cut crease");
  setrealvarbyname(&doc_, "TYPES.NTYPE", count + 1);
  loadruletypes(&doc_);
  clearmsg();
  box();
  add(":D", 500, 3, 0, 3, 20, 42, 2);
  add(":D", 600, 7, 0, 7, 20, 2, 2);
  EXPECT_EQ(run("SHORTCRE NICKWIDTH 1 SECTION :D"), "      ");
  EXPECT_EQ(readgaplists(item(":D", 600)).nicks.size(), 2u);
  const zgaplists combined = readgaplists(item(":D", 500));
  EXPECT_TRUE(combined.nicks.empty());
  EXPECT_TRUE(combined.bridges.empty());
}

TEST_F(CreaseEnds, ACreaseOfThreeItemsGetsItsEndsOnTheOuterItems) {
  box();
  add(":D", 500, 5, 0, 5, 6, 2, 2);
  zlineitem* middle = add(":D", 600, 5, 6, 5, 14, 2, 2);
  // The crease runs from y 0 to 20, this item from 20 down to 14. The gap at the far end of the
  // crease, round y 19.5, is therefore 0.5 from the item's own start.
  add(":D", 700, 5, 20, 5, 14, 2, 2);  // runs against the crease
  zgaplists own;
  own.bridges = {{4, 1}};
  storegaplists(middle, own);
  EXPECT_EQ(run("SHORTCRE NICKWIDTH 1 SECTION :D"), "      ");
  const zgaplists first = readgaplists(item(":D", 500));
  const zgaplists mid = readgaplists(item(":D", 600));
  const zgaplists last = readgaplists(item(":D", 700));
  ASSERT_EQ(first.bridges.size(), 1u);
  EXPECT_FLOAT_EQ(first.bridges[0].position, 0.5f);
  ASSERT_EQ(mid.bridges.size(), 1u) << "the middle item keeps its own bridge";
  EXPECT_FLOAT_EQ(mid.bridges[0].position, 4.0f);
  ASSERT_EQ(last.bridges.size(), 1u);
  EXPECT_FLOAT_EQ(last.bridges[0].position, 0.5f) << "at the item's own start, the crease's end";
}

TEST_F(CreaseEnds, ZeroLengthCreasesAndFullBridgeRecords) {
  box();
  add(":D", 500, 5, 5, 5, 5, 2, 2);
  zlineitem* full = add(":D", 600, 2, 0, 2, 20, 2, 2);
  zgaplists many;
  // The last bridge sits at 0.05 + 299 x 0.066 = 19.784, inside the rule's 20. With 300 there
  // already, the two end gaps may not make the list longer; they take the place of narrow bridges
  // near the ends.
  for (int i = 0; i < 300; ++i) many.bridges.push_back({0.05f + i * 0.066f, 0.01f});
  storegaplists(full, many);
  EXPECT_EQ(run("SHORTCRE NICKWIDTH 1 SECTION :D"), "      ");
  EXPECT_TRUE(readgaplists(item(":D", 500)).bridges.empty());
  const zgaplists l = readgaplists(item(":D", 600));
  EXPECT_LE(l.bridges.size(), 300u);
  EXPECT_FLOAT_EQ(l.bridges.front().width, 1.0f);
}

TEST_F(CreaseEnds, MergedIntoOneItemWithTheOverhangKept) {
  add(":D", 100, -5, 0, 10, 0, 2, 2);
  add(":D", 200, 20, 0, 10, 0, 2, 2);
  zlineitem* x = newlinexy(0, 0, 20, 0);
  // Two items lie under the crease, the first reaching 5 beyond its start and the second drawn
  // against it. They become one item from 0 to 20 that keeps number 100, and the part from -5 to 0
  // lives on as 101.
  EXPECT_GT(applycreaseendgaps(&view_.workenv, &doc_, x, 0.5f, 2, 1, 1, 1, 1), 0);
  zlineitem* main = item(":D", 100);
  ASSERT_NE(main, nullptr);
  EXPECT_NEAR(main->geom.startx, 0.0f, 1e-4f);
  EXPECT_NEAR(main->geom.endx, 20.0f, 1e-4f);
  EXPECT_EQ(readgaplists(main).bridges.size(), 2u);
  EXPECT_EQ(item(":D", 200), nullptr) << "the other item under the crease goes";
  zlineitem* piece = item(":D", 101);
  ASSERT_NE(piece, nullptr) << "the overhang before the crease stays";
  EXPECT_NEAR(piece->geom.startx, -5.0f, 1e-4f);
  EXPECT_NEAR(piece->geom.endx, 0.0f, 1e-4f);
  // Gaps that cover the crease take it out of the design.
  zlineitem* shortone = newlinexy(0, 5, 2, 5);
  add(":D", 300, 0, 5, 2, 5, 2, 2);
  // Gaps 1 wide at either end leave nothing of a crease 2 long.
  applycreaseendgaps(&view_.workenv, &doc_, shortone, 2.2f, 2, 1, 1, 1, 1);
  EXPECT_EQ(item(":D", 300), nullptr);
  // Nicks alone that cover it take it out as well.
  add(":D", 400, 0, 8, 2, 8, 2, 2);
  zlineitem* nicked = newlinexy(0, 8, 2, 8);
  // Of the last four arguments the first two are for bridges and the last two for nicks, one for
  // each end; here no bridges are asked for.
  applycreaseendgaps(&view_.workenv, &doc_, nicked, 2.2f, 2, 0, 0, 1, 1);
  EXPECT_EQ(item(":D", 400), nullptr) << "nicks over the whole crease";
  zitem* n = nicked;
  ideleteitem_impl(&n);
  zitem* items[] = {x, shortone};
  for (zitem* i : items) ideleteitem_impl(&i);
}

TEST_F(CreaseEnds, ACrossingCreaseDoesNotPutGapsInTheMiddle) {
  box();
  add(":D", 500, 5, 0, 5, 20, 2, 2);
  add(":D", 600, 0, 10, 10, 10, 2, 2);
  EXPECT_EQ(run("SHORTCRE NICKWIDTH 1 SECTION :D"), "      ");
  for (int n : {500, 600}) {
    const zgaplists l = readgaplists(item(":D", n));
    const float length = item(":D", n)->geom.length;
    // The creases cross at (5, 10), which is 10 along the first and 5 along the second. A nick
    // there would mean that the crossing had been taken for an end.
    for (const zgapentry& e : l.nicks)
      EXPECT_TRUE(e.position < 1.0f || e.position > length - 1.0f) << n << " nick at " << e.position;
    EXPECT_EQ(l.nicks.size(), 2u) << n;
  }
}

TEST_F(CreaseEnds, MeasuredAgainstChannelsOneOfWhichDoesNotClose) {
  box();
  add(":D", 500, 5, 0, 5, 20, 2, 2);
  // A channel round the crease that stops 3 short of either cut, and one
  // that does not close.
  add(":D", 600, 4, 3, 6, 3, 100, 0);
  add(":D", 700, 6, 3, 6, 17, 100, 0);
  add(":D", 800, 6, 17, 4, 17, 100, 0);
  add(":D", 900, 4, 17, 4, 3, 100, 0);
  // This rule has no partner to close with. The run must go on without a message and give the rule
  // no nicks.
  add(":D", 1000, 30, 0, 30, 5, 100, 0);
  makecreaseendgaps(&doc_, &view_.workenv, nullptr, kGapAgainstChannel, 1, 0, 0.0f, 0.005f, 0.0f, 0.2f, 0, 0);
  EXPECT_TRUE(msgok());
  const zgaplists l = readgaplists(item(":D", 500));
  EXPECT_LE(l.nicks.size(), 2u);
  for (const zgapentry& e : l.nicks) EXPECT_TRUE(e.position < 5.0f || e.position > 15.0f) << "at the ends only";
  EXPECT_TRUE(readgaplists(item(":D", 1000)).nicks.empty());
}

// Channel rules drawn there and back close on themselves but enclose
// nothing: they make no channel section.
TEST_F(CreaseEnds, AChannelRunThereAndBackIsNoChannel) {
  add(":D", 600, 4, 3, 6, 3, 100, 0);
  add(":D", 700, 6, 3, 6, 17, 100, 0);
  add(":D", 800, 6, 17, 4, 17, 100, 0);
  add(":D", 900, 4, 17, 4, 3, 100, 0);
  add(":D", 1000, 20, 5, 26, 5, 100, 0);
  add(":D", 1100, 26, 5, 20, 5, 100, 0);
  zitemtree* tree = channelsections(&doc_);
  ASSERT_NE(tree, nullptr);
  int sections = 0;
  foreachsectionentry(tree, [&](zitemtree* n) { sections += n->header != nullptr ? 1 : 0; });
  EXPECT_EQ(sections, 1);
  EXPECT_NE(findsubsection(tree, "C1"), nullptr);
  clearmsg();
  EXPECT_NEAR(tree->extent.xmax, 6.0f, 1e-3f) << "the run at x 20..26 is left out";
  // The sections are built in a tree of their own, which the caller has to delete.
  ideletetree_impl(&tree);
}

TEST_F(CreaseEnds, OneEndWithItsChannelNamed) {
  box();
  add(":D", 500, 5, 0, 5, 20, 2, 2);
  ASSERT_EQ(run("SECTION CH"), "      ");
  ASSERT_EQ(run("OLD ^"), "      ");
  zitemtree* ch = nullptr;
  foreachsectionentry(sec(":D"), [&](zitemtree* n) {
    if (n->header != nullptr) ch = n;
  });
  ASSERT_NE(ch, nullptr);
  // The channel stops 2 short of either end of the crease, which runs from y 0 to 20.
  const float p[4][2] = {{4, 2}, {6, 2}, {6, 18}, {4, 18}};
  for (int i = 0; i < 4; ++i) {
    zlineitem* l = newlinexy(p[i][0], p[i][1], p[(i + 1) % 4][0], p[(i + 1) % 4][1]);
    l->itemnum = static_cast<uint16_t>(100 * (i + 1));
    l->typecode = 100;
    additemnode(&doc_, l, ch, nullptr);
  }
  // References give item numbers divided by 100: item 500 is written (:D,5), so the section's
  // number is divided before it goes into the text.
  const std::string ref = "(:D," + std::to_string(ch->firstnum / 100.0) + ")";
  EXPECT_EQ(run("SHORTCRE (:D,5) NICKWIDTH 0.2 TIMES 0 0 1 ITEMREF " + ref + " FROM 5,17"), "      ");
  const zgaplists l = readgaplists(item(":D", 500));
  ASSERT_EQ(l.nicks.size(), 1u);
  EXPECT_GT(l.nicks[0].width, 0.2f) << "the channel's width is added";
  EXPECT_GT(l.nicks[0].position, 10.0f) << "at the end the point is near";
}

TEST_F(CreaseEnds, GapsThatMeetCoverTheWholeRule) {
  add(":D", 100, 0, 0, 2, 0, 2, 2);
  // The gaps span 0 to 1 and 1 to 2. They touch, and one bridge over the whole length takes the
  // place of two side by side.
  EXPECT_EQ(applycreaseends(&view_.workenv, &doc_, 2.2f, item(":D", 100), 0, 1, 1, 1, 1), 1);
  const zgaplists l = readgaplists(item(":D", 100));
  ASSERT_EQ(l.bridges.size(), 1u);
  EXPECT_FLOAT_EQ(l.bridges[0].width, 2.0f);
}

TEST_F(CreaseEnds, OneEndByItsReference) {
  box();
  add(":D", 500, 5, 0, 5, 20, 2, 2);
  definevarbyname(&doc_, "CAL");
  setrealvarbyname(&doc_, "CAL", 1.0f);
  clearmsg();
  // A reference to one crease needs FROM to say which end is meant, and the item it names has to
  // exist.
  EXPECT_EQ(run("SHORTCRE (:D,5) NICKWIDTH 1"), "UIDMIS");
  EXPECT_EQ(run("SHORTCRE (:D,9) NICKWIDTH 1 FROM 5,19"), "UILINV");
  EXPECT_EQ(run("SHORTCRE (:D,5) NICKWIDTH 0.2 TIMES 0.5 1 FROM 5,19"), "      ");
  // TIMES gives factors, 0.5 for CAL and 1 for the rule's thickness, and NICKWIDTH 0.2 comes on
  // top. The gap ends where the crease ends, at 20, so its middle lies half a gap before that.
  const float gap = 0.5f * 1.0f + rulethickness(item(":D", 500), &doc_) + 0.2f;
  const zgaplists l = readgaplists(item(":D", 500));
  ASSERT_EQ(l.nicks.size(), 1u) << "only the picked end";
  EXPECT_NEAR(l.nicks[0].width, gap, 1e-4f);
  EXPECT_NEAR(l.nicks[0].position, 20 - gap / 2, 1e-4f);
}

// A design laid out twice on a sheet that has a rule path: both rule path
// copies of its crease get the gaps the design's crease gets.
class CreaseEndsOnSheet : public WasteLayout {};

TEST_F(CreaseEndsOnSheet, BothRulePathCopiesOfAOneUpGetTheGaps) {
  sheet(-10, -10, 100, 40);
  zdoc_tag* box = oneup("BOX", 0, 0)->header->placement->document;
  // The same design is placed again 50 to the right: one crease in it stands for two on the sheet,
  // at x 0 to 10 and 50 to 60, where the two rule path copies are drawn below.
  oneup("BOX", 50, 0);
  ASSERT_EQ(box->docchaintop, &doc);
  zitemtree* geom = findsection(box, box->rootsection, "GEOM");
  ASSERT_NE(geom, nullptr);
  zitem* crease = line(500, 0, 5, 10, 5, 2);
  asline(crease)->pointage = 2;
  additemnode(box, crease, geom, nullptr);
  zitemtree* paths = addsection(doc.rootsection, "RULEPATH", 400);
  const float at[2] = {0, 50};
  for (int k = 0; k < 2; ++k) {
    zitem* copy = line(100 + 100 * k, at[k], 5, at[k] + 10, 5, 2);
    asline(copy)->pointage = 2;
    additemnode(&doc, copy, paths, nullptr);
  }
  zenviron env;
  initenviron(box, geom, &env);
  applycreaseends(&env, box, 2.2f, crease, 0, 1, 1, -1, -1);
  auto bridges = [](zitemtree* section, int number) {
    zitemtree* node = nullptr;
    finditembynum(section, number, &node);
    return node != nullptr && node->kind == TREE_LEAF ? readgaplists(node->item).bridges : std::vector<zgapentry>{};
  };
  const std::vector<zgapentry> own = bridges(geom, 500);
  ASSERT_EQ(own.size(), 2u) << "the design's crease";
  for (int number : {100, 200}) {
    const std::vector<zgapentry> copy = bridges(findsection(&doc, doc.rootsection, "RULEPATH"), number);
    ASSERT_EQ(copy.size(), 2u) << "rule path copy " << number;
    EXPECT_NEAR(copy[0].position, 0.5f, 1e-4f);
    EXPECT_NEAR(copy[1].position, 9.5f, 1e-4f);
  }
}

TEST_F(CreaseEndsOnSheet, CreasesOnLayersOfOtherClassesAreLeftAlone) {
  zitemtree* rules = addsection(doc.rootsection, "RULES", 200, 0);
  zitemtree* drawing = addsection(doc.rootsection, "DRAW", 300, 5);
  for (zitemtree* layer : {rules, drawing}) {
    zitem* c = line(100, 0, 5, 10, 5, 2);
    asline(c)->pointage = 2;
    additemnode(&doc, c, layer, nullptr);
  }
  zlineitem* x = newlinexy(0, 5, 10, 5);
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  // Two items lie under x but the result is 1: the crease in DRAW is not counted as changed.
  EXPECT_EQ(applycreaseendgaps(&env, &doc, x, 2.2f, 0, 1, 1, -1, -1), 1);
  auto bridges = [](zitemtree* section) {
    zitemtree* node = nullptr;
    finditembynum(section, 100, &node);
    // 99 marks an item that cannot be found, so it is not mistaken for one without bridges, the 0
    // expected in DRAW.
    return node != nullptr && node->kind == TREE_LEAF ? readgaplists(node->item).bridges.size() : 99u;
  };
  EXPECT_EQ(bridges(findsection(&doc, doc.rootsection, "RULES")), 2u);
  EXPECT_EQ(bridges(findsection(&doc, doc.rootsection, "DRAW")), 0u);
  zitem* i = x;
  ideleteitem_impl(&i);
  // Short leftovers go from the rule layer only.
  for (zitemtree* layer : {rules, drawing}) {
    // Only 1 long and so below the limit of 2.0, while the creases of 10 drawn before are above it
    // and stay.
    zitem* c = line(200, 20, 5, 21, 5, 2);
    asline(c)->pointage = 2;
    additemnode(&doc, c, layer, nullptr);
  }
  EXPECT_EQ(deleteshortcreases(&env, &doc, 2.0f, {}), 1);
  zitemtree* node = nullptr;
  finditembynum(findsection(&doc, doc.rootsection, "RULES"), 200, &node);
  EXPECT_EQ(node, nullptr);
  finditembynum(findsection(&doc, doc.rootsection, "DRAW"), 200, &node);
  EXPECT_NE(node, nullptr) << "the drawn one stays";
}

}  // namespace
