// The 3D view's display settings set as one: what a change of them makes
// the next frame build again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../renderfixture.h"
#include "tinypng.h"
#include "3d/render/dragbitmap.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "tests/facility.h"

namespace {

using SceneViewMode = RenderDocTest;

uint32_t fixedclock() { return 4242; }

TEST_F(SceneViewMode, OnlyChangesThatNeedItRebuildTheDisplayData) {
  carton();
  resetcamera3d(&view_->camera);
  setcurdoc(doc_);
  setcurview(view_);
  const z3dcamera& c = view_->camera;
  auto set = [&](int wire, int thick, int backgd) {
    iset3DViewMode_impl(wire, thick, state()->graphflag, c.transparency, state()->creasepink, c.perspective,
                        state()->dimvisible, state()->showinvisible, static_cast<int>(c.background), backgd,
                        state()->axesflag);
  };
  // Unchanged: the drag picture goes and the redraw timer starts again.
  uint32_t (*clock)() = gdragclock;
  gdragclock = fixedclock;
  renderstate().dragtimer = 0;
  set(0, state()->thickflag, 0);
  EXPECT_EQ(renderstate().dragtimer, 2);
  EXPECT_EQ(renderstate().dragtime, 4242u);
  gdragclock = clock;
  // No background image: the image switch stays off.
  set(0, state()->thickflag, 1);
  EXPECT_EQ(state()->backgroundflag, 0);
  // The section design is kept while the view is see-through, and
  // forgotten once it is not.
  zfolddesign* cut = state()->designlist;
  state()->sectiondesign = cut;
  view_->camera.transparency = 1;
  set(0, state()->thickflag, 0);
  EXPECT_EQ(state()->sectiondesign, cut);
  view_->camera.transparency = 0;
  set(0, state()->thickflag, 0);
  EXPECT_EQ(state()->sectiondesign, nullptr);
  int16_t wire = -1, thick = -1;
  int colour = -1;
  EXPECT_NE(iget3DViewMode_impl(doc_, view_, &wire, &thick, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                &colour, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(wire, 0);
  EXPECT_EQ(colour, static_cast<int>(c.background));

  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  auto draw = [&] {
    zimageitem* im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    ASSERT_NE(im, nullptr);
    destroyimageitem(&im);
  };
  draw();
  const int64_t buffers = cartonbuffersbuilt();
  set(2, state()->thickflag, 0);
  set(0, state()->thickflag, 0);
  draw();
  EXPECT_EQ(cartonbuffersbuilt(), buffers);
  set(1, state()->thickflag, 0);
  set(0, state()->thickflag, 0);
  draw();
  EXPECT_EQ(cartonbuffersbuilt(), buffers + 1);
  setcurview(nullptr);
}

TEST_F(SceneViewMode, AThicknessChangeOfTheViewOptionsRebuildsTheFaces) {
  zfolddesign* d = carton();
  setcurdoc(doc_);
  setcurview(view_);
  ASSERT_NE(d->facelist, nullptr);
  zfoldface* f = d->facelist;
  state()->thickflag = 1;
  ASSERT_NE(makeref(doc_, d, f, 1), nullptr);
  // The same thickness keeps the faces as built.
  isetviewoptions_impl(state()->graphflag, 0, 0, 1, 0.0f);
  EXPECT_NE(f->curnode, nullptr);
  // A thin board needs the faces laid out again.
  isetviewoptions_impl(state()->graphflag, 0, 0, 0, 0.0f);
  EXPECT_EQ(state()->thickflag, 0);
  EXPECT_EQ(f->curnode, nullptr);
  ASSERT_NE(makeref(doc_, d, f, 1), nullptr);
  isetviewoptions_impl(state()->graphflag, 0, 0, 1, 0.0f);
  EXPECT_EQ(f->curnode, nullptr);
  setcurview(nullptr);
}

TEST_F(SceneViewMode, ANewTextureLevelDropsTheTexturesOnce) {
  carton();
  setcurdoc(doc_);
  setcurview(view_);
  state()->graphicres = 2;
  EXPECT_EQ(iSet3DGraphicRes_impl(2), 0);
  EXPECT_EQ(iSet3DGraphicRes_impl(3), 1);
  EXPECT_EQ(state()->graphicres, 3);
  // A level out of range is the first one.
  EXPECT_EQ(iSet3DGraphicRes_impl(9), 1);
  EXPECT_EQ(state()->graphicres, 1);
  clearmsg();
}

TEST_F(SceneViewMode, ABackgroundPictureReplacesTheOldOneOnlyWhenItReads) {
  carton();
  setcurdoc(doc_);
  setcurview(view_);
  ASSERT_NE(doc_->rootsection, nullptr);
  const std::string path = writetinypng("background");
  ASSERT_FALSE(path.empty());
  auto backgrounds = [&] {
    int n = 0;
    foreachsectionentry(doc_->rootsection, [&](zitemtree* e) {
      if (e->header != nullptr && std::string(e->header->name, 7) == "BACKGRD") ++n;
    });
    return n;
  };
  // The loader's own code comes back for a file it cannot read.
  EXPECT_EQ(iSet3DBackGroundImage_impl(doc_, view_, "/tmp/no-such-background.png"), 3);
  EXPECT_EQ(backgrounds(), 0);
  EXPECT_EQ(state()->backgroundflag, 0);
  view_->fitstate = 1;
  EXPECT_EQ(iSet3DBackGroundImage_impl(doc_, view_, path.c_str()), 1);
  EXPECT_EQ(iSet3DBackGroundImage_impl(doc_, view_, path.c_str()), 1);
  EXPECT_EQ(backgrounds(), 1);
  EXPECT_EQ(state()->backgroundflag, 1);
  EXPECT_EQ(view_->fitstate, 0);
  zitemtree* sec = findsubsection(doc_->rootsection, "BACKGRD");
  ASSERT_NE(sec, nullptr);
  zitemtree* leaf = nullptr;
  finditembynum(sec, 400, &leaf);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->item->type, ITEM_IMAGE);
  // A picture that does not read keeps the one there is; either way the
  // view paints from the folded section again.
  view_->workenv.node = nullptr;
  EXPECT_EQ(iSet3DBackGroundImage_impl(doc_, view_, "/tmp/no-such-background.png"), 3);
  EXPECT_EQ(backgrounds(), 1);
  zitemtree* folded = findsubsection(doc_->rootsection, "FOLDED");
  clearmsg();
  ASSERT_NE(folded, nullptr);
  EXPECT_EQ(view_->workenv.node, folded);
  std::remove(path.c_str());
  clearmsg();
}

}  // namespace
