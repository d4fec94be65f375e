// The geometry the scene drawers share: pixel and plain thick lines,
// overlay items with their depths, vertex records, the bulb mesh, the
// dashed section drag line, the rendering matrix and the depth range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/camera.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/scenegeometry.h"
#include "3d/render/thicklines.h"
#include "3d/scene/viewangles.h"
#include "core/fold/render3d.h"
#include "core/model/view.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/measure3d.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "korvid/screendraw.h"

namespace {

z3dcamera testcamera() {
  z3dcamera c;
  resetcamera3d(&c);
  c.words[0] = 800;
  c.words[1] = 600;
  c.distance = 500.0f;
  placeeye(&c);
  setviewmatrix(&c);
  return c;
}

std::vector<zgeomline> lines(zitem* head) {
  std::vector<zgeomline> out;
  for (zitem* i = head; i != nullptr; i = i->next) out.push_back(asline(i)->geom);
  return out;
}

TEST(SceneGeometry, PixelAndPlainLines) {
  const z3dcamera c = testcamera();
  clearthicklines();
  zthickqueue& q = thicklinequeue();
  const float a[3] = {0, 0, 0}, near[3] = {0.004f, 0, 0}, b[3] = {0, 10, 0};
  EXPECT_EQ(queuepixelline(&c, a, near, 3.0f, 0xFFu, 2), 0);
  EXPECT_EQ(queueplainline(a, near, nullptr, 0xFFu), 0);
  EXPECT_EQ(q.count, 0);
  ASSERT_EQ(queuepixelline(&c, a, b, 3.0f, 0xFFu, 3), 1);
  EXPECT_NEAR(q.lines[0].width0, 3.0f * pixelsize3d(&c, nullptr), 1e-5f);
  EXPECT_EQ(q.lines[0].kind, 3);
  // (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
  EXPECT_NEAR(q.lines[0].side[0], -1.0f, 1e-6f);
  // A zero pixel width still gives a visible line.
  ASSERT_EQ(queuepixelline(&c, a, b, 0.0f, 0xFFu, 2), 1);
  EXPECT_FLOAT_EQ(q.lines[1].width0, 0.3f);

  // The placement moves both ends; plain lines are kind 1 at 0.3.
  zmatrix3d t = kIdentity3d;
  t.m[9] = 5, t.m[10] = 6, t.m[11] = 7;
  ASSERT_EQ(queueplainline(a, b, &t, 0xFF00u), 1);
  const zthickline& l = q.lines[2];
  EXPECT_FLOAT_EQ(l.from[0], 5.0f);
  EXPECT_FLOAT_EQ(l.to[1], 16.0f);
  EXPECT_FLOAT_EQ(l.to[2], 7.0f);
  EXPECT_EQ(l.kind, 1);
  EXPECT_FLOAT_EQ(l.width1, 0.3f);
  // A marker at a placed point: equal ends, kind 2.
  queuemarkeratxyz(&c, 1, 1, 1, &t, 0xFFu);
  ASSERT_EQ(q.count, 4);
  EXPECT_FLOAT_EQ(q.lines[3].from[0], 6.0f);
  EXPECT_FLOAT_EQ(q.lines[3].to[0], 6.0f);
  EXPECT_EQ(q.lines[3].kind, 2);
  // A line queued by its pixel factor takes the same side vector, and the
  // default width where the factor gives none.
  queuethickline(&c, a, b, 0.0f, 0xFFu, 2);
  ASSERT_EQ(q.count, 5);
  EXPECT_NEAR(q.lines[4].side[0], -1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(q.lines[4].width0, 0.3f);
  clearthicklines();
}

TEST(SceneGeometry, OverlayItemsAndLists) {
  const zwndpoint p[2] = {{0, 0, 10}, {100, 0, 20}};
  zitem* list = nullptr;
  overlayline(p, 0, 1, &list);
  const float dir[2] = {0, 1};
  overlaylineshifted(p, 0, 1, dir, 5.0f, &list);
  const auto g = lines(list);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_FLOAT_EQ(g[0].centrex, 10.0f);
  EXPECT_FLOAT_EQ(g[0].centrey, 20.0f);
  EXPECT_FLOAT_EQ(g[1].centrex, 5.0f);
  EXPECT_FLOAT_EQ(g[1].centrey, 25.0f);
  EXPECT_FLOAT_EQ(g[1].starty, 2.0f);
  EXPECT_FLOAT_EQ(g[1].endy, 2.0f);
  EXPECT_FLOAT_EQ(g[1].endx, 100.0f);
  // Through a known tail and by walking from the head.
  zitem* tail = nullptr;
  zitem* head = nullptr;
  // list has two items and no known tail yet: walked.
  zitem* third = overlayline(p, 1, 0, nullptr);
  appendtolisttail(third, &list, &tail);
  EXPECT_EQ(tail, third);
  EXPECT_EQ(lines(list).size(), 3u);
  zitem* fourth = overlayline(p, 0, 1, nullptr);
  appendtolisttail(fourth, &list, &tail);
  EXPECT_EQ(third->next, fourth);
  zitem* headtail = nullptr;
  appendtolisttail(overlayline(p, 0, 1, nullptr), &head, &headtail);
  EXPECT_EQ(head, headtail);
  appendtolisttail(overlayline(p, 0, 1, nullptr), &head, nullptr);
  EXPECT_EQ(lines(head).size(), 2u);
  idelitemlist_impl(&list);
  idelitemlist_impl(&head);
}

TEST(SceneGeometry, VertexRecordsInTheRenderingFrame) {
  zcolouredvertex v[3];
  const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  EXPECT_EQ(addcolouredline(v, a, b, vertexcolour(0x00332211u), 0), 2);
  EXPECT_EQ(addcolouredpoint(v, b, 7u, 2), 3);
  EXPECT_FLOAT_EQ(v[0].pos[1], 3.0f);
  EXPECT_FLOAT_EQ(v[0].pos[2], -2.0f);
  EXPECT_EQ(v[0].colour, 0xFF112233u);
  EXPECT_FLOAT_EQ(v[2].pos[2], -5.0f);
  float pairs[12];
  EXPECT_EQ(addlinepair(pairs, a, b, 1), 2);
  EXPECT_FLOAT_EQ(pairs[6 + 4], 6.0f);
  float pos[6], nrm[6];
  const float n[3] = {0, 0, 1};
  EXPECT_EQ(addpointnormal(pos, nrm, a, n, 1), 2);
  EXPECT_FLOAT_EQ(pos[5], 3.0f);
  EXPECT_FLOAT_EQ(nrm[5], 1.0f);
  const float p[2] = {0, 0}, q[2] = {4, 0}, r[2] = {0, 3};
  EXPECT_FLOAT_EQ(trianglearea2d(p, q, r), 6.0f);
  EXPECT_FLOAT_EQ(trianglearea2d(p, r, q), -6.0f);
}

TEST(SceneGeometry, BulbMesh) {
  float bulb[kBulbRows][2], halo[kBulbRows][2], nrm[kBulbRows][2];
  bulbprofile(bulb, halo, nrm);
  for (int i = 0; i < kBulbRows; ++i) EXPECT_NEAR(std::hypot(nrm[i][0], nrm[i][1]), 1.0f, 1e-5f) << i;
  EXPECT_NEAR(nrm[6][0], 1.0f, 1e-6f);  // the equator points outward
  std::vector<float> pos(3 * kBulbVertices), nor(3 * kBulbVertices);
  const float c[3] = {10, 20, 30};
  bulbmesh(c, 23.55f, false, pos.data(), nor.data());
  EXPECT_EQ(kBulbVertices, 434);
  // Row 6 (the equator) at angle 0 sits at the globe's radius.
  const int eq = 5 * kBulbAround;
  EXPECT_NEAR(pos[3 * eq], 10.0f + 23.5472f, 1e-3f);
  EXPECT_NEAR(pos[3 * eq + 2], 30.0f, 1e-4f);
  // A quarter turn round: along y.
  EXPECT_NEAR(pos[3 * (eq + 6) + 1], 20.0f + 23.5472f, 1e-3f);
  EXPECT_NEAR(pos[3 * 432 + 2], 30.0f + 23.5472f, 1e-3f);
  EXPECT_FLOAT_EQ(nor[3 * 432 + 2], 1.0f);
  EXPECT_NEAR(pos[3 * 433 + 2], 30.0f - 55.1654f, 1e-3f);
  EXPECT_FLOAT_EQ(nor[3 * 433 + 2], -1.0f);
  bulbmesh(c, 23.55f, true, pos.data(), nor.data());
  EXPECT_NEAR(pos[3 * eq], 10.0f + 25.5472f, 1e-3f);
}

TEST(SceneGeometry, DashedSectionDragLine) {
  z3dcamera c = testcamera();
  c.words[0] = 30, c.words[1] = 40;  // a diagonal of 50 pixels
  z3dstate s;
  s.csecdragmode = 1;
  s.csecdragend[0] = 0, s.csecdragend[1] = 0;
  s.csecdragpos[0] = 20, s.csecdragpos[1] = 0;
  zitem* l = dashedcsecline(&s, &c, 1.0f);
  auto g = lines(l);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_FLOAT_EQ(g[0].startx, 0.0f);
  EXPECT_FLOAT_EQ(g[0].endx, 4.0f);
  EXPECT_FLOAT_EQ(g[1].startx, 8.0f);
  EXPECT_FLOAT_EQ(g[1].endx, 12.0f);
  idelitemlist_impl(&l);
  // Shorter than one period stays whole.
  s.csecdragpos[0] = 7.0f;
  l = dashedcsecline(&s, &c, 1.0f);
  g = lines(l);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_FLOAT_EQ(g[0].endx, 7.0f);
  idelitemlist_impl(&l);

  // Mode 2: the line is carried on 50 pixels before its start and, after
  // a gap of 20, beyond its end.
  s.csecdragmode = 2;
  s.csecdragstart[0] = 0, s.csecdragstart[1] = 0;
  s.csecdragend[0] = 10, s.csecdragend[1] = 0;
  l = dashedcsecline(&s, &c, 1.0f);
  g = lines(l);
  ASSERT_EQ(g.size(), 12u);  // int(50 / 8) dashes on each side
  EXPECT_FLOAT_EQ(g[0].startx, -50.0f);
  EXPECT_FLOAT_EQ(g[6].startx, 30.0f);
  EXPECT_FLOAT_EQ(g[11].endx, 30.0f + 40.0f + 4.0f);
  for (const zgeomline& d : g) EXPECT_FLOAT_EQ(d.starty, 0.0f);
  idelitemlist_impl(&l);
  s.csecdragend[0] = 0.005f;
  EXPECT_EQ(dashedcsecline(&s, &c, 1.0f), nullptr);
}

TEST(SceneGeometry, PlacementAsRenderingMatrix) {
  zmatrix3d t = kIdentity3d;
  t.m[9] = 1, t.m[10] = 2, t.m[11] = 3;
  float m[16];
  transformtoframe(t, m);
  EXPECT_FLOAT_EQ(m[12], 1.0f);
  EXPECT_FLOAT_EQ(m[13], 3.0f);
  EXPECT_FLOAT_EQ(m[14], -2.0f);
  // The rendering frame's matrix is the placement seen in (x, z, -y): a
  // quarter turn about z maps frame x to frame -z.
  const zmatrix3d turn = {{0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0}};
  transformtoframe(turn, m);
  const float fx[3] = {m[0], m[1], m[2]};
  EXPECT_FLOAT_EQ(fx[0], 0.0f);
  EXPECT_FLOAT_EQ(fx[2], -1.0f);
  EXPECT_FLOAT_EQ(m[5], 1.0f);  // frame y (world z) stays
}

TEST(SceneGeometry, DepthRange) {
  const z3dcamera c = testcamera();
  struct Case {
    float nearin, farin, deepest, nearout, farout;
  } cases[] = {
      {5, 100, 0, 5, 100},
      {0.5f, 100, 0, 1, 100},
      {200, 100, 0, 25, 100},
      // Deeper than 1.3 x the distance: the far plane follows the scene.
      {5, 100, 1000, 13, 1300},
      {5, 100, 600, 5, 100},
  };
  for (const Case& k : cases) {
    std::vector<zdrawentry> entries(1);
    entries[0].depth = k.deepest;
    float n = k.nearin, f = k.farin;
    checkMaxVdist(&c, entries, {}, &n, &f);
    EXPECT_FLOAT_EQ(n, k.nearout) << k.nearin << " " << k.deepest;
    EXPECT_FLOAT_EQ(f, k.farout) << k.nearin << " " << k.deepest;
  }
  // A dimension far behind the target counts by its midpoint.
  z3ddim d;
  float far[3];
  for (int i = 0; i < 3; ++i) far[i] = c.target[i] + (c.target[i] - c.eye[i]) * 2.0f;
  for (int i = 0; i < 3; ++i) d.start[i] = d.end[i] = far[i];
  float n = 5, f = 100;
  checkMaxVdist(&c, {}, {&d}, &n, &f);
  EXPECT_NEAR(f, 1.3f * 1500.0f, 1.0f);
}

using SceneMotion = RenderDocTest;

TEST_F(SceneMotion, PendingDeviceMotionMovesTheCameraOnce) {
  carton();
  window800();
  fitcamera3d(doc_, &view_->camera, 800, 600, 0, 0.3f);
  const z3dcamera before = view_->camera;
  EXPECT_FALSE(apply3dmousemotion(doc_, view_));
  // A pan to the side: the target moves, the distance stays.
  iset3dconnexiondata_impl(0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(apply3dmousemotion(doc_, view_));
  EXPECT_FALSE(apply3dmousemotion(doc_, view_));
  float moved = 0;
  for (int i = 0; i < 3; ++i) moved += std::fabs(view_->camera.target[i] - before.target[i]);
  EXPECT_GT(moved, 1.0f);
  EXPECT_NEAR(view_->camera.distance, before.distance, 1e-3f);
  // A turn changes the angles.
  iset3dconnexiondata_impl(0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 0.0f, 1.0f);
  const float azimuth = view_->camera.azimuth;
  EXPECT_TRUE(apply3dmousemotion(doc_, view_));
  EXPECT_NE(view_->camera.azimuth, azimuth);
  // The twist turns the view only where turns follow the distance moved.
  auto twisted = [&] {
    const z3dcamera was = view_->camera;
    iset3dconnexiondata_impl(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 1.0f);
    EXPECT_TRUE(apply3dmousemotion(doc_, view_));
    float change = 0;
    for (int i = 0; i < 3; ++i) change += std::fabs(view_->camera.eye[i] - was.eye[i]);
    change += std::fabs(view_->camera.roll - was.roll);
    return change > 1e-3f;
  };
  state()->rotatebydistance = 0;
  EXPECT_FALSE(twisted());
  state()->rotatebydistance = 1;
  EXPECT_TRUE(twisted());
  state()->rotatebydistance = 0;
  // A fit brings the scene back into the window, and is done once.
  view_->camera.distance *= 10.0f;
  placeeye(&view_->camera);
  iset3dconnexionfit_impl();
  EXPECT_TRUE(apply3dmousemotion(doc_, view_));
  EXPECT_EQ(motion3d().fitrequested, 0);
  EXPECT_LT(view_->camera.distance, 5.0f * before.distance);
  clearmsg();
}

}  // namespace

namespace {

float halftan(const z3dcamera& c) { return std::tan(c.viewangle / 2.0f); }

// A zoomed window's camera: set up from the view's about the zoom point,
// left alone while nothing changes, zoomed on about its centre when the
// magnification changes, set up again on the reset switch.
TEST(ZoomCamera, FollowsTheViewAndTheMagnification) {
  z3dcamera view = testcamera();
  view.perspective = 0;
  setviewmatrix(&view);
  zwnddata_tag w{};
  w.width = 400;
  w.height = 300;
  w.zoom = 2.0f;
  updatezoomcamera(&view, &w);
  const z3dcamera first = w.zoomcamera;
  EXPECT_EQ(first.words[0], 400);
  EXPECT_EQ(first.words[1], 300);
  // The view's 600 rows shown on 300 at twice the size: 4 times narrower.
  EXPECT_NEAR(halftan(first), halftan(view) / 4.0f, 1e-5f);
  EXPECT_FLOAT_EQ(w.lastzoom, 2.0f);
  // About the window centre a parallel camera keeps its target.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(first.target[k], view.target[k], 1e-3f);
  // Nothing changed: nothing moves, even when the view does.
  z3dcamera turned = view;
  turned.azimuth += 0.5f;
  placeeye(&turned);
  setviewmatrix(&turned);
  updatezoomcamera(&turned, &w);
  EXPECT_EQ(std::memcmp(&w.zoomcamera, &first, sizeof first), 0);
  // Twice the magnification: twice narrower again, about the centre.
  w.zoom = 4.0f;
  updatezoomcamera(&view, &w);
  EXPECT_NEAR(halftan(w.zoomcamera), halftan(first) / 2.0f, 1e-5f);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(w.zoomcamera.target[k], first.target[k], 1e-3f);
  // The reset switch takes the view's camera again, here about a point
  // off the centre, which moves the target; the switch is then off.
  w.zoomreset = 1;
  w.zoompointx = 100;
  updatezoomcamera(&turned, &w);
  EXPECT_EQ(w.zoomreset, 0);
  EXPECT_NEAR(w.zoomcamera.azimuth, turned.azimuth, 1e-4f);
  float moved = 0;
  for (int k = 0; k < 3; ++k) moved += std::fabs(w.zoomcamera.target[k] - turned.target[k]);
  EXPECT_GT(moved, 1.0f);
  // A window of no size or without a magnification is left as it is.
  zwnddata_tag none{};
  none.zoom = 2.0f;
  updatezoomcamera(&view, &none);
  EXPECT_EQ(none.zoomcamera.distance, 0.0f);
}

}  // namespace
