#include "core/fold/panelapply.h"

#include <cmath>

#include "core/fold/panelgeometry.h"
#include "core/fold/toolrecords.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

namespace {

int countcreases(const zitem* list) {
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->typecode > 1) ++n;
  return n;
}

}  // namespace

// One square face 10 wide; panels go on its top edge, the material below.
class PanelApplyTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({square(0, 0, 10)});
    base_ = d_->facelist;
    tool_ = new zpaneltool{};
    state()->paneldata = tool_;
  }
  // The top edge as side k of the tool, run from (ax, ay) to (bx, by).
  void side(int k, float ax, float ay, float bx, float by, int16_t material) {
    zpaneledge& e = tool_->sides[k].edge;
    e.design = d_;
    e.face = base_;
    e.start[0] = ax;
    e.start[1] = ay;
    e.end[0] = bx;
    e.end[1] = by;
    e.middle[0] = 0.5f * (ax + bx);
    e.middle[1] = 0.5f * (ay + by);
    e.side = material;
    refreshpaneledge(&e);
  }
  zfolddesign* d_ = nullptr;
  zfoldface* base_ = nullptr;
  zpaneltool* tool_ = nullptr;
};

TEST_F(PanelApplyTest, PanelOnAFreeEdgeBecomesAFaceAndAFold) {
  side(0, 0, 10, 10, 10, 2);
  tool_->nsides = 1;
  tool_->edgelength = 10;
  tool_->panellength = 5;
  tool_->checkedangle = 3.14159265f;
  tool_->fallbackangle = 3.14159265f;
  tool_->freeside = 1;
  d_->reals3[1] = 0.5f;
  ASSERT_EQ(applypaneltool(doc_), 1);
  clearmsg();
  countfoldsfaces(d_);
  ASSERT_EQ(d_->nfaces, 2);
  ASSERT_EQ(d_->nfolds, 1);
  zfoldface* panel = base_->next;
  ASSERT_NE(panel->outlineitems, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(panel->outlineitems)), 50.0f, 0.01f);
  zsize_tag box{};
  itemlistextent(panel->outlineitems, &box);
  EXPECT_NEAR(box.ymin, 10.0f, 0.01f);
  EXPECT_NEAR(box.ymax, 15.0f, 0.01f);
  zfold* f = d_->foldlist;
  EXPECT_TRUE((f->firstface == panel && f->secondface == base_) || (f->firstface == base_ && f->secondface == panel));
  // Nothing says how far it folds and the panel is free: it shows 179
  // degrees.
  EXPECT_NEAR(f->angle, 3.1241391f, 1e-5f);
  // The base keeps its area, and its top edge is the crease now.
  EXPECT_NEAR(std::fabs(calcchainarea(base_->outlineitems)), 100.0f, 0.01f);
  EXPECT_EQ(countcreases(base_->outlineitems), 1);
  EXPECT_EQ(tool_->panels[0].lists[0], nullptr);
}
