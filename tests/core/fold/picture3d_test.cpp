// Projection of scene points through a camera, box handle points, the
// plane under a pixel and the rendered view as a packed bitmap.
#include "core/fold/picture3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/modelediting.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "korvid/dib.h"

namespace {

// A parallel camera looking along +y from the origin, 90 degrees wide.
z3dcamera camera(int w, int h) {
  z3dcamera c{};
  c.words[0] = w;
  c.words[1] = h;
  c.distance = 100.0f;
  c.viewangle = 1.5707964f;
  c.view = kIdentity3d;
  c.perspective = 0;
  return c;
}

TEST(Picture3d, ZeroSizedCameraProjectsAsAHundredSquare) {
  z3dcamera c = camera(0, 0);
  const float p[3] = {0, 50, 0};
  float s[2];
  EXPECT_FLOAT_EQ(projectpoint3d(&c, p, s), 50.0f);
  EXPECT_EQ(c.words[0], 100);
  EXPECT_EQ(c.words[1], 100);
  EXPECT_NEAR(s[0], 50.0f, 1e-4f);
  EXPECT_NEAR(s[1], 50.0f, 1e-4f);
  // Half the distance to the side is a quarter of the window off centre.
  const float q[3] = {50, 10, 50};
  projectpoint3d(&c, q, s);
  EXPECT_NEAR(s[0], 75.0f, 1e-3f);
  EXPECT_NEAR(s[1], 25.0f, 1e-3f);
  // In perspective the depth scales the point.
  c.perspective = 1;
  const float r[3] = {50, 200, 0};
  projectpoint3d(&c, r, s);
  EXPECT_NEAR(s[0], 62.5f, 1e-3f);
}

TEST(Picture3d, BoxHandlePoints) {
  z3dcamera c = camera(200, 100);
  std::vector<float> screen(52, -7.0f), pts(78, -7.0f);
  EXPECT_EQ(boxhandlepoints(&c, 0, 0, 0, 10, 20, 30, false, nullptr, screen.data(), pts.data()), 20);
  for (int k = 40; k < 52; ++k) EXPECT_EQ(screen[k], -7.0f) << k;
  for (int k = 60; k < 78; ++k) EXPECT_EQ(pts[k], -7.0f) << k;
  // 3 (x1, my, z0), 9 (x1, y0, mz), 17 as 5 with z1.
  EXPECT_EQ(pts[9], 10.0f);
  EXPECT_EQ(pts[10], 10.0f);
  EXPECT_EQ(pts[11], 0.0f);
  EXPECT_EQ(pts[27], 10.0f);
  EXPECT_EQ(pts[28], 0.0f);
  EXPECT_EQ(pts[29], 15.0f);
  EXPECT_EQ(pts[51], 5.0f);
  EXPECT_EQ(pts[52], 20.0f);
  EXPECT_EQ(pts[53], 30.0f);
  zmatrix3d move = kIdentity3d;
  move.m[9] = 1.0f;
  EXPECT_EQ(boxhandlepoints(&c, 0, 0, 0, 10, 20, 30, true, &move, screen.data(), pts.data()), 26);
  // 25 (mx, y1, mz), moved by 1 along x.
  EXPECT_EQ(pts[75], 6.0f);
  EXPECT_EQ(pts[76], 20.0f);
  EXPECT_EQ(pts[77], 15.0f);
  float s[2];
  const float p25[3] = {6, 20, 15};
  projectpoint3d(&c, p25, s);
  EXPECT_EQ(screen[50], s[0]);
  EXPECT_EQ(screen[51], s[1]);
}

TEST(Picture3d, PlaneUnderThePixel) {
  z3dcamera c = camera(100, 100);
  // The plane y = 40 under the window's centre and a corner.
  const float q[3] = {0, 40, 0}, n[3] = {0, 1, 0};
  float out[3];
  ASSERT_TRUE(pickonplane(&c, q, n, 50, 50, out));
  EXPECT_NEAR(out[0], 0.0f, 1e-4f);
  EXPECT_NEAR(out[1], 40.0f, 1e-4f);
  ASSERT_TRUE(pickonplane(&c, q, n, 100, 0, out));
  EXPECT_NEAR(out[0], 100.0f, 1e-3f);
  EXPECT_NEAR(out[2], 100.0f, 1e-3f);
  // The pixel projects back where it was picked.
  float s[2];
  projectpoint3d(&c, out, s);
  EXPECT_NEAR(s[0], 100.0f, 1e-3f);
  EXPECT_NEAR(s[1], 0.0f, 1e-3f);
  // Behind a perspective camera.
  c.perspective = 1;
  const float behind[3] = {0, -300, 0};
  EXPECT_FALSE(pickonplane(&c, behind, n, 50, 50, out));
  EXPECT_TRUE(pickonplane(&c, q, n, 50, 50, out));
}

TEST(Picture3d, PackedBitmapRowsArePaddedBottomFirstAndBlueFirst) {
  zimageitem* image = newimage(3, 2, 24, 100, 2);
  ASSERT_NE(image, nullptr);
  const uint8_t top[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const uint8_t bottom[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  putimagerowpixels(image, 0, top);
  putimagerowpixels(image, 1, bottom);
  zdibblock* dib = picturetodib(image);
  ASSERT_NE(dib, nullptr);
  zdiblayout l{};
  ASSERT_TRUE(diblayout(dib, &l));
  EXPECT_EQ(l.width, 3);
  EXPECT_EQ(l.height, 2);
  EXPECT_EQ(l.bits, 24);
  EXPECT_EQ(l.stride, 12);
  ASSERT_EQ(dib->bytes.size(), 40u + 24u);
  const uint8_t* rows = dib->bytes.data() + l.bitsoffset;
  const uint8_t want[24] = {30, 20, 10, 60, 50, 40, 90, 80, 70, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0};
  EXPECT_EQ(std::memcmp(rows, want, 24), 0);
  freedib(dib);
  destroyimageitem(&image);
  EXPECT_EQ(picturetodib(nullptr), nullptr);
}

TEST(Picture3d, BitmapOfNothingIsRefused) {
  clearmsg();
  EXPECT_EQ(iCreate3DDIBBitmap_impl(nullptr, nullptr, 10, 10, 0, 0), nullptr);
  EXPECT_TRUE(msgis("PICSIZ"));
  zdoc_tag doc{};
  EXPECT_EQ(iCreate3DDIBBitmap_impl(&doc, nullptr, 0, 0, 0, 0), nullptr);
  clearmsg();
}

}  // namespace

#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/model/extent.h"
#include "foldfixture.h"

namespace {

class ScreenExtent : public FoldDocTest {};

TEST_F(ScreenExtent, APlacedModelsVerticesThroughItsPlacement) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  z3dmodel m;
  z3dmesh part;
  part.vertices = {0, 10, 0, 5, 20, 3};
  m.meshes.push_back(part);
  state()->scene.models.push_back(m);
  d->model = 1;
  d->transform.m[9] = 100.0f;
  z3dcamera c = camera(100, 100);
  zsize_tag e;
  clearextent(&e);
  float least = 1e30f;
  designscreenextent(doc_, &c, d, &e, &least);
  EXPECT_FLOAT_EQ(e.xmin, 100.0f);
  EXPECT_FLOAT_EQ(e.xmax, 105.0f);
  EXPECT_FLOAT_EQ(e.ymin, 0.0f);
  EXPECT_FLOAT_EQ(e.ymax, 3.0f);
  EXPECT_FLOAT_EQ(least, 10.0f);
  // In perspective the screen plane shrinks with the depth.
  c.perspective = 1;
  clearextent(&e);
  designscreenextent(doc_, &c, d, &e, &least);
  EXPECT_FLOAT_EQ(e.xmin, 105.0f * 100.0f / 20.0f);
  EXPECT_FLOAT_EQ(e.xmax, 100.0f * 100.0f / 10.0f);
}

TEST_F(ScreenExtent, AFacePointOnEitherSurfaceOfTheBoard) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->reals3[1] = 2.0f;
  zfoldface* f = d->facelist;
  // The face stood up facing the camera, 50 ahead of it.
  f->facetransform = {{1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 50, 0}};
  z3dcamera c = camera(100, 100);
  const float p[2] = {4, 6};
  zpt3 q{}, n{};
  getfacepoint3d(d, f, p, &q, &n);
  float front[2], back[2], plain[2];
  const float at[3] = {q.x, q.y, q.z};
  projectpoint3d(&c, at, plain);
  const float df = facepointtoscreen(&c, d, f, false, p, front);
  const float db = facepointtoscreen(&c, d, f, true, p, back);
  EXPECT_NEAR(df - q.y, n.y, 1e-4f);
  EXPECT_NEAR(db - q.y, -n.y, 1e-4f);
  EXPECT_NEAR(front[0], plain[0], 1e-4f);
  EXPECT_NEAR(front[1], plain[1], 1e-4f);
}

}  // namespace
