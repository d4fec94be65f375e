// The overlays drawn over a held window picture and the small geometric
// helpers of the scene extras.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../renderfixture.h"
#include "../windowpixels.h"
#include "3d/render/camera.h"
#include "3d/render/dragbitmap.h"
#include "3d/render/overlays.h"
#include "3d/render/thicklines.h"
#include "3d/render/toolpreviews.h"
#include "3d/render/vertexbuffers.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/toolrecords.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"

namespace {

// The green the overlays draw with; the tests look for exactly this colour against a white
// picture.
const qb::colorref kGreen = qb::rgbcolor(0, 0x7F, 0);

// A camera for a window 200 wide and 100 high, so its target appears at pixel (100, 50). The reset
// comes first because it would undo the other settings, and the eye is placed before the view
// matrix is built from it.
z3dcamera testcamera(bool perspective) {
  z3dcamera c;
  resetcamera3d(&c);
  c.words[0] = 200;
  c.words[1] = 100;
  c.distance = 500.0f;
  c.perspective = perspective ? 1 : 0;
  placeeye(&c);
  setviewmatrix(&c);
  return c;
}

using RenderOverlays = RenderDocTest;

TEST_F(RenderOverlays, HeldPictureShowsTheRectangleDrag) {
  qb::RasterDC dc(120, 80, qb::rgbcolor(255, 255, 255));
  zwnddata_tag w{};
  w.dc = &dc;
  w.width = 120;
  w.height = 80;
  window800();
  state()->dragoverlay = 1;
  ASSERT_TRUE(grabdragbitmap(doc_, &w));
  state()->rectdrag = 1;
  const float r[4] = {10, 10, 60, 40};
  for (int i = 0; i < 4; ++i) state()->dragrect[i] = r[i];
  // Drawing the rectangle needs a pen of its own, so the pen is noted here to check that the
  // caller's is put back afterwards.
  const qb::dcpen before = dc.pen();
  blitdragbitmap(doc_, view_, &w, 120, 80);
  // The drag runs from (10, 10) to (60, 40). The first two points lie on its top and right sides,
  // the third inside and the last outside, so an outline passes and a filled rectangle would not.
  EXPECT_EQ(dc.getpixel(30, 10), kGreen);
  EXPECT_EQ(dc.getpixel(60, 25), kGreen);
  EXPECT_EQ(dc.getpixel(30, 25), qb::rgbcolor(255, 255, 255));
  EXPECT_EQ(dc.getpixel(90, 60), qb::rgbcolor(255, 255, 255));
  EXPECT_EQ(dc.pen().color, before.color);
  EXPECT_EQ(dc.pen().width, before.width);
  // Without the drag only the picture comes back.
  state()->rectdrag = 0;
  // The window is painted nearly black first, so white at (30, 10) can come only from the held
  // picture.
  dc.fillrect(qb::dcrect{0, 0, 120, 80}, qb::rgbcolor(1, 1, 1));
  blitdragbitmap(doc_, view_, &w, 120, 80);
  EXPECT_EQ(dc.getpixel(30, 10), qb::rgbcolor(255, 255, 255));
  freedragbitmap3d(doc_);
}

TEST(RenderOverlayMarks, MarkersAndText) {
  const z3dcamera c = testcamera(true);
  qb::RasterDC dc(200, 100, qb::rgbcolor(255, 255, 255));
  overlaymarker(&dc, &c, c.target);
  // A square 3 pixels each side of the window's centre, the centre clear.
  EXPECT_EQ(dc.getpixel(103, 50), kGreen);
  EXPECT_EQ(dc.getpixel(97, 48), kGreen);
  EXPECT_EQ(dc.getpixel(100, 50), qb::rgbcolor(255, 255, 255));
  // Empty and null text are both accepted and reported as not drawn.
  EXPECT_FALSE(overlaytext(&dc, &c, c.target, ""));
  EXPECT_FALSE(overlaytext(&dc, &c, c.target, nullptr));
  EXPECT_TRUE(overlaytext(&dc, &c, c.target, "12.5"));
  // Behind the eye nothing is drawn.
  qb::RasterDC clean(200, 100, qb::rgbcolor(255, 255, 255));
  float behind[3];
  // The target mirrored through the eye: as far behind the eye as the target is in front of it.
  for (int i = 0; i < 3; ++i) behind[i] = c.eye[i] + (c.eye[i] - c.target[i]);
  overlaymarker(&clean, &c, behind);
  for (int x = 0; x < 200; x += 3)
    for (int y = 0; y < 100; y += 3) ASSERT_EQ(clean.getpixel(x, y), qb::rgbcolor(255, 255, 255));
}

TEST(RenderOverlayGeometry, WindowPointsAndPulls) {
  for (bool perspective : {false, true}) {
    const z3dcamera c = testcamera(perspective);
    // Window pixels with y down into the frame's y up.
    const ztransform_tag flip{0, 0, 1, 0, 0, -1};
    // The window's centre must land on the camera's target. The point on the top border has no
    // such known place, so it is checked by projecting it back to its pixel.
    const float centre[2] = {100, 50}, top[2] = {150, 0};
    float p[3], x, y;
    windowpointtoworld(&c, &flip, centre, p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.target[i], 1e-2f) << perspective;
    windowpointtoworld(&c, &flip, top, p);
    worldtopixel(c, p, &x, &y);
    EXPECT_NEAR(x, 150.0f, 1e-2f);
    EXPECT_NEAR(y, 0.0f, 1e-2f);

    // A fold end pulled toward the eye by 1.2 calipers and the fraction.
    zfolddesign d;
    // The design's caliper, 0.5, which makes the fixed part of the pull 1.2 x 0.5 = 0.6.
    d.reals3[1] = 0.5f;
    float q[3] = {c.target[0], c.target[1], c.target[2]};
    foldlinepull(&c, 0.01f, &d, q);
    float moved = 0;
    for (int i = 0; i < 3; ++i) moved += (q[i] - c.target[i]) * (q[i] - c.target[i]);
    // The fraction is taken of the camera's distance: 0.01 x 500 = 5, added to the 0.6 from the
    // caliper.
    EXPECT_NEAR(std::sqrt(moved), 0.6f + 5.0f, 1e-3f);
    // The length moved says nothing about its direction, so the distances to the eye are compared
    // too; squares are enough for that.
    float toeye = 0, before = 0;
    for (int i = 0; i < 3; ++i) {
      toeye += (q[i] - c.eye[i]) * (q[i] - c.eye[i]);
      before += (c.target[i] - c.eye[i]) * (c.target[i] - c.eye[i]);
    }
    EXPECT_LT(toeye, before);
  }
  // Styles 1 to 4 have factors of their own; 0 and 9 show that values outside that range fall back
  // to 0.2867.
  const struct {
    int style;
    float factor;
  } factors[] = {{1, 0.1405f}, {2, 0.1763f}, {3, 0.2126f}, {4, 0.2493f}, {0, 0.2867f}, {9, 0.2867f}};
  for (const auto& f : factors) EXPECT_FLOAT_EQ(dimsizefactor(f.style), f.factor) << f.style;
}

TEST(RenderOverlayGeometry, BoxOutlineAndWindowLines) {
  const z3dcamera c = testcamera(false);
  // The queue is shared by whatever draws thick lines, so it is emptied before counting and again
  // at the end, or lines left over would be counted too.
  clearthicklines();
  zthickqueue& q = thicklinequeue();
  const float box[6] = {0, 0, 0, 10, 20, 30};
  boxoutline(&c, box, nullptr, false, 0xFFu);
  int plain = 0, markers = 0;
  // Kind 1 is a plain line, and any other kind is counted as a marker; the conditional picks which
  // of the two counters is raised.
  for (int i = 0; i < q.count; ++i) (q.lines[i].kind == 1 ? plain : markers) += 1;
  EXPECT_EQ(plain, 12);
  EXPECT_EQ(markers, 12);
  // Each edge is one box side long.
  float total = 0;
  for (int i = 0; i < q.count; ++i)
    if (q.lines[i].kind == 1) total += std::hypot(q.lines[i].to[0] - q.lines[i].from[0],
                                                  q.lines[i].to[1] - q.lines[i].from[1],
                                                  q.lines[i].to[2] - q.lines[i].from[2]);
  // A box has four edges in each direction, so the plain lines add up to 4 x (10 + 20 + 30) = 240.
  EXPECT_NEAR(total, 4 * (10 + 20 + 30), 1e-3f);
  clearthicklines();
  zmatrix3d t = kIdentity3d;
  t.m[9] = 100;
  boxoutline(&c, box, &t, true, 0xFFu);
  // The flag adds twelve lines to the 12 edges and 12 markers, two for each of the six sides, 36
  // in all.
  EXPECT_EQ(q.count, 12 + 12 + 6 * 2);
  // The matrix must move every queued line, not just the edges. The box's low x goes from 0 to
  // 100, and the allowance of 13 pixels, turned into world units, is for marks that reach past the
  // corner.
  for (int i = 0; i < q.count; ++i) EXPECT_GE(q.lines[i].from[0], 100.0f - 13.0f * pixelsize3d(&c, nullptr));
  clearthicklines();

  // Window lines become thick lines at a depth whose ends project back.
  zitem* lines = newlinexy(20, 30, 150, 70);
  EXPECT_EQ(windowlinestothick(&c, lines, 2.0f, 300.0f, 0xFFu), 1);
  ASSERT_EQ(q.count, 1);
  float x, y;
  worldtopixel(c, q.lines[0].from, &x, &y);
  EXPECT_NEAR(x, 20.0f, 1e-2f);
  EXPECT_NEAR(y, 30.0f, 1e-2f);
  worldtopixel(c, q.lines[0].to, &x, &y);
  EXPECT_NEAR(x, 150.0f, 1e-2f);
  EXPECT_EQ(q.lines[0].kind, 2);
  // The thick lines hold their own coordinates, and the item list stays with the caller, who frees
  // it.
  idelitemlist_impl(&lines);
  clearthicklines();
}

TEST(RenderOverlayGeometry, BackSideMesh) {
  // Each vertex has a normal along a different axis, so a normal that was not turned round or was
  // given to the wrong vertex would show.
  const zvertex v[3] = {{0, 0, 0, 0, 0, 1, 0.1f, 0.2f}, {1, 0, 0, 0, 1, 0, 0, 0}, {0, 1, 0, 1, 0, 0, 0, 0}};
  const uint32_t t[3] = {0, 1, 2};
  zvertex ov[3];
  uint32_t ot[3];
  // Normals are negated while positions and texture coordinates stay. The triangle's last two
  // corners are swapped, 0 1 2 becoming 0 2 1, so that its winding agrees with the turned normals.
  backsidemesh(v, 3, t, 1, ov, ot);
  EXPECT_FLOAT_EQ(ov[0].nz, -1.0f);
  EXPECT_FLOAT_EQ(ov[1].ny, -1.0f);
  EXPECT_FLOAT_EQ(ov[0].u, 0.1f);
  EXPECT_FLOAT_EQ(ov[2].x, 0.0f);
  EXPECT_EQ(ot[0], 0u);
  EXPECT_EQ(ot[1], 2u);
  EXPECT_EQ(ot[2], 1u);
}

}  // namespace

namespace {

// The cross-section line over the held picture: as wide as the board
// where it is drawn, a plain line for a thin one, none in a zoomed window;
// the construction line being placed.
TEST_F(RenderOverlays, CrossSectionLineAndConstructionLineOverThePicture) {
  z3dcamera cam = testcamera(false);
  view_->camera = cam;
  const float a[2] = {40, 50}, b[2] = {160, 50};
  float at[3];
  // The board's thickness is given in world units, so the size of one pixel is measured at 0.45 of
  // the camera's distance; ten times that size then covers ten pixels in the picture.
  pixeltoworld3d(&cam, a[0], a[1], 0.45f * cam.distance, at);
  const float pixel = pixelsize3d(&cam, at);
  state()->csecactive = 1;
  std::copy(a, a + 2, state()->csecdragstart);
  std::copy(b, b + 2, state()->csecdragend);
  // A -1 in topline means that no green may appear, and a -1 in middle that the point is not
  // checked. The line is dragged along y 50, so ten pixels of thickness put its upper side at 50 -
  // 5 = 45 and leave 50 white, while a thickness of 0 draws on 50 itself.
  struct row {
    const char* what;
    float thickpixels;
    bool zoomed;
    int topline, middle;  // rows expected green / white at x 100
  } rows[] = {{"ten pixels thick", 10, false, 45, 50}, {"plain", 0, false, 50, -1}, {"zoomed", 10, true, -1, -1}};
  for (const row& r : rows) {
    qb::RasterDC dc(200, 100, qb::rgbcolor(255, 255, 255));
    zwnddata_tag w{};
    w.dc = &dc;
    w.width = 200;
    w.height = 100;
    // A zoom of 0 stands for a window that is not zoomed.
    w.zoom = r.zoomed ? 2.0f : 0.0f;
    state()->csecdragthick = r.thickpixels * pixel;
    drawdragoverlays(&dc, doc_, view_, &w);
    if (r.topline >= 0) {
      EXPECT_EQ(dc.getpixel(100, r.topline), kGreen) << r.what;
    } else {
      // The drag runs from x 40 to 160, so a line drawn along it would cross column 100; the whole
      // column is searched in case it came out at another row.
      for (int y = 0; y < 100; ++y) EXPECT_NE(dc.getpixel(100, y), kGreen) << r.what << " " << y;
    }
    if (r.middle >= 0) {
      EXPECT_EQ(dc.getpixel(100, r.middle), qb::rgbcolor(255, 255, 255)) << r.what;
    }
  }
  // Switched off so that the green found below can come only from the construction line.
  state()->csecactive = 0;
  // The construction line being placed, from its 3D ends.
  z3dconlinetool tool{};
  const float s[3] = {-50, 0, 0}, e[3] = {50, 0, 0};
  std::copy(s, s + 3, tool.start3d);
  std::copy(e, e + 3, tool.end3d);
  tool.previewing = 1;
  state()->conlinedata = &tool;
  qb::RasterDC dc(200, 100, qb::rgbcolor(255, 255, 255));
  // The window data may be null here; the overlays are then drawn without any zoom to consider.
  drawdragoverlays(&dc, doc_, view_, nullptr);
  float mx = 0, my = 0;
  // The middle of the line from x -50 to 50; the copied panel's preview below has the same ends,
  // so its pixel is used again.
  const float mid[3] = {0, 0, 0};
  worldtopixel(cam, mid, &mx, &my);
  EXPECT_EQ(dc.getpixel(static_cast<int>(mx), static_cast<int>(my)), kGreen);
  // The tool is a local of this test, so the state must let go of it before it goes out of scope.
  state()->conlinedata = nullptr;

  // The copied panel's preview shows once its target edge is picked.
  zcopypanel copy{};
  // Six numbers, the x, y and z of the start and then of the end.
  copy.preview = {-50, 0, 0, 50, 0, 0};
  state()->copypaneldata = &copy;
  for (const int st : {1, 2}) {
    copy.state = st;
    qb::RasterDC pic(200, 100, qb::rgbcolor(255, 255, 255));
    drawdragoverlays(&pic, doc_, view_, nullptr);
    // One comparison serves both passes: green is wanted in state 2 and must be absent in state 1.
    EXPECT_EQ(pic.getpixel(static_cast<int>(mx), static_cast<int>(my)) == kGreen, st == 2) << st;
  }
  state()->copypaneldata = nullptr;
}

// The bounding box's side drag over the picture: its first line, the
// second only when its ends differ, its text; then the new panel's outline
// closed along its hinge once the panel has a length and its line.
TEST_F(RenderOverlays, BoxSideDragAndNewPanelOverThePicture) {
  const z3dcamera cam = testcamera(false);
  view_->camera = cam;
  const qb::colorref white = qb::rgbcolor(255, 255, 255);
  // Counts green pixels from the first corner up to, but not including, the second.
  auto greenin = [&](const qb::RasterDC& dc, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += dc.getpixel(x, y) == kGreen ? 1 : 0;
    return n;
  };
  state()->bboxdrag = 1;
  // Points 0 and 1 are the first line's ends and 2 and 3 the second's; the last is the place of
  // the text. Points 2 and 3 start out equal, which keeps the second line from being drawn.
  const int32_t pts[5][2] = {{20, 30}, {180, 30}, {20, 70}, {20, 70}, {100, 98}};
  std::copy(&pts[0][0], &pts[0][0] + 10, &state()->bboxpts[0][0]);
  {
    qb::RasterDC dc(200, 100, white);
    drawdragoverlays(&dc, doc_, view_, nullptr);
    EXPECT_EQ(dc.getpixel(100, 30), kGreen);
    EXPECT_EQ(greenin(dc, 15, 65, 26, 76), 0);  // the second line's ends coincide
    EXPECT_EQ(dc.textoutcount(), 0);            // no text
  }
  // Moving one end to x 180 makes the second line run from (20, 70) to (180, 70), so it passes the
  // pixel checked at (100, 70).
  state()->bboxpts[3][0] = 180;
  std::strcpy(state()->bboxlabel, "W 160");
  {
    qb::RasterDC dc(200, 100, white);
    drawdragoverlays(&dc, doc_, view_, nullptr);
    EXPECT_EQ(dc.getpixel(100, 70), kGreen);
    EXPECT_EQ(dc.textoutcount(), 1);
  }
  // The side drag and its text are cleared so that they add no green to the panel's pictures.
  state()->bboxdrag = 0;
  state()->bboxlabel[0] = '\0';

  zpaneltool panel{};
  // The hinge lies at z -20 and the far corners at z 20, which agrees with the panel's length of
  // 40.
  const float hinge[2][3] = {{-60, 0, -20}, {60, 0, -20}};
  std::copy(&hinge[0][0], &hinge[0][0] + 6, &panel.hinge[0][0]);
  const float c1[3] = {-60, 0, 20}, c2[3] = {60, 0, 20};
  std::copy(c1, c1 + 3, panel.corner1);
  std::copy(c2, c2 + 3, panel.corner2);
  panel.length = 40;
  state()->paneldata = &panel;
  const float mid[3] = {0, 0, -20};
  float mx = 0, my = 0;
  worldtopixel(cam, mid, &mx, &my);
  // The middle of the hinge is watched: without the selection that side of the outline stays open,
  // with it the outline is closed there. A patch of 3 x 3 pixels allows for rounding.
  for (const int16_t selected : {0, 1}) {
    panel.selected = selected;
    qb::RasterDC dc(200, 100, white);
    drawdragoverlays(&dc, doc_, view_, nullptr);
    EXPECT_EQ(greenin(dc, static_cast<int>(mx) - 1, static_cast<int>(my) - 1, static_cast<int>(mx) + 2,
                      static_cast<int>(my) + 2) > 0,
              selected != 0);
  }
  state()->paneldata = nullptr;
}

TEST_F(RenderOverlays, ThePanelToolsSnapPointsOverThePicture) {
  const z3dcamera cam = testcamera(false);
  view_->camera = cam;
  const qb::colorref white = qb::rgbcolor(255, 255, 255);
  zpaneltool panel{};
  state()->paneldata = &panel;
  zpanelsnappoint sp;
  const float at[3] = {30, 0, 10};
  std::copy(at, at + 3, sp.point);
  // The point goes into the state's list as a copy and outlives this local, so the list is emptied
  // at the end along with the tool pointer.
  state()->panelsnappoints.push_back(sp);
  float x = 0, y = 0;
  worldtopixel(cam, at, &x, &y);
  const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
  // The snap points depend on the tool's mode: the same point is in the list in both passes, but
  // it is marked only when the mode is not 0.
  for (const int16_t toolmode : {0, 1}) {
    panel.toolmode = toolmode;
    qb::RasterDC dc(200, 100, white);
    drawdragoverlays(&dc, doc_, view_, nullptr);
    // A square 3 pixels beyond the point, its middle left clear.
    EXPECT_EQ(dc.getpixel(cx + 3, cy) == kGreen, toolmode != 0);
    EXPECT_EQ(dc.getpixel(cx, cy - 3) == kGreen, toolmode != 0);
    EXPECT_EQ(dc.getpixel(cx, cy), white);
  }
  state()->paneldata = nullptr;
  state()->panelsnappoints.clear();
}

TEST_F(RenderOverlays, ThePanelToolsPiecesOverThePicture) {
  const z3dcamera cam = testcamera(false);
  view_->camera = cam;
  const qb::colorref white = qb::rgbcolor(255, 255, 255);
  // A piece stood upright on the edge of a flat face, in the plane the
  // camera looks at.
  zfolddesign* flat = flatpanels(-50);
  zpaneltool panel{};
  // The tool is given a selection, a mode, prepared pieces and one panel with one line, so that it
  // has a piece to show.
  panel.selected = panel.toolmode = panel.prepared = panel.npanels = panel.nlines = 1;
  panel.anglemode = 1;
  // A quarter turn in radians, which stands the piece upright on the face.
  panel.angle = 1.5707964f;
  zpaneledge& e = panel.edges[0];
  e.design = flat;
  e.face = flat->facelist;
  e.start[0] = 0, e.start[1] = 0, e.end[0] = 100, e.end[1] = 0;
  // Called after the design, face and both ends are set, because the edge's remaining values are
  // worked out from them.
  refreshpaneledge(&e);
  panel.panels[0].lists[0] = foldtest::outline({{-30, 0}, {30, 0}, {30, 30}, {-30, 30}});
  state()->paneldata = &panel;
  const std::vector<float> segs = panelpiecesegments(doc_);
  // The piece is a rectangle of four sides, and each side is a segment of two 3D points: 4 x 6 =
  // 24 numbers.
  ASSERT_EQ(segs.size(), 24u);
  qb::RasterDC dc(200, 100, white);
  drawdragoverlays(&dc, doc_, view_, nullptr);
  for (size_t k = 0; k < segs.size(); k += 6) {
    const float mid[3] = {(segs[k] + segs[k + 3]) / 2, (segs[k + 1] + segs[k + 4]) / 2, (segs[k + 2] + segs[k + 5]) / 2};
    float x = 0, y = 0;
    worldtopixel(cam, mid, &x, &y);
    // The middle of each side is projected and the 3 x 3 pixels round it searched, since rounding
    // may put the drawn line one pixel off.
    int green = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        green += dc.getpixel(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy) == kGreen;
    EXPECT_GT(green, 0) << k / 6;
  }
  // The outline was made by this test and is freed by it; the tool itself is a local, so the
  // state's pointer is dropped as well.
  idelitemlist_impl(&panel.panels[0].lists[0]);
  state()->paneldata = nullptr;
}

}  // namespace
