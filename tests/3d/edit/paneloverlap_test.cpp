// Panels over one another: the common part of a pair with their nearest
// hinge ends, the clearance kept from overlapping panels, and notches cut
// where a face reaches across a line.
#include <gtest/gtest.h>

#include <cmath>

#include "../../core/fold/foldfixture.h"
#include "3d/edit/paneloverlap.h"
#include "core/fold/foldscene.h"
#include "core/graphics/panelset.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

zitem* rect(float x0, float y0, float x1, float y1) {
  return foldtest::outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

float area(const zitem* items) { return std::fabs(calcchainarea(items)); }

class PanelOverlap : public FoldDocTest {};

TEST_F(PanelOverlap, APartlyCoveredPairRecordsItsNearestHingeEnds) {
  zfold h1, h2;
  h1.start[0] = 0, h1.start[1] = 0, h1.end[0] = 0, h1.end[1] = 10;
  h2.start[0] = 10, h2.start[1] = 10, h2.end[0] = 10, h2.end[1] = 0;
  zpanelentry a, b;
  a.outline = rect(0, 0, 10, 10);
  b.outline = rect(0, 0, 10, 10);
  a.hinge = &h1;
  b.hinge = &h2;
  struct {
    float shift;
    bool hinges;
    int result;
    float common;
  } cases[] = {{0, true, 1, 100}, {5, true, 2, 50}, {5, false, 3, 50}, {20, true, 0, 0}};
  for (const auto& c : cases) {
    const ztransform_tag t{c.shift, 0, 1, 0, 0, 1};
    b.hinge = c.hinges ? &h2 : nullptr;
    float common = -1;
    zhingepair pair;
    EXPECT_EQ(overlappanelpair(&a, t, &b, &common, &pair), c.result) << c.shift << c.hinges;
    EXPECT_NEAR(common, c.common, 1e-3f) << c.shift;
    if (c.result == 2) {
      // The panel's hinge lands at x 5; the other's end at (10, 0) is
      // nearest its start.
      EXPECT_EQ(pair.panelend, 0);
      EXPECT_EQ(pair.otherend, 1);
      EXPECT_NEAR(pair.distance, 5, 1e-4f);
      EXPECT_NEAR(pair.panelpoint.x, 5, 1e-4f);
    }
  }
  EXPECT_EQ(overlappanelpair(&a, {0, 0, 1, 0, 0, 1}, nullptr, nullptr, nullptr), 0);
  idelitemlist_impl(&a.outline);
  idelitemlist_impl(&b.outline);
}

TEST_F(PanelOverlap, AnOverlappingPanelIsKeptClearOnTheSideItStandsOn) {
  // Panel i: 100 square at z 0; panel j from x 50, its width and height
  // above i varying. Each list's area afterwards.
  struct {
    float z, width;
    int cuts;
    float i0, i1, j0, j1;
  } cases[] = {
      {3, 100, 2, 4950, 10000, 10000, 4950},      // j above i: i's first list, j's second
      {-3, 100, 2, 10000, 4950, 4950, 10000},
      {0, 150, 2, 4950, 4950, 15000, 15000},      // one plane: only the smaller one gives way
      {20, 100, 0, 10000, 10000, 10000, 10000},  // too far apart
  };
  for (const auto& c : cases) {
    zfoldface fi, fj;
    fi.outlineitems = rect(0, 0, 100, 100);
    fj.outlineitems = rect(0, 0, c.width, 100);
    fj.facetransform.m[9] = 50;
    fj.facetransform.m[11] = c.z;
    zclearancepanel p[2];
    p[0].face = &fi;
    p[1].face = &fj;
    const float boxes[2][6] = {{0, 0, 0, 100, 100, 0}, {50, 0, c.z, 50 + c.width, 100, c.z}};
    for (int k = 0; k < 2; ++k) {
      zfoldface* f = k == 0 ? &fi : &fj;
      p[k].lists[0] = icopyitemlist_impl(f->outlineitems, nullptr);
      p[k].lists[1] = icopyitemlist_impl(f->outlineitems, nullptr);
      p[k].caliper = 0.5f;
      for (int a = 0; a < 6; ++a) p[k].box[a] = boxes[k][a];
      p[k].point[0] = (boxes[k][0] + boxes[k][3]) * 0.5f;
      p[k].point[1] = 50;
      p[k].point[2] = boxes[k][2];
      p[k].halfsize = 50;
    }
    EXPECT_EQ(overlapgap(p, 2), c.cuts) << c.z << " " << c.width;
    const float want[4] = {c.i0, c.i1, c.j0, c.j1};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(area(p[k / 2].lists[k % 2]), want[k], 0.5f) << c.z << " list " << k;
    for (auto& q : p)
      for (zitem*& l : q.lists) idelitemlist_impl(&l);
    idelitemlist_impl(&fi.outlineitems);
    idelitemlist_impl(&fj.outlineitems);
  }
}

TEST_F(PanelOverlap, AFaceReachingAcrossTheLineNotchesTheList) {
  zfoldface face;
  face.outlineitems = rect(0, 0, 100, 100);
  struct {
    float y;
    int side;
    float sign;
    int notches;
    float left, miny, maxy;
  } cases[] = {
      {50, 1, 1, 1, 4995, 0, 49.95f},     // the left of +x: the upper half goes
      {50, -1, 1, 1, 4995, 50.05f, 100},  // the right
      {50, 1, -1, 1, 4995, 50.05f, 100},  // run backwards, left is below
      {100, 1, 1, 0, 10000, 0, 100},      // nothing of the face past the line
      {50, 1, 0, 0, 10000, 0, 100},
  };
  for (const auto& c : cases) {
    zitem* list = rect(0, 0, 100, 100);
    const float p[3] = {0, c.y, 0}, d[3] = {1, 0, 0};
    EXPECT_EQ(notchacross(&face, &list, c.side, c.sign, p, d), c.notches) << c.y << c.side << c.sign;
    EXPECT_NEAR(area(list), c.left, 0.5f);
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    itemlistextent(list, &e);
    EXPECT_NEAR(e.ymin, c.miny, 1e-3f);
    EXPECT_NEAR(e.ymax, c.maxy, 1e-3f);
    idelitemlist_impl(&list);
  }
  idelitemlist_impl(&face.outlineitems);
}

}  // namespace
