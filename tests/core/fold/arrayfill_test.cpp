// Copies fitted into the areas of a container.
#include "core/fold/arrayfill.h"

#include <gtest/gtest.h>

#include "core/fold/foldorder.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/tearbase.h"
#include "core/fold/toolrecords.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

namespace {

class ArrayFill : public FoldDocTest {
 protected:
  zarraycopy* array(float pitch, float gutter) {
    zarraycopy* a = new zarraycopy{};
    a->step[0] = a->step[1] = pitch;
    a->gutter[0] = a->gutter[1] = gutter;
    a->axis2d[0][0] = a->axis2d[1][1] = 1.0f;
    a->xaxis[0] = a->yaxis[1] = a->zaxis[2] = 1.0f;
    state()->arraycopydata = a;
    return a;
  }
};

TEST_F(ArrayFill, CopiesThatFitALength) {
  zarraycopy* a = array(10.0f, 2.0f);
  const struct {
    float length;
    int copies;
  } cases[] = {{0.0f, 1}, {8.5f, 2}, {7.99f, 1}, {18.0f, 3}, {1e6f, 100}};
  for (const auto& c : cases) {
    a->filllength[0] = c.length;
    arrayfitcounts(doc_);
    EXPECT_EQ(a->counts[0], c.copies) << c.length;
  }
  iClearArrayCopyData_impl(doc_);
}

TEST_F(ArrayFill, FewerCopiesComeOffTheEdgeAreasWithLeastSpare) {
  zarraycopy* a = array(10.0f, 2.0f);
  // Four areas in a row along x, each fitting 10; the two outer ones lie
  // on the container's edges.
  const float lengths[4] = {88.5f, 90.0f, 90.0f, 95.0f};
  for (int k = 0; k < 4; ++k) {
    zarrayfillarea e{};
    e.reference[0] = 100.0f * k;
    e.length[0] = lengths[k];
    e.length[1] = 5.0f;
    a->areas.push_back(e);
  }
  a->edgeareas[0] = {0, 3};
  arrayfitcounts(doc_);
  ASSERT_EQ(a->counts[0], 40);
  a->requested[0] = 30;
  a->requested[1] = 1;
  arrayfill(doc_);
  EXPECT_EQ(a->counts[0], 30);
  EXPECT_EQ(a->areas[1].count[0], 10);
  EXPECT_EQ(a->areas[2].count[0], 10);
  EXPECT_EQ(a->areas[0].count[0] + a->areas[3].count[0], 10);
  // Asking for more than fits gives the copies back one by one.
  a->requested[0] = 44;
  arrayfill(doc_);
  EXPECT_EQ(a->counts[0], 44);
  iClearArrayCopyData_impl(doc_);
}

TEST_F(ArrayFill, TheStartMovesTheSelectionOnce) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  selectdesign(d, &state()->designselection, nullptr);
  d->selected = 1;
  zarraycopy* a = array(10.0f, 2.0f);
  a->counts[0] = 3;
  a->counts[1] = 1;
  a->basedir[0] = 1.0f;
  a->baselength = 40.0f;
  a->centring[0] = 1.0f;
  arraystart(doc_);
  // Half the base length on, then back by half of two pitches.
  EXPECT_FLOAT_EQ(a->firstcopy[0], 10.0f);
  EXPECT_FLOAT_EQ(d->facelist->facetransform.m[9], 10.0f);
  arraystart(doc_);
  EXPECT_FLOAT_EQ(d->facelist->facetransform.m[9], 10.0f);
  iClearArrayCopyData_impl(doc_);
}

TEST_F(ArrayFill, MovingTheStartAgainIsUndoneInOneStep) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  selectdesign(d, &state()->designselection, nullptr);
  d->selected = 1;
  zarraycopy* a = array(10.0f, 2.0f);
  a->counts[0] = 3;
  a->counts[1] = 1;
  a->basedir[0] = 1.0f;
  a->baselength = 40.0f;
  a->centring[0] = 1.0f;
  const int before = undorecords3d(doc_);
  arraystart(doc_);
  a->baselength = 60.0f;
  arraystart(doc_);
  EXPECT_FLOAT_EQ(d->facelist->facetransform.m[9], 20.0f);
  EXPECT_EQ(undorecords3d(doc_), before + 1);
  // Undone, the design stands where the tool found it.
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_FLOAT_EQ(d->facelist->facetransform.m[9], 0.0f);
  iClearArrayCopyData_impl(doc_);
}

// Regions of a container: A 0..10, B 20..50 (the largest), C 60..70.
TEST_F(ArrayFill, TheFillRegionIsTheOneUnderTheSelection) {
  struct row {
    float centre;
    int fillall;
    int chosen;     // 0 A, 1 B, 2 C
    int remaining;  // regions left
  };
  const row rows[] = {
      {65, 0, 2, 1},  // inside C: the others go
      {65, 1, 2, 3},  // fill all keeps them, the largest first
      {45, 1, 1, 3},  // between B and C: the nearer, B
      {5, 0, 0, 1},
  };
  for (const row& r : rows) {
    zarraycopy* a = array(10.0f, 0.0f);
    a->arrayframe = kIdentity3d;
    a->fillall = r.fillall;
    a->boxcentre[0] = r.centre;
    a->boxcentre[1] = 5.0f;
    zholesec* regions[3] = {};
    const float spans[3][2] = {{0, 10}, {20, 30}, {60, 10}};
    zholesec** slot = &a->loops;
    for (int k = 0; k < 3; ++k) {
      newloop(&regions[k]);
      regions[k]->items = foldtest::square(spans[k][0], 0, spans[k][1]);
      *slot = regions[k];
      slot = &regions[k]->next;
    }
    EXPECT_EQ(choosefillregion(doc_), regions[r.chosen]) << r.centre;
    EXPECT_EQ(countloops(a->loops), r.remaining) << r.centre;
    if (r.fillall != 0) {
      EXPECT_EQ(a->loops, regions[1]);
      int index = 0;
      for (const zholesec* l = a->loops; l != regions[r.chosen]; l = l->next) ++index;
      EXPECT_EQ(a->fillregion, index);
    } else {
      EXPECT_EQ(a->loops, regions[r.chosen]);
    }
    iClearArrayCopyData_impl(doc_);
  }
  // One region is the region.
  zarraycopy* a = array(10.0f, 0.0f);
  newloop(&a->loops);
  a->loops->items = foldtest::square(0, 0, 10);
  a->boxcentre[0] = 500.0f;
  zholesec* only = a->loops;
  EXPECT_EQ(choosefillregion(doc_), only);
  EXPECT_EQ(a->loops, only);
  iClearArrayCopyData_impl(doc_);
}

}  // namespace
