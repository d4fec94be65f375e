// The bridge and nick verbs on single rules, path sections, one-up rules and
// congruent copies, and the split form; a randomized run of edits that keeps
// every record sound.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/knifesections.h"
#include "core/mfg/nickbridgecmds.h"
#include "core/model/plothints.h"
#include "wastefixture.h"

namespace {

class GapCmds : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
    iinitbridging_impl(&doc);
  }
  zitem* rule(int number, float x0, float y0, float x1, float y1, zitemtree* section = nullptr) {
    if (section == nullptr) section = doc.rootsection;
    additemnode(&doc, line(number, x0, y0, x1, y1), section, nullptr);
    zitemtree* n = nullptr;
    finditembynum(section, number, &n);
    return n != nullptr ? n->item : nullptr;
  }
  static zitem* at(zitemtree* section, int number) {
    zitemtree* n = nullptr;
    finditembynum(section, number, &n);
    return n != nullptr && n->kind == TREE_LEAF ? n->item : nullptr;
  }
  static std::unique_ptr<zbridgedata> rec(const zitem* item) {
    auto r = std::make_unique<zbridgedata>();
    igetbridgedata_impl(item, r.get());
    return r;
  }
  static std::vector<float> nicks(const zitem* item) {
    auto r = rec(item);
    return std::vector<float>(r->nickcentres, r->nickcentres + r->nickcount);
  }
  static std::vector<float> bridges(zitem* item) {
    auto r = rec(item);
    std::vector<zgap> g = readgaps(r.get(), false, asline(item)->geom.length);
    std::vector<float> out;
    for (const zgap& x : g) out.push_back(x.at);
    return out;
  }
};

::testing::AssertionResult near(const std::vector<float>& got, const std::vector<float>& want) {
  bool same = got.size() == want.size();
  for (size_t i = 0; same && i < want.size(); ++i) same = std::fabs(got[i] - want[i]) <= 1e-3f;
  if (same) return ::testing::AssertionSuccess();
  std::string text;
  for (float g : got) text += std::to_string(g) + " ";
  return ::testing::AssertionFailure() << "got " << text;
}

TEST_F(GapCmds, NickAddPositionsAndGroups) {
  zitem* r = rule(100, 0, 0, 100, 0);
  EXPECT_EQ(exec("NICKADD 1 WIDth 1"), "      ");
  EXPECT_TRUE(near(nicks(r), {50}));
  EXPECT_EQ(exec("NICKADD 1 POSition 20,3 TIMes 3 STEp 5"), "      ");
  EXPECT_TRUE(near(nicks(r), {15, 20, 25, 50}));
  EXPECT_EQ(exec("NICKADD 1 OFFset 80 TIMes 3"), "      ");
  EXPECT_TRUE(near(nicks(r), {15, 20, 25, 50, 80, 80, 80}));
  // Closer than 1.25 widths replaces, farther keeps.
  EXPECT_EQ(exec("NICKADD 1 OFFset 51.2 REPrint"), "      ");
  EXPECT_TRUE(near(nicks(r), {51.2f}));
  EXPECT_EQ(exec("NICKADD 1 OFFset 52.4"), "      ");
  EXPECT_TRUE(near(nicks(r), {52.4f}));
  EXPECT_EQ(exec("NICKADD 1 OFFset 53.7"), "      ");
  EXPECT_TRUE(near(nicks(r), {52.4f, 53.7f}));
}

TEST_F(GapCmds, FailuresStoreNothing) {
  zitem* r = rule(100, 0, 0, 100, 0);
  rule(200, 0, 10, 50, 10);
  EXPECT_EQ(exec("NICKADD 1"), "UIDMIS");  // no nicks, no width
  EXPECT_EQ(exec("NICKADD 1 WIDth 1 OFFset 0.2"), "UIRERR");
  EXPECT_EQ(exec("NICKADD 1 WIDth 1 OFFset 120"), "UIRERR");
  EXPECT_TRUE(nicks(r).empty());
  EXPECT_EQ(exec("NICKADD 1 WIDth 1 POSition 100.004,0"), "      ");
  // Only a start offset must keep the whole nick on the rule.
  EXPECT_EQ(exec("NICKADD 1 WIDth 1 OFFSET2 0.3"), "      ");
  EXPECT_EQ(exec("BRIDEL 1"), "UIDMIS");
  EXPECT_EQ(exec("BRIADD 1 WIDth 2000000 OFFset 3"), "UILSIZ");
  EXPECT_EQ(exec("BRIADD 1 WIDth 2 OFFset 102"), "UIRERR");
  EXPECT_EQ(exec("BRIADD 1 WIDth 2 OFFset 100.9"), "      ");
  for (int i = 0; i < 119; ++i) ASSERT_EQ(exec("NICKADD 2 WIDth 0.1 OFFset " + std::to_string(0.3 + i * 0.4)), "      ") << i;
  const std::vector<float> before = nicks(at(doc.rootsection, 200));
  ASSERT_EQ(before.size(), 119u);
  EXPECT_EQ(exec("NICKADD 2 WIDth 0.1 OFFset 49 TIMes 2 STEp 0.5"), "UIDVAL");
  EXPECT_EQ(nicks(at(doc.rootsection, 200)), before);
}

TEST_F(GapCmds, BridgeDeleteMoveAndSettingsWidth) {
  zitem* r = rule(100, 0, 0, 100, 0);
  gwork->cmdresult = 5;
  EXPECT_EQ(exec("BRIADD 1 POSition 40,0"), "      ");
  EXPECT_FLOAT_EQ(gwork->cmdresult, 1.0f);
  auto b = rec(r);
  EXPECT_EQ(b->count, 1);
  EXPECT_NEAR(b->width, bridgewidthbylength(&doc.bridging, 100), 1e-5);
  EXPECT_GT(b->width, 0);
  EXPECT_EQ(exec("BRIADD 1 OFFset 80 WIDth 1"), "      ");
  EXPECT_TRUE(near(bridges(r), {40, 80}));
  // Far from both, the nearest goes all the same.
  EXPECT_EQ(exec("BRIDEL 1 FROm 500,300"), "      ");
  EXPECT_TRUE(near(bridges(r), {40}));
  EXPECT_EQ(exec("BRIMOVE 1 FROm 0,0 POSition 70,0"), "      ");
  EXPECT_TRUE(near(bridges(r), {70}));
  EXPECT_EQ(exec("BRIDEL 1 ALL"), "      ");
  EXPECT_TRUE(bridges(r).empty());
  EXPECT_EQ(asline(r)->bridgekind, 0);
  gwork->cmdresult = 5;
  EXPECT_EQ(exec("BRIADD 1"), "UIDMIS");
  EXPECT_FLOAT_EQ(gwork->cmdresult, 0.0f);
}

// A wider "ALL" edit drops a gap left too close behind the last one kept,
// unless that one is the rule's first gap.
TEST(GapGroups, WiderEditThinsBehindTheKeptGaps) {
  struct {
    std::vector<float> at;
    std::vector<float> want;
  } cases[] = {
      {{1, 10, 12}, {0, 10}},       // 1 goes for the new gap, 12 stands too close to 10
      {{10, 12, 30}, {0, 12, 30}},  // 12 is behind the first gap: kept, then 10 thinned out
  };
  for (const auto& c : cases) {
    std::vector<zgap> gaps;
    for (float a : c.at) gaps.push_back({a, 2});
    ASSERT_TRUE(addgapgroup(&gaps, 0, 1, 0, 2, true, false, 120));
    std::vector<float> got;
    for (const zgap& g : gaps) got.push_back(g.at);
    EXPECT_TRUE(near(got, c.want)) << c.at[0];
  }
}

TEST_F(GapCmds, SidesAndTackTypes) {
  zitem* r = rule(100, 0, 0, 100, 0);
  EXPECT_EQ(exec("BRIADD 1 OFFset 30 WIDth 1 LEFt TACKTYPE 3"), "      ");
  EXPECT_EQ(rec(r)->style, 13);
  EXPECT_EQ(exec("BRIADD 1 OFFset 60 WIDth 1 RIGht"), "      ");
  EXPECT_EQ(rec(r)->style, 23);
  EXPECT_EQ(exec("NICKADD 1 OFFset 50 WIDth 1 NICKRIGHT"), "      ");
  EXPECT_EQ(rec(r)->nickattr, 1);
}

// A side keyword is read as seen on the sheet: the copy in the layout's
// knife section, already mirrored, takes it as given.
TEST_F(GapCmds, MirroredOneUpsCopyTakesTheSideAsSeen) {
  for (const char* cmd : {"NICKADD (:L1:M:GEOM,1) WIDth 1 NICKRIGHT", "BRIADD (:L1:M:GEOM,1) WIDth 1 LEFt OFFset 5"}) {
    TearDown();
    SetUp();
    l1 = nullptr;
    oneups = 0;
    oneup("BOX", 0, 0);
    zitemtree* m = oneup("BOX", 50, 0);
    // Mirrored in x about the one-up's origin.
    m->header->placement->transform = ztransform_tag{60, 0, -1, 0, 0, 1};
    std::memcpy(m->header->name, "M         ", 10);
    zdoc_tag* design = m->header->placement->document;
    EXPECT_EQ(exec(cmd), "      ") << cmd;
    zitemtree* knife = sec(":L1:KNIFEM");
    ASSERT_NE(knife, nullptr);
    const std::vector<int> items = numbers(knife);
    ASSERT_EQ(items.size(), 1u);
    const zitem* copy = at(knife, items[0]);
    ASSERT_NE(copy, nullptr);
    if (cmd[0] == 'N') {
      ASSERT_EQ(rec(copy)->nickcount, 1);
      EXPECT_EQ(rec(copy)->nickattr, 1);
    } else {
      EXPECT_EQ(rec(copy)->style, 10);
    }
    // The other one-up keeps the rule, unedited, from its own knife section.
    zitemtree* other = sec(":L1:KNIFEN");
    ASSERT_NE(other, nullptr);
    const std::vector<int> others = numbers(other);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(rec(at(other, others[0]))->nickcount, 0);
    EXPECT_EQ(rec(at(other, others[0]))->count, 0);
    EXPECT_NEAR(asline(at(other, others[0]))->geom.startx, 0, 1e-4);
    // The design's rule is set aside for both.
    zitemtree* geom = findsection(design, design->rootsection, "GEOM");
    ASSERT_NE(geom, nullptr);
    EXPECT_EQ(ashdr(at(geom, 100))->typecode, kSupersededRule);
  }
}

// The design's own rule, edited through a mirrored one-up, stores the side
// turned: "NICKRIGHT" gives side 0 and "LEFt" bridge side 2; an edit
// without a side keyword leaves the side the rule had.
TEST_F(GapCmds, MirroredOneUpTurnsTheSidesOfTheDesignsRule) {
  zitemtree* m = oneup("BOX", 50, 0);
  m->header->placement->transform = ztransform_tag{60, 0, -1, 0, 0, 1};
  std::memcpy(m->header->name, "M         ", 10);
  zdoc_tag* design = m->header->placement->document;
  zitemtree* geom = findsection(design, design->rootsection, "GEOM");
  ASSERT_NE(geom, nullptr);
  EXPECT_EQ(exec("NICKADD (:L1:M:GEOM,1) WIDth 1 NICKRIGHT ONEUP"), "      ");
  EXPECT_EQ(rec(at(geom, 100))->nickattr, 0);
  EXPECT_EQ(exec("NICKADD (:L1:M:GEOM,1) WIDth 1 OFFset 2 ONEUP"), "      ");
  EXPECT_EQ(rec(at(geom, 100))->nickcount, 2);
  EXPECT_EQ(rec(at(geom, 100))->nickattr, 0);
  EXPECT_EQ(exec("BRIADD (:L1:M:GEOM,1) WIDth 1 LEFt OFFset 5 ONEUP"), "      ");
  EXPECT_EQ(rec(at(geom, 100))->style, 20);
  EXPECT_EQ(sec(":L1:KNIFEM"), nullptr);
}

TEST_F(GapCmds, EditInsideAOneUpShowsTheSelectionAnew) {
  zitemtree* m = oneup("BOX", 50, 0);
  std::memcpy(m->header->name, "M         ", 10);
  zplothints hints{};
  iinitplothints_impl(&hints);
  view.hintsref = &hints;
  // A rule of the layout itself: nothing of another document changed.
  rule(9000, 0, -20, 100, -20);
  EXPECT_EQ(exec("NICKADD 90 WIDth 1"), "      ");
  EXPECT_EQ(hints.selchanged, 0);
  iclearplothints_impl(&hints);
  iinitplothints_impl(&hints);
  // Localised into the layout's knife section: the design's rule is set
  // aside, so what the selection shows of the one-up changed as well.
  EXPECT_EQ(exec("NICKADD (:L1:M:GEOM,1) WIDth 1"), "      ");
  EXPECT_NE(sec(":L1:KNIFEM"), nullptr);
  EXPECT_EQ(hints.selchanged, 1);
  EXPECT_NE(hints.extents, nullptr);
  iclearplothints_impl(&hints);
  iinitplothints_impl(&hints);
  // The design's rule edited through the one-up.
  EXPECT_EQ(exec("NICKADD (:L1:M:GEOM,1.1) WIDth 1 ONEUP"), "      ");
  EXPECT_EQ(hints.selchanged, 1);
  EXPECT_NE(hints.extents, nullptr);
  iclearplothints_impl(&hints);
  view.hintsref = nullptr;
}

TEST_F(GapCmds, PathModeKeepsTheNicksOfThePath) {
  zitemtree* p = addsection(doc.rootsection, "P", 500);
  rule(100, 0, 0, 50, 0, p);
  rule(200, 50, 0, 100, 0, p);
  EXPECT_EQ(exec("NICKADD 5 WIDth 1 OFFset 20"), "      ");
  EXPECT_EQ(exec("NICKADD 5 WIDth 1 OFFset 70"), "      ");
  EXPECT_TRUE(near(nicks(at(p, 100)), {20}));
  EXPECT_TRUE(near(nicks(at(p, 200)), {20}));
  EXPECT_EQ(exec("NICKDEL 5 FROm 19,0"), "      ");
  EXPECT_TRUE(nicks(at(p, 100)).empty());
  EXPECT_TRUE(near(nicks(at(p, 200)), {20}));
  // A spread plans the whole path.
  EXPECT_EQ(exec("NICKADD 5 WIDth 1 OFFset 5 OFFSET2 5 STEp 0 20"), "      ");
  EXPECT_EQ(nicks(at(p, 100)).size() + nicks(at(p, 200)).size(), 6u);
}

TEST_F(GapCmds, OneUpRepeatsOnCongruentCopies) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  oneup("U", 60, 0);
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  // The bottom edge of both boxes drawn as die rules.
  rule(100, 0, 0, 10, 0, die);
  rule(200, 20, 0, 30, 0, die);
  rule(300, 60, 0, 70, 0, die);
  EXPECT_EQ(exec("NICKADD (:DIE,1) WIDth 1 ONEUP"), "      ");
  EXPECT_TRUE(near(nicks(at(die, 100)), {5}));
  EXPECT_TRUE(near(nicks(at(die, 200)), {5}));
  EXPECT_TRUE(nicks(at(die, 300)).empty());
}

TEST_F(GapCmds, AirHolesRepeatInTheAirHoleLayerWithTheGivenMode) {
  oneup("BOX", 0, 0);
  oneup("BOX", 20, 0);
  zitemtree* mirrored = oneup("BOX", 0, 0);
  mirrored->header->placement->transform = ztransform_tag{50, 0, -1, 0, 0, 1};
  zitemtree* mstrip = addsection(doc.rootsection, "MSTRIP", 500);
  addsection(mstrip, "AIRH", 100);
  addsection(doc.rootsection, "DIE", 400);
  zitemtree* airh = sec(":MSTRIP:AIRH");
  zitemtree* die = sec(":DIE");
  // One air-hole edge inside the hole of each box; the same edge as a die rule.
  rule(100, 4, 5, 6, 5, airh);
  rule(200, 24, 5, 26, 5, airh);
  rule(300, 46, 5, 44, 5, airh);  // the mirrored box's copy runs the other way
  rule(100, 24, 5, 26, 5, die);
  EXPECT_EQ(exec("NICKADD (:MSTRIP:AIRH,1) WIDth 0.5 ONEUP 1"), "      ");
  EXPECT_TRUE(near(nicks(at(airh, 100)), {1}));
  EXPECT_TRUE(near(nicks(at(airh, 200)), {1}));
  EXPECT_TRUE(nicks(at(airh, 300)).empty());  // mode 1 leaves mirrored one-ups out
  EXPECT_TRUE(nicks(at(die, 100)).empty());   // not of the air-hole layer
  EXPECT_EQ(exec("NICKADD (:MSTRIP:AIRH,1) WIDth 0.5 POSition 5.5 5 ONEUP"), "      ");
  EXPECT_EQ(nicks(at(airh, 300)).size(), 1u);
}

TEST_F(GapCmds, FemaleHoleItemsRepeatInTheCongruentHoles) {
  oneup("BOX", 100, 100);  // the layout's one-up layer
  zitemtree* fstrip = addsection(doc.rootsection, "FSTRIP", 600);
  addsection(fstrip, "STRIPIN", 100);
  // Two square holes and a wider one, each with a rule across its middle.
  auto hole = [&](const char* name, int number, float x0, float w) {
    zitemtree* h = addsection(sec(":FSTRIP:STRIPIN"), name, number);
    const float c[5][2] = {{x0, 0}, {x0 + w, 0}, {x0 + w, 10}, {x0, 10}, {x0, 0}};
    for (int k = 0; k < 4; ++k) additemnode(&doc, line(100 + 100 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 176), h, nullptr);
    rule(500, x0 + 2, 5, x0 + 6, 5, h);
  };
  hole("H1", 100, 0, 10);
  hole("H2", 200, 20, 10);
  hole("H3", 300, 40, 20);
  EXPECT_EQ(exec("NICKADD (:FSTRIP:STRIPIN:H1,5) WIDth 0.5 ONEUP"), "      ");
  // Adding sections may move the nodes: looked up afresh.
  EXPECT_TRUE(near(nicks(at(sec(":FSTRIP:STRIPIN:H1"), 500)), {2}));
  EXPECT_TRUE(near(nicks(at(sec(":FSTRIP:STRIPIN:H2"), 500)), {2}));
  EXPECT_TRUE(nicks(at(sec(":FSTRIP:STRIPIN:H3"), 500)).empty());
}

TEST_F(GapCmds, SplitGivesTheNewGapAPieceOfItsOwn) {
  zitem* r = rule(100, 0, 0, 90, 0);
  ASSERT_EQ(exec("BRIADD 1 WIDth 1 OFFset 15"), "      ");
  ASSERT_EQ(exec("BRIADD 1 WIDth 1 OFFset 45"), "      ");
  ASSERT_EQ(exec("BRIADD 1 WIDth 1 OFFset 75"), "      ");
  (void)r;
  EXPECT_EQ(exec("BRIADD 1 SPLIT OFFset 30"), "UICCON");          // no width
  EXPECT_EQ(exec("BRIADD 1 SPLIT WIDth 1 OFFset 30"), "UICCON");  // same width
  EXPECT_EQ(exec("BRIADD 1 SPLIT WIDth 3 OFFset 44"), "UILCON");  // no room beside the bridge at 45
  EXPECT_TRUE(near(bridges(at(doc.rootsection, 100)), {15, 45, 75}));
  // Half way between the neighbours' edges and the new bridge's.
  EXPECT_EQ(exec("BRIADD 1 SPLIT WIDth 3 OFFset 30"), "      ");
  zitemtree* s = sec(":S1");
  ASSERT_NE(s, nullptr);
  const std::vector<int> pieces = numbers(s);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_NEAR(asline(at(s, pieces[0]))->geom.length, 22, 1e-3);
  EXPECT_NEAR(asline(at(s, pieces[1]))->geom.length, 16, 1e-3);
  auto mid = rec(at(s, pieces[1]));
  ASSERT_EQ(mid->count, 1);
  EXPECT_NEAR(readgaps(mid.get(), false, 16)[0].width, 3, 1e-5);
  EXPECT_TRUE(near(bridges(at(s, pieces[0])), {15}));
  EXPECT_TRUE(near(bridges(at(s, pieces[1])), {8}));
  EXPECT_TRUE(near(bridges(at(s, pieces[2])), {7, 37}));
}

// Past the last nick only the cut before the new one is made.
TEST_F(GapCmds, SplitPastTheLastGapCutsBeforeItOnly) {
  rule(200, 0, 10, 50, 10);
  ASSERT_EQ(exec("NICKADD 2 WIDth 1 OFFset 20"), "      ");
  ASSERT_EQ(exec("NICKADD 2 SPLIT NICKWIDTH 2 OFFset 30"), "      ");
  zitemtree* s = sec(":S2");
  ASSERT_NE(s, nullptr);
  const std::vector<int> pieces = numbers(s);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(asline(at(s, pieces[0]))->geom.length, 24.75f, 1e-3);
  EXPECT_TRUE(near(nicks(at(s, pieces[0])), {20}));
  EXPECT_TRUE(near(nicks(at(s, pieces[1])), {5.25f}));
  EXPECT_NEAR(rec(at(s, pieces[1]))->nickwidths[0], 2, 1e-5);
}

// Random edits over rules and a path: every gap stays on its rule, counts
// within the record, and the shared records are all given back at the end.
TEST_F(GapCmds, RandomEditsKeepRecordsSound) {
  std::mt19937 rng(105);
  std::uniform_real_distribution<float> pos(-5, 105);
  std::uniform_int_distribution<int> pick(0, 9);
  rule(100, 0, 0, 100, 0);
  rule(200, 0, 10, 60, 40);
  zitemtree* p = addsection(doc.rootsection, "P", 500);
  rule(100, 0, 20, 50, 20, p);
  rule(200, 50, 20, 100, 20, p);
  const char* verbs[] = {"BRIADD", "BRIDEL", "BRIMOVE", "NICKADD", "NICKDEL", "NICKMOVE"};
  for (int k = 0; k < 400; ++k) {
    const std::string verb = verbs[pick(rng) % 6];
    const int item = (pick(rng) % 3) == 0 ? 5 : 1 + pick(rng) % 2;
    std::string cmd = verb + " " + std::to_string(item);
    const int form = pick(rng);
    if (form < 3) cmd += " ALL";
    cmd += " FROm " + std::to_string(pos(rng)) + "," + std::to_string(pos(rng) / 5);
    cmd += " POSition " + std::to_string(pos(rng)) + ",0";
    if (form % 2 == 0) cmd += " WIDth " + std::to_string(0.5 + pick(rng) * 0.3);
    if (form == 7) cmd += " TIMes 2 STEp 3";
    if (form == 8 && item != 5) cmd += " SPLIT";
    if (form == 9) cmd += " ONEUP";
    exec(cmd);
    clearmsg();
  }
  auto check = [&](zitemtree* section) {
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) return;
      auto r = rec(n->item);
      const float L = asline(n->item)->geom.length;
      EXPECT_LE(r->count, kMaxBridges);
      EXPECT_LE(r->nickcount, kMaxNicks);
      for (const zgap& g : readgaps(r.get(), false, L)) EXPECT_TRUE(g.at > -g.width && g.at < L + g.width) << g.at;
      for (int i = 0; i < r->nickcount; ++i) EXPECT_TRUE(r->nickcentres[i] > -1 && r->nickcentres[i] < L + 1);
    });
  };
  check(doc.rootsection);
  check(p);
}

}  // namespace
