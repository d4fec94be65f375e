// What the editing tools show over the scene of a window: the copied
// panel, the chosen tab and slot, the glue flaps and the drag plane.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "../renderfixture.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/render/thicklines.h"
#include "3d/render/toolpreviews.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/selection.h"
#include "core/fold/foldrecords.h"
#include "core/fold/tabslots.h"
#include "core/fold/toolrecords.h"
#include "platform/base/rasterdc.h"

namespace {

constexpr uint32_t kGreen = 0x7F00u;

class ToolPreviews : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    d_ = carton();
    window800();
    view_->fitstate = 1;
  }
  void TearDown() override {
    freecopypaneldata(state());
    freetabslottool(&state()->tabslotdata);
    if (state()->planedragdata != nullptr) {
      idelitemlist_impl(&state()->planedragdata->plane.planeoutline);
      delete state()->planedragdata;
      state()->planedragdata = nullptr;
    }
    drag3d() = z3ddrag{};
    clearthicklines();
    RenderDocTest::TearDown();
  }
  bool haveegl() {
    ensurecapabilities();
    return renderstate().caps.glprobed != 0;
  }
  // The thick lines of a colour a frame queued: a window's, or an image's.
  int queued(uint32_t colour, bool window = true, int timer = 0) {
    renderstate().dragtimer = timer;
    if (window) {
      draw3dscene(doc_, view_, nullptr, kRenderWindow, nullptr, 400, 300, 1);
    } else {
      zimageitem* im = offscreen3dimage(doc_, view_, 400, 300, nullptr, kRenderImage);
      destroyimageitem(&im);
    }
    int n = 0;
    const zthickqueue& q = thicklinequeue();
    for (int i = 0; i < q.count; ++i) n += q.lines[i].colour == colour ? 1 : 0;
    return n;
  }
  zfoldmate* flap(zfoldface* face, int kind) {
    zfoldmate* m = newfoldmate();
    std::strncpy(m->name, "glue", sizeof m->name - 1);
    m->kind = static_cast<int16_t>(kind);
    m->side = 1;
    m->face = face;
    m->design = d_;
    m->point[0] = 40, m->point[1] = 20;
    m->shape = foldtest::square(30, 10, 20);
    m->next = d_->mates;
    d_->mates = m;
    return m;
  }
  zfolddesign* d_ = nullptr;
};

TEST_F(ToolPreviews, PanelPreviewsShowOnceTheirPicksAreMade) {
  if (!haveegl()) GTEST_SKIP() << "no EGL";
  queued(kGreen);  // the first frame fits the camera
  auto* c = new zcopypanel{};
  state()->copypaneldata = c;
  c->preview = {0, 0, 0, 50, 0, 0, 50, 0, 0, 50, 0, 40, 50, 0, 40, 0, 0, 40};
  c->state = 1;
  EXPECT_EQ(queued(kGreen), 0);
  c->state = 2;
  EXPECT_EQ(queued(kGreen), 3);
  EXPECT_EQ(queued(kGreen, false), 0);  // never in pictures
  // A new panel being made shows instead: its three outline lines once its
  // line is chosen and it has a length.
  auto* p = new zpaneltool{};
  state()->paneldata = p;
  const float hinge[2][3] = {{0, 0, 0}, {0, 0, 40}}, c1[3] = {0, -30, 0}, c2[3] = {0, -30, 40};
  std::memcpy(p->hinge, hinge, sizeof hinge);
  std::memcpy(p->corner1, c1, sizeof c1);
  std::memcpy(p->corner2, c2, sizeof c2);
  p->length = 30;
  EXPECT_EQ(queued(kGreen), 0);
  p->selected = 1;
  EXPECT_EQ(queued(kGreen), 3);
  c->state = 1;  // a copy waiting for its edge hides it
  EXPECT_EQ(queued(kGreen), 0);
  delete p;
  state()->paneldata = nullptr;
}

TEST_F(ToolPreviews, TheChosenTabAndSlotShowTheirRectangles) {
  if (!haveegl()) GTEST_SKIP() << "no EGL";
  queued(kGreen);
  auto* t = new ztabslottool{};
  t->entries = static_cast<ztabslot*>(std::calloc(400, sizeof(ztabslot)));
  t->tab = t->slot = -1;
  state()->tabslotdata = t;
  zfoldface* face = d_->facelist->next;
  for (int index : {0, 200}) {
    ztabslot& e = t->entries[index];
    e.design = d_;
    e.face = face;
    e.kind = 4;
    e.length = 12;
    e.width = 6;
    e.depth = 6;
    e.position[0] = 50 + index / 10.0f;
    e.position[1] = 20;
    e.direction[0] = 1;
  }
  EXPECT_EQ(queued(kGreen), 0);
  t->tab = 0;
  EXPECT_EQ(queued(kGreen), 4);
  t->slot = 0;
  EXPECT_EQ(queued(kGreen), 8);
}

// Flaps show while flaps are shown, coloured by whether they are glued and
// their kind; the flaps of designs being moved are left out.
TEST_F(ToolPreviews, GlueFlapsShowTheirStateAndStayOffMovingDesigns) {
  if (!haveegl()) GTEST_SKIP() << "no EGL";
  queued(kGreen);
  zfoldmate* plain = flap(d_->facelist->next, 0);
  zfoldmate* three = flap(d_->facelist->next->next, 3);
  struct Case {
    zfoldmate* m;
    int16_t engaged;
    uint32_t colour;
  } cases[] = {{plain, 0, 0xFF0000u}, {plain, 1, 0x3F7F00u}, {three, 0, 0x0000BFu}, {three, 1, 0x00BF00u}};
  for (const Case& k : cases) {
    k.m->engaged = k.engaged;
    EXPECT_EQ(glueflapcolour(k.m), k.colour);
  }
  plain->engaged = three->engaged = 0;
  EXPECT_EQ(queued(0xFF0000u), 0);
  state()->showmates = 1;
  EXPECT_EQ(queued(0xFF0000u), 4);
  EXPECT_EQ(queued(0x0000BFu), 4);
  // The selected design being moved.
  toggle3ddesign(doc_, d_);
  drag3d().doc = doc_;
  drag3d().dragmode = 1;
  EXPECT_EQ(queued(0xFF0000u), 0);
  drag3d() = z3ddrag{};
  toggle3ddesign(doc_, d_);
  state()->showmates = 0;
}

// The cross section's drag line shows once its timer has run (not while a
// redraw is asked for), its text filled green beside it.
TEST_F(ToolPreviews, TheSectionDragLineAndItsText) {
  if (!haveegl()) GTEST_SKIP() << "no EGL";
  queued(0x6400u);
  state()->csecactive = 1;
  state()->csecdragthick = 0.0f;
  state()->csecdragstart[0] = 60, state()->csecdragstart[1] = 150;
  state()->csecdragend[0] = 340, state()->csecdragend[1] = 150;
  state()->csecdragpos[0] = 150, state()->csecdragpos[1] = 60;
  state()->csecdragtext = "W 250";
  EXPECT_EQ(queued(0x6400u, true, 0), 0);
  EXPECT_EQ(queued(0x6400u, true, 1), 1);
  renderstate().dragtimer = 1;
  const auto dc = windowframe(doc_, view_, 400, 300);
  int green = 0;
  for (int y = 40; y < 62; ++y)
    for (int x = 148; x < 220; ++x) green += (dc->getpixel(x, y) & 0xFFFFFFu) == 0x00FF00u ? 1 : 0;
  EXPECT_GT(green, 30);
  state()->csecactive = 0;
  state()->csecdragthick = -1.0f;
  renderstate().dragtimer = 0;
}

// The plane a selection slides on tints what lies behind it red.
TEST_F(ToolPreviews, TheDragPlaneIsSeeThroughRed) {
  if (!haveegl()) GTEST_SKIP() << "no EGL";
  const auto before = windowframe(doc_, view_, 400, 300);
  auto* p = new zplanedrag{};
  state()->planedragdata = p;
  p->active = 2;
  // The plane through the design's middle, square to the line of sight.
  float box[6];
  ASSERT_TRUE(designsextent3d(doc_, box));
  z3dcamera cam = view_->camera;
  float o[3], right[3], up[3];
  const float centre[3] = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
  float v[3];
  worldtoview3d(&cam, centre, v);
  viewtoworld3d(&cam, v, o);
  const float vr[3] = {v[0] + 1, v[1], v[2]}, vu[3] = {v[0], v[1], v[2] + 1};
  viewtoworld3d(&cam, vr, right);
  viewtoworld3d(&cam, vu, up);
  zmatrix3d& t = p->plane.planexform;
  for (int k = 0; k < 3; ++k) {
    t.m[k] = right[k] - o[k];
    t.m[3 + k] = up[k] - o[k];
    t.m[9 + k] = o[k];
  }
  t.m[6] = t.m[4] * t.m[2] - t.m[5] * t.m[1];
  t.m[7] = t.m[5] * t.m[0] - t.m[3] * t.m[2];
  t.m[8] = t.m[3] * t.m[1] - t.m[4] * t.m[0];
  p->plane.planeoutline = foldtest::square(-30, -30, 60);
  const auto after = windowframe(doc_, view_, 400, 300);
  float px = 0, py = 0;
  viewtopixel3d(&cam, v, &px, &py);
  const uint32_t a = before->getpixel(static_cast<int>(px), static_cast<int>(py)) & 0xFFFFFFu;
  const uint32_t b = after->getpixel(static_cast<int>(px), static_cast<int>(py)) & 0xFFFFFFu;
  const int reda = static_cast<int>(a & 0xFF) - static_cast<int>((a >> 16) & 0xFF);
  const int redb = static_cast<int>(b & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  EXPECT_GT(redb, reda + 30) << std::hex << a << " " << b;
  // Still see-through: not plain red.
  EXPECT_GT(static_cast<int>((b >> 16) & 0xFF) + static_cast<int>((b >> 8) & 0xFF), 40) << std::hex << b;
}

}  // namespace
