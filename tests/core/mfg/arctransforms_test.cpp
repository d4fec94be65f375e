// Arcs under unequal scales become chains of circular arcs; the bridges of
// the arc move to evenly spaced pieces.
#include "core/mfg/arctransforms.h"
#include "core/mfg/outputrecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/arcpieces.h"
#include "core/geom/arcs.h"
#include "core/geom/curves.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.14159265f;

class ArcTransforms : public DesignTest {
 protected:
  // Upper half circle of radius 10 about the origin, counter-clockwise.
  static zitem* halfcircle(int bridges = 0, float width = 2.0f) {
    zlineitem* l = newlinexy(0, 0, 1, 0);
    const zcoord_tag a{10, 0}, m{0, 10}, b{-10, 0};
    arc3points(&a, &m, &b, &l->geom);
    l->typecode = 7;
    if (bridges > 0) {
      auto r = std::make_unique<zbridgedata>();
      r->kind = 1;
      r->count = static_cast<int16_t>(bridges);
      r->width = width;
      setitembridges(r.get(), l);
    }
    return l;
  }
  static std::vector<zlineitem*> pieces(zitem* list) {
    std::vector<zlineitem*> v;
    for (zitem* i = list; i != nullptr; i = i->next) v.push_back(asline(i));
    return v;
  }
  static int bridgesof(const zitem* i) {
    auto r = std::make_unique<zbridgedata>();
    return igetbridgedata_impl(i, r.get()) == 1 ? r->count : 0;
  }
  // A y scale for which the step service cuts the half circle into n pieces.
  static float yscalefor(int n, float tol) {
    for (float sy = 0.999f; sy > 0.05f; sy -= 0.0005f) {
      float step = 0;
      int count = 0;
      iellipsedt_impl(10.0f, kPi, 1.0f, sy, tol, &step, &count);
      if (count == n) return sy;
    }
    return -1;
  }
};

TEST_F(ArcTransforms, EqualScalesKeepTheCircle) {
  zitem* list = halfcircle();
  const ztransform_tag t{5, 1, 2, 0, 0, 2};
  float step = 0;
  int n = 0;
  iellipsedt_impl(10.0f, kPi, 2.0f, 2.0f, 0.2f, &step, &n);
  transformarcbridged(&t, 2, 2, 0.2f, true, &list);
  const auto ps = pieces(list);
  ASSERT_EQ(static_cast<int>(ps.size()), n);
  for (const zlineitem* p : ps) {
    EXPECT_NEAR(p->geom.radius, 20.0f, 1e-3f);
    EXPECT_NEAR(p->geom.centrex, 5.0f, 1e-3f);
    EXPECT_NEAR(p->geom.centrey, 1.0f, 1e-3f);
    EXPECT_EQ(p->typecode, 7);
  }
  EXPECT_NEAR(ps.front()->geom.startx, 25.0f, 1e-3f);
  EXPECT_NEAR(ps.back()->geom.endx, -15.0f, 1e-3f);
  idelitemlist_impl(&list);
}

TEST_F(ArcTransforms, BridgesGoToTheMiddlePieceOfEachShare) {
  struct tcase {
    int bridges, stepcount, pieces;
    std::vector<int> bridged;  // 1-based pieces with one bridge
  };
  const tcase cases[] = {{2, 5, 6, {2, 5}}, {3, 2, 3, {1, 2, 3}}, {1, 1, 1, {1}}};
  for (const tcase& c : cases) {
    const float sy = c.stepcount == 1 ? 1.0f : yscalefor(c.stepcount, 0.2f);
    ASSERT_GT(sy, 0.0f) << c.stepcount;
    zitem* list = halfcircle(c.bridges);
    const ztransform_tag t{0, 0, 1, 0, 0, sy};
    transformarcbridged(&t, 1, sy, 0.2f, true, &list);
    const auto ps = pieces(list);
    ASSERT_EQ(static_cast<int>(ps.size()), c.pieces) << c.bridges;
    std::vector<int> got;
    for (size_t k = 0; k < ps.size(); ++k) {
      const int b = bridgesof(ps[k]);
      if (b > 0) got.push_back(static_cast<int>(k) + 1);
      if (c.pieces > 1) {
        EXPECT_LE(b, 1);
      }
      // Every piece ends on the scaled ellipse.
      const float x = ps[k]->geom.endx / 10.0f, y = ps[k]->geom.endy / (10.0f * sy);
      EXPECT_NEAR(x * x + y * y, 1.0f, 1e-3f);
    }
    EXPECT_EQ(got, c.bridged) << c.bridges;
    idelitemlist_impl(&list);
  }
}

TEST_F(ArcTransforms, PiecesStartWithTheArcItselfAndEndOnItsEndPoint) {
  // An arc whose end, rounded as stored, is not where its start angle and
  // sweep lead: the chain still ends on the stored end, mapped.
  zlineitem* arc = asline(halfcircle());
  arc->geom.endx = -10.0004f;
  zitem* tailitem = newlinexy(-10, 0, -20, 0);
  arc->next = tailitem;
  zitem* list = arc;
  const ztransform_tag t{3, 4, 1, 0, 0, 0.5f};
  transformarcpieces(&t, 4, &list);
  ASSERT_EQ(list, static_cast<zitem*>(arc));
  const auto ps = pieces(list);
  ASSERT_EQ(ps.size(), 5u);
  EXPECT_EQ(static_cast<zitem*>(ps[4]), tailitem);
  EXPECT_FLOAT_EQ(ps[0]->geom.startx, 13.0f);
  EXPECT_FLOAT_EQ(ps[0]->geom.starty, 4.0f);
  EXPECT_FLOAT_EQ(ps[3]->geom.endx, 3.0f - 10.0004f);
  EXPECT_FLOAT_EQ(ps[3]->geom.endy, 4.0f);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(ps[k]->geom.endx, ps[k + 1]->geom.startx) << k;
    EXPECT_FLOAT_EQ(ps[k]->geom.endy, ps[k + 1]->geom.starty) << k;
    EXPECT_EQ(ps[k + 1]->typecode, 7);
  }
  idelitemlist_impl(&list);
}

TEST_F(ArcTransforms, NoPiecesDeletesTheArcAndListsKeepTheirOrder) {
  // A vanishing scale leaves the step service nothing to cut.
  zitem* list = halfcircle();
  const ztransform_tag flat{0, 0, 0, 0, 0, 0};
  transformarcbridged(&flat, 0, 0, 0.2f, true, &list);
  EXPECT_EQ(list, nullptr);

  // line, arc, line: the arc is replaced by its pieces in its place.
  zitem* items = newlinexy(20, 0, 10, 0);
  zitem* arc = halfcircle();
  items->next = arc;
  arc->next = newlinexy(-10, 0, -20, 0);
  const float sy = yscalefor(4, 0.2f);
  const ztransform_tag t{0, 0, 1, 0, 0, sy};
  transformitemsbridged(&t, 0.2f, &items);
  const auto ps = pieces(items);
  ASSERT_EQ(ps.size(), 6u);
  EXPECT_LT(ps.front()->geom.radius, 0.0f);
  EXPECT_LT(ps.back()->geom.radius, 0.0f);
  for (size_t k = 1; k < ps.size(); ++k) {
    EXPECT_NEAR(ps[k]->geom.startx, ps[k - 1]->geom.endx, 1e-3f);
    EXPECT_NEAR(ps[k]->geom.starty, ps[k - 1]->geom.endy, 1e-3f);
  }
  idelitemlist_impl(&items);
}

// The scaled output channel gets items whose points the scale has already
// moved; it rebuilds what a copy would get wrong.
TEST_F(ArcTransforms, ScaledOutputRebuildsArcsOnTheEllipse) {
  const float sy = yscalefor(5, 0.2f);
  ASSERT_GT(sy, 0.0f);
  // The half circle as the scale left it: ends and centre moved, radius not.
  auto scaled = [&](int bridges) {
    zitem* arc = halfcircle(bridges);
    zgeomline& g = asline(arc)->geom;
    g.starty *= sy;
    g.endy *= sy;
    g.centrey *= sy;
    return arc;
  };
  zscaledoutput out;
  out.sy = sy;
  out.tolerance = 0.2f;
  zitem* arc = scaled(2);
  outputscaledarc(&out, arc);
  const auto ps = pieces(out.first);
  ASSERT_EQ(ps.size(), 6u);  // five raised to an odd multiple of two bridges
  std::vector<int> bridged;
  for (size_t k = 0; k < ps.size(); ++k) {
    if (bridgesof(ps[k]) > 0) bridged.push_back(static_cast<int>(k) + 1);
    const float x = ps[k]->geom.endx / 10.0f, y = ps[k]->geom.endy / (10.0f * sy);
    EXPECT_NEAR(x * x + y * y, 1.0f, 1e-3f) << k;
    EXPECT_EQ(ps[k]->typecode, 7);
  }
  EXPECT_EQ(bridged, (std::vector<int>{2, 5}));
  EXPECT_NEAR(ps.front()->geom.startx, 10.0f, 1e-4f);
  EXPECT_NEAR(ps.back()->geom.endx, -10.0f, 1e-4f);
  // The channel copies: the item stays whole.
  EXPECT_EQ(bridgesof(arc), 2);
  idelitemlist_impl(&arc);
  idelitemlist_impl(&out.first);

  // A vanishing scale drops the arc.
  zscaledoutput flat;
  flat.sy = 1e-20f;
  arc = scaled(0);
  outputscaledarc(&flat, arc);
  EXPECT_EQ(flat.first, nullptr);
  idelitemlist_impl(&arc);
}

TEST_F(ArcTransforms, ScaledOutputLinesPointToolsAndOtherItems) {
  zscaledoutput out;
  out.sx = 2.0f;
  // A straight line whose stored length the scale left stale.
  zlineitem* line = newlinexy(0, 0, 20, 0);
  line->geom.length = 10.0f;
  outputscaledarc(&out, line);
  ASSERT_NE(out.first, nullptr);
  EXPECT_FLOAT_EQ(asline(out.first)->geom.length, 20.0f);

  // An arc cut by a point tool (kind 3 at rule type 150) comes out as a
  // point mark below its centre; without the table it is an arc again.
  zoutputtooling tooling{};
  tooling.tools[10].kind = 3;
  zitem* arc = halfcircle();
  asline(arc)->typecode = 150;
  out.tooling = &tooling;
  outputscaledarc(&out, arc);
  const zlineitem* mark = asline(out.last);
  EXPECT_EQ(mark->typecode, 150);
  EXPECT_FLOAT_EQ(mark->geom.radius, 0.0f);
  EXPECT_FLOAT_EQ(mark->geom.startx, 10.0f);
  EXPECT_FLOAT_EQ(mark->geom.starty, -10.0f);
  EXPECT_FLOAT_EQ(mark->geom.endy, -10.0f);
  out.tooling = nullptr;
  out.sx = 1.0f;
  outputscaledarc(&out, arc);
  EXPECT_GT(asline(out.last)->geom.radius, 9.99f);

  // A section reference passes as a copy.
  zitem* end = newsectionitem();
  outputscaledarc(&out, end);
  EXPECT_EQ(out.last->type, ITEM_SECTION);
  EXPECT_NE(out.last, end);
  idelitemlist_impl(&end);
  zitem* l = line;
  idelitemlist_impl(&l);
  idelitemlist_impl(&arc);
  idelitemlist_impl(&out.first);
}

}  // namespace
