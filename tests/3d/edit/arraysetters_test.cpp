// The array copy tool's settings (counts, gutters, margins, fill, keeping
// the originals) and the commit that makes the copies.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <cstdlib>
#include <limits>

#include "../renderfixture.h"
#include "3d/edit/arrayrefresh.h"
#include "3d/scene/designset.h"
#include "3d/scene/selection.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldorder.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/toolrecords.h"
#include "core/fold/unfolded.h"
#include "core/geom/primitives.h"
#include "core/model/sectionpath.h"
#include "core/mfg/loops.h"

namespace {

class ArraySetters : public RenderDocTest {
 protected:
  void TearDown() override {
    iClearArrayCopyData_impl(doc_);
    RenderDocTest::TearDown();
  }
  // An array of 20 by 30 by 5 blocks on the world axes, one copy each way.
  zarraycopy* array() {
    zarraycopy* a = new zarraycopy{};
    a->boxsize[0] = 20;
    a->boxsize[1] = 30;
    a->boxsize[2] = 5;
    a->xaxis[0] = a->yaxis[1] = a->zaxis[2] = a->zaxis2[2] = 1.0f;
    a->dirsign[0] = a->dirsign[1] = 1.0f;
    a->arrayframe = kIdentity3d;
    for (int k = 0; k < 3; ++k) {
      a->counts[k] = 1;
      a->slot[k] = k;
    }
    a->totalcopies = 1;
    state()->arraycopydata = a;
    arraysteps(doc_);
    return a;
  }
  static float originx(const zfolddesign* d) { return d->facelist->facetransform.m[9]; }
};

TEST_F(ArraySetters, MarginSetsTheGutterThatLeavesItAtTheBorder) {
  zarraycopy* a = array();
  a->span[0] = 100;
  a->span[1] = 100;
  a->counts[0] = 3;
  a->gutter[1] = 7;
  iSetArrayMargin_impl(doc_, 5, 5, 5);
  // (100 - 2 x 20 - 2 x 5) / 2, and two steps span the room less the margins.
  EXPECT_FLOAT_EQ(a->gutter[0], 25);
  EXPECT_FLOAT_EQ(a->step[0], 45);
  EXPECT_FLOAT_EQ(2 * a->step[0], 100 - 2 * 5);
  // One copy along axis 2 keeps its gutter; axis 3 has no margin.
  EXPECT_FLOAT_EQ(a->gutter[1], 7);
  EXPECT_FLOAT_EQ(a->gutter[2], 0);
  // The margin read back is the one set.
  float m[3];
  a->container = carton();
  iGetArrayMargin_impl(doc_, &m[0], &m[1], &m[2]);
  EXPECT_NEAR(m[0], 5, 1e-4);
}

// The showcase: three copies 20 wide of the tube carton over a room of 100
// with margins of 5; its gutter and pitch go to edit.txt.
TEST_F(ArraySetters, ShowcaseGutterAndPitchOfThreeCopiesWithMargins) {
  zarraycopy* a = array();
  a->container = carton();
  a->span[0] = 100;
  a->counts[0] = 3;
  iSetArrayMargin_impl(doc_, 5, 5, 5);
  ASSERT_FLOAT_EQ(a->gutter[0], 25);
  ASSERT_FLOAT_EQ(a->step[0], 45);
  const std::filesystem::path file = outdir() / "edit.txt";
  std::ostringstream kept;
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("gutter\t", 0) != 0 && line.rfind("pitch\t", 0) != 0) kept << line << "\n";
  }
  kept << "gutter\t" << a->gutter[0] << "\npitch\t" << a->step[0] << "\n";
  std::ofstream(file) << kept.str();
}

TEST_F(ArraySetters, ValuesLandOnTheArrayAxesByTheAxisMatching) {
  zarraycopy* a = array();
  // A vertical plane: array axis 2 stands along world z, axis 3 along y.
  a->slot[1] = 2;
  a->slot[2] = 1;
  iSetArrayGutter_impl(doc_, 1, 2, 3);
  EXPECT_FLOAT_EQ(a->gutter[0], 1);
  EXPECT_FLOAT_EQ(a->gutter[1], 3);
  EXPECT_FLOAT_EQ(a->gutter[2], 2);
  EXPECT_FLOAT_EQ(a->step[1], 33);
  iSetArrayNumber_impl(doc_, 2, 3, 4);
  EXPECT_EQ(a->counts[0], 2);
  EXPECT_EQ(a->counts[1], 4);
  EXPECT_EQ(a->counts[2], 3);
  EXPECT_EQ(a->totalcopies, 24);
  EXPECT_EQ(a->perlayer, 8);
  int n[3];
  iGetArrayNumber_impl(doc_, &n[0], &n[1], &n[2]);
  EXPECT_EQ(n[1], 3);
  EXPECT_EQ(n[2], 4);
}

TEST_F(ArraySetters, BadValuesChangeNothing) {
  zarraycopy* a = array();
  iSetArrayNumber_impl(doc_, 2, 2, 1);
  iSetArrayGutter_impl(doc_, 4, 4, 4);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Counts {
    int n[3];
  } counts[] = {{{0, 2, 1}}, {{2, -1, 1}}, {{100000, 1, 1}}, {{400, 400, 1}}};
  for (const Counts& c : counts) {
    iSetArrayNumber_impl(doc_, c.n[0], c.n[1], c.n[2]);
    EXPECT_EQ(a->counts[0], 2) << c.n[0];
    EXPECT_EQ(a->counts[1], 2) << c.n[1];
    EXPECT_EQ(a->totalcopies, 4);
  }
  for (float v : {nan, inf, 1e9f}) {
    iSetArrayGutter_impl(doc_, v, 1, 1);
    iSetArrayMargin_impl(doc_, 1, v, 1);
    EXPECT_FLOAT_EQ(a->gutter[0], 4);
    EXPECT_FLOAT_EQ(a->gutter[1], 4);
  }
  // Without an array record every setter does nothing.
  iClearArrayCopyData_impl(doc_);
  iSetArrayNumber_impl(doc_, 2, 2, 2);
  iSetArrayGutter_impl(doc_, 1, 1, 1);
  iSetArrayMargin_impl(doc_, 1, 1, 1);
  iSetArrayFillAll_impl(doc_, true);
  iSetArrayKeepCopy_impl(doc_, true);
  EXPECT_EQ(state()->arraycopydata, nullptr);
  EXPECT_EQ(iSetArrayCopy_impl(doc_, nullptr), 0);
}

TEST_F(ArraySetters, KeepingTheOriginalsNeedsAContainer) {
  zarraycopy* a = array();
  iSetArrayKeepCopy_impl(doc_, true);
  EXPECT_EQ(a->keepcopy, 1);
  EXPECT_EQ(a->keep, 0);
  a->container = carton();
  iSetArrayKeepCopy_impl(doc_, true);
  EXPECT_EQ(a->keep, 1);
  iSetArrayKeepCopy_impl(doc_, false);
  EXPECT_EQ(a->keepcopy, 0);
  EXPECT_EQ(a->keep, 0);
}

TEST_F(ArraySetters, FillAllMeasuresTheContainerAndKeepsTheLayers) {
  zarraycopy* a = array();
  a->counts[2] = 3;
  // A 100 by 60 container outline from (10, 20) in the plane.
  newloop(&a->loops);
  a->loops->items = foldtest::outline({{10, 20}, {110, 20}, {110, 80}, {10, 80}});
  iSetArrayFillAll_impl(doc_, true);
  EXPECT_EQ(a->fillall, 1);
  EXPECT_EQ(a->nfill, 1);
  EXPECT_FLOAT_EQ(a->span[0], 100);
  EXPECT_FLOAT_EQ(a->span[1], 60);
  EXPECT_FLOAT_EQ(a->fillorigin[0], 10);
  EXPECT_FLOAT_EQ(a->fillorigin[1], 20);
  EXPECT_FLOAT_EQ(a->fillorigin3d[0], 10);
  EXPECT_EQ(a->counts[2], 3);
  // Without a region only the flag changes.
  deletelooplist(&a->loops);
  a->span[0] = 7;
  iSetArrayFillAll_impl(doc_, false);
  EXPECT_EQ(a->fillall, 0);
  EXPECT_FLOAT_EQ(a->span[0], 7);
}

// Three areas in a row along x; the outer two lie on the region's border
// along x, all three along y. Copies asked beyond the fit, or short of it,
// change only the areas on the border.
TEST_F(ArraySetters, CopiesAskedBeyondTheFitGoToTheAreasOnTheBorder) {
  zarraycopy* a = array();
  zholesec** slot = &a->loops;
  for (const auto& x : {std::pair<float, float>{0, 20}, {30, 50}, {60, 100}}) {
    newloop(slot);
    (*slot)->items = foldtest::outline({{x.first, 0}, {x.second, 0}, {x.second, 30}, {x.first, 30}});
    slot = &(*slot)->next;
  }
  iSetArrayFillAll_impl(doc_, true);
  ASSERT_EQ(a->nfill, 3);
  EXPECT_EQ(a->edgeareas[0], (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(a->edgeareas[1], (std::vector<int32_t>{0, 1, 2}));
  const int fit = a->counts[0];
  const int middle = a->areas[1].count[0];
  for (const int asked : {fit + 2, fit - 1}) {
    iSetArrayNumber_impl(doc_, asked, a->counts[1], 1);
    EXPECT_EQ(a->counts[0], asked);
    EXPECT_EQ(a->areas[1].count[0], middle) << asked;
  }
}

TEST_F(ArraySetters, CommitCopiesTheSelectionOverTheGridInOneUndoStep) {
  zfolddesign* d = carton();
  toggle3ddesign(doc_, d);
  zarraycopy* a = array();
  a->gutter[0] = 2;
  a->gutter[2] = 1;
  arraysteps(doc_);
  a->counts[0] = 3;
  a->counts[2] = 2;
  a->totalcopies = 6;
  const float x0 = originx(d);
  const float z0 = d->facelist->facetransform.m[11];
  const int before = undorecords3d(doc_);
  EXPECT_EQ(iSetArrayCopy_impl(doc_, nullptr), 1);
  EXPECT_EQ(a->committed, 1);
  EXPECT_EQ(state()->editmode, 0);
  ASSERT_EQ(designcount(doc_), 6);
  EXPECT_EQ(undorecords3d(doc_), before + 1);
  // Copies step 22 along x, and a layer 6 up.
  zfolddesign* second = d->next;
  EXPECT_NEAR(originx(second), x0 + 22, 1e-3);
  EXPECT_NEAR(originx(second->next), x0 + 44, 1e-3);
  zfolddesign* up = second->next->next;
  EXPECT_NEAR(originx(up), x0, 1e-3);
  EXPECT_NEAR(up->facelist->facetransform.m[11], z0 + 6, 1e-3);
  // Without a container the selection stays; undo takes all five copies
  // and their sections away (the sections' tree reshapes as they go).
  EXPECT_TRUE(design3dselected(state(), d));
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 1);
  EXPECT_EQ(findsubsection(findunfoldedsec(doc_), "D2"), nullptr);
  clearmsg();
}

TEST_F(ArraySetters, TheLayoutNumbersItsCopiesLayerByLayerAreaByArea) {
  zarraycopy* a = array();
  a->gutter[2] = 1;
  arraysteps(doc_);
  a->dirsign[1] = -1.0f;
  // Two areas, 2 x 1 and 1 x 2 cells, the second 100 along x from the
  // first; two layers 6 apart.
  a->areas.resize(2);
  a->areas[0].count[0] = 2, a->areas[0].count[1] = 1;
  a->areas[1].count[0] = 1, a->areas[1].count[1] = 2;
  a->areas[1].offset[0] = 100;
  a->counts[2] = 2;
  ASSERT_EQ(arraycopycount(a), 7);
  const float want[7][3] = {{20, 0, 0},   {100, 0, 0}, {100, -30, 0}, {0, 0, 6},
                            {20, 0, 6},   {100, 0, 6}, {100, -30, 6}};
  for (int n = 1; n <= 7; ++n) {
    float v[3];
    ASSERT_TRUE(arraycopyoffset(a, n, v)) << n;
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v[k], want[n - 1][k]) << n << " " << k;
  }
  float v[3];
  EXPECT_FALSE(arraycopyoffset(a, 0, v));
  EXPECT_FALSE(arraycopyoffset(a, 8, v));
  EXPECT_FALSE(arraycopyoffset(nullptr, 1, v));
  // Kept originals leave the first cell to a copy too.
  a->keep = 1;
  ASSERT_EQ(arraycopycount(a), 8);
  ASSERT_TRUE(arraycopyoffset(a, 1, v));
  EXPECT_FLOAT_EQ(v[0], 0);
  ASSERT_TRUE(arraycopyoffset(a, 8, v));
  EXPECT_FLOAT_EQ(v[1], -30);
  a->keep = 0;
  // An area of no cells adds none.
  a->areas[1].count[0] = 0;
  EXPECT_EQ(arraycopycount(a), 3);
  EXPECT_TRUE(arraycopyoffset(a, 3, v));
  EXPECT_FLOAT_EQ(v[2], 6);
}

TEST_F(ArraySetters, CopyingWithAnArrayLaysTheCopiesOutAsTheToolDoes) {
  zfolddesign* d = carton();
  toggle3ddesign(doc_, d);
  zarraycopy* a = array();
  a->gutter[0] = 2;
  arraysteps(doc_);
  a->counts[0] = 3;
  a->counts[1] = 2;
  const float x0 = originx(d), y0 = d->facelist->facetransform.m[10];
  const int before = undorecords3d(doc_);
  setcurdoc(doc_);
  // The axis step is added on top of the layout: none here.
  icopy3ddesigns_impl(0, 1, 0.0f);
  ASSERT_EQ(designcount(doc_), 6);
  EXPECT_EQ(undorecords3d(doc_), before + 1);
  int n = 0;
  for (zfolddesign* c = d->next; c != nullptr; c = c->next) {
    float v[3];
    ASSERT_TRUE(arraycopyoffset(a, ++n, v));
    EXPECT_NEAR(originx(c), x0 + v[0], 1e-3);
    EXPECT_NEAR(c->facelist->facetransform.m[10], y0 + v[1], 1e-3);
  }
  // The originals stay selected for the tool; the copies go with undo.
  EXPECT_TRUE(design3dselected(state(), d));
  EXPECT_FALSE(design3dselected(state(), d->next));
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 1);
  // A step that is no number copies nothing.
  icopy3ddesigns_impl(0, 1, std::nanf(""));
  EXPECT_EQ(designcount(doc_), 1);
  clearmsg();
}

TEST_F(ArraySetters, KeptOriginalsGoBackAndTheCopiesFillEveryCell) {
  // The tool found the carton at x0 and laid it onto a container's first
  // cell 100 further on; two cells along x, 22 apart.
  zfolddesign* d = carton();
  toggle3ddesign(doc_, d);
  zarraycopy* a = array();
  a->gutter[0] = 2;
  arraysteps(doc_);
  a->counts[0] = 2;
  a->container = tube({30}, 30, 3.14159265f);
  a->designs = static_cast<zfolddesign**>(std::calloc(1, sizeof(zfolddesign*)));
  a->designs[0] = d;
  a->ndesigns = 1;
  ASSERT_TRUE(designrefpoint(d, a->origin));
  const float x0 = originx(d);
  shiftdesign(doc_, d, 100, 0, 0);
  // Not kept: one copy in the second cell, the carton stays in the first.
  EXPECT_EQ(arraycopycount(a), 1);
  float v[3];
  EXPECT_FALSE(keptoriginalsoffset(a, v));
  iSetArrayKeepCopy_impl(doc_, true);
  ASSERT_EQ(a->keep, 1);
  // Kept: a copy in each cell, the carton shown back where it was.
  ASSERT_EQ(arraycopycount(a), 2);
  ASSERT_TRUE(arraycopyoffset(a, 1, v));
  EXPECT_FLOAT_EQ(v[0], 0);
  ASSERT_TRUE(arraycopyoffset(a, 2, v));
  EXPECT_FLOAT_EQ(v[0], 22);
  ASSERT_TRUE(keptoriginalsoffset(a, v));
  EXPECT_NEAR(v[0], -100, 1e-3);
  setcurdoc(doc_);
  EXPECT_EQ(iSetArrayCopy_impl(doc_, nullptr), 1);
  ASSERT_EQ(designcount(doc_), 4);
  EXPECT_NEAR(originx(d), x0, 1e-3);
  zfolddesign* first = a->container->next;
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(originx(first), x0 + 100, 1e-3);
  EXPECT_NEAR(originx(first->next), x0 + 122, 1e-3);
  // One step takes the copies away and leaves the carton where it started.
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 2);
  EXPECT_NEAR(originx(d), x0, 1e-3);
  clearmsg();
}

}  // namespace
