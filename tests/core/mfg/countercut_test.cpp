// The counter-cut stage: score paths along the cuts where creases end on
// them, and the tool 4 joins between them, driven through a stage chain.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/consoleline.h"
#include "core/lang/varstore.h"
#include "core/mfg/countercut.h"
#include "core/mfg/tablefilters.h"
#include "core/mfg/toolstages.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/model/search.h"

namespace {

std::string gconsole;
void captureconsole(const uint8_t* bytes, int length) { gconsole.append(reinterpret_cast<const char*>(bytes), length); }

class CounterCut : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    doc.unitscale = 1.0f;
    for (auto [v, x] : {std::pair{"TW4", 3.0f}, {"TW1", 1.0f}, {"TW2", 0.0f}, {"CGAP", 10.0f}})
      ASSERT_EQ(setrealvarbyname(&doc, v, x), 1) << v;
    saved = setconsolesink(captureconsole);
    gconsole.clear();
  }
  void TearDown() override {
    setconsolesink(saved);
    freestages(&doc, &holder.first);
    for (zitem* i : out) ideleteitem_impl(&i);
    out.clear();
    DesignTest::TearDown();
  }
  void run(std::vector<zitem*> items) {
    freestages(&doc, &holder.first);
    holder = {};
    insertstage(TOOL_CC4, &holder);
    initstages(&holder.first);
    ASSERT_TRUE(msgok()) << code();
    stageappend(holder.first, group());
    for (zitem* i : items) stageappend(holder.first, i);
    zitem* e = nullptr;
    allocitem(&e, ITEM_SECEND);
    stageappend(holder.first, e);
    for (;;) {
      zitem* r = nullptr;
      runstage(nullptr, &view, holder.first, &r);
      if (r == nullptr) break;
      zitem* c = icopyitem_impl(r);
      c->next = nullptr;
      out.push_back(c);
    }
    // A failed group stops the walk: what the stage had written so far is
    // still on its list.
    if (!msgok())
      for (const zitem* i = holder.first->first; i != nullptr; i = i->next) {
        zitem* c = icopyitem_impl(i);
        c->next = nullptr;
        out.push_back(c);
      }
  }
  static zitem* group() {
    zitem* s = newsectionitem();
    std::memcpy(assection(s)->name, "G", 1);
    return s;
  }
  static zitem* line(float x0, float y0, float x1, float y1, int16_t rule) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = rule;
    l->pointage = 1;
    return l;
  }
  // A box of cuts, anticlockwise from its right side (where the outline
  // is followed from).
  static std::vector<zitem*> box(float w, float h, int16_t rule = 1) {
    return {line(w, 0, w, h, rule), line(w, h, 0, h, rule), line(0, h, 0, 0, rule), line(0, 0, w, 0, rule)};
  }
  // The lines of the named output group, in order.
  std::vector<const zlineitem*> ingroup(const char* name) const {
    std::vector<const zlineitem*> v;
    int depth = 0;
    for (const zitem* i : out) {
      if (i->type == ITEM_SECTION) {
        if (depth > 0 || std::memcmp(assection(i)->name, name, std::strlen(name)) == 0) ++depth;
      } else if (i->type == ITEM_SECEND) {
        if (depth > 0) --depth;
      } else if (depth > 0 && i->type == ITEM_LINE) {
        v.push_back(asline(i));
      }
    }
    return v;
  }
  std::string dump() const {
    std::string r;
    char b[160];
    for (const zitem* i : out) {
      if (i->type == ITEM_SECTION) r += "[" + std::string(assection(i)->name, 10) + "]\n";
      else if (i->type == ITEM_SECEND) r += "[end]\n";
      else if (i->type == ITEM_LINE) {
        const zgeomline& g = asline(i)->geom;
        std::snprintf(b, sizeof b, "  %g,%g -> %g,%g r %g len %g (%d/%d)\n", g.startx, g.starty, g.endx, g.endy, g.radius,
                      g.length, asline(i)->typecode, asline(i)->pointage);
        r += b;
      }
    }
    return r;
  }
  bool hasgroup(const char* name) const {
    for (const zitem* i : out)
      if (i->type == ITEM_SECTION && std::memcmp(assection(i)->name, name, 10) == 0) return true;
    return false;
  }

  zstageholder holder{};
  std::vector<zitem*> out;
  decltype(setconsolesink(nullptr)) saved{};
};

TEST_F(CounterCut, CreaseEndingOnAnInnerCutGivesOneScorePathAndNoJoin) {
  auto items = box(100, 60);
  items.push_back(line(20, 20, 20, 40, 1));
  items.push_back(line(20, 30, 40, 30, 2));
  run(items);
  // The score path crosses the crease's end on the cut, channel wide.
  const auto tool3 = ingroup("TOOL3     ");
  ASSERT_EQ(tool3.size(), 1u) << dump() << code();
  const zgeomline& g = tool3[0]->geom;
  EXPECT_NEAR(g.startx, 20.0f, 1e-4);
  EXPECT_NEAR(g.endx, 20.0f, 1e-4);
  EXPECT_NEAR(std::fmin(g.starty, g.endy), 27.0f, 1e-3);
  EXPECT_NEAR(std::fmax(g.starty, g.endy), 33.0f, 1e-3);
  EXPECT_EQ(tool3[0]->typecode, 40);
  EXPECT_EQ(tool3[0]->pointage, 3);
  // Nothing to join it to: the tool 3 group stands, the tool 4 one does not.
  EXPECT_EQ(code(), "PCC4JA");
  EXPECT_TRUE(hasgroup("TOOL3     "));
  EXPECT_FALSE(hasgroup("TOOL4     "));
}

TEST_F(CounterCut, CreasesOfHalfAUnitOrLessAreNotCollected) {
  auto items = box(100, 60);
  items.push_back(line(50, 0, 50, 0.5f, 2));
  run(items);
  EXPECT_EQ(code(), "WILNON");
  EXPECT_TRUE(out.empty());
}

TEST_F(CounterCut, CreaseAcrossTheOutlineGivesTwoPathsJoinedAroundIt) {
  // Codes 4 and 3 are taken as cut and crease.
  for (auto [cut, crease] : {std::pair<int16_t, int16_t>{1, 2}, {4, 3}}) {
    for (zitem* i : out) ideleteitem_impl(&i);
    out.clear();
    auto items = box(100, 60, cut);
    items.push_back(line(50, 0, 50, 60, crease));
    run(items);
    ASSERT_TRUE(msgok()) << code() << dump();
    EXPECT_EQ(ingroup("TOOL3     ").size(), 2u) << cut;
    EXPECT_EQ(ingroup("TOOL4     ").size(), 6u) << cut;
  }
  const auto tool3 = ingroup("TOOL3     ");
  ASSERT_EQ(tool3.size(), 2u) << dump();
  for (const zlineitem* l : tool3) {
    EXPECT_NEAR(l->geom.length, 6.0f, 1e-3);
    EXPECT_NEAR(std::fmin(l->geom.startx, l->geom.endx), 47.0f, 1e-3);
  }
  const auto tool4 = ingroup("TOOL4     ");
  ASSERT_FALSE(tool4.empty());
  for (const zlineitem* l : tool4) {
    EXPECT_EQ(l->typecode, 40);
    EXPECT_EQ(l->pointage, 4);
  }
  // Every join runs from one path's crease end to the other's.
  const zgeomline& first = tool4.front()->geom;
  EXPECT_TRUE(std::fabs(first.starty) < 1e-3 || std::fabs(first.starty - 60) < 1e-3) << first.starty;
  // The groups nest in the blank-named one.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front()->type, ITEM_SECTION);
  EXPECT_EQ(std::memcmp(assection(out.front())->name, "          ", 10), 0);
  EXPECT_EQ(out.back()->type, ITEM_SECEND);
}

TEST_F(CounterCut, CoincidingCreasePointsWarnAndMakeNoJoin) {
  auto items = box(100, 60);
  items.push_back(line(0, 0, 30, 30, 2));
  run(items);
  EXPECT_NE(gconsole.find("Warning: tool 4 not end to end."), std::string::npos) << gconsole;
  EXPECT_EQ(code(), "PCC4JA");
  EXPECT_FALSE(ingroup("TOOL3     ").empty());
  EXPECT_FALSE(hasgroup("TOOL4     "));
}

TEST_F(CounterCut, SmallOrOpenOutlinesAreRefused) {
  // Under 650 square units.
  auto small = box(20, 20);
  small.push_back(line(10, 0, 10, 20, 2));
  run(small);
  EXPECT_EQ(code(), "UINPTH");
  EXPECT_TRUE(out.empty());
  clearmsg();
  // A box with a side missing never closes.
  auto open = box(100, 60);
  ideleteitem_impl(&open[1]);
  open.erase(open.begin() + 1);
  open.push_back(line(50, 0, 50, 30, 2));
  run(open);
  EXPECT_EQ(code(), "UINPTH");
  EXPECT_TRUE(out.empty());
}

TEST_F(CounterCut, CutsWithoutCreasesWarn) {
  run(box(100, 60));
  EXPECT_EQ(code(), "WILNON");
  EXPECT_NE(gconsole.find("Warning: creases must be type 2."), std::string::npos);
  EXPECT_TRUE(out.empty());
}

// Two pieces of cut 1.0 apart beside one crease end: separate chop paths,
// one outline path.
TEST_F(CounterCut, GapBetweenPiecesSplitsChopPathsAndBridgesOutlinePaths) {
  zcountercutdata d;
  d.channelwidth = 3.0f;
  d.tool4width = 3.0f;
  d.meanchannelwidth = 1.0f;
  zitem* crease = line(20, 30, 0, 30, 2);
  crease->next = nullptr;
  d.creases = crease;
  zitem* cuts = line(20, 20, 20, 29.5f, 1);
  cuts->next = line(20, 30.5f, 20, 40, 1);
  cuts->next->next = nullptr;
  for (int mode : {0, 1}) {
    zscorepath* paths = buildscorepaths(&doc, &d, mode, cuts);
    EXPECT_EQ(scorepathcount(paths), mode == 0 ? 2 : 1) << mode;
    for (zscorepath* p = paths; p != nullptr; p = p->next) {
      EXPECT_EQ(p->startcrease, crease);
      EXPECT_NEAR(p->startnear.x, 20.0f, 1e-4);
      EXPECT_NEAR(p->startnear.y, 30.0f, 1e-4);
    }
    freescorepaths(&paths);
  }
  // A crease that crosses the cut far from its ends makes no path.
  zitem* across = line(10, 25, 40, 25, 2);
  across->next = nullptr;
  d.creases = across;
  zscorepath* none = buildscorepaths(&doc, &d, 0, cuts);
  EXPECT_EQ(none, nullptr);
  freescorepaths(&none);
  d.creases = nullptr;
  idelitemlist_impl(&cuts);
  idelitemlist_impl(&crease);
  idelitemlist_impl(&across);
}

TEST_F(CounterCut, WidthsThatAreNoLengthsMakeNoPaths) {
  for (float w : {std::nanf(""), -3.0f, 0.0f}) {
    clearmsg();
    for (zitem* i : out) ideleteitem_impl(&i);
    out.clear();
    ASSERT_EQ(setrealvarbyname(&doc, "TW4", w), 1);
    auto items = box(100, 60);
    items.push_back(line(50, 0, 50, 60, 2));
    run(items);
    EXPECT_EQ(code(), "PCC4JA") << w;
    EXPECT_TRUE(ingroup("TOOL3     ").empty()) << w;
  }
}

// A straight pair: a join each way across, each followed by the pass over
// the path it reaches.
TEST_F(CounterCut, StraightPairIsJoinedBothWays) {
  zcountercutdata d;
  d.tool4width = 3.0f;
  d.gap = 10.0f;
  zscorepath p, q;
  p.chain = line(0, 6, 0, 0, 40);
  p.chain->next = nullptr;
  p.chainstart = {0, 6};
  p.chainend = {0, 0};
  p.startnear = p.endnear = {0, 3};
  p.startfar = p.endfar = {-20, 3};
  q.chain = line(8, 0, 8, 6, 40);
  q.chain->next = nullptr;
  q.chainstart = {8, 0};
  q.chainend = {8, 6};
  q.startnear = q.endnear = {8, 3};
  q.startfar = q.endfar = {28, 3};
  p.next = &q;
  p.partner = &q;
  q.partner = &p;
  p.straight = q.straight = 1;
  p.joinangle = 3.1369f;
  q.joinangle = -3.1369f;
  d.choppaths = &p;
  jointoolfourpair(&doc, &d);
  EXPECT_EQ(q.partner, nullptr);
  ASSERT_NE(d.tool4, nullptr);
  // From P's end to Q's start, Q's pass, from Q's end to P's start, P's pass.
  std::vector<const zlineitem*> items;
  for (const zitem* i = d.tool4; i != nullptr; i = i->next) items.push_back(asline(i));
  const zgeomline& first = items.front()->geom;
  EXPECT_NEAR(first.startx, 0.0f, 1e-4);
  EXPECT_NEAR(first.starty, 0.0f, 1e-4);
  int passes = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    const zgeomline& g = items[k]->geom;
    EXPECT_EQ(items[k]->pointage, 4);
    if (k + 1 < items.size()) {
      const zgeomline& n = items[k + 1]->geom;
      EXPECT_NEAR(g.endx, n.startx, 1e-3) << k;
      EXPECT_NEAR(g.endy, n.starty, 1e-3) << k;
    }
    // The passes are half circles of the tool 4 width about the crease points.
    if (g.radius > 0.0f && std::fabs(std::fabs(g.sweep) - 3.14159265f) < 1e-4) ++passes;
  }
  EXPECT_EQ(passes, 2);
  EXPECT_NEAR(items.back()->geom.endx, 0.0f, 1e-4);
  EXPECT_NEAR(items.back()->geom.endy, 0.0f, 1e-4);
  d.choppaths = nullptr;
  idelitemlist_impl(&d.tool4);
  idelitemlist_impl(&p.chain);
  idelitemlist_impl(&q.chain);
}

// Boxes, arcs, crossing creases and bits of nothing, one group at a time:
// every group ends with output or a code, never a crash or a hang.
TEST_F(CounterCut, RandomGroupsEndWithOutputOrACode) {
  std::mt19937 rng(4112);
  auto coord = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const int16_t rules[] = {1, 2, 3, 4, 10, 40};
  for (int round = 0; round < 200; ++round) {
    clearmsg();
    const float w = coord(5, 120), h = coord(5, 90);
    std::vector<zitem*> items = box(w, h, static_cast<int16_t>(pick(3) == 0 ? 4 : 1));
    const int n = pick(12);
    for (int i = 0; i < n; ++i) {
      const float x = coord(-5, w + 5), y = coord(-5, h + 5);
      switch (pick(5)) {
        case 0: {
          zcoord_tag c{x, y};
          zlineitem* a = newcircle(&c, coord(0.5f, 30), rules[pick(6)]);
          items.push_back(a);
          break;
        }
        case 1:
          items.push_back(line(x, y, x, y, rules[pick(6)]));
          break;
        case 2:
          // A crease from the outline inwards.
          items.push_back(line(pick(2) ? 0 : w, y, coord(0, w), y, 2));
          break;
        default:
          items.push_back(line(x, y, coord(-5, w + 5), coord(-5, h + 5), rules[pick(6)]));
      }
    }
    run(items);
    EXPECT_TRUE(!out.empty() || !msgok()) << "round " << round << " gave neither output nor a code";
    for (zitem* i : out) ideleteitem_impl(&i);
    out.clear();
  }
  clearmsg();
}

// The middle run of one join, by the cuts and creases about it: straight,
// along the outline where it bends between the two ends (whether the ends
// leave forwards or turn back slightly), along a crease of code 3 in the
// way, or straight again where a probe or the moved crease meets a cut.
// Each join is told by how far its middle third strays to either side of
// the line between its ends (right, then left, of the way it goes).
TEST_F(CounterCut, JoinRunsStraightAlongTheOutlineOrAlongCreases) {
  struct zpoint { float x, y; };
  struct zrow {
    const char* name;
    zpoint e, s, creasea, creaseb;
    double angle;
    std::vector<std::array<float, 5>> extra;  // x0 y0 x1 y1 rule
    float rightlo, righthi, leftlo, lefthi;
    float gap = 10.0f;
  };
  const std::vector<zrow> rows = {
      // The straight run 7 (the clearance) from the line between the ends.
      {"parallel creases keep the straight run", {30, 0}, {70, 0}, {0, 1}, {0, 1}, 0.5, {}, -99, 0.5, 6, 7.5},
      // The outline 9.20625 in from the corner, rounded: a bow towards the
      // corner that starts and ends about the line between the ends.
      {"a corner between the ends is followed", {70, 0}, {100, 30}, {0, 1}, {-1, 0}, 0.5, {}, 5, 8.5, -1, 1.5},
      {"ends turning back slightly follow the corner too", {70, 0}, {100, 30}, {0, 1}, {-1, 0}, -0.25, {}, 5, 8.5,
       -1, 1.5},
      {"a cut beside the run keeps it straight", {70, 0}, {100, 30}, {0, 1}, {-1, 0}, 0.5,
       {{79.19f, 17.68f, 82.30f, 20.79f, 1}}, -99, 0.5, 6, 7.5},
      // Along the crease at 5, moved 0.79375 towards the ends.
      {"a crease of code 3 in the way is followed", {80, 0}, {20, 0}, {0, 1}, {0, 1}, -0.5, {{65, 5, 35, 5, 3}}, 3.9,
       4.6, -99, -3},
      {"a cut across the crease keeps the run straight", {80, 0}, {20, 0}, {0, 1}, {0, 1}, -0.5,
       {{65, 5, 35, 5, 3}, {50, 1, 50, 9, 1}}, 6, 7.5, -99, -3},
      // Following the outline at no distance would put the tool on the cut.
      {"a gap too narrow for the outline keeps the run straight", {70, 0}, {100, 30}, {0, 1}, {-1, 0}, 0.5, {}, -99,
       0.5, 6, 7.5, 0.79375f},
  };
  for (const zrow& row : rows) {
    zcountercutdata d;
    d.gap = row.gap;
    d.tool4width = 3.0f;
    zitem* outline = nullptr;
    zitem* otail = nullptr;
    zitem* cuts = nullptr;
    zitem* ctail = nullptr;
    for (zitem* i : box(100, 60)) {
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      appenditemtail(i, &outline, &otail);
      appenditemtail(c, &cuts, &ctail);
    }
    for (const auto& x : row.extra)
      appenditemtail(line(x[0], x[1], x[2], x[3], static_cast<int16_t>(x[4])), &cuts, &ctail);
    d.outline = outline;
    d.cuttreeitems = cuts;
    zscorepath a, b;
    a.chainend = a.endnear = {row.e.x, row.e.y};
    a.endfar = {row.e.x + 20 * row.creasea.x, row.e.y + 20 * row.creasea.y};
    b.chainstart = b.startnear = {row.s.x, row.s.y};
    b.startfar = {row.s.x + 20 * row.creaseb.x, row.s.y + 20 * row.creaseb.y};
    shapejoin(&d, &a, &b, row.angle, row.angle, 7.0f, 1);
    ASSERT_NE(d.tool4, nullptr) << row.name;
    // One unbroken chain from the first end to the second.
    const zgeomline& first = asline(d.tool4)->geom;
    EXPECT_NEAR(first.startx, row.e.x, 1e-3) << row.name;
    EXPECT_NEAR(first.starty, row.e.y, 1e-3) << row.name;
    const float len = std::hypot(row.s.x - row.e.x, row.s.y - row.e.y);
    const float ux = (row.s.x - row.e.x) / len, uy = (row.s.y - row.e.y) / len;
    float right = -1e9f, left = -1e9f;
    for (const zitem* i = d.tool4; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      EXPECT_EQ(asline(i)->typecode, 40) << row.name;
      EXPECT_EQ(asline(i)->pointage, 4) << row.name;
      if (i->next != nullptr) {
        EXPECT_NEAR(g.endx, asline(i->next)->geom.startx, 1e-3) << row.name;
        EXPECT_NEAR(g.endy, asline(i->next)->geom.starty, 1e-3) << row.name;
      } else {
        EXPECT_NEAR(g.endx, row.s.x, 1e-3) << row.name;
        EXPECT_NEAR(g.endy, row.s.y, 1e-3) << row.name;
      }
      for (int k = 0; k <= 40; ++k) {
        zcoord_tag p;
        ipointonline_impl(&g, g.length * k / 40, &p);
        const float dx = p.x - row.e.x, dy = p.y - row.e.y;
        const float along = dx * ux + dy * uy, lat = dx * uy - dy * ux;
        if (along < 0.3f * len || along > 0.7f * len) continue;
        right = std::max(right, lat);
        left = std::max(left, -lat);
      }
    }
    EXPECT_GE(right, row.rightlo) << row.name;
    EXPECT_LE(right, row.righthi) << row.name;
    EXPECT_GE(left, row.leftlo) << row.name;
    EXPECT_LE(left, row.lefthi) << row.name;
    idelitemlist_impl(&d.tool4);
    idelitemlist_impl(&outline);
    idelitemlist_impl(&cuts);
    d.outline = d.cuttreeitems = nullptr;
  }
}

}  // namespace
