// The tab-and-slot tool's picks: the first on a design makes it the moving
// one, the second on a standing design it touches runs the alignment, and
// picks out of turn start the tool over.
#include <gtest/gtest.h>

#include "../renderfixture.h"
#include "core/fold/displaydata.h"
#include "core/fold/modelediting.h"
#include "core/fold/tabslots.h"
#include "core/fold/toolrecords.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"

namespace {

// Flat (x, y) at scene (x, 50, y): on the 100 x 100 window of the camera
// below the pixel (50 + x / 2, 50 - y / 2).
constexpr zmatrix3d kStanding = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 50, 0}};

class TabSlotTool : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    view_->camera.words[0] = view_->camera.words[1] = 100;
    view_->winwidth = view_->winheight = 100;
    view_->camera.distance = 100.0f;
    view_->camera.viewangle = 1.5707964f;
    view_->camera.view = kIdentity3d;
  }
  void TearDown() override {
    iClearTabSlotData_impl(doc_);
    RenderDocTest::TearDown();
  }
  // A 100-square face in the plane y = 50 with a 10 x 3 slot hole about
  // flat (x, 80).
  zfolddesign* slotted(float x) {
    zfolddesign* d = design({foldtest::outline(
        {{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 50}})});
    d->reals3[1] = 0.5f;
    d->facelist->facetransform = kStanding;
    zholesec* h = allocholesec();
    h->items = foldtest::outline({{x - 5, 78.5f}, {x + 5, 78.5f}, {x + 5, 81.5f}, {x - 5, 81.5f}});
    d->facelist->loops = h;
    return d;
  }
  int pick(float flatx) {
    return iSetTabSlot_impl(doc_, view_, nullptr, 3.0f, static_cast<int>(50 + flatx / 2), 10);
  }
};

TEST_F(TabSlotTool, PicksInTurnThenOutOfTurn) {
  zfolddesign* moving = slotted(80);
  zfolddesign* standing = slotted(20);
  // Nothing under the pointer: nothing starts.
  EXPECT_EQ(iSetTabSlot_impl(doc_, view_, nullptr, 3.0f, 75, 45), 0);
  EXPECT_EQ(state()->designselection, nullptr);

  // The first pick selects its design and chooses on the moving side.
  EXPECT_EQ(pick(80), 1);
  EXPECT_EQ(moving->selected, 1);
  EXPECT_EQ(standing->selected, 0);
  ztabslottool* t = state()->tabslotdata;
  ASSERT_NE(t, nullptr);
  ASSERT_GE(t->tab, 0);
  EXPECT_EQ(t->entries[t->tab].design, moving);
  EXPECT_EQ(state()->selchanged, 1);

  // The second on the standing design: two holes cannot pair, nothing
  // moves.
  const zmatrix3d before = moving->facelist->facetransform;
  EXPECT_EQ(pick(20), 4);
  ASSERT_GE(t->slot, 0);
  EXPECT_EQ(t->entries[200 + t->slot].design, standing);
  EXPECT_EQ(moving->facelist->facetransform.m[9], before.m[9]);

  // The next pick starts over; the moving side picked twice is out of turn.
  EXPECT_EQ(pick(80), 1);
  EXPECT_EQ(pick(80), 3);
  EXPECT_EQ(t->nentries[0], 0);
  EXPECT_EQ(t->tab, -1);
  EXPECT_EQ(state()->designselection, nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
