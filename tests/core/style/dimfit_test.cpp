// Whether a dimension's text fits, and where its arrowheads go when not.
#include "core/style/dimfit.h"

#include <cmath>

#include "core/style/dimfields.h"
#include "core/style/dimlayout.h"
#include "core/style/dimsettings.h"
#include "core/ws/tempdocs.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

// Moves the text of a single dimension about and checks the fit result, the message and the
// arrowhead fields e1 and e2. The dimension is 40 long and never joins the document, so TearDown
// deletes it through item_, and d_ is a typed view of the same object. Most tests go through fit,
// while the wide text is laid out by placedistdimcore.
class DimFit : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
    doc_.unitscale = 1.0f;
    allocitem(&item_, ITEM_DIM1);
    d_ = static_cast<zdimitem*>(item_);
    d_->typecode = 20;
    d_->pts.kind = ITEM_DIM1;
    d_->pts.a = {0, 0};
    d_->pts.b = {40, 0};
    d_->pts.g = {0, -10};
    d_->pts.h = {40, -10};
    d_->value = 40;
    d_->cell.size = 2.0f;
    applydimformat(&doc_, 'D', 0, 0, d_);
    remeasuredimtext(&doc_, d_);
  }
  void TearDown() override {
    ideleteitem_impl(&item_);
    CmdDocTest::TearDown();
  }
  // Clearing the message first means that whatever a test finds afterwards comes from this one
  // check.
  int fit(zcoord_tag text, int mode) {
    setdimtextpos(d_, text);
    clearmsg();
    return textfitcheck(&doc_, d_, mode, zcoord_tag{0, 0}, -1.0f, 0.0f, 0.0f);
  }
  zitem* item_ = nullptr;
  zdimitem* d_ = nullptr;
};

TEST_F(DimFit, TextOverAnEnd) {
  // The text sits right on point a. Mode 0 reports that with a message, while mode 2 gives the
  // same result silently.
  EXPECT_EQ(fit({0, 0}, 0), 1);
  EXPECT_TRUE(msgis("UITOVL"));
  EXPECT_EQ(fit({0, 0}, 2), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(DimFit, TextJustBeyondTheSecondEndPushesItsHeadOut) {
  EXPECT_EQ(fit({42, 0}, 2), 1);
  EXPECT_TRUE(msgok());
  // A negative value puts the arrowhead outside; here the text stands 2 beyond the end at x = 40.
  EXPECT_NEAR(d_->pts.e2, -1.6f * dimheadlen(d_), 1e-5f);
}

TEST_F(DimFit, TextBetweenTheEndsFits) {
  EXPECT_EQ(fit({20, 0}, 0), 0);
  EXPECT_TRUE(msgok());
  EXPECT_GT(d_->pts.e1, 0.0f);
  EXPECT_GT(d_->pts.e2, 0.0f);
}

TEST_F(DimFit, WideTextGoesBeyondTheNearerEnd) {
  d_->pts.b = {2, 0};
  d_->pts.h = {2, -10};
  d_->value = 2.3456f;  // shown with four decimals: wider than the distance
  applydimformat(&doc_, 'D', 4, 0, d_);
  remeasuredimtext(&doc_, d_);
  // At size 2 the allowance is 1.28, so the text must be wider than 3.28 for the cases below to
  // mean anything.
  ASSERT_GT(d_->cell.width - 0.64f * d_->cell.size, 2.0f);
  const struct {
    bool reverse;
    bool beyondp2;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reverse);
    // The layout may move the ends, so each case starts from the same 2 long dimension.
    d_->pts.a = {0, 0};
    d_->pts.b = {2, 0};
    setdimtextpos(d_, zcoord_tag{1, 0});
    zdimlayoutflags flags;
    flags.reverse = c.reverse;
    flags.extend = true;  // the anchor places the dimension line
    clearmsg();
    // The anchor at x = 1.8 is nearer to b, so the text goes beyond x = 2, or below 0 when
    // reversed.
    placedistdimcore(&doc_, zcoord_tag{1.8f, 3}, d_, 1, true, flags, false, false, false);
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    if (c.beyondp2) EXPECT_GT(d_->cell.anchorx, 2.0f);
    else EXPECT_LT(d_->cell.anchorx, 0.0f);
    EXPECT_LT(d_->pts.e1, 0.0f);
    EXPECT_LT(d_->pts.e2, 0.0f);
  }
}

TEST_F(DimFit, ParallelLegsHaveNoAngle) {
  clearmsg();
  angledimfromlines(zcoord_tag{0, 1}, zcoord_tag{0, 1}, 2.0f, false, false, false, d_);
  EXPECT_TRUE(msgis("UIDZER"));
  clearmsg();
}

}  // namespace
