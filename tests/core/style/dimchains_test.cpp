// Chains of distance dimensions and the automatic arrangement.
#include "core/style/dimchains.h"

#include <cmath>

#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/style/dimdraw.h"
#include "core/style/dimfields.h"
#include "core/style/dimsettings.h"
#include "core/style/rulegeom.h"
#include "core/ws/tempdocs.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

class DimChains : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
    doc_.unitscale = 1.0f;
  }
  // A horizontal distance dimension from x1 to x2 at height y, 0 decimals.
  zdimitem* horizontal(float x1, float x2, float y, int number) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_DIM1);
    auto* d = static_cast<zdimitem*>(item);
    d->itemnum = static_cast<uint16_t>(number);
    d->typecode = 20;
    d->pts.kind = ITEM_DIM1;
    d->pts.a = {x1, y};
    d->pts.b = {x2, y};
    d->pts.g = {x1, y - 8};
    d->pts.h = {x2, y - 8};
    d->pts.e1 = d->pts.e2 = (x2 - x1) / 2 - 3;
    d->value = x2 - x1;
    d->cell = ztextcell{2.0f, 0.0f, 0.0f, (x1 + x2) / 2, y + 1, 4.0f, 2.0f};
    applydimformat(&doc_, 'D', 0, 0, d);
    additemnode(&doc_, d, doc_.rootsection, nullptr);
    return d;
  }
  zenviron top() {
    zenviron env;
    initenviron(&doc_, doc_.rootsection, &env);
    return env;
  }
  int count() {
    int n = 0;
    for (int k = 1;;) {
      int num = 0;
      nextitemnum(doc_.rootsection, k, &num);
      if (num < k || num > 30000) break;
      ++n;
      k = num + 1;
    }
    return n;
  }
};

TEST_F(DimChains, OverallDimensionShowsTheSumOfItsRoundedParts) {
  horizontal(0.0f, 10.3f, 0, 100);
  horizontal(10.3f, 30.7f, 0, 200);
  horizontal(0.0f, 30.7f, 20, 300);
  const zenviron env = top();
  zchainvalue* overall = collectchains(&env, nullptr, nullptr, nullptr);
  ASSERT_NE(overall, nullptr);
  EXPECT_EQ(overall->next, nullptr);
  // 10 + 20, not the overall's own 31.
  EXPECT_FLOAT_EQ(overall->value, 30.0f);
  freechainvalues(&overall);
}

TEST_F(DimChains, ArrangementSlidesCollidingTextsAndDropsDuplicates) {
  horizontal(0, 20, 0, 100);
  horizontal(0, 20, 0, 200);   // the same dimension again
  horizontal(2, 22, 0.5f, 300);  // its text on top of the first one's
  const zenviron env = top();
  zarrangeoptions options;
  options.arrange = true;
  zdimplotformat format{};
  const int moved = arrangedims(&env, &options, &format);
  EXPECT_TRUE(msgok());
  EXPECT_GE(moved, 1);
  EXPECT_EQ(count(), 2);
  // Without a format nothing is done.
  EXPECT_EQ(arrangedims(&env, &options, nullptr), 0);
}

// A text just beyond the P2 end of a dimension whose arrowheads stand
// outside sits on that dimension's outside stub, and slides off it.
TEST_F(DimChains, TextsSlideOffTheOutsideStubBeyondP2) {
  zdimitem* a = horizontal(0, 20, 0, 100);
  a->pts.e1 = a->pts.e2 = -4.4f;
  zitem* item = nullptr;
  allocitem(&item, ITEM_DIM1);
  auto* b = static_cast<zdimitem*>(item);
  b->itemnum = 200;
  b->typecode = 20;
  b->pts.kind = ITEM_DIM1;
  b->pts.a = {25.5f, -10};
  b->pts.b = {25.5f, 10};
  b->pts.g = {33.5f, -10};
  b->pts.h = {33.5f, 10};
  b->pts.e1 = b->pts.e2 = 7;
  b->value = 20;
  b->cell = ztextcell{2.0f, 0.0f, 0.0f, 25.5f, 0.0f, 2.0f, 2.0f};
  applydimformat(&doc_, 'D', 0, 0, b);
  additemnode(&doc_, b, doc_.rootsection, nullptr);
  const zenviron env = top();
  zarrangeoptions options;
  options.arrange = true;
  zdimplotformat format{};
  EXPECT_GE(arrangedims(&env, &options, &format), 1);
  EXPECT_TRUE(msgok());
  EXPECT_GT(b->cell.anchorx, 26.0f);
}

// A row of collinear dimensions outside the drawing is brought to a fixed
// clearance from it, whether it stood too far out or too close.
class DimRows : public DimChains, public ::testing::WithParamInterface<float> {};

TEST_P(DimRows, StackAtAClearanceFromTheDrawing) {
  const float y = GetParam();  // the row's dimension line
  additemnode(&doc_, newlinexy(-5, -10, 25, -10), doc_.rootsection, nullptr);
  additemnode(&doc_, newlinexy(-5, -40, 25, -40), doc_.rootsection, nullptr);
  zdimitem* row[] = {horizontal(0, 10, y, 100), horizontal(10, 20, y, 200)};
  for (zdimitem* d : row) {
    // Feet at the drawing edge's gap, the text between line and drawing.
    d->pts.g.y = d->pts.h.y = -8;
    d->cell.anchory = y - 3;
  }
  const zenviron env = top();
  zarrangeoptions options;
  options.arrange = true;
  zdimplotformat format{};
  EXPECT_GE(arrangedims(&env, &options, &format), 2);
  EXPECT_TRUE(msgok());
  for (zdimitem* d : row) {
    zsize_tag box;
    textcellextent(&d->cell, 4, 1, &box);
    EXPECT_NEAR(box.ymin, -10 + 0.8f * d->cell.size, 1e-3f);
    EXPECT_NEAR(d->pts.a.y, row[0]->pts.a.y, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(FarOrNear, DimRows, ::testing::Values(30.0f, -4.0f));

// A drawing arc is in the way only where it runs: a text inside the arc's
// bounding box but clear of the arc itself stays, one the arc runs through
// slides off it.
struct zarccase {
  float x1, x2, y;
  bool moves;
};
class ArcObstacles : public DimChains, public ::testing::WithParamInterface<zarccase> {};

TEST_P(ArcObstacles, OnlyTheArcItselfIsInTheWay) {
  const zarccase c = GetParam();
  zitem* arc = nullptr;
  allocitem(&arc, ITEM_LINE);
  asline(arc)->typecode = 1;
  asline(arc)->geom = arcthrough({12, 0}, {8.4853f, 8.4853f}, {0, 12});
  additemnode(&doc_, arc, doc_.rootsection, nullptr);
  zdimitem* d = horizontal(c.x1, c.x2, c.y, 100);
  const zcoord_tag before = dimtextpos(d);
  const zenviron env = top();
  zarrangeoptions options;
  options.arrange = true;
  zdimplotformat format{};
  EXPECT_EQ(arrangedims(&env, &options, &format), c.moves ? 1 : 0);
  EXPECT_TRUE(msgok());
  const float shift = std::hypot(dimtextpos(d).x - before.x, dimtextpos(d).y - before.y);
  if (c.moves) EXPECT_GT(shift, 1.0f);
  else EXPECT_LT(shift, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(ClearOrCrossing, ArcObstacles,
                         ::testing::Values(zarccase{1, 5, 2, false}, zarccase{9, 13, 4, true}));

TEST_F(DimChains, ArrangedDimensionsTakeThePlotUnits) {
  zdimitem* d = horizontal(0, 50.8f, 0, 100);
  const zenviron env = top();
  zarrangeoptions options;
  zdimplotformat inches{};
  inches.units = 1;
  inches.letter = 'Q';
  inches.inchdigits = 2;
  arrangedims(&env, &options, &inches);
  EXPECT_TRUE(msgok()) << gwork->messagecode;
  EXPECT_NEAR(d->value, 2.0f, 1e-5f);
  EXPECT_EQ(dimunits(d), 1);
}

}  // namespace
