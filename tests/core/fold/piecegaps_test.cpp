// Outline gaps of tear-away piece faces: closed by moving ends or bridged by
// connectors, cuts fitted to an edge, and labels taken over from inner lines.
#include "core/fold/piecegaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/mfg/loops.h"

namespace {

zitem* line(float x0, float y0, float x1, float y1, int16_t code = 1) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  return l;
}

zitem* chain(std::initializer_list<zitem*> items) {
  zitem* head = nullptr;
  for (zitem* i : items) appenditem(&head, i);
  return head;
}

struct piece {
  int rule;
  float x0, y0, x1, y1;
};

void expectchain(const zitem* list, const std::vector<piece>& want) {
  std::vector<const zitem*> got;
  for (const zitem* i = list; i != nullptr; i = i->next) got.push_back(i);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    const zgeomline& g = asline(got[k])->geom;
    EXPECT_EQ(asline(got[k])->typecode, want[k].rule) << k;
    EXPECT_NEAR(g.startx, want[k].x0, 1e-3f) << k;
    EXPECT_NEAR(g.starty, want[k].y0, 1e-3f) << k;
    EXPECT_NEAR(g.endx, want[k].x1, 1e-3f) << k;
    EXPECT_NEAR(g.endy, want[k].y1, 1e-3f) << k;
    EXPECT_NEAR(g.length, std::hypot(want[k].x1 - want[k].x0, want[k].y1 - want[k].y0), 1e-3f) << k;
  }
}

// A 100 x 50 rectangle whose bottom edge is broken at x = 40 by the gap.
zitem* brokenrectangle(float gap, int16_t second = 1) {
  return chain({line(0, 0, 40, 0), line(40 + gap, 0, 100, 0, second), line(100, 0, 100, 50), line(100, 50, 0, 50),
                line(0, 50, 0, 0)});
}

TEST(PieceGaps, ShortGapsCloseByMovingEndsLongOnesGetConnectors) {
  // 0.5 between two cuts that continue each other: the ends meet and the
  // two become one cut again, no connector.
  zitem* o = brokenrectangle(0.5f);
  closepieceoutlinegaps(nullptr, &o);
  expectchain(o, {{1, 0, 0, 100, 0}, {1, 100, 0, 100, 50}, {1, 100, 50, 0, 50}, {1, 0, 50, 0, 0}});
  idelitemlist_impl(&o);

  // 2 between two cuts in line (they never cross): a tear point.
  o = brokenrectangle(2.0f);
  closepieceoutlinegaps(nullptr, &o);
  expectchain(o, {{1, 0, 0, 40, 0}, {105, 40, 0, 42, 0}, {1, 42, 0, 100, 0}, {1, 100, 0, 100, 50},
                  {1, 100, 50, 0, 50}, {1, 0, 50, 0, 0}});
  idelitemlist_impl(&o);

  // A crease beyond the gap: the connector takes the nearby fold's rule type.
  o = brokenrectangle(2.0f, 2);
  zfolddesign whole;
  zfold fold;
  fold.items = line(30, 0, 50, 0, 4);
  whole.foldlist = &fold;
  closepieceoutlinegaps(&whole, &o);
  ASSERT_NE(o->next, nullptr);
  EXPECT_EQ(asline(o->next)->typecode, 4);
  EXPECT_NEAR(asline(o->next)->geom.length, 2.0f, 1e-4f);
  idelitemlist_impl(&fold.items);
  idelitemlist_impl(&o);
}

TEST(PieceGaps, RetracingWithoutATearLineClosesShortGapsByMovingEnds) {
  // Nothing to retrace: the outline is unchanged but for its gaps, and a
  // short gap between two cuts gets no tear-point connector.
  zitem* o = brokenrectangle(0.5f);
  EXPECT_EQ(retracetearlines(nullptr, nullptr, &o), 0);
  expectchain(o, {{1, 0, 0, 100, 0}, {1, 100, 0, 100, 50}, {1, 100, 50, 0, 50}, {1, 0, 50, 0, 0}});
  idelitemlist_impl(&o);
  o = brokenrectangle(2.0f);
  EXPECT_EQ(retracetearlines(nullptr, nullptr, &o), 0);
  expectchain(o, {{1, 0, 0, 40, 0}, {105, 40, 0, 42, 0}, {1, 42, 0, 100, 0}, {1, 100, 0, 100, 50},
                  {1, 100, 50, 0, 50}, {1, 0, 50, 0, 0}});
  idelitemlist_impl(&o);
}

TEST(PieceGaps, EndsMeetWhereTheItemsCross) {
  // The corner at (100, 0) is missing: the bottom stops 3 short and the right
  // side starts 2 up. The lines meet at the corner (more than 0.2 of the gap
  // away, but both turn away from the gap).
  zitem* o = chain({line(0, 0, 97, 0), line(100, 2, 100, 50), line(100, 50, 0, 50), line(0, 50, 0, 0)});
  closepieceoutlinegaps(nullptr, &o);
  expectchain(o, {{1, 0, 0, 100, 0}, {1, 100, 0, 100, 50}, {1, 100, 50, 0, 50}, {1, 0, 50, 0, 0}});
  idelitemlist_impl(&o);
  // The gap between the last and the first item counts too.
  o = chain({line(0, 0, 100, 0), line(100, 0, 100, 50), line(100, 50, 0, 50), line(0, 50, 0, 0.3f)});
  closepieceoutlinegaps(nullptr, &o);
  EXPECT_NEAR(asline(o->next->next->next)->geom.endy, 0.0f, 1e-4f);
  idelitemlist_impl(&o);
}

TEST(PieceGaps, BridgingMovesNearEndsAndInsertsConnectors) {
  // Two cuts 3 apart: a tear point; a cut and a crease: a plain connector;
  // touching items stay as they are.
  zitem* c = chain({line(0, 0, 10, 0), line(13, 0, 20, 0), line(20, 0, 30, 0, 2), line(30, 4, 40, 4)});
  bridgechaingaps(&c);
  expectchain(c, {{1, 0, 0, 10, 0}, {105, 10, 0, 13, 0}, {1, 13, 0, 20, 0}, {2, 20, 0, 30, 0}, {102, 30, 0, 30, 4},
                  {1, 30, 4, 40, 4}});
  idelitemlist_impl(&c);

  // An end lying over the next item, nearer to it than half the gap, is
  // brought onto it (the next item starts there).
  c = chain({line(0, 0, 10, 0.5f), line(10, 0, 20, 0)});
  bridgechaingaps(&c);
  ASSERT_NE(c->next, nullptr);
  EXPECT_NEAR(asline(c->next)->geom.startx, 10.0f, 1e-3f);
  idelitemlist_impl(&c);
}

TEST(PieceGaps, CutsAreFittedToTheEdge) {
  const zitem* edge = line(0, 0, 100, 0);
  // One cut overlapping the start, one inside running backwards, one
  // beyond the end, one touching only the first 0.05.
  zitem* cuts = chain({line(60, 0, 40, 0), line(-10, 0, 20, 0), line(90, 0, 120, 0), line(-5, 0, 0.04f, 0),
                       line(101, 0, 110, 0)});
  fitcutstoedge(edge, &cuts);
  expectchain(cuts, {{1, 0, 0, 20, 0}, {1, 40, 0, 60, 0}, {1, 90, 0, 100, 0}});
  idelitemlist_impl(&cuts);
  // A slanted cut across the start is cut by the normal there.
  cuts = line(-10, -10, 10, 10);
  fitcutstoedge(edge, &cuts);
  expectchain(cuts, {{1, 0, 0, 10, 10}});
  idelitemlist_impl(&cuts);
  zitem* e = const_cast<zitem*>(edge);
  ideleteitem_impl(&e);
}

TEST(PieceGaps, InnerLabelsRetypeTheOutline) {
  zitem* outline = chain({line(0, 0, 100, 0), line(100, 0, 100, 50)});
  // Pointage 3 on the bottom edge: taken over. Pointage 2, or off the
  // outline: ignored.
  zitem* inner = chain({line(10, 0, 30, 0, 205), line(100, 10, 100, 20, 3), line(50, 10, 60, 10, 4)});
  asline(inner)->pointage = 3;
  asline(inner->next)->pointage = 2;
  asline(inner->next->next)->pointage = 3;
  copyinnerlabels(inner, outline);
  EXPECT_EQ(asline(outline)->typecode, 205);
  EXPECT_EQ(asline(outline)->pointage, 3);
  EXPECT_EQ(asline(outline->next)->typecode, 1);
  idelitemlist_impl(&inner);
  idelitemlist_impl(&outline);
}

zholesec* holeof(zitem* items) {
  zholesec* h = nullptr;
  newloop(&h);
  h->items = items;
  buildlooptree(&h->items, &h->tree);
  return h;
}

zitem* rectangle(float x0, float y0, float x1, float y1) {
  return chain({line(x0, y0, x1, y0), line(x1, y0, x1, y1), line(x1, y1, x0, y1), line(x0, y1, x0, y0)});
}

TEST(PieceGaps, HolesStayNotchOrGo) {
  zitem* piece = rectangle(0, 0, 100, 50);
  zitem* source = rectangle(0, 0, 200, 50);
  zholesec* holes = holeof(rectangle(10, 10, 20, 20));  // inside: stays
  holes->next = holeof(rectangle(90, 20, 110, 30));     // across the edge: notches
  holes->next->next = holeof(rectangle(150, 10, 160, 20));  // outside: goes
  zitem* inner = nullptr;
  fitfacetopiece(&piece, &source, &holes, &inner);
  EXPECT_EQ(source, nullptr);
  ASSERT_EQ(countloops(holes), 1);
  zsize_tag e{};
  loopextent(holes, &e);
  EXPECT_NEAR(e.xmin, 10.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(calcchainarea(piece)), 5000.0f - 100.0f, 0.1f);
  deletelooplist(&holes);
  idelitemlist_impl(&piece);
}

TEST(PieceGaps, InnerItemsAreClippedAndRegroupedIntoRuns) {
  zitem* piece = rectangle(0, 0, 100, 50);
  zitem* source = rectangle(0, 0, 200, 50);
  zholesec* holes = nullptr;
  // Two runs given out of order, one item reaching past the piece.
  zitem* inner = chain({line(10, 10, 20, 10), line(50, 30, 60, 30), line(20, 10, 30, 10), line(60, 30, 120, 30)});
  fitfacetopiece(&piece, &source, &holes, &inner);
  std::vector<std::pair<float, float>> starts;
  for (const zitem* i = inner; i != nullptr; i = i->next) starts.push_back({asline(i)->geom.startx, asline(i)->geom.starty});
  ASSERT_EQ(starts.size(), 4u);
  // Each run's items follow one another; nothing lies beyond x = 100.
  for (size_t k = 0; k + 1 < starts.size(); k += 2) {
    const zitem* a = inner;
    for (size_t j = 0; j < k; ++j) a = a->next;
    EXPECT_NEAR(asline(a)->geom.endx, asline(a->next)->geom.startx, 1e-4f);
    EXPECT_NEAR(asline(a)->geom.endy, asline(a->next)->geom.starty, 1e-4f);
  }
  for (const zitem* i = inner; i != nullptr; i = i->next) {
    EXPECT_LE(asline(i)->geom.startx, 100.01f);
    EXPECT_LE(asline(i)->geom.endx, 100.01f);
  }
  idelitemlist_impl(&inner);
  idelitemlist_impl(&piece);
}

TEST(PieceGaps, CutGapsOnATearLineBecomeTearPoints) {
  // Inner items on the bottom edge with a gap of 2 between them.
  auto run = [](const zitem* tears, zholesec* holes, int singleinner) {
    zitem* outline = rectangle(0, 0, 100, 50);
    zitem* inner = singleinner ? line(10, 0, 40, 0) : chain({line(10, 0, 40, 0), line(42, 0, 70, 0)});
    marktearpointgaps(tears, inner, holes, &outline);
    int tearpoints = 0;
    float length = 0;
    for (const zitem* i = outline; i != nullptr; i = i->next)
      if (asline(i)->typecode == 105) {
        ++tearpoints;
        length += asline(i)->geom.length;
      }
    idelitemlist_impl(&outline);
    idelitemlist_impl(&inner);
    return std::make_pair(tearpoints, length);
  };
  zitem* tears = line(0, 0, 100, 0, 205);
  const auto marked = run(tears, nullptr, 0);
  EXPECT_EQ(marked.first, 1);
  EXPECT_NEAR(marked.second, 2.0f, 1e-3f);
  EXPECT_EQ(run(nullptr, nullptr, 0).first, 0);  // no tear line
  EXPECT_EQ(run(tears, nullptr, 1).first, 0);    // a single inner item
  zholesec* hole = holeof(rectangle(39, -2, 43, 0));
  EXPECT_EQ(run(tears, hole, 0).first, 0);       // the gap lies on a hole
  deletelooplist(&hole);
  idelitemlist_impl(&tears);
}

TEST(PieceGaps, EveryEdgeAlongATearLineIsRetracedWhileTheOutlineHoldsTogether) {
  // Tear lines along the bottom and, drawn the other way round, the top.
  zitem* bottom = chain({line(10, 0, 40, 0), line(40, 0, 42, 0, 205), line(42, 0, 90, 0)});
  asline(bottom)->pointage = 3;
  zitem* top = chain({line(10, 50, 60, 50), line(60, 50, 63, 50, 205), line(63, 50, 90, 50)});
  asline(top)->pointage = 3;
  zitem* tears = bottom;
  iappitemlist_impl(top, &tears);
  zitem* outline = rectangle(0, 0, 100, 50);
  EXPECT_EQ(retracetearlines(tears, nullptr, &outline), 1);
  std::vector<float> points;
  for (const zitem* i = outline; i != nullptr; i = i->next)
    if (asline(i)->typecode == 105) points.push_back(asline(i)->geom.length);
  EXPECT_EQ(points.size(), 2u);
  EXPECT_NEAR(std::fabs(calcchainarea(outline)), 5000.0f, 0.1f);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&tears);
}

TEST(PieceGaps, EdgesAlongATearLineTakeItsPattern) {
  zitem* tear = chain({line(10, 0, 40, 0), line(40, 0, 42, 0, 205), line(42, 0, 90, 0)});
  asline(tear)->pointage = 3;
  zitem* outline = rectangle(0, 0, 100, 50);
  EXPECT_EQ(retracetearlines(tear, nullptr, &outline), 1);
  int tearpoints = 0, connectors = 0;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (asline(i)->typecode == 105) {
      ++tearpoints;
      EXPECT_NEAR(asline(i)->geom.startx, 40.0f, 1e-3f);
      EXPECT_NEAR(asline(i)->geom.length, 2.0f, 1e-3f);
    }
    connectors += asline(i)->typecode == 102 ? 1 : 0;
  }
  EXPECT_EQ(tearpoints, 1);
  EXPECT_EQ(connectors, 0);
  EXPECT_NEAR(std::fabs(calcchainarea(outline)), 5000.0f, 0.1f);
  idelitemlist_impl(&outline);
  // An edge of 5 or less is never traced again.
  outline = rectangle(0, 0, 5, 5);
  zitem* shorttear = chain({line(1, 0, 2, 0), line(2, 0, 3, 0, 205), line(3, 0, 4, 0)});
  asline(shorttear)->pointage = 3;
  EXPECT_EQ(retracetearlines(shorttear, nullptr, &outline), 0);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&shorttear);
  idelitemlist_impl(&tear);
}

}  // namespace
