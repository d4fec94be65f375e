/*
 * Checks how the 3D tools start, what they read back and how they step, all through records on the
 * shared state. A test selects designs, starts a tool and then reads or changes the record the
 * start left in the state. Most results are status numbers whose meaning belongs to the call that
 * returns them. A second start finds the record of the first, so the tests also check what it
 * keeps and what it resets. Records left in the state are cleared before the fixture takes the
 * document down.
 */
#include "core/fold/tabslotalign.h"
#include "core/fold/toolstart.h"

#include <cmath>

#include "core/fold/camera3d.h"
#include "core/fold/designextent.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldchanges.h"
#include "core/fold/modelediting.h"
#include "core/fold/tearbase.h"
#include "core/fold/foldservices.h"
#include "core/fold/tabslots.h"
#include "core/fold/tearaway.h"
#include "core/fold/toolrecords.h"
#include "core/model/view.h"
#include "foldfixture.h"

using foldtest::square;

class ToolStartTest : public FoldDocTest {
 protected:
  // Some tests leave their tool's record in the state, so the clears run here, while the document
  // and its designs still exist; the fixture's own teardown must come last.
  void TearDown() override {
    iClearArrayCopyData_impl(doc_);
    iClearDragPlaneData_impl(doc_);
    iClearPanelData_impl(doc_, 1);
    clearcollisionrecord(doc_);
    // The vertex records come from solid. Each pointer is set to null once its record is freed, so
    // the later teardown does not meet a stale one.
    for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next)
      if (d->vertexdata != nullptr) freevertexrecord(d->vertexdata), d->vertexdata = nullptr;
    FoldDocTest::TearDown();
  }
  // What makes a design a solid for the scale tool is its vertex record; the face list is the same
  // as that of a folded design.
  zfolddesign* solid() {
    zfolddesign* d = design({square(0, 0, 10)});
    d->vertexdata = newvertexrecord();
    return d;
  }
  // A selection has two halves, the node in the state's list and the flag on the design. Both are
  // set, because the tests also check that a dropped design loses its flag.
  void select(zfolddesign* d) {
    selectdesign(d, &state()->designselection, nullptr);
    d->selected = 1;
  }
  int selected() {
    int n = 0;
    for (zselnode3d* c = state()->designselection; c != nullptr; c = c->next) ++n;
    return n;
  }
};

TEST_F(ToolStartTest, ArrayCopyGettersThroughTheExports) {
  // Nothing to read before the tool starts.
  int n[3] = {7, 7, 7};
  float m[3] = {7, 7, 7};
  iGetArrayNumber_impl(doc_, &n[0], &n[1], &n[2]);
  iGetArrayMargin_impl(doc_, &m[0], &m[1], &m[2]);
  EXPECT_EQ(n[0] + n[1] + n[2], 0);
  EXPECT_EQ(m[0] + m[1] + m[2], 0.0f);

  zfolddesign* d = design({square(0, 0, 10)});
  select(d);
  iInitArrayCopy_impl(doc_);
  zarraycopy* a = state()->arraycopydata;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->counts[0], 1);
  EXPECT_EQ(a->ndesigns, 1);
  EXPECT_EQ(a->designs[0], d);
  iGetArrayMargin_impl(doc_, &m[0], &m[1], &m[2]);
  // -9999 is the mark for a margin that is not set, which is the case as long as there is no
  // container.
  for (float v : m) EXPECT_EQ(v, -9999.0f);
  // The first read without a chosen plane lays the directions out in x, y, z.
  iGetArrayNumber_impl(doc_, &n[0], &n[1], &n[2]);
  // This read has a side effect: it fills the slots that say which axis a direction is shown in.
  EXPECT_EQ(n[0] + n[1] + n[2], 0);
  EXPECT_EQ(a->slot[0], 0);
  EXPECT_EQ(a->slot[1], 1);
  EXPECT_EQ(a->slot[2], 2);
  a->counts[0] = 3;
  a->counts[1] = 2;
  a->gutter[0] = 5;
  a->gutter[2] = 7;
  // With directions 0 and 1 swapped, the 3 copies of direction 0 are reported in y and the 2 of
  // direction 1 in x. The gutter of 5 moves to y in the same way, while direction 2 keeps z and
  // its 7.
  a->slot[0] = 1;  // direction 1 shown in y
  a->slot[1] = 0;
  iGetArrayNumber_impl(doc_, &n[0], &n[1], &n[2]);
  EXPECT_EQ(n[0], 2);
  EXPECT_EQ(n[1], 3);
  EXPECT_EQ(n[2], 1);
  float g[3];
  iGetArrayGutter_impl(doc_, &g[0], &g[1], &g[2]);
  EXPECT_EQ(g[1], 5.0f);
  EXPECT_EQ(g[2], 7.0f);

  // A container: margins of the copies in it, the third stays unset.
  zfolddesign* box = design({square(0, 0, 100)});
  a->container = box;
  a->span[0] = 100;
  a->span[1] = 50;
  a->step[0] = 20;
  a->step[1] = 15;
  // Three copies 20 apart take 2 x 20 = 40 of the 100, which leaves 30 on either side, shown in y.
  // Two copies 15 apart leave (50 - 15) / 2 = 17.5, shown in x.
  iGetArrayMargin_impl(doc_, &m[0], &m[1], &m[2]);
  EXPECT_FLOAT_EQ(m[1], (100 - 2 * 20) / 2.0f);
  EXPECT_FLOAT_EQ(m[0], (50 - 1 * 15) / 2.0f);
  EXPECT_EQ(m[2], -9999.0f);

  // A second start keeps counts and gutters, resets the direction signs.
  a->dirsign[0] = -1.0f;
  a->dirsign[1] = -1.0f;
  a->container = nullptr;
  iInitArrayCopy_impl(doc_);
  ASSERT_EQ(state()->arraycopydata, a);
  EXPECT_EQ(a->counts[0], 3);
  EXPECT_EQ(a->gutter[0], 5.0f);
  EXPECT_EQ(a->dirsign[0], 1.0f);
  EXPECT_EQ(a->dirsign[1], 1.0f);

  a->fillall = 1;
  a->nfill = 4;
  int fill = 0;
  EXPECT_TRUE(iGetArrayFillAll_impl(doc_, &fill));
  EXPECT_EQ(fill, 4);
  iClearArrayCopyData_impl(doc_);
  EXPECT_FALSE(iGetArrayFillAll_impl(doc_, &fill));
  EXPECT_EQ(fill, 0);
  EXPECT_TRUE(msgok());
}

TEST_F(ToolStartTest, PanelAndPlaneDragRecords) {
  iInitPanelData_impl(doc_, 1);
  ASSERT_NE(state()->paneldata, nullptr);
  EXPECT_EQ(state()->paneldata->panelmode, 1);
  EXPECT_EQ(state()->panelmode, 1);
  // Starting again with a record in place changes the mode inside it.
  iInitPanelData_impl(doc_, 3);
  EXPECT_EQ(state()->paneldata->panelmode, 3);

  // Nothing selected: the plane drag does not start.
  EXPECT_EQ(iInitPlaneDrag_impl(doc_), 0);
  EXPECT_EQ(state()->planedragdata, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(ToolStartTest, ScaleKeepsSolidsOnly) {
  zfolddesign* a = solid();
  zfolddesign* b = design({square(0, 0, 10)});
  select(a);
  select(b);
  zscalerec scale{};
  // Status 3 goes with a mixed selection: the folded design is taken out, its flag is cleared as
  // well, and the solid stays selected.
  EXPECT_EQ(iInitScaleDesigns_impl(doc_, &scale), 3);
  ASSERT_EQ(selected(), 1);
  EXPECT_EQ(state()->designselection->design, a);
  EXPECT_EQ(b->selected, 0);
  EXPECT_EQ(scale.factors[0], 1.0f);
  EXPECT_EQ(scale.allsolids, 0);

  // Folded designs alone: nothing to scale.
  clear3dselection(doc_, &state()->designselection);
  select(b);
  EXPECT_EQ(iInitScaleDesigns_impl(doc_, &scale), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(ToolStartTest, ScaleTakesEverySolidWhenNothingIsSelected) {
  zscalerec scale{};
  design({square(0, 0, 10)});
  // The document holds a folded design only, so looking for solids to take finds none.
  EXPECT_EQ(iInitScaleDesigns_impl(doc_, &scale), 2);  // no solid at all
  solid();
  solid();
  EXPECT_EQ(iInitScaleDesigns_impl(doc_, &scale), 1);
  EXPECT_EQ(selected(), 2);
  EXPECT_EQ(scale.allsolids, 1);
  // An animated document says so.
  clear3dselection(doc_, &state()->designselection);
  z3danimation* anim = new z3danimation{};
  state()->animlist = anim;
  // The expected status follows what findanimation makes of this bare record, 4 if it is found and
  // 1 if not.
  const bool animated = findanimation(doc_, 0) != nullptr;
  EXPECT_EQ(iInitScaleDesigns_impl(doc_, &scale), animated ? 4 : 1);
  // The animation was hooked in by hand, so it is unhooked before it is deleted and the teardown
  // never sees it.
  state()->animlist = nullptr;
  delete anim;
  clear3dselection(doc_, &state()->designselection);
  EXPECT_TRUE(msgok());
}

// The hinge runs from (0, 0, 0) to (10, 0, 0), so the axis must come out as +x. The panel's point
// is (0, 5, 0) and the picked points lie at y 15, 0.001 apart. That is under the limit of 0.005,
// so their middle is used and a quarter turn is expected.
TEST_F(ToolStartTest, PanelRotationFromPickedPoints) {
  iInitPanelData_impl(doc_, 1);
  zpaneltool* t = state()->paneldata;
  // Hinge along x; the panel lies along +y.
  t->hinge[1][0] = 10;
  t->refdir[1] = 1;
  t->point3d[1] = 5;
  t->pointflag = 1;
  t->baseangle = 3.14159265f;
  t->mode4angle = -4.0f;  // no angle kept from before
  // Two points closer than 0.005: measured from the panel's point to their
  // middle, 10 further along the panel.
  for (auto& p : t->picked) p[1] = 15;
  t->picked[1][0] = 0.001f;
  panelrotation(doc_, 1, nullptr, 0, 0);
  EXPECT_EQ(t->source, 1);
  EXPECT_NEAR(t->curangle, -1.5707963f, 1e-3f);
  EXPECT_NEAR(t->axis[0], 1.0f, 1e-6f);

  // A locked panel keeps its base angle.
  t->lock = 1;
  panelrotation(doc_, 1, nullptr, 0, 0);
  EXPECT_EQ(t->source, 0);
  EXPECT_FLOAT_EQ(t->curangle, t->baseangle);
}

TEST_F(ToolStartTest, CollisionPlaneAndSmallServices) {
  const float n[3] = {0, 0, 1}, o[3] = {1, 2, 3};
  setcollisionplane(doc_, n, o);
  zcollision* c = state()->collisiondata;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->count, 0);
  // The helper is crossed with the normal to get an axis in the plane, here z x x = y.
  EXPECT_NEAR(c->axes[1][1], 1.0f, 1e-6f);  // n x (1, 0, 0)
  EXPECT_NEAR(c->axes[0][0], 1.0f, 1e-6f);
  EXPECT_EQ(c->plane.m[11], 3.0f);
  const float x[3] = {1, 0, 0};
  // Crossing x with itself would give a zero vector, so another helper is needed. With y the
  // second axis lies along z, and the absolute value accepts either sign. The record is reused, so
  // c still points to it.
  setcollisionplane(doc_, x, o);  // a normal along x takes y as helper
  EXPECT_NEAR(std::fabs(c->axes[1][2]), 1.0f, 1e-6f);

  ztabslottool tool{};
  tool.tab = 4;
  tool.pairstate = 2;
  resettabslotpick(&tool);
  // The empty mark is -1 because 0 is a valid place in the list.
  EXPECT_EQ(tool.tab, -1);
  EXPECT_EQ(tool.slot, -1);
  EXPECT_EQ(tool.pairstate, 0);

  const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  float a[3], b[3], cc[3];
  matrixcolumns(m, a, b, cc);
  // The vectors are taken as runs of three numbers, so b is 4, 5, 6 and cc is 7, 8, 9.
  EXPECT_EQ(b[0], 4.0f);
  EXPECT_EQ(cc[2], 9.0f);
}

TEST(TabSlotOrder, BestFirstThenCyclic) {
  struct Case {
    float angles[4];
    int count, kind;
    int order[4];
  } cases[] = {
      {{0.5f, -0.1f, 0.3f, 0.9f}, 4, 0, {1, 2, 3, 0}},
      {{0.5f, -0.1f, 0.3f, 0.9f}, 4, 4, {1, 3, 2, 0}},  // hole slots alternate
      {{0.2f, 0.2f, 0, 0}, 2, 0, {0, 1}},              // the first wins ties
      {{1.0f, 0, 0, 0}, 1, 4, {0}},
  };
  for (const Case& c : cases) {
    int order[4] = {-1, -1, -1, -1};
    ASSERT_EQ(orderalignments(c.angles, c.count, c.kind, order), c.count);
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(order[i], c.order[i]) << i;
  }
}

TEST_F(ToolStartTest, SteppingAlignmentsUndoesThePreviousOne) {
  zfolddesign* d = design({square(0, 0, 10)});
  select(d);
  // Without a record or with one alignment nothing steps.
  EXPECT_EQ(iAlignNextSlotTab_impl(doc_, 1), 0);
  state()->tabslotdata = new ztabslottool{};
  ztabslottool* t = state()->tabslotdata;
  t->count = 1;
  EXPECT_EQ(iAlignNextSlotTab_impl(doc_, 1), 0);
  // Four shifts along x, the first applied as the tool would.
  t->count = 4;
  // The shifts are 10, 20, 30 and 40 along x, each measured from the unaligned position.
  for (int k = 0; k < 4; ++k) {
    t->alignments[k] = kIdentity3d;
    t->alignments[k].m[9] = static_cast<float>(10 * (k + 1));
  }
  transformselection(doc_, t->alignments[0]);
  const float x0 = d->facelist->facetransform.m[9];
  // The step undoes in its own document even when another one is current.
  zdoc_tag* was = getcurdoc();
  setcurdoc(nullptr);
  // Four steps go round through 1, 2 and 3 back to 0. Each has to take back the last shift before
  // it applies the next; otherwise the shifts would add up and the design would not return to x0.
  for (int k = 1; k <= 4; ++k) {
    ASSERT_EQ(iAlignNextSlotTab_impl(doc_, 1), 1);
    EXPECT_EQ(t->current, k % 4);
  }
  EXPECT_NEAR(d->facelist->facetransform.m[9], x0, 1e-4f);
  ASSERT_EQ(iAlignNextSlotTab_impl(doc_, -1), 1);
  EXPECT_EQ(t->current, 3);
  // One step back from 0 wraps to 3, whose shift of 40 is 30 more than the first one's 10.
  EXPECT_NEAR(d->facelist->facetransform.m[9], x0 + 30.0f, 1e-4f);
  EXPECT_EQ(getcurdoc(), nullptr);
  // The current document is put back before the clear and the teardown run.
  setcurdoc(was);
  iClearTabSlotData_impl(doc_);
  EXPECT_TRUE(msgok());
}

TEST_F(ToolStartTest, SquareDesignIsNotTurned) {
  zfolddesign* d = design({square(0, 0, 10)});
  d->facelist->facetransform.m[9] = 4;
  ialigndesignOrthogonal_impl(doc_);
  EXPECT_EQ(d->facelist->facetransform.m[0], 1.0f);
  EXPECT_EQ(d->facelist->facetransform.m[9], 4.0f);
  // A turned one is brought square.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  zmatrix3d& t = d->facelist->facetransform;
  t = kIdentity3d;
  // This is a turn by 0.3 about z. Afterwards only the size of m[0] is checked, so a design turned
  // by a half turn would count as square too.
  t.m[0] = c;
  t.m[1] = s;
  t.m[3] = -s;
  t.m[4] = c;
  ialigndesignOrthogonal_impl(doc_);
  EXPECT_NEAR(std::fabs(d->facelist->facetransform.m[0]), 1.0f, 1e-4f);
  EXPECT_EQ(state()->designselection, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(ToolStartTest, TearAwayStartNeedsATearableFaceUnderTheCursor) {
  zfolddesign* d = design({square(0, 0, 100)});
  // The face is stood upright in the plane y 50 and covers x and z from 0 to 100. With the
  // identity view, the cursor at 75 meets it, while at 10 it passes to the left of x 0.
  d->facelist->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 50, 0}};
  zview_tag view{};
  iinitview_impl(&view);
  view.camera.words[0] = view.camera.words[1] = 100;
  view.camera.distance = 100.0f;
  view.camera.viewangle = 1.5707964f;
  view.camera.view = kIdentity3d;
  view.camera.perspective = 0;
  zTearAwayAnimData anim{};
  EXPECT_EQ(iInitTearAwayAnim_impl(doc_, &view, nullptr, 10, 25, 3.0f, 0, 0, false, &anim), 0);
  // Under the cursor, but the design has no tear pieces.
  EXPECT_EQ(iInitTearAwayAnim_impl(doc_, &view, nullptr, 75, 25, 3.0f, 0, 0, false, &anim), 3);
  // Going on without a design of the last tear.
  EXPECT_EQ(iInitTearAwayAnim_impl(doc_, &view, nullptr, 75, 25, 3.0f, 0, 0, true, &anim), 0);
  EXPECT_EQ(iInitTearAwayAnim_impl(doc_, nullptr, nullptr, 75, 25, 3.0f, 0, 0, false, nullptr), 0);
  iClearTearAwayAnim_impl(&anim);
  freeview(&view);
  EXPECT_TRUE(msgok());
}

TEST_F(ToolStartTest, TabAndSlotPairsAlignOrRefuse) {
  zfolddesign* a = design({square(0, 0, 40)});
  zfolddesign* b = design({square(0, 0, 40)});
  a->reals3[1] = b->reals3[1] = 0.5f;
  b->facelist->facetransform.m[11] = 30.0f;
  select(a);
  state()->tabslotdata = new ztabslottool{};
  ztabslottool* t = state()->tabslotdata;
  t->entries = static_cast<ztabslot*>(std::calloc(400, sizeof(ztabslot)));
  ztabslot& tab = t->entries[0];
  // Tabs and slots share one list, with the slots starting at place 200. The pick t->slot = 0
  // therefore means entry 200.
  ztabslot& slot = t->entries[200];
  tab = {a, a->facelist, 0, 10, 10, 5, {20, 40}, {1, 0}, {}, {}};
  slot = {b, b->facelist, 4, 16, 16, 0.5f, {20, 20}, {1, 0}, {}, {}};
  t->tab = 0;
  t->slot = 0;
  EXPECT_EQ(tabslotcandidates(doc_), 5);  // 10 wide in 16
  EXPECT_GE(t->count, 1);
  EXPECT_LE(t->count, 4);
  EXPECT_EQ(t->current, 0);
  // The status depends on the play: a tab 10 wide gives 5 in a slot of 16 and 2 in one of 12.
  slot.width = 12;
  EXPECT_EQ(tabslotcandidates(doc_), 2);
  // Two tabs cannot pair: nothing moves.
  slot.kind = 0;
  // The transform is copied before the refused call, so that all twelve numbers can be compared
  // after it.
  const zmatrix3d before = a->facelist->facetransform;
  EXPECT_EQ(tabslotcandidates(doc_), 4);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(a->facelist->facetransform.m[k], before.m[k]);
  iClearTabSlotData_impl(doc_);
  EXPECT_EQ(state()->tabslotdata, nullptr);
  EXPECT_EQ(tabslotcandidates(doc_), 4);
  EXPECT_TRUE(msgok());
}

TEST_F(ToolStartTest, PlaneDragTakesTheSelectionsBox) {
  zfolddesign* d = design({square(0, 0, 10)});
  d->facelist->facetransform.m[9] = 5.0f;
  select(d);
  float e[6];
  // The box is written as three lower limits followed by three upper ones. The expected centre is
  // worked out from this same box, so the test holds whatever the design's thickness adds to it.
  designextent3d(doc_, d, d, true, nullptr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
  ASSERT_GT(e[3], e[0]);
  ASSERT_EQ(iInitPlaneDrag_impl(doc_), 1);
  zplanedrag* p = state()->planedragdata;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->active, 1);
  EXPECT_NEAR(p->scenecentre[0], (e[0] + e[3]) * 0.5f, 1e-4f);
  EXPECT_NEAR(p->scenecentre[1], (e[1] + e[4]) * 0.5f, 1e-4f);
  // A second start reuses the record.
  EXPECT_EQ(iInitPlaneDrag_impl(doc_), 1);
  EXPECT_EQ(state()->planedragdata, p);
  EXPECT_TRUE(msgok());
}
