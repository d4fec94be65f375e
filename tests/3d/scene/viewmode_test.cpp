// The 3D view's display settings set as one: what a change of them makes
// the next frame build again.
#include <gtest/gtest.h>

#include "../renderfixture.h"
#include "3d/render/dragbitmap.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/foldscene.h"
#include "korvid/context.h"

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
  int16_t wire = -1, thick = -1;
  int colour = -1;
  EXPECT_NE(iget3DViewMode_impl(doc_, view_, &wire, &thick, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                &colour, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(wire, 0);
  EXPECT_EQ(colour, static_cast<int>(c.background));

  ensurecapabilities();
  if (renderstate().caps.glprobed == 0) GTEST_SKIP() << "no EGL";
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

}  // namespace
