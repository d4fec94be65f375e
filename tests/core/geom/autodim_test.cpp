#include "core/geom/autodim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"

namespace {

class AutoDim : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    clearautodim(&ad);
    ad.textheight = 2.5f;
    ad.step = 2.2f * ad.textheight;
    ad.formatletter = 'D';
    ad.decimals = 2;
    ad.unitwidths = 1;
    doc.unitscale = 1;
  }
  void TearDown() override {
    freeautodim(&ad);
    DesignTest::TearDown();
  }
  void feed(std::initializer_list<zitem*> items) {
    zitem* start = newsectionitem();
    autodimitem(&doc, &ad, start);
    ideleteitem_impl(&start);
    for (zitem* it : items) {
      autodimitem(&doc, &ad, it);
      ideleteitem_impl(&it);
    }
    zitem* end = nullptr;
    allocitem(&end, ITEM_SECEND);
    autodimitem(&doc, &ad, end);
    ideleteitem_impl(&end);
  }
  static zitem* arc(float cx, float cy, float r, float a0, float sweep) {
    zlineitem* l = newlinexy(0, 0, 0, 0);
    l->geom.radius = r;
    l->geom.centrex = cx;
    l->geom.centrey = cy;
    l->geom.startx = cx + r * std::cos(a0);
    l->geom.starty = cy + r * std::sin(a0);
    l->geom.endx = cx + r * std::cos(a0 + sweep);
    l->geom.endy = cy + r * std::sin(a0 + sweep);
    l->geom.sweep = sweep;
    l->geom.length = std::fabs(sweep) * r;
    return l;
  }
  static int nodes(const zdimaxis* a) {
    int n = 0;
    for (; a != nullptr; a = a->next) ++n;
    return n;
  }
  zautodim ad{};
};

TEST(Roundness, MetricAndInchScores) {
  struct {
    float len, scale;
    int want;
  } cases[] = {{100, 1, 25}, {15, 1, 20}, {7, 1, 15}, {12.5f, 1, 8}, {0.25f, 1, 6}, {0.3f, 1, 0},
               {12.7f, 25.4f, 24}, {25.4f, 25.4f, 28}, {25.4f / 64, 25.4f, 4}, {0.0254f * 3, 25.4f, 1}};
  for (auto& c : cases) EXPECT_EQ(roundnessscore(c.len, c.scale), c.want) << c.len << " " << c.scale;
}

TEST_F(AutoDim, RectangleFeaturesAndDimensions) {
  feed({newlinexy(0, 0, 100, 0), newlinexy(100, 0, 100, 50), newlinexy(100, 50, 0, 50), newlinexy(0, 50, 0, 0)});
  ASSERT_TRUE(ad.done);
  EXPECT_EQ(nodes(ad.xlist), 2);
  EXPECT_EQ(nodes(ad.ylist), 2);
  ASSERT_NE(ad.xlist->positions, nullptr);
  EXPECT_TRUE(ad.xlist->positions->covered);
  EXPECT_EQ(ad.hcount, 2);
  EXPECT_EQ(ad.vcount, 2);
  zitem* dims = autodimresults(&doc, &ad);
  ASSERT_TRUE(msgok());
  ASSERT_EQ(countlist(dims), 2);
  int horizontal = 0, vertical = 0;
  for (zitem* d = dims; d != nullptr; d = d->next) {
    ASSERT_EQ(d->type, 5);
    const zdimpoints& p = asdim(d)->pts;
    if (std::fabs(p.a.y - p.b.y) < 1e-4f) {
      ++horizontal;
      EXPECT_FLOAT_EQ(std::fabs(p.b.x - p.a.x), 100);
      EXPECT_FLOAT_EQ(asdim(d)->value, 100);
    } else {
      ++vertical;
      EXPECT_FLOAT_EQ(std::fabs(p.b.y - p.a.y), 50);
    }
  }
  EXPECT_EQ(horizontal, 1);
  EXPECT_EQ(vertical, 1);
  idelitemlist_impl(&dims);
}

TEST_F(AutoDim, NodesJoinWithinTolerance) {
  for (float gap : {0.004f, 0.006f}) {
    freeautodim(&ad);
    clearautodim(&ad);
    ad.step = 5.5f;
    feed({newlinexy(0, 0, 0, 10), newlinexy(0, 10, 20, 10), newlinexy(20 + gap, 10, 20 + gap, 0)});
    EXPECT_EQ(nodes(ad.xlist), gap < 0.005f ? 2 : 3) << gap;
  }
}

TEST_F(AutoDim, ShortItemsAndWindow) {
  // A short item counts but gives no feature.
  feed({newlinexy(0, 0, 0.05f, 0)});
  EXPECT_EQ(ad.count, 1);
  EXPECT_EQ(ad.xlist, nullptr);
  freeautodim(&ad);
  clearautodim(&ad);
  ad.step = 5.5f;
  ad.windowflag = 1;
  ad.window = {-5, 5, -5, 5};
  feed({newlinexy(-20, 20, 20, 20), newlinexy(20, 20, 20, 21)});
  // The edge at y = 20 lies outside the window.
  for (zdimaxis* n = ad.ylist; n != nullptr; n = n->next) EXPECT_NE(n->value, 20);
}

TEST_F(AutoDim, SmallFilletAddsNoArc) {
  // Two lines meeting through a fillet of radius 1 at (10, 0).
  const float pi = 3.1415927f;
  feed({newlinexy(0, 0, 9, 0), arc(9, 1, 1, -pi / 2, pi / 2), newlinexy(10, 1, 10, 10)});
  EXPECT_EQ(ad.arcs, nullptr);
  // The corner is dimensioned, not the tangent points.
  bool corner = false;
  for (zdimaxis* n = ad.xlist; n != nullptr; n = n->next)
    if (std::fabs(n->value - 10) < 0.005f) corner = true;
  EXPECT_TRUE(corner);
  for (zdimaxis* n = ad.xlist; n != nullptr; n = n->next) EXPECT_GT(std::fabs(n->value - 9), 0.1f);
}

TEST_F(AutoDim, OnlyArcsBeyondAHalfTurnAreLarge) {
  // Lone arcs from angle 0: a half circle of exactly the single-precision
  // half turn has round-angled ends on the axis; a longer arc is large.
  const float pi = 3.1415927f;
  struct {
    float sweep;
    int cls;
  } cases[] = {{pi, 1}, {-pi, 1}, {3.3f, 5}};
  for (auto& c : cases) {
    freeautodim(&ad);
    clearautodim(&ad);
    ad.step = 5.5f;
    feed({arc(0, 0, 10, 0, c.sweep)});
    ASSERT_NE(ad.arcs, nullptr) << c.sweep;
    EXPECT_EQ(ad.arcs->cls, c.cls) << c.sweep;
    EXPECT_EQ(ad.largearcs, c.cls == 5 ? 1 : 0) << c.sweep;
  }
}

TEST_F(AutoDim, RadiusLeaderInsideTheArcCollidesAlongItsWholeLength) {
  // Text inside an arc of radius 40: the leader runs from the centre to the
  // arc along +x, the text half way out.
  zdimitem d{};
  d.type = 7;
  d.pts.kind = 7;
  d.pts.a = d.pts.g = d.pts.h = {0, 0};
  d.pts.b = {40, 0};
  d.cell.size = 2.5f;
  d.cell.width = 5;
  d.cell.height = 2.5f;
  d.cell.anchorx = 20;
  d.cell.anchory = 0;
  zsize_tag text;
  dimtextbox(&d, &text);
  struct {
    float x;
    bool collides;
  } cases[] = {{10, true}, {32, true}, {39.993f, false}};
  for (auto& c : cases) {
    freeautodim(&ad);
    clearautodim(&ad);
    ad.textheight = 2.5f;
    // An edge across the leader at x.
    ad.xlist = new zdimaxis{c.x, new zdimpos{-5, 1, new zdimpos{5, 0, nullptr}}, 0, nullptr};
    EXPECT_EQ(dimcollides(&ad, &d, &text), c.collides) << c.x;
  }
}

TEST_F(AutoDim, EqualArcsGetOneRadiusDimension) {
  const float pi = 3.1415927f;
  // Four separate half circles of radius 4 along a line (not smooth joins).
  std::vector<zitem*> items;
  for (int i = 0; i < 4; ++i) items.push_back(arc(20.0f * i, 0, 4, 0, pi));
  zitem* start = newsectionitem();
  autodimitem(&doc, &ad, start);
  ideleteitem_impl(&start);
  for (zitem* it : items) {
    autodimitem(&doc, &ad, it);
    ideleteitem_impl(&it);
  }
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  autodimitem(&doc, &ad, end);
  ideleteitem_impl(&end);
  int arcs = 0;
  for (zdimarc* a = ad.arcs; a != nullptr; a = a->next) ++arcs;
  EXPECT_EQ(arcs, 4);
  zitem* dims = autodimresults(&doc, &ad);
  int radius = 0;
  for (zitem* d = dims; d != nullptr; d = d->next) radius += d->type == 7;
  EXPECT_EQ(radius, 1);
  idelitemlist_impl(&dims);
}

TEST_F(AutoDim, AngleDimensionKeptAtSixStepsWhenAllCollide) {
  zdimslant s{};
  s.cls = 1;
  s.sx = 0;
  s.sy = 0;
  s.ex = 30;
  s.ey = 17.3205f;
  s.angle = 30;
  // An outline edge through every trial position of the text.
  feed({newlinexy(-100, -200, -100, 200), newlinexy(-100, 200, 100, 200)});
  ad.textheight = 2.5f;
  ad.step = 5.5f;
  for (int k = 3; k <= 6; ++k) {
    zdimaxis* n = new zdimaxis{k * 5.5f * 0.97f, new zdimpos{-300, 1, new zdimpos{300, 0, nullptr}}, 0, nullptr};
    n->next = ad.xlist;
    ad.xlist = n;
  }
  zdimitem d{};
  EXPECT_TRUE(placeangledim(&doc, &ad, &s, true, &d));
  EXPECT_NEAR(pointdistance(d.pts.g, d.pts.b), 6 * 5.5f, 1e-3);
}

TEST_F(AutoDim, ExtensionLinesStopAtGeometryAlongThem) {
  addline(doc.rootsection, 100, 0, 0, 0, 30);     // along the extension line
  addline(doc.rootsection, 200, -5, 40, 5, 40);   // across it at right angles
  zdimitem d{};
  d.cell.size = 2.5f;
  d.pts.kind = 5;
  d.pts.a = {0, 50};
  d.pts.g = {0, 45};
  d.pts.b = {20, 50};
  d.pts.h = {20, 49.9f};  // shorter than half the text height
  fitextlines(&doc, &d, 1.0f, 0);
  ASSERT_TRUE(msgok());
  // The crossing rule does not stop the first line; the rule along it does,
  // a gap of 1 short of its end.
  EXPECT_NEAR(d.pts.g.y, 31.0f, 1e-3);
  // The second ends exactly half a text height long.
  EXPECT_NEAR(pointdistance(d.pts.b, d.pts.h), 1.25f, 1e-4);
}

// A too large EXTLEN is reported, and both extension lines are fitted with
// it all the same.
TEST_F(AutoDim, TooLargeExtensionLimitStillFitsBothLines) {
  addline(doc.rootsection, 100, 0, 0, 0, 30);
  addline(doc.rootsection, 200, 20, 0, 20, 30);
  clearcmdstate();
  pushcmdvalue(2e6f);
  closekeyword(KEY_EXTLEN);
  zdimitem d{};
  d.cell.size = 2.5f;
  d.pts.kind = 5;
  d.pts.a = {0, 50};
  d.pts.g = {0, 45};
  d.pts.b = {20, 50};
  d.pts.h = {20, 45};
  fitextlines(&doc, &d, 1.0f, 0);
  EXPECT_TRUE(msgis("UILSIZ"));
  EXPECT_NEAR(d.pts.g.y, 31.0f, 1e-3);
  EXPECT_NEAR(d.pts.h.y, 31.0f, 1e-3);
  clearmsg();
  clearcmdstate();
}

TEST_F(AutoDim, RuleBesideAnExtensionLineStopsItWhereItsBandBegins) {
  // A rule beside the extension line (not on it) on the far side of its
  // dimension-line end: the line turns round (one text height past the end)
  // and stops only where it enters the band of 0.4 search tolerances around
  // the rule (0.325 here), at the band's rounded end, 10 - 0.309 along; a
  // rule farther off, though within the search tolerance (0.8125), stops
  // nothing, and the line is pulled back by the gap.
  const float entry = 10 - std::sqrt(0.325f * 0.325f - 0.1f * 0.1f);
  const struct {
    float x;
    float origin;
  } cases[] = {
      {0.1f, 52.5f + (entry + 0.325f * 2.5f - 2.5f - 1)},
      {0.5f, 46},
  };
  // Each case lies 100 to the right of the one before, out of its reach.
  float x0 = 0;
  int number = 100;
  for (const auto& c : cases) {
    addline(doc.rootsection, number, x0 + c.x, 60, x0 + c.x, 90);
    zdimitem d{};
    d.cell.size = 2.5f;
    d.pts.kind = 5;
    d.pts.a = {x0, 50};
    d.pts.g = {x0, 45};
    d.pts.b = {x0, 50};
    d.pts.h = {x0, 45};
    fitextlines(&doc, &d, 1.0f, 0);
    ASSERT_TRUE(msgok());
    EXPECT_NEAR(d.pts.g.y, c.origin, 1e-3) << c.x;
    EXPECT_NEAR(d.pts.g.x, x0, 1e-5) << c.x;
    x0 += 100;
    number += 100;
  }
}

TEST_F(AutoDim, ExtensionLineOnGeometryKeepsTheDocumentsAllowance) {
  // The dimension-line end lies on a rule running along the extension line:
  // both directions meet it, and the line is left the allowance long on the
  // far side.
  addline(doc.rootsection, 100, 0, 0, 0, 60);
  const struct {
    uint8_t close;
    float origin;
  } cases[] = {{0, 50 + 0.325f * 2.5f}, {1, 50 + 0.01f}};
  for (const auto& c : cases) {
    doc.propdefaults.dim.drawcl = c.close;
    zdimitem d{};
    d.cell.size = 2.5f;
    d.pts.kind = 5;
    d.pts.a = {0, 50};
    d.pts.g = {0, 45};
    d.pts.b = {0, 50};
    d.pts.h = {0, 45};
    EXPECT_FLOAT_EQ(fitextlines(&doc, &d, 1.0f, 0), 0.0f) << int(c.close);
    EXPECT_NEAR(d.pts.g.y, c.origin, 1e-4) << int(c.close);
    EXPECT_NEAR(d.pts.g.x, 0.0f, 1e-5);
  }
  doc.propdefaults.dim.drawcl = 0;
}

TEST_F(AutoDim, TargetRecordFromTheDocumentSettings) {
  doc.propdefaults.dim.msize = 3.5f;
  doc.propdefaults.dim.rot = 90;
  doc.propdefaults.dim.format = 'D';
  doc.propdefaults.dim.mmdec = 1;
  gautodimcontext = {1, {5, 6}, 0, {}, 0, 0, 0, 0.0f};
  zautodim t{};
  initautodimtarget(&doc, &t);
  EXPECT_FLOAT_EQ(t.textheight, 3.5f);
  EXPECT_FLOAT_EQ(t.step, 7.7f);
  EXPECT_NEAR(t.textangle, 1.5707964f, 1e-5);
  EXPECT_EQ(t.decimals, 1);
  EXPECT_TRUE(t.pointflag);
  EXPECT_FLOAT_EQ(t.point.y, 6);
  gautodimcontext = {};
  freeautodim(&t);
  // Sizes never set fall back, never to texts of no height.
  doc.propdefaults.dim.msize = 0;
  doc.propdefaults.dim.size = 5.08f;
  initautodimtarget(&doc, &t);
  EXPECT_FLOAT_EQ(t.textheight, 5.08f);
  doc.propdefaults.dim.size = 0;
  doc.drawdefaults.textsize = 2.5f;
  initautodimtarget(&doc, &t);
  EXPECT_FLOAT_EQ(t.textheight, 2.5f);
  EXPECT_FLOAT_EQ(t.step, 5.5f);
  freeautodim(&t);
}

}  // namespace
