/*
 * Checks the calls that end a 3D tool, each of which takes the tool's record off the shared state
 * and frees what hangs from it. The tests hook records into the state by hand, call the clear and
 * then look at the state's pointers and mode numbers. They cover a missing record, a preview that
 * has to be taken back, a partial clear and records with nested buffers. The arrays are allocated
 * with calloc or malloc and the records with new, and the clears take over both.
 */
#include <cstdlib>

#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

using foldtest::square;

class ToolClearTest : public FoldDocTest {};

TEST_F(ToolClearTest, EveryClearIsHarmlessWithoutItsRecord) {
  // The mode numbers must go back to 0 even when there is no record, so a tool that never got as
  // far as making one cannot leave its mode on.
  state()->editmode = 6;
  iClearArrayCopyData_impl(doc_);
  EXPECT_EQ(state()->editmode, 0);
  state()->editmode = 1;
  iClearStretchByWindow_impl(doc_);
  EXPECT_EQ(state()->editmode, 0);
  state()->pickmode = 5;
  iClearDragPlaneData_impl(doc_);
  EXPECT_EQ(state()->pickmode, 0);
  state()->panelmarker = 3;
  iClearPanelData_impl(doc_, 0);
  iClearPanelData_impl(doc_, 1);
  EXPECT_EQ(state()->panelmarker, 3);  // nothing to clear, nothing touched
  iClear3dConLine_impl(doc_);
  iClear3DconlineSel_impl(doc_);
  iClearTabSlotData_impl(doc_);
  zscalerec scale{0, 1};
  EXPECT_EQ(iClearScaleDesigns_impl(doc_, &scale, 1), 0);
  EXPECT_EQ(scale.changed, 1);
  EXPECT_EQ(state()->redraw, 1);
  EXPECT_TRUE(msgok());
  // Without a 3D state at all.
  zdoc_tag* none = nullptr;
  iClearArrayCopyData_impl(none);
  iClearStretchByWindow_impl(none);
  EXPECT_EQ(iClearScaleDesigns_impl(none, &scale, 1), 0);
}

// The preview is undone by one common shift and not design by design. The first design must return
// from 100 to the origin's 20, a shift of -80, and the same shift takes the second from 130 to 50,
// so their distance of 30 is kept.
TEST_F(ToolClearTest, AnArrayCopyNotAppliedPutsTheDesignsBack) {
  zfolddesign* a = design({square(0, 0, 10)});
  zfolddesign* b = design({square(0, 0, 10)});
  a->facelist->facetransform.m[9] = 100.0f;  // moved by the preview
  b->facelist->facetransform.m[9] = 130.0f;
  auto* rec = new zarraycopy{};
  rec->designs = static_cast<zfolddesign**>(std::calloc(2, sizeof(zfolddesign*)));
  rec->designs[0] = a;
  rec->designs[1] = b;
  rec->ndesigns = 2;
  rec->origin[0] = 20.0f;
  newloop(&rec->loops);
  state()->arraycopydata = rec;
  state()->editmode = 6;
  iClearArrayCopyData_impl(doc_);
  EXPECT_EQ(state()->arraycopydata, nullptr);
  EXPECT_EQ(state()->editmode, 0);
  EXPECT_FLOAT_EQ(a->facelist->facetransform.m[9], 20.0f);
  EXPECT_FLOAT_EQ(b->facelist->facetransform.m[9], 50.0f);

  // Applied, the designs stay.
  rec = new zarraycopy{};
  rec->designs = static_cast<zfolddesign**>(std::calloc(1, sizeof(zfolddesign*)));
  rec->designs[0] = a;
  rec->ndesigns = 1;
  // The origin of this record is 0, so putting the design back would move it from 20 to 0. With
  // committed set it has to stay at 20.
  rec->committed = 1;
  state()->arraycopydata = rec;
  iClearArrayCopyData_impl(doc_);
  EXPECT_FLOAT_EQ(a->facelist->facetransform.m[9], 20.0f);
}

TEST_F(ToolClearTest, PanelDataKeepsItsRecordUntilAFullClear) {
  auto* p = new zpaneltool{};
  // The two lists sit in different panels and different places within them, so a clear that
  // empties just the first panel or first list would fail.
  p->panels[0].lists[1] = square(0, 0, 5);
  p->panels[3].lists[2] = square(0, 0, 5);
  state()->paneldata = p;
  state()->panelmarker = 2;
  state()->panelmode = 1;
  state()->panelsnappoints.push_back(zpanelsnappoint{});
  iClearPanelData_impl(doc_, 0);
  EXPECT_EQ(state()->panelmode, 1);
  ASSERT_EQ(state()->paneldata, p);
  EXPECT_EQ(state()->panelsnappoints.size(), 1u);
  EXPECT_EQ(p->panels[0].lists[1], nullptr);
  EXPECT_EQ(p->panels[3].lists[2], nullptr);
  EXPECT_EQ(state()->panelmarker, 2);
  // The record is deleted here, so p must not be read after this call.
  iClearPanelData_impl(doc_, 1);
  EXPECT_EQ(state()->paneldata, nullptr);
  EXPECT_EQ(state()->panelmarker, 0);
  EXPECT_EQ(state()->panelmode, 0);
  EXPECT_TRUE(state()->panelsnappoints.empty());
}

TEST_F(ToolClearTest, RecordsWithContentsAreFreedAndUnhooked) {
  auto* c = new zcollision{};
  c->count = 2;
  c->intervals = static_cast<zcollisioninterval*>(std::calloc(2, sizeof(zcollisioninterval)));
  // Only the second interval owns a buffer; the first one's pointers are null and must be passed
  // over.
  c->intervals[1].display[0] = std::malloc(16);
  state()->collisiondata = c;
  state()->planedragdata = new zplanedrag{};
  newloop(&state()->planedragdata->loops[1]);
  // Clearing the plane drag also takes the collision record with it.
  iClearDragPlaneData_impl(doc_);
  EXPECT_EQ(state()->planedragdata, nullptr);
  EXPECT_EQ(state()->collisiondata, nullptr);

  auto* st = new zstretch{};
  st->entries = newstretchentry();
  st->nparts = 1;
  st->parts = static_cast<zstretchpart*>(std::calloc(1, sizeof(zstretchpart)));
  st->parts[0].buffers[2] = std::malloc(8);
  state()->stretchdata = st;
  state()->editmode = 1;
  iClearStretchByWindow_impl(doc_);
  EXPECT_EQ(state()->stretchdata, nullptr);
  EXPECT_EQ(state()->editmode, 0);
  EXPECT_EQ(state()->redraw, 1);

  state()->conlinedata = new z3dconlinetool{};
  iClear3dConLine_impl(doc_);
  EXPECT_EQ(state()->conlinedata, nullptr);
  state()->tabslotdata = new ztabslottool{};
  iClearTabSlotData_impl(doc_);
  EXPECT_EQ(state()->tabslotdata, nullptr);

  state()->conlinesel[0] = newselnode();
  state()->conlinesel[1] = newselnode();
  // The fold selection goes together with the two line selections.
  state()->foldselection = newselnode();
  iClear3DconlineSel_impl(doc_);
  EXPECT_EQ(state()->conlinesel[0], nullptr);
  EXPECT_EQ(state()->conlinesel[1], nullptr);
  EXPECT_EQ(state()->foldselection, nullptr);

  // Records a tool left behind go with the state.
  state()->copypaneldata = new zcopypanel{static_cast<int32_t*>(std::malloc(8)), nullptr, 2};
  state()->tabslotdata = new ztabslottool{};
}
