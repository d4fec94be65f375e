// Die split pieces, size-only closing lines, prepared-split helpers and the
// one-up sequence.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/laserprocess.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/outputupkeep.h"
#include "core/mfg/tempoutput.h"
#include "core/model/itemtrees.h"
#include "tests/core/model/designfixture.h"

namespace {

class DieSplits : public DesignTest {
 protected:
  static zitem* chainof(std::vector<zitem*> items) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (zitem* i : items) {
      if (i == nullptr) continue;
      zitem* last = i;
      while (last->next != nullptr) last = last->next;
      if (head == nullptr) head = i;
      else tail->next = i;
      tail = last;
    }
    return head;
  }
  static zitem* split(float x0, float y0, float x1, float y1) { return line(0, x0, y0, x1, y1, 174); }
  static float area(const zitem* loop) { return calcchainarea(loop); }
};

TEST_F(DieSplits, OneSplitLineGivesTwoCounterClockwisePieces) {
  zitem* outline = chainof({makerectitems(0, 0, 20, 10, 170), split(10, 0, 10, 10)});
  zitem** pieces = nullptr;
  bool lines = false;
  zlaserprocesserrors errors{};
  initlaserprocesserrors(&errors);
  const int n = findsplitpieces(&outline, &pieces, &lines, &errors);
  EXPECT_TRUE(lines);
  ASSERT_EQ(n, 2);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(area(pieces[k]), 100.0f, 0.01f);
  EXPECT_EQ(laserreportcount(&errors), 0);
  freesplitpieces(&pieces, n);
  idelitemlist_impl(&outline);
  freelaserprocesserrors(&errors);
}

TEST_F(DieSplits, CrossingSplitLinesGiveFourPieces) {
  zitem* outline = chainof({makerectitems(0, 0, 20, 20, 170), split(10, 0, 10, 20), split(0, 10, 20, 10)});
  zitem** pieces = nullptr;
  bool lines = false;
  const int n = findsplitpieces(&outline, &pieces, &lines, nullptr);
  ASSERT_EQ(n, 4);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(area(pieces[k]), 100.0f, 0.01f);
  freesplitpieces(&pieces, n);
  idelitemlist_impl(&outline);
}

TEST_F(DieSplits, ManyPiecesComeOutWhole) {
  // 15 strips by 10: 150 pieces, past any fixed table of a hundred.
  std::vector<zitem*> parts{makerectitems(0, 0, 150, 100, 170)};
  for (int k = 1; k < 15; ++k) parts.push_back(split(10.0f * k, 0, 10.0f * k, 100));
  for (int k = 1; k < 10; ++k) parts.push_back(split(0, 10.0f * k, 150, 10.0f * k));
  zitem* outline = chainof(parts);
  zitem** pieces = nullptr;
  bool lines = false;
  const int n = findsplitpieces(&outline, &pieces, &lines, nullptr);
  EXPECT_EQ(n, 150);
  freesplitpieces(&pieces, n);
  idelitemlist_impl(&outline);
}

TEST_F(DieSplits, NoSplitLinesNoPieces) {
  zitem* outline = makerectitems(0, 0, 20, 20, 170);
  zitem** pieces = nullptr;
  bool lines = true;
  EXPECT_EQ(findsplitpieces(&outline, &pieces, &lines, nullptr), 0);
  EXPECT_FALSE(lines);
  EXPECT_EQ(pieces, nullptr);
  idelitemlist_impl(&outline);
  // A split line that bounds nothing gives nothing.
  outline = split(0, 0, 5, 5);
  EXPECT_EQ(findsplitpieces(&outline, &pieces, &lines, nullptr), 0);
  EXPECT_TRUE(lines);
  idelitemlist_impl(&outline);
}

TEST_F(DieSplits, SizeOnlyLineClosesTheBoard) {
  // A board edge drawn on three sides; the fourth is a size-only line.
  zitem* outline = chainof({line(0, 0, 0, 20, 0, 170), line(0, 20, 0, 20, 10, 170), line(0, 20, 10, 0, 10, 170)});
  zitem* sizeonly = line(0, 0, 10, 0, 0, 215);
  closesplitlines(&sizeonly, &outline);
  int closing = 0;
  for (zitem* i = outline; i != nullptr; i = i->next)
    if (asline(i)->pointage == 255) {
      ++closing;
      EXPECT_EQ(asline(i)->typecode, 170);
    }
  EXPECT_EQ(closing, 1);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&sizeonly);
}

// Which size-only lines close a board area, each given once.
TEST_F(DieSplits, SizeOnlyLinesCloseOnlyBoardAreas) {
  struct Case {
    const char* what;
    std::vector<std::array<float, 4>> edges;
    std::vector<std::array<float, 4>> sizeonly;
    float closing;  // length of the closing lines, each place once
  };
  const std::vector<Case> cases{
      // Two boards open towards each other, one size-only line between them.
      {"shared",
       {{0, 0, -10, 0}, {-10, 0, -10, 10}, {-10, 10, 0, 10}, {0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}},
       {{0, 0, 0, 10}},
       10},
      // A size-only frame apart from the board closes nothing.
      {"apart",
       {{0, 0, 20, 0}, {20, 0, 20, 10}, {20, 10, 0, 10}, {0, 10, 0, 0}},
       {{40, 0, 50, 0}, {50, 0, 50, 10}, {50, 10, 40, 10}, {40, 10, 40, 0}},
       0},
      // The size-only line stops 0.05 short of the edge: the coarse walk
      // still closes the board, the gap included.
      {"short",
       {{0, 0, 20, 0}, {20, 0, 20, 10}, {20, 10, 0, 10}},
       {{0, 10, 0, 0.05f}},
       10},
      // Size-only lines that cross past the board's corner close it; their
      // ends beyond the corner stay out.
      {"crossing",
       {{0, 10, 10, 10}, {10, 10, 10, 0}},
       {{-2, 0, 10, 0}, {0, -2, 0, 10}},
       20},
  };
  for (const Case& c : cases) {
    std::vector<zitem*> e, so;
    for (const auto& l : c.edges) e.push_back(line(0, l[0], l[1], l[2], l[3], 170));
    for (const auto& l : c.sizeonly) so.push_back(line(0, l[0], l[1], l[2], l[3], 215));
    zitem* outline = chainof(e);
    zitem* sizeonly = chainof(so);
    closesplitlines(&sizeonly, &outline);
    float closing = 0;
    for (zitem* i = outline; i != nullptr; i = i->next)
      if (asline(i)->pointage == 255) {
        closing += asline(i)->geom.length;
        EXPECT_EQ(asline(i)->typecode, 170) << c.what;
      }
    EXPECT_NEAR(closing, c.closing, 0.01f) << c.what;
    idelitemlist_impl(&outline);
    idelitemlist_impl(&sizeonly);
  }
}

TEST_F(DieSplits, EdgeRunsBySide) {
  zitem* loop = makerectitems(0, 0, 20, 10, 170);
  zedgerun* runs = nullptr;
  const int n = classifyedgeruns(loop, nullptr, &runs);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(runs[0].side, 1);
  EXPECT_EQ(runs[1].side, 2);
  EXPECT_EQ(runs[2].side, 3);
  EXPECT_EQ(runs[3].side, 4);
  for (int k = 0; k < n; ++k) idelitemlist_impl(&runs[k].items);
  delete[] runs;
  idelitemlist_impl(&loop);
}

TEST_F(DieSplits, EdgeRunsFollowTheBoardFromItsLowerLeftCorner) {
  // A board outline as a search hands it over: not end to end.
  zitem* loop = chainof({line(0, 20, 10, 0, 10, 170), line(0, 0, 0, 20, 0, 170), line(0, 0, 10, 0, 0, 170),
                         line(0, 20, 0, 20, 10, 170)});
  zedgerun* runs = nullptr;
  const int n = classifyedgeruns(loop, nullptr, &runs);
  ASSERT_EQ(n, 4);
  for (int k = 0; k < n; ++k) EXPECT_EQ(runs[k].side, k + 1);
  const zgeomline& first = asline(runs[0].items)->geom;
  EXPECT_NEAR(first.startx, 0.0f, 0.005f);
  EXPECT_NEAR(first.starty, 0.0f, 0.005f);
  for (int k = 0; k < n; ++k) idelitemlist_impl(&runs[k].items);
  delete[] runs;
  idelitemlist_impl(&loop);
}

TEST_F(DieSplits, TacksOnTheRightOfAPieceMoveToItsLeft) {
  static zbridgedata rec;
  struct zcase {
    int16_t style;
    int16_t expected;
  };
  for (const zcase c : {zcase{23, 13}, zcase{20, 10}, zcase{29, 19}, zcase{13, 13}, zcase{3, 3}, zcase{33, 33}}) {
    rec = zbridgedata{};
    rec.kind = 1;
    rec.count = 1;
    rec.width = 3.0f;
    rec.style = c.style;
    zitem* rule = line(0, 0, 0, 100, 0, 1);
    setitembridges(&rec, rule);
    renumberpiecebridges(rule);
    ASSERT_NE(asline(rule)->bridge, nullptr);
    EXPECT_EQ(asline(rule)->bridge->style, c.expected) << c.style;
    EXPECT_EQ(asline(rule)->bridge->count, 1);
    idelitemlist_impl(&rule);
  }
}


TEST_F(DieSplits, EdgeRunsJoinWhereTheirLinesMeet) {
  struct Case {
    float ax, ay, bx, by;  // A's end, B's start
    float jx, jy;          // where both are afterwards
  };
  // A runs along y = 0 from x = 0, B up along x = 10 to y = 10.
  const Case cases[] = {
      {9.9f, 0.0f, 10.0f, 0.1f, 10.0f, 0.0f},        // a corner gap is closed at the corner
      {9.997f, 0.0f, 10.0f, 0.003f, 9.997f, 0.0f},   // ends already together: untouched
      {12.0f, 0.0f, 10.0f, 0.1f, 12.0f, 0.0f},       // the corner lies behind A's end
  };
  for (const Case& c : cases) {
    zitem* a = line(0, 0, 0, c.ax, c.ay, 170);
    zitem* b = line(0, c.bx, c.by, 10, 10, 170);
    joinedgeruns(a, b);
    EXPECT_NEAR(asline(a)->geom.endx, c.jx, 1e-3f) << c.ax;
    EXPECT_NEAR(asline(a)->geom.endy, c.jy, 1e-3f) << c.ax;
    if (c.jx == 10.0f) {
      EXPECT_NEAR(asline(b)->geom.startx, 10.0f, 1e-3f);
      EXPECT_NEAR(asline(b)->geom.starty, 0.0f, 1e-3f);
      EXPECT_NEAR(asline(a)->geom.length, 10.0f, 1e-3f);
    } else {
      EXPECT_NEAR(asline(b)->geom.starty, c.by, 1e-6f);
    }
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
  }
}

TEST_F(DieSplits, EdgeRunJoinsAnArcAtTheNearerMeetingPoint) {
  // A along y = 0 towards the circle of radius 10 about the origin; B an arc
  // of it running clockwise from 170 degrees to 90 degrees.
  zitem* a = line(0, -20, 0, -10.5f, 0, 170);
  const float s = 170.0f * 0.01745329f;
  zitem* b = line(0, 10 * std::cos(s), 10 * std::sin(s), 0, 10, 170);
  zgeomline& g = asline(b)->geom;
  g.radius = 10;
  g.centrex = g.centrey = 0;
  g.sweep = -80.0f * 0.01745329f;
  calcgeomlength(&g);
  joinedgeruns(a, b);
  EXPECT_NEAR(asline(a)->geom.endx, -10.0f, 1e-3f);
  EXPECT_NEAR(asline(a)->geom.endy, 0.0f, 1e-3f);
  EXPECT_NEAR(g.startx, -10.0f, 1e-3f);
  EXPECT_NEAR(g.starty, 0.0f, 1e-3f);
  EXPECT_NEAR(g.sweep, -90.0f * 0.01745329f, 1e-3f);
  EXPECT_NEAR(g.endy, 10.0f, 1e-3f);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

TEST_F(DieSplits, EdgeSectionNumbers) {
  EXPECT_EQ(edgesectionnumber("EDGE12E3", "EDGE"), 3);
  EXPECT_EQ(edgesectionnumber("DIEEDGE", "EDGE"), -1);
  EXPECT_EQ(edgesectionnumber("HOLE2E0", "HOLE"), 0);
  EXPECT_EQ(edgesectionnumber("HOLE2E0", "EDGE"), -1);
  EXPECT_EQ(edgesectionnumber("EDGE", "EDGE"), -1);
}

TEST_F(DieSplits, StartHoleNearTheChainStart) {
  for (auto [offset, found] : {std::pair{0.9f, 1}, std::pair{1.1f, 0}}) {
    const zcoord_tag centre{offset, 0};
    zitem* circle = newcircle(&centre, 10, 144);
    zitemtree* holes = nullptr;
    treeadditems(&doc, circle, 1, &holes);
    EXPECT_EQ(holeatpoint({0, 0}, holes, 0), found) << offset;
    // Too small for the saw's minimum.
    EXPECT_EQ(holeatpoint({0, 0}, holes, 12), 0);
    zitem* chain = line(0, 0, 0, 0, 20, 142);
    zcoord_tag at{};
    EXPECT_EQ(holeonchain(chain, holes, 0, &at), found);
    idelitemlist_impl(&chain);
    ideletetree_impl(&holes);
  }
}

TEST_F(DieSplits, LeadInsTakeTheRuleOfTheirChain) {
  zitemtree* layer = addsection(doc.rootsection, "TEMPOUTPUT", 29200);
  zitemtree* a = addsection(layer, "G1", 100);
  additemnode(&doc, line(100, 0, 0, 1, 0, 173), a, nullptr);
  additemnode(&doc, line(200, 1, 0, 5, 0, 145), a, nullptr);
  zitemtree* b = addsection(layer, "G2", 200);
  additemnode(&doc, line(100, 0, 0, 1, 0, 145), b, nullptr);
  additemnode(&doc, line(200, 1, 0, 5, 0, 173), b, nullptr);
  leadintypes(layer);
  std::vector<int> codes;
  for (zitemtree* s : {a, b})
    foreachsectionentry(s, [&](zitemtree* n) { codes.push_back(asline(n->item)->typecode); });
  EXPECT_EQ(codes, (std::vector<int>{145, 145, 145, 173}));
}

// A board sawn along its edges: with a die-saw record the saw's start holes
// along each edge run go out as "HOLE%dE%d" sections ahead of the die and
// its edges; an edge the mask leaves out takes its holes along.
TEST_F(DieSplits, SawnEdgesGetTheirStartHoleSections) {
  zsawtype saw{};
  saw.sawcode = 142;
  saw.holecode = 144;
  saw.minholesize = 3;
  const zdiesawparams diesaw{0, 10.0f, {1, 20, 100, 0}};
  for (const auto& [mask, sawn] : {std::pair{15, true}, std::pair{4, true}, std::pair{15, false}}) {
    zitemtree* layer = addsection(doc.rootsection, "TEMPOUTPUT", 29200);
    zenviron env{};
    initenviron(&doc, layer, &env);
    zoutputsettings settings{};
    zdiesplitrequest req;
    req.settings = &settings;
    req.diesaw = sawn ? &diesaw : nullptr;
    req.sawtypes = &saw;
    req.sawcount = 1;
    req.edgemask = mask;
    zitem* outline = makerectitems(0, 0, 40, 30, 142);
    makediesplitoutput(&env, &outline, req);
    std::vector<std::string> holes;
    std::vector<int> numbers;
    int die = -1, firstedge = -1;
    foreachsectionentry(layer, [&](zitemtree* n) {
      const std::string nm = name(n);
      numbers.push_back(n->firstnum);
      if (nm.rfind("HOLE", 0) == 0) {
        holes.push_back(nm);
        foreachsectionentry(n, [&](zitemtree* h) {
          ASSERT_EQ(h->kind, TREE_LEAF);
          EXPECT_EQ(asline(h->item)->typecode, 144) << nm;
          EXPECT_GT(std::fabs(asline(h->item)->geom.sweep), 6.28f) << nm;
        });
      }
      if (nm == "DIE") die = n->firstnum;
      if (nm.rfind("EDGE", 0) == 0 && firstedge < 0) firstedge = n->firstnum;
    });
    if (!sawn) {
      EXPECT_TRUE(holes.empty());
    } else if (mask == 15) {
      EXPECT_EQ(holes, (std::vector<std::string>{"HOLE1E1", "HOLE2E2", "HOLE3E3", "HOLE4E4"}));
    } else {
      // Only the bottom edge is chosen.
      EXPECT_EQ(holes, (std::vector<std::string>{"HOLE1E1"}));
    }
    EXPECT_EQ(die, 100 * (static_cast<int>(holes.size()) + 1)) << mask << sawn;
    EXPECT_EQ(firstedge, die + 100) << mask << sawn;
    clearmsg();
    removesectionatpath(":TEMPOUTPUT");
  }
}

// Two pieces side by side, the left one taller: a top that stands up to a
// fifth of the smaller height higher is the same row (left piece first); a
// higher one is a row above (the lower piece first).
TEST_F(DieSplits, PiecesShareARowWhenTheirTopsAreCloseEnough) {
  for (const auto& [top, leftfirst] : {std::pair{11.5f, true}, std::pair{12.5f, false}}) {
    zitemtree* layer = addsection(doc.rootsection, "TEMPOUTPUT", 29200);
    zenviron env{};
    initenviron(&doc, layer, &env);
    zoutputsettings settings{};
    zdiesplitrequest req;
    req.settings = &settings;
    const float c[6][2] = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, top}, {0, top}};
    std::vector<zitem*> edges;
    for (int k = 0; k < 6; ++k)
      edges.push_back(line(0, c[k][0], c[k][1], c[(k + 1) % 6][0], c[(k + 1) % 6][1], 170));
    edges.push_back(split(10, 0, 10, 10));
    zitem* outline = chainof(edges);
    makediesplitoutput(&env, &outline, req);
    zitemtree* first = nullptr;
    zitemtree* second = nullptr;
    foreachsectionentry(layer, [&](zitemtree* n) {
      if (name(n) == "SPLIT1") first = n;
      if (name(n) == "SPLIT2") second = n;
    });
    ASSERT_NE(first, nullptr) << top;
    ASSERT_NE(second, nullptr) << top;
    EXPECT_NEAR(first->extent.xmin, leftfirst ? 0.0f : 10.0f, 0.01f) << top;
    EXPECT_NEAR(second->extent.xmin, leftfirst ? 10.0f : 0.0f, 0.01f) << top;
    clearmsg();
    removesectionatpath(":TEMPOUTPUT");
  }
}

class OneUpSequence : public DesignTest {
 protected:
  static zitem* oneup(int id, float x0, float y0, float x1, float y1) {
    zsectionitem* s = assection(newsectionitem());
    s->itemnum = static_cast<uint16_t>(id);
    s->include = 1;
    s->extent = {x0, x1, y0, y1};
    return s;
  }
  static std::vector<int> ids(zitem* list) {
    std::vector<int> out;
    for (zitem* i = list; i != nullptr; i = i->next) out.push_back(assection(i)->itemnum);
    return out;
  }
  // A 3 x 2 grid of 10 x 10 one-ups: ids 1..3 bottom row left to right.
  static zitem* grid() {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const int order[6] = {5, 2, 6, 1, 3, 4};
    for (int k : order) {
      const int row = (k - 1) / 3, col = (k - 1) % 3;
      appenditemtail(oneup(k, col * 12.0f, row * 12.0f, col * 12.0f + 10, row * 12.0f + 10), &head, &tail);
    }
    return head;
  }
};

TEST_F(OneUpSequence, CornersAndPatterns) {
  struct Case {
    int corner, pattern;
    std::vector<int> expect;
  };
  const Case cases[] = {
      {1, 1, {1, 2, 3, 4, 5, 6}}, {2, 1, {3, 2, 1, 6, 5, 4}}, {3, 1, {4, 5, 6, 1, 2, 3}},
      {4, 3, {6, 5, 4, 1, 2, 3}}, {1, 2, {1, 4, 2, 5, 3, 6}}, {1, 4, {1, 4, 5, 2, 3, 6}},
  };
  for (const Case& c : cases) {
    zitem* list = sequenceoneups(c.corner, c.pattern, grid());
    EXPECT_EQ(ids(list), c.expect) << c.corner << " " << c.pattern;
    idelitemlist_impl(&list);
  }
}

TEST_F(OneUpSequence, CloseCentresKeepTheirOrder) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  appenditemtail(oneup(1, 0.004f, 0, 10.004f, 10), &head, &tail);
  appenditemtail(oneup(2, 0, 0, 10, 10), &head, &tail);
  // Its bottom lies 0.004 above the first row's centre line: same row.
  appenditemtail(oneup(3, 20, 5.004f, 30, 15.004f), &head, &tail);
  zitem* list = sequenceoneups(1, 1, head);
  EXPECT_EQ(ids(list), (std::vector<int>{1, 2, 3}));
  idelitemlist_impl(&list);
}

}  // namespace
