// The cutting-table tool stages driven through a stage chain the way the
// item search drives them: items fed in at the input end, the output pulled
// one item at a time from the output end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/countertune.h"
#include "core/mfg/loops.h"
#include "core/mfg/tablefilters.h"
#include "core/mfg/toolstages.h"
#include "core/model/outstages.h"
#include "core/model/search.h"
#include "core/mfg/followpath.h"
#include "core/model/itemtrees.h"
#include "core/model/extent.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class TableFilters : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    doc.unitscale = 1.0f;
  }
  void TearDown() override {
    freestages(&doc, &holder.first);
    for (zitem* i : out) ideleteitem_impl(&i);
    out.clear();
    setclipenvironment(nullptr, nullptr);
    DesignTest::TearDown();
  }
  void setvar(const char* name, float v) { ASSERT_EQ(setrealvarbyname(&doc, name, v), 1) << name; }

  // Sets the chain up; false with the set-up's code when that fails.
  bool start(std::initializer_list<int> kinds) {
    freestages(&doc, &holder.first);
    holder = {};
    for (int k : kinds) insertstage(k, &holder);
    initstages(&holder.first);
    return msgok();
  }
  // Feeds the items (owned by the chain afterwards) and pulls everything.
  void feed(std::vector<zitem*> items) {
    for (zitem* i : items) stageappend(holder.first, i);
    for (;;) {
      zitem* r = nullptr;
      runstage(nullptr, &view, holder.first, &r);
      if (r == nullptr) break;
      zitem* c = icopyitem_impl(r);
      c->next = nullptr;
      out.push_back(c);
    }
  }
  static zitem* begin(const char* name = "G", int16_t cls = 0, int16_t kind = 0) {
    zitem* s = newsectionitem();
    std::memcpy(assection(s)->name, name, std::strlen(name));
    assection(s)->typecode = cls;
    assection(s)->u.sub.strokecode = kind;
    return s;
  }
  static zitem* end() {
    zitem* e = nullptr;
    allocitem(&e, ITEM_SECEND);
    return e;
  }
  static zitem* path(float x0, float y0, float x1, float y1, int16_t rule, int16_t pointage) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = rule;
    l->pointage = pointage;
    return l;
  }
  static zitem* mask(float x, float y, float w, float l) {
    zitem* m = nullptr;
    allocitem(&m, ITEM_MASK);
    zmaskitem* mi = asmask(m);
    mi->typecode = 34;
    mi->pos = {x, y};
    mi->dir = {1, 0};
    mi->width = w;
    mi->length = l;
    return m;
  }
  std::vector<const zlineitem*> lines() const {
    std::vector<const zlineitem*> v;
    for (const zitem* i : out)
      if (i->type == ITEM_LINE) v.push_back(asline(i));
    return v;
  }
  int count(int type) const {
    int n = 0;
    for (const zitem* i : out) n += i->type == type;
    return n;
  }
  // Signed area of the output's lines and arcs taken as one chain.
  double area() const {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (const zitem* i : out)
      if (i->type == ITEM_LINE) appenditemtail(icopyitem_impl(i), &head, &tail);
    const double a = calcchainarea(head);
    idelitemlist_impl(&head);
    return a;
  }

  zstageholder holder{};
  std::vector<zitem*> out;
};

TEST_F(TableFilters, ToolCodesAreNamedAndLookedUpByTheirCapitals) {
  char name[11] = "xxxxxxxxxx";
  toolcodename(0, name);
  EXPECT_STREQ(name, "xxxxxxxxxx");
  toolcodename(16, name);
  EXPECT_STREQ(name, "**********");
  toolcodename(1, name);
  EXPECT_STREQ(name, "FILl      ");
  toolcodename(15, name);
  EXPECT_STREQ(name, "RESEQ     ");

  struct Case {
    const char* word;
    int kind;  // 0: refused
  };
  for (const Case& c : {Case{"FILL", 1}, Case{"Fill", 1}, Case{"fil", 1}, Case{"FI", 0}, Case{"inside", 7},
                        Case{"insid", 0}, Case{"cc1", 2}, Case{"tool", 5}, Case{"TOO", 5}, Case{"reseq", 15},
                        Case{"MO", STAGE_MO}, Case{"NOSUCH", 0}}) {
    clearcmdstate();
    clearmsg();
    freestages(&doc, &holder.first);
    holder = {};
    pushcmdtext(c.word, static_cast<int>(std::strlen(c.word)));
    closekeyword(KEY_PIPE);
    buildstages(&doc, &holder);
    if (c.kind == 0) {
      EXPECT_EQ(code(), "UIDINV") << c.word;
      EXPECT_EQ(holder.first, nullptr) << c.word;
    } else {
      ASSERT_TRUE(msgok()) << c.word << " " << code();
      EXPECT_EQ(holder.first->kind, c.kind) << c.word;
    }
  }
}

TEST_F(TableFilters, StagesWithoutRecordsAndThoseStillToComeAtSetUp) {
  // ACTUAL keeps no record; a plain line passes unchanged.
  ASSERT_TRUE(start({TOOL_ACTUAL}));
  EXPECT_EQ(holder.first->data, nullptr);
  feed({begin(), path(0, 0, 5, 0, 1, 2), end()});
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0]->geom.endx, 5.0f);
}

TEST_F(TableFilters, ResequencingStageJoinsTheGroupIntoOneRun) {
  clearmsg();
  ASSERT_TRUE(start({TOOL_RESEQ})) << code();
  ASSERT_NE(holder.first->data, nullptr);
  // Two lines meeting at (5,0), the second one drawn backwards.
  feed({begin(), path(0, 0, 5, 0, 1, 2), path(9, 0, 5, 0, 1, 2), end()});
  ASSERT_TRUE(msgok()) << code();
  ASSERT_EQ(lines().size(), 2u);
  const zgeomline& a = lines()[0]->geom;
  const zgeomline& b = lines()[1]->geom;
  EXPECT_NEAR(a.endx, b.startx, 1e-5f);
  EXPECT_NEAR(a.endy, b.starty, 1e-5f);
  int sections = 0;
  for (const zitem* i : out) sections += i->type == ITEM_SECTION;
  EXPECT_EQ(sections, 2);  // the outer group and one "LINES1"
}

TEST_F(TableFilters, CongruenceStageRepeatsEachGroupOverTheOneUps) {
  clearmsg();
  ASSERT_TRUE(start({TOOL_CONG})) << code();
  ASSERT_NE(holder.first->data, nullptr);
  // A layout without one-ups has nothing to repeat over: the group's items
  // are held back and the stage says so.
  feed({begin(), path(0, 0, 5, 0, 1, 2), end()});
  EXPECT_EQ(code(), "WILNON");
  EXPECT_TRUE(lines().empty());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out.front()->type, ITEM_SECTION);
  EXPECT_EQ(out.back()->type, ITEM_SECEND);
  clearmsg();
}

TEST_F(TableFilters, ToolPathBecomesTheStadiumItsToolSweeps) {
  setvar("TW1", 2.0f);
  ASSERT_TRUE(start({TOOL_TOOL})) << code();
  feed({begin(), path(0, 0, 10, 0, 40, 1), end()});
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out.front()->type, ITEM_SECTION);
  EXPECT_EQ(out.back()->type, ITEM_SECEND);
  const auto l = lines();
  ASSERT_EQ(l.size(), 4u);
  // Right side, end cap, left side, start cap.
  EXPECT_LT(l[0]->geom.radius, 0.0f);
  EXPECT_FLOAT_EQ(l[0]->geom.starty, -1.0f);
  EXPECT_FLOAT_EQ(l[1]->geom.radius, 1.0f);
  EXPECT_NEAR(l[1]->geom.sweep, kPi, 1e-5);
  EXPECT_FLOAT_EQ(l[2]->geom.starty, 1.0f);
  EXPECT_FLOAT_EQ(l[2]->geom.startx, 10.0f);
  EXPECT_FLOAT_EQ(l[3]->geom.centrex, 0.0f);
  for (const zlineitem* i : l) {
    EXPECT_EQ(i->typecode, 40);
    EXPECT_EQ(i->pointage, 1);
  }
  EXPECT_NEAR(area(), 20.0 + kPi, 1e-3);
}

TEST_F(TableFilters, ToolPathCornersAndPassThrough) {
  setvar("TW1", 2.0f);
  // Collinear: no corner arc, only the two caps.
  ASSERT_TRUE(start({TOOL_TOOL}));
  feed({begin(), path(0, 0, 5, 0, 40, 1), path(5, 0, 10, 0, 40, 1), end()});
  int arcs = 0;
  for (const zlineitem* i : lines()) arcs += i->geom.radius > 0;
  EXPECT_EQ(lines().size(), 6u);
  EXPECT_EQ(arcs, 2);
  // A left turn: a quarter circle outside, a trimmed corner inside.
  for (zitem* i : out) ideleteitem_impl(&i);
  out.clear();
  ASSERT_TRUE(start({TOOL_TOOL}));
  feed({begin(), path(0, 0, 10, 0, 40, 1), path(10, 0, 10, 10, 40, 1), end()});
  const auto l = lines();
  ASSERT_EQ(l.size(), 7u);
  EXPECT_FLOAT_EQ(l[1]->geom.radius, 1.0f);
  EXPECT_NEAR(l[1]->geom.sweep, kPi / 2, 1e-5);
  EXPECT_FLOAT_EQ(l[1]->geom.centrex, 10.0f);
  EXPECT_FLOAT_EQ(l[1]->geom.centrey, 0.0f);
  // The left side comes down to the trimmed corner (9, 1), then runs to (0, 1).
  EXPECT_NEAR(l[4]->geom.endx, 9.0f, 1e-4);
  EXPECT_NEAR(l[4]->geom.endy, 1.0f, 1e-4);
  EXPECT_NEAR(l[5]->geom.startx, 9.0f, 1e-4);
  EXPECT_NEAR(l[5]->geom.starty, 1.0f, 1e-4);
  // Two bands of 20 overlapping by 1, the rounded corner and the caps.
  EXPECT_NEAR(area(), 39.0 + kPi / 4 + kPi, 1e-3);
  // Pointages naming no tool, or a tool without a width, pass unchanged.
  for (zitem* i : out) ideleteitem_impl(&i);
  out.clear();
  ASSERT_TRUE(start({TOOL_TOOL}));
  feed({begin(), path(0, 0, 10, 0, 40, 10), path(0, 0, 10, 0, 40, 8), path(0, 0, 10, 0, 40, 9),
        path(0, 0, 10, 0, 40, 2), path(0, 0, 10, 0, 1, 1), end()});
  EXPECT_EQ(lines().size(), 5u);
}

TEST_F(TableFilters, ToolPathSplitsWhereItTurnsBackAndKeepsBothCaps) {
  setvar("TW1", 2.0f);
  // Doubling back within the tool's width gives two outlines of four.
  ASSERT_TRUE(start({TOOL_TOOL}));
  feed({begin(), path(0, 0, 10, 0, 40, 1), path(10, 0, 0, 0, 40, 1), end()});
  EXPECT_EQ(lines().size(), 8u);
  // An arc tighter than the half width loses its inner side, not the caps:
  // the outer side and both caps, whichever way the arc turns (the inner
  // side is the left one anticlockwise, the right one clockwise).
  for (float turn : {1.0f, -1.0f}) {
    for (zitem* i : out) ideleteitem_impl(&i);
    out.clear();
    ASSERT_TRUE(start({TOOL_TOOL}));
    zitem* arc = path(0.5f, 0, 0, 0.5f * turn, 40, 1);
    asline(arc)->geom.radius = 0.5f;
    asline(arc)->geom.centrex = 0.0f;
    asline(arc)->geom.centrey = 0.0f;
    asline(arc)->geom.sweep = static_cast<float>(turn * kPi / 2);
    asline(arc)->geom.length = static_cast<float>(kPi / 4);
    feed({begin(), arc, end()});
    const auto l = lines();
    ASSERT_EQ(l.size(), 3u) << turn;
    // Outer side then end cap anticlockwise; end cap then outer side clockwise.
    const zgeomline& outer = turn > 0 ? l[0]->geom : l[1]->geom;
    const zgeomline& endcap = turn > 0 ? l[1]->geom : l[0]->geom;
    EXPECT_FLOAT_EQ(outer.radius, 1.5f) << turn;
    EXPECT_FLOAT_EQ(endcap.radius, 1.0f) << turn;
    EXPECT_NEAR(endcap.centrey, 0.5f * turn, 1e-6) << turn;
    EXPECT_FLOAT_EQ(l[2]->geom.radius, 1.0f) << turn;
    EXPECT_FLOAT_EQ(l[2]->geom.centrex, 0.5f) << turn;
    EXPECT_FLOAT_EQ(l[2]->geom.centrey, 0.0f) << turn;
    for (const zlineitem* i : l) EXPECT_EQ(i->pointage, 1) << turn;
  }
}

TEST_F(TableFilters, ToolWithoutAnyWidthIsRefused) {
  ASSERT_TRUE(start({TOOL_ACTUAL}));
  freestages(&doc, &holder.first);
  const int pooled = pooledstages();
  EXPECT_FALSE(start({TOOL_TOOL}));
  EXPECT_EQ(code(), "PVTW1 ");
  EXPECT_EQ(holder.first, nullptr);
  EXPECT_EQ(pooledstages(), pooled);
  // A text value is no width either; negative and NaN widths pass the paths.
  clearmsg();
  ASSERT_EQ(settextvarbyname(&doc, "TW1$", "2"), 1);
  setvar("TW2", -4.0f);
  setvar("TW3", std::nanf(""));
  ASSERT_TRUE(start({TOOL_TOOL})) << code();
  feed({begin(), path(0, 0, 10, 0, 40, 2), path(0, 0, 10, 0, 40, 3), end()});
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(TableFilters, MaskOutlineGivesTheRectangleEdges) {
  ASSERT_TRUE(start({STAGE_MO}));
  feed({mask(0, 0, 2, 4)});
  const auto l = lines();
  ASSERT_EQ(l.size(), 4u);
  const float expect[5][2] = {{-2, 1}, {-2, -1}, {2, -1}, {2, 1}, {-2, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(l[i]->geom.startx, expect[i][0]) << i;
    EXPECT_FLOAT_EQ(l[i]->geom.starty, expect[i][1]) << i;
    EXPECT_FLOAT_EQ(l[i]->geom.endx, expect[i + 1][0]) << i;
    EXPECT_FLOAT_EQ(l[i]->geom.endy, expect[i + 1][1]) << i;
    EXPECT_EQ(l[i]->pointage, 2);
    EXPECT_EQ(l[i]->typecode, 34);
  }
  EXPECT_NEAR(area(), 8.0, 1e-4);
  EXPECT_EQ(count(ITEM_MASK), 0);
}

TEST_F(TableFilters, MaskCutsWhatFollowsItInItsSection) {
  ASSERT_TRUE(start({STAGE_M}));
  feed({path(-10, 0, 10, 0, 1, 2), begin(), mask(0, 0, 2, 4), path(-10, 0, 10, 0, 1, 2), path(-1, 0.5f, 1, 0.5f, 1, 2),
        begin("S"), path(-10, 0, 10, 0, 1, 2), end(), end(), path(-10, 0, 10, 0, 1, 2)});
  std::vector<float> lengths;
  for (const zlineitem* l : lines()) lengths.push_back(l->geom.length);
  // Before the mask: whole; after it: two pieces of 8; wholly inside:
  // nothing; in a sub-section: cut too; after the section: whole.
  EXPECT_EQ(lengths, (std::vector<float>{20, 8, 8, 8, 8, 20}));
  EXPECT_EQ(count(ITEM_MASK), 1);
  // Masks still stacked at the end are freed with the stage (the sanitizers
  // watch this).
  freestages(&doc, &holder.first);
  ASSERT_TRUE(start({STAGE_M}));
  feed({mask(0, 0, 2, 4), mask(5, 0, 2, 4)});
}

TEST_F(TableFilters, LoopFiltersClipByTheClipSection) {
  zitemtree* clip = addsection(doc.rootsection, "CLIP", 100);
  addline(clip, 100, 0, 0, 10, 0);
  addline(clip, 200, 10, 0, 10, 10);
  addline(clip, 300, 10, 10, 0, 10);
  addline(clip, 400, 0, 10, 0, 0);
  setclipenvironment(&doc, clip);
  struct Case {
    int kind;
    size_t pieces;
    float length;
  };
  for (const Case& c : {Case{TOOL_INSIDE, 1, 10}, Case{TOOL_INLOOP, 1, 10}, Case{TOOL_OUTSIDE, 2, 5},
                        Case{TOOL_OUTLOOP, 2, 5}}) {
    for (zitem* i : out) ideleteitem_impl(&i);
    out.clear();
    ASSERT_TRUE(start({c.kind})) << code();
    feed({begin(), path(-5, 5, 15, 5, 1, 2), end(), begin(), path(-5, 6, 15, 6, 1, 2), end()});
    ASSERT_TRUE(msgok()) << code();
    const auto l = lines();
    ASSERT_EQ(l.size(), 2 * c.pieces) << c.kind;
    EXPECT_NEAR(l[0]->geom.length, c.length, 1e-3) << c.kind;
    // Sections run F1, F2 across the groups, each group in a blank one.
    std::vector<std::string> names;
    for (const zitem* i : out)
      if (i->type == ITEM_SECTION) names.emplace_back(assection(i)->name, 10);
    EXPECT_EQ(names, (std::vector<std::string>{"          ", "F1        ", "          ", "F2        "})) << c.kind;
  }
  // Nothing inside: no group at all.
  for (zitem* i : out) ideleteitem_impl(&i);
  out.clear();
  ASSERT_TRUE(start({TOOL_INSIDE}));
  feed({begin(), path(20, 5, 30, 5, 1, 2), end()});
  EXPECT_TRUE(out.empty());
  // No loaded document.
  doc.loaded = 0;
  EXPECT_FALSE(start({TOOL_OUTSIDE}));
  EXPECT_EQ(code(), "UWSCUR");
  doc.loaded = 1;
}

TEST_F(TableFilters, CreaseChannelsWithoutTheFullSetUp) {
  setvar("TW1", 3.0f);
  ASSERT_TRUE(start({TOOL_CC1})) << code();
  feed({begin(), path(0, 0, 50, 0, 2, 2), path(0, 10, 0.1f, 10, 2, 2), path(0, 20, 0.1001f, 20, 2, 2),
        path(60, 40, 60, 0, 2, 2), path(0, -5, 50, -5, 1, 2), end()});
  const auto l = lines();
  ASSERT_EQ(l.size(), 3u);
  for (const zlineitem* i : l) EXPECT_EQ(i->typecode, 40);
  // Rows from the bottom, in each row from the left.
  EXPECT_FLOAT_EQ(l[0]->geom.length, 50.0f);
  EXPECT_NEAR(l[1]->geom.length, 0.1001f, 1e-5);
  EXPECT_FLOAT_EQ(l[2]->geom.startx, 60.0f);
  EXPECT_EQ(count(ITEM_SECTION), 1);
}

TEST_F(TableFilters, CreaseRowsSortByNeighbourSwapsOnly) {
  // Centres 1.5 apart in y count as one row, 3 apart as two: the order is no
  // strict one, and only neighbour swaps give this result.
  setvar("TW1", 3.0f);
  ASSERT_TRUE(start({TOOL_CC1}));
  const float centres[4][2] = {{5, 1.5f}, {3, 3}, {0, 4.5f}, {4, 0}};
  std::vector<zitem*> in{begin()};
  for (const auto& c : centres) in.push_back(path(c[0] - 1, c[1], c[0] + 1, c[1], 2, 2));
  in.push_back(end());
  feed(in);
  const auto l = lines();
  ASSERT_EQ(l.size(), 4u);
  const float want[4][2] = {{4, 0}, {3, 3}, {5, 1.5f}, {0, 4.5f}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(l[i]->geom.startx + 1, want[i][0]) << i;
    EXPECT_FLOAT_EQ(l[i]->geom.starty, want[i][1]) << i;
  }
}

TEST_F(TableFilters, CreaseChannelsWithTheFullSetUpFollowTheGrain) {
  // Grain along y: the vertical crease runs along it (tool 1, code 100),
  // the horizontal one across (tool 3, code 101). Tool 1 cuts 2 + 2 x 1 x
  // tan 45 = 4 with an overlap of 2 + 0.5, so a 7 wide channel takes three
  // passes 1.5 apart; tool 3 covers its channel in one pass.
  for (auto [name, v] : {std::pair{"WGAL", 30.0f}, {"TW1", 7.0f}, {"TW2", 3.0f}, {"GRAIN", 1.0f}, {"BAS1", 2.0f},
                         {"TAP1", 45.0f}, {"DEP1", 1.0f}, {"COLAP", 0.5f}, {"BAS3", 3.0f}, {"TAP3", 0.0f},
                         {"DEP3", 1.0f}, {"DPOPT", 2.0f}})
    setvar(name, v);
  ASSERT_TRUE(start({TOOL_CC1})) << code();
  feed({begin(), path(0, 0, 50, 0, 2, 2), path(80, 40, 80, 0, 223, 2), end()});
  const auto l = lines();
  ASSERT_EQ(l.size(), 4u);
  std::vector<float> xs;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(l[i]->typecode, 100);
    // Directed towards increasing y.
    EXPECT_LT(l[i]->geom.starty, l[i]->geom.endy);
    xs.push_back(l[i]->geom.startx);
  }
  std::sort(xs.begin(), xs.end());
  EXPECT_NEAR(xs[0], 78.5f, 1e-3);
  EXPECT_NEAR(xs[1], 80.0f, 1e-3);
  EXPECT_NEAR(xs[2], 81.5f, 1e-3);
  EXPECT_EQ(l[3]->typecode, 101);
  EXPECT_FLOAT_EQ(l[3]->geom.starty, 0.0f);
  // A required value missing stops the set-up with its name.
  clearmsg();
  ASSERT_EQ(deletevarbyname(&doc, "COLAP"), 1);
  EXPECT_FALSE(start({TOOL_CC1}));
  EXPECT_EQ(code(), "PVCOLA");
}

TEST_F(TableFilters, CreasesJoinAcrossAStraightCutOnly) {
  setvar("TW1", 3.0f);
  ASSERT_TRUE(start({TOOL_CC1}));
  feed({begin(), path(0, 0, 10, 0, 1, 2), path(0, 0, 10, 0, 2, 2), path(10.5f, 0, 20, 0, 2, 2),
        path(10, 0, 10.5f, 0, 1, 2), end()});
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_FLOAT_EQ(lines()[0]->geom.endx, 20.0f);
  // An arc cut between them keeps two channels.
  for (zitem* i : out) ideleteitem_impl(&i);
  out.clear();
  ASSERT_TRUE(start({TOOL_CC1}));
  zcoord_tag c{10.25f, 0.0f};
  zlineitem* arc = newcircle(&c, 0.5f, 1);
  arc->geom.sweep = static_cast<float>(-kPi);
  arc->geom.startx = 10;
  arc->geom.starty = 0;
  arc->geom.endx = 10.5f;
  arc->geom.endy = 0;
  arc->geom.length = static_cast<float>(kPi * 0.25);
  feed({begin(), path(0, 0, 10, 0, 2, 2), path(10.5f, 0, 20, 0, 2, 2), arc, end()});
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(TableFilters, ChannelPassesCoverTheChannelWidth) {
  zitem* list = path(0, 0, 100, 0, 40, 1);
  channelpasses(&list, 2, 10, 4, 1);
  std::vector<float> ys;
  for (zitem* i = list; i != nullptr; i = i->next) ys.push_back(asline(i)->geom.starty);
  ASSERT_EQ(ys.size(), 3u);
  // Offsets -3 (moved channel), then +3 steps: middle, far edge, near edge.
  std::sort(ys.begin(), ys.end());
  EXPECT_NEAR(ys[0], -3, 1e-4);
  EXPECT_NEAR(ys[1], 0, 1e-4);
  EXPECT_NEAR(ys[2], 3, 1e-4);
  idelitemlist_impl(&list);
  // Pass option 1 with two passes: a closed rectangle of passes and links.
  list = path(0, 0, 100, 0, 40, 1);
  channelpasses(&list, 1, 6, 4, 1);
  int n = 0;
  for (zitem* i = list; i != nullptr; i = i->next) ++n;
  EXPECT_EQ(n, 4);
  EXPECT_NEAR(calcchainarea(list), 200.0, 1e-2);
  idelitemlist_impl(&list);
  // Widths that make no sense leave one pass.
  for (float p : {-1.0f, 0.0f, std::nanf("")}) {
    list = path(0, 0, 100, 0, 40, 1);
    channelpasses(&list, 2, 1e9f, p, 0);
    EXPECT_EQ(list->next, nullptr) << p;
    idelitemlist_impl(&list);
  }
}

}  // namespace

namespace {

TEST_F(TableFilters, ChannelPlateCutsPathsBackToTheChannels) {
  setvar("TW1", 2.0f);
  setvar("TW5", 4.0f);
  setvar("SB5", 0.0f);
  ASSERT_TRUE(start({TOOL_CC5})) << code();
  feed({begin(), path(0, 0, 100, 0, 40, 1), path(50, -20, 50, 20, 40, 3), path(10, 1, 40, 1, 40, 4),
        path(60, 2.5f, 60.01f, 2.5f, 40, 3), end()});
  ASSERT_TRUE(msgok()) << code();
  // The outline of the crease's channel encloses less than 650: no chain,
  // only the pieces outside the channel in their order.
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_NEAR(l[0]->geom.endy, -3.0f, 1e-4);
  EXPECT_NEAR(l[1]->geom.starty, 3.0f, 1e-4);
  for (const zlineitem* i : l) {
    EXPECT_EQ(i->typecode, 40);
    EXPECT_EQ(i->pointage, 5);
  }
  // A path that only meets the rounded end is cut at the arc.
  for (zitem* i : out) ideleteitem_impl(&i);
  out.clear();
  ASSERT_TRUE(start({TOOL_CC5}));
  feed({begin(), path(0, 0, 100, 0, 40, 1), path(101, -20, 101, 20, 40, 3), end()});
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_NEAR(lines()[0]->geom.endy, -std::sqrt(8.0f), 1e-3);
}

TEST_F(TableFilters, ChannelPlateOutlineJoinsTheChannelIntoOnePath) {
  setvar("TW1", 2.0f);
  setvar("TW5", 4.0f);
  setvar("SB5", 0.0f);
  ASSERT_TRUE(start({TOOL_CC5}));
  feed({begin(), path(0, 0, 300, 0, 40, 1), path(50, -20, 50, 20, 40, 3), end()});
  ASSERT_TRUE(msgok()) << code();
  // Leftover pieces first, then the closed outline around the channel.
  const auto l = lines();
  ASSERT_GE(l.size(), 6u);
  EXPECT_FLOAT_EQ(l[0]->geom.length, 17.0f);
  EXPECT_FLOAT_EQ(l[1]->geom.length, 17.0f);
  double length = 0;
  for (size_t i = 2; i < l.size(); ++i) length += l[i]->geom.length;
  EXPECT_NEAR(length, 600 + 2 * kPi * 3, 1e-2);
}

TEST_F(TableFilters, ChannelPlateWithNothingToCutWarns) {
  setvar("TW1", 2.0f);
  setvar("TW5", 4.0f);
  setvar("SB5", 0.0f);
  struct Case {
    std::vector<zitem*> items;
  };
  for (int n = 0; n < 3; ++n) {
    for (zitem* i : out) ideleteitem_impl(&i);
    out.clear();
    clearmsg();
    ASSERT_TRUE(start({TOOL_CC5}));
    if (n == 0) feed({begin(), path(0, 0, 100, 0, 40, 1), end()});
    if (n == 1) feed({begin(), path(0, 0, 100, 0, 40, 3), end()});
    if (n == 2) feed({begin(), path(0, 0, 100, 0, 40, 1), path(10, 1, 90, 1, 40, 3), end()});
    EXPECT_EQ(code(), "WILNON") << n;
    EXPECT_TRUE(out.empty()) << n;
  }
  // The warning lets the following groups through.
  clearmsg();
  ASSERT_TRUE(start({TOOL_CC5}));
  feed({begin(), path(0, 0, 100, 0, 40, 1), end(), begin(), path(0, 0, 100, 0, 40, 1), path(50, -20, 50, 20, 40, 3),
        end()});
  EXPECT_EQ(lines().size(), 2u);
  // A missing variable stops the set-up.
  clearmsg();
  ASSERT_EQ(deletevarbyname(&doc, "SB5"), 1);
  EXPECT_FALSE(start({TOOL_CC5}));
  EXPECT_EQ(code(), "PVSB5 ");
}

}  // namespace

namespace {

class FillStage : public TableFilters {
 protected:
  std::vector<zitem*> square(float size) {
    return {begin(),
            path(0, 0, size, 0, 1, 2),
            path(size, 0, size, size, 1, 2),
            path(size, size, 0, size, 1, 2),
            path(0, size, 0, 0, 1, 2),
            end()};
  }
  // Names of the groups in the output, and the lengths of the first line
  // of each "FILL" group.
  std::vector<std::string> groups() const {
    std::vector<std::string> v;
    for (const zitem* i : out)
      if (i->type == ITEM_SECTION) v.emplace_back(assection(i)->name, 10);
    return v;
  }
};

TEST_F(FillStage, PassesStepInwardsUntilTheContourVanishes) {
  setvar("PKW", 4.0f);
  setvar("PKOL", 1.0f);
  ASSERT_TRUE(start({TOOL_FILL})) << code();
  feed(square(20));
  ASSERT_TRUE(msgok()) << code();
  EXPECT_EQ(groups(), (std::vector<std::string>{"          ", "FILL1     ", "FILL2     ", "FILL3     "}));
  std::vector<float> sides;
  for (const zlineitem* l : lines()) sides.push_back(l->geom.length);
  ASSERT_EQ(sides.size(), 12u);
  EXPECT_NEAR(sides[0], 16, 1e-3);
  EXPECT_NEAR(sides[4], 10, 1e-3);
  EXPECT_NEAR(sides[8], 4, 1e-3);
  EXPECT_EQ(out.back()->type, ITEM_SECEND);
  // A region narrower than the first pass leaves only the blank group.
  for (zitem* i : out) ideleteitem_impl(&i);
  out.clear();
  ASSERT_TRUE(start({TOOL_FILL}));
  feed(square(3));
  EXPECT_EQ(groups(), (std::vector<std::string>{"          "}));
  EXPECT_EQ(lines().size(), 0u);
}

TEST_F(FillStage, HatchesAtOneOrTwoAngles) {
  setvar("PFW", 2.0f);
  setvar("PFA", 0.0f);
  ASSERT_TRUE(start({TOOL_FILL})) << code();
  feed(square(20));
  EXPECT_EQ(groups(), (std::vector<std::string>{"          ", "FILL1     "}));
  EXPECT_EQ(lines().size(), 9u);
  for (zitem* i : out) ideleteitem_impl(&i);
  out.clear();
  setvar("PFA2", 90.0f);
  ASSERT_TRUE(start({TOOL_FILL}));
  feed(square(20));
  EXPECT_EQ(groups(), (std::vector<std::string>{"          ", "FILL1     ", "FILL2     "}));
  ASSERT_EQ(lines().size(), 18u);
  EXPECT_NEAR(lines()[9]->geom.startx, lines()[9]->geom.endx, 1e-3) << "the second hatch runs across";
  // The next region starts again at the first angle.
  for (zitem* i : out) ideleteitem_impl(&i);
  out.clear();
  ASSERT_TRUE(start({TOOL_FILL}));
  std::vector<zitem*> two = square(20);
  for (zitem* i : square(20)) two.push_back(i);
  feed(two);
  EXPECT_EQ(groups(), (std::vector<std::string>{"          ", "FILL1     ", "FILL2     ", "          ",
                                                "FILL3     ", "FILL4     "}));
  ASSERT_EQ(lines().size(), 36u);
  EXPECT_NEAR(lines()[18]->geom.starty, lines()[18]->geom.endy, 1e-3) << "the first hatch of the second region";
}

TEST_F(FillStage, NoUsableWidthIsRefused) {
  EXPECT_FALSE(start({TOOL_FILL}));
  EXPECT_EQ(code(), "PVPFW ");
  // An overlap as wide as the pass would never move inwards.
  clearmsg();
  setvar("PKW", 4.0f);
  setvar("PKOL", 4.0f);
  setvar("PFW", 10.0f);
  EXPECT_FALSE(start({TOOL_FILL}));
  EXPECT_EQ(code(), "PVPFW ");
  clearmsg();
  setvar("PFW", 0.0f);
  EXPECT_FALSE(start({TOOL_FILL}));
  EXPECT_EQ(code(), "PVPFW ");
}

}  // namespace

#include <random>

namespace {

// A fixed-seed stream of groups through every stage: no stage may fail hard,
// loop or lose its stages; the sanitizer builds watch the items.
TEST_F(TableFilters, RandomGroupsThroughEveryStage) {
  for (const char* v : {"TW1", "TW2", "TW3", "TW4", "TW5", "TW6", "TW7"}) setvar(v, 2.0f);
  setvar("SB5", 0.5f);
  setvar("PKW", 3.0f);
  setvar("PKOL", 1.0f);
  setvar("PFW", 2.0f);
  setvar("PFA", 30.0f);
  zitemtree* clip = addsection(doc.rootsection, "CLIP", 100);
  addline(clip, 100, 0, 0, 40, 0);
  addline(clip, 200, 40, 0, 40, 40);
  addline(clip, 300, 40, 40, 0, 40);
  addline(clip, 400, 0, 40, 0, 0);
  setclipenvironment(&doc, clip);
  std::mt19937 rng(112);
  auto coord = [&] { return std::uniform_real_distribution<float>(-20.0f, 60.0f)(rng); };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const int16_t rules[] = {1, 2, 4, 40, 223, 45};
  auto stream = [&] {
    std::vector<zitem*> items;
    for (int g = 0; g < 6; ++g) {
      items.push_back(begin("G", static_cast<int16_t>(pick(3) == 0 ? 1001 : 0), static_cast<int16_t>(pick(2) * 10)));
      int depth = 1;
      const int n = pick(25);
      float x = coord(), y = coord();
      for (int i = 0; i < n; ++i) {
        switch (pick(9)) {
          case 0:
            items.push_back(begin("S"));
            ++depth;
            break;
          case 1:
            if (depth > 1) {
              items.push_back(end());
              --depth;
            }
            break;
          case 2:
            items.push_back(mask(coord(), coord(), 1 + pick(5), 1 + pick(9)));
            break;
          case 3: {
            zcoord_tag c{coord(), coord()};
            zlineitem* a = newcircle(&c, 1.0f + pick(20), rules[pick(6)]);
            a->pointage = static_cast<int16_t>(pick(10));
            items.push_back(a);
            break;
          }
          case 4:
            // Zero-length and chained pieces.
            items.push_back(path(x, y, x, y, rules[pick(6)], static_cast<int16_t>(pick(10))));
            break;
          default: {
            const float nx = pick(2) ? coord() : x, ny = pick(2) ? coord() : y;
            items.push_back(path(x, y, nx, ny, rules[pick(6)], static_cast<int16_t>(pick(10))));
            x = nx;
            y = ny;
          }
        }
      }
      while (depth-- > 0) items.push_back(end());
    }
    return items;
  };
  ASSERT_TRUE(start({TOOL_ACTUAL}));
  freestages(&doc, &holder.first);
  const int pooled = pooledstages();
  const int live = livesearchstates();
  const int kinds[] = {TOOL_FILL,    TOOL_CC1,     TOOL_CC5,    TOOL_TOOL,   TOOL_INSIDE, TOOL_OUTSIDE, TOOL_INLOOP,
                       TOOL_OUTLOOP, TOOL_ADDLOOP, TOOL_ACTUAL, TOOL_BURN,   STAGE_M,     STAGE_MO};
  for (int round = 0; round < 3; ++round) {
    for (int k : kinds) {
      clearmsg();
      ASSERT_TRUE(start({k})) << k << " " << code();
      feed(stream());
      EXPECT_FALSE(msgfailed()) << k << " " << code();
      for (zitem* i : out) ideleteitem_impl(&i);
      out.clear();
    }
    // Chained: the outline of what the mask leaves of the channels.
    clearmsg();
    ASSERT_TRUE(start({TOOL_TOOL, STAGE_M, TOOL_CC1}));
    feed(stream());
    EXPECT_FALSE(msgfailed()) << code();
    for (zitem* i : out) ideleteitem_impl(&i);
    out.clear();
  }
  freestages(&doc, &holder.first);
  EXPECT_GE(pooledstages(), pooled);
  EXPECT_EQ(livesearchstates(), live) << "the loop filters' expansion streams go back";
}

}  // namespace

#include "core/model/textitems.h"

namespace {

TEST_F(TableFilters, TextsOutsideTheLoopsOnlyForTheOutsideFilters) {
  zitemtree* clip = addsection(doc.rootsection, "CLIP", 100);
  addline(clip, 100, 0, 0, 10, 0);
  addline(clip, 200, 10, 0, 10, 10);
  addline(clip, 300, 10, 10, 0, 10);
  addline(clip, 400, 0, 10, 0, 0);
  setclipenvironment(&doc, clip);
  for (int kind : {int(TOOL_INSIDE), int(TOOL_OUTSIDE)}) {
    for (zitem* i : out) ideleteitem_impl(&i);
    out.clear();
    zitem* text = nullptr;
    newtextitem(nullptr, 0, 1, "X", 1, {50, 50}, ztextsas{2.5f, 0, 0}, 20, &text);
    ASSERT_TRUE(start({kind}));
    feed({begin(), text, end()});
    ASSERT_TRUE(msgok()) << code();
    if (kind == TOOL_INSIDE)
      EXPECT_TRUE(out.empty());
    else
      EXPECT_FALSE(out.empty());
  }
}

TEST_F(TableFilters, MaskThatOnlyBoxesALineLeavesItWhole) {
  ASSERT_TRUE(start({STAGE_M}));
  // A mask turned by 45 degrees: the first line crosses its box's corner,
  // not the mask.
  zitem* m = mask(0, 0, 2, 2);
  asmask(m)->dir = {std::sqrt(0.5f), std::sqrt(0.5f)};
  feed({begin(), m, path(0.9f, 1.5f, 1.5f, 0.9f, 1, 2), path(-5, 0, 5, 0, 1, 2), end()});
  std::vector<float> lengths;
  for (const zlineitem* l : lines()) lengths.push_back(l->geom.length);
  ASSERT_EQ(lengths.size(), 3u);
  EXPECT_NEAR(lengths[0], 0.6f * std::sqrt(2.0f), 1e-4);
  EXPECT_NEAR(lengths[1], 5.0f - std::sqrt(2.0f), 1e-4);
  EXPECT_NEAR(lengths[2], 5.0f - std::sqrt(2.0f), 1e-4);
}

TEST_F(TableFilters, BurnAndTackPassPlainRules) {
  ASSERT_TRUE(start({TOOL_BURN}));
  feed({begin(), path(0, 0, 5, 0, 1, 2), end()});
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0]->typecode, 1);
  for (zitem* i : out) ideleteitem_impl(&i);
  out.clear();
  EXPECT_FALSE(start({TOOL_TACK}));
  EXPECT_EQ(code().substr(0, 2), "PV");
  clearmsg();
  for (const char* v : {"&STEP", "&TYPE", "&MINLEN", "&ABSLEN"}) setvar(v, 1.0f);
  ASSERT_TRUE(start({TOOL_TACK})) << code();
  feed({begin(), path(0, 0, 5, 0, 1, 2), end()});
  EXPECT_EQ(count(ITEM_SECTION), 1);
  float length = 0;
  for (const zlineitem* l : lines()) length += l->geom.length;
  EXPECT_NEAR(length, 5.0f, 1e-4);
  // Both keep nothing of their own.
  EXPECT_EQ(holder.first->data, nullptr);
  // The "&" variables live beyond the document.
  for (const char* v : {"&STEP", "&TYPE", "&MINLEN", "&ABSLEN"}) EXPECT_EQ(deletevarbyname(&doc, v), 1) << v;
}

}  // namespace

#include "core/lang/consoleline.h"

namespace {

std::string gconsole;
void captureconsole(const uint8_t* bytes, int length) { gconsole.append(reinterpret_cast<const char*>(bytes), length); }

TEST_F(TableFilters, CounterCutGroupsWithoutCutsOrCreasesWarn) {
  for (const char* v : {"TW4", "TW1", "TW2", "CGAP"}) setvar(v, 1.0f);
  const auto saved = setconsolesink(captureconsole);
  gconsole.clear();
  ASSERT_TRUE(start({TOOL_CC4})) << code();
  feed({begin(), path(0, 0, 100, 0, 1, 2), path(0, 0, 0, 100, 4, 2), end()});
  EXPECT_EQ(code(), "WILNON");
  EXPECT_NE(gconsole.find("Warning: creases must be type 2."), std::string::npos) << gconsole;
  EXPECT_TRUE(out.empty());
  // Creases alone (code 3 counts as a crease): no warning line, still nothing.
  clearmsg();
  gconsole.clear();
  ASSERT_TRUE(start({TOOL_CC4}));
  feed({begin(), path(0, 0, 100, 0, 3, 2), end()});
  EXPECT_EQ(code(), "WILNON");
  EXPECT_EQ(gconsole.find("Warning"), std::string::npos) << gconsole;
  setconsolesink(saved);
  clearmsg();
  ASSERT_EQ(deletevarbyname(&doc, "CGAP"), 1);
  EXPECT_FALSE(start({TOOL_CC4}));
  EXPECT_EQ(code(), "PVCGAP");
}

}  // namespace

namespace {

// Settings that are no numbers, or widths that make no sense, are refused
// at set-up with the variable's code.
TEST_F(TableFilters, BadSettingsAreRefusedAtSetUp) {
  struct Case {
    int kind;
    const char* textvar;  // set as text (then the real of that name is missing)
    const char* real;     // set to the value below
    float value;
    const char* code;
  };
  for (const Case& c : {Case{TOOL_CC1, "TW1$", nullptr, 0, "PVTW1 "}, Case{TOOL_FILL, "PKW$", nullptr, 0, "PVPFW "},
                        Case{TOOL_FILL, nullptr, "PKW", -4.0f, "PVPFW "},
                        Case{TOOL_FILL, nullptr, "PKW", std::nanf(""), "PVPFW "},
                        Case{TOOL_CC5, nullptr, "TW1", 2.0f, "PVTW5 "}}) {
    clearmsg();
    if (c.textvar != nullptr) {
      ASSERT_EQ(settextvarbyname(&doc, c.textvar, "4"), 1);
    }
    if (c.real != nullptr) setvar(c.real, c.value);
    EXPECT_FALSE(start({c.kind})) << c.kind;
    EXPECT_EQ(code(), c.code) << c.kind;
    EXPECT_EQ(holder.first, nullptr);
    if (c.real != nullptr) deletevarbyname(&doc, c.real);
  }
}

}  // namespace

namespace {

class OffsetFilter : public TableFilters {
 protected:
  bool startoffset(float distance) {
    freestages(&doc, &holder.first);
    holder = {};
    insertstage(STAGE_TABLE, &holder)->parameter = distance;
    initstages(&holder.first);
    return msgok();
  }
  static std::vector<zitem*> square(float x, float y) {
    return {path(x, y, x + 10, y, 1, 2), path(x + 10, y, x + 10, y + 10, 1, 2), path(x + 10, y + 10, x, y + 10, 1, 2),
            path(x, y + 10, x, y, 1, 2)};
  }
};

TEST_F(OffsetFilter, EachOutermostSectionComesOutAsOneOffsetGroup) {
  clearcmdstate();
  ASSERT_TRUE(startoffset(1.0f));
  std::vector<zitem*> in{begin()};
  for (zitem* i : square(0, 0)) in.push_back(i);
  in.push_back(end());
  in.push_back(begin());
  for (zitem* i : square(50, 0)) in.push_back(i);
  in.push_back(end());
  // Gathered after the last outermost end: never handed on.
  in.push_back(path(0, 30, 10, 30, 1, 2));
  feed(in);
  ASSERT_TRUE(msgok()) << code();
  EXPECT_EQ(count(ITEM_SECTION), 2);
  EXPECT_EQ(count(ITEM_SECEND), 2);
  // The counter-clockwise squares grow by the distance on every side.
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zlineitem* l : lines()) {
    zsize_tag s;
    segmentextent(&l->geom, &s);
    unionextent(&s, &e);
  }
  EXPECT_NEAR(e.xmin, -1.0f, 1e-3);
  EXPECT_NEAR(e.xmax, 61.0f, 1e-3);
  EXPECT_NEAR(e.ymax, 11.0f, 1e-3);
  EXPECT_GT(area(), 2 * 100.0 + 2 * 39.0);
}

// "SN" offsets loop by loop; "CP" as a counter plate, which without a cut
// offset in the counter settings falls back to the command's distance.
TEST_F(OffsetFilter, LoopByLoopOffsetsEachLoopByTheDistance) {
  const float kept = countertune().cutoffset;
  countertune().cutoffset = 0.0f;
  for (int key : {KEY_SN, KEY_CP}) {
    clearcmdstate();
    closekeyword(key);
    ASSERT_TRUE(startoffset(-1.0f));
    std::vector<zitem*> in{begin()};
    for (zitem* i : square(0, 0)) in.push_back(i);
    for (zitem* i : square(50, 0)) in.push_back(i);
    in.push_back(end());
    feed(in);
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(count(ITEM_SECTION), 1) << key;
    // Both counter-clockwise squares shrink by 1 on every side.
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    for (const zlineitem* l : lines()) {
      zsize_tag s;
      segmentextent(&l->geom, &s);
      unionextent(&s, &e);
    }
    EXPECT_NEAR(e.xmin, 1.0f, 1e-3) << key;
    EXPECT_NEAR(e.xmax, 59.0f, 1e-3) << key;
    EXPECT_NEAR(e.ymin, 1.0f, 1e-3) << key;
    EXPECT_NEAR(area(), 2 * 64.0, 0.1) << key;
    for (zitem* i : out) ideleteitem_impl(&i);
    out.clear();
  }
  countertune().cutoffset = kept;
  clearcmdstate();
}

TEST_F(OffsetFilter, SmallDistancesPassAndOtherItemsAreRefused) {
  clearcmdstate();
  ASSERT_TRUE(startoffset(0.005f));
  feed({begin(), path(0, 0, 10, 0, 1, 2), path(10, 0, 10, 5, 1, 2), end()});
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_FLOAT_EQ(lines()[0]->geom.starty, 0.0f);
  EXPECT_FLOAT_EQ(lines()[1]->geom.endy, 5.0f);
  for (zitem* i : out) ideleteitem_impl(&i);
  out.clear();
  // A text in the gathered section stops the search.
  ASSERT_TRUE(startoffset(1.0f));
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  feed({begin(), path(0, 0, 10, 0, 1, 2), text, end()});
  EXPECT_EQ(code(), "UILDAT");
  EXPECT_TRUE(out.empty());
}

}  // namespace
