// Papers, flutes and colours of selected 3D designs, and copies following
// their master.
#include <gtest/gtest.h>

#include "../renderfixture.h"
#include "3d/scene/selection.h"
#include "core/fold/foldscene.h"
#include "korvid/context.h"

namespace {

class SceneBoard : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    a_ = tube({100}, 60, 3.14159265f);
    b_ = tube({100}, 60, 3.14159265f);
    c_ = tube({100}, 60, 3.14159265f);
    other_ = tube({100}, 60, 3.14159265f);
    b_->masterp = a_;
    c_->masterp = a_;
    setcurdoc(doc_);
  }
  void TearDown() override {
    b_->masterp = c_->masterp = nullptr;
    RenderDocTest::TearDown();
  }
  zfolddesign *a_, *b_, *c_, *other_;
};

TEST_F(SceneBoard, PapersRaiseTheirCountsAndCopiesFollow) {
  a_->board.nliners = 2;
  EXPECT_EQ(iset3DPaperProperties_impl(6, 0.3f, 7, "KRAFT"), 0);  // nothing selected
  toggle3ddesign(doc_, a_);
  EXPECT_EQ(iset3DPaperProperties_impl(6, 0.3f, 7, "KRAFT"), 1);
  EXPECT_EQ(a_->board.nliners, 4);
  EXPECT_EQ(a_->board.liners[3].name, "KRAFT");
  EXPECT_FLOAT_EQ(a_->board.liners[3].caliper, 0.3f);
  iset3DPaperProperties_impl(3, 0.2f, 1, "FLUTING");
  EXPECT_EQ(a_->board.nmediums, 2);
  iset3DPaperProperties_impl(9, 0.1f, 2, "EXTRA");
  EXPECT_EQ(a_->board.haslin3b, 1);
  EXPECT_EQ(b_->board.liners[3].name, "KRAFT");
  EXPECT_EQ(c_->board.nmediums, 2);
  EXPECT_EQ(other_->board.nliners, 0);
  EXPECT_EQ(iset3DFluteProperties_impl(1, 4.0f, 8.0f, "C"), 1);
  EXPECT_EQ(c_->board.flutes[1].name, "C");
  EXPECT_EQ(iset3DFluteProperties_impl(7, 4.0f, 8.0f, "C"), 0);
  EXPECT_EQ(iset3DNumPapers_impl(1, 2, 0), 1);
  EXPECT_EQ(b_->board.nmediums, 1);
  EXPECT_EQ(b_->board.nliners, 2);
}

TEST_F(SceneBoard, AColourReachesTheDesignAndItsCopies) {
  toggle3ddesign(doc_, b_);
  state()->selshown = 1;
  iset3ddescolor_impl(0, 0, 0x0000FF);
  for (zfolddesign* d : {a_, b_, c_}) {
    EXPECT_EQ(d->outside.diffuse, 0x0000FFu);
    EXPECT_NEAR(d->outside.cmyk[1], 100.0f, 0.5f);  // red: full magenta and yellow
  }
  EXPECT_NE(other_->outside.diffuse, 0x0000FFu);
  EXPECT_EQ(state()->selshown, 0);
  iset3ddescolor_impl(1, 3, 0x808080);
  EXPECT_EQ(c_->inside.specular, 0x808080u);
  EXPECT_NEAR(c_->inside.specularpercent, 50.2f, 0.1f);
}

}  // namespace
