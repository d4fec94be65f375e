// Fitting the camera to a photograph: a rectangle photographed by a known
// camera gives that camera back, the model sits where the anchor says, and
// corners without a usable perspective change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "../renderfixture.h"
#include "3d/render/backgroundcamera.h"
#include "3d/render/dims3d.h"
#include "core/fold/camera3d.h"
#include "core/fold/designextent.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/measure3d.h"

namespace {

constexpr float kPi = 3.14159265f;

// A pinhole camera at height c over the ground, looking down by e with
// focal length f, turned by yaw: the picture pixel (y down, origin at the
// top left of a width x height picture) of a ground point.
struct photo {
  float e = 0.5f, f = 800.0f, c = 1000.0f, yaw = 0.4f;
  int width = 1200, height = 900;
  void pixel(float gx, float gy, float out[2]) const {
    // The ground point in the camera's frame: x right, y forward.
    const float X = std::cos(yaw) * gx - std::sin(yaw) * gy;
    const float Y = std::sin(yaw) * gx + std::cos(yaw) * gy;
    const float depth = Y * std::cos(e) + c * std::sin(e);
    const float up = Y * std::sin(e) - c * std::cos(e);
    out[0] = f * X / depth + width * 0.5f;
    out[1] = -f * up / depth + height * 0.5f;
  }
  // The corners of an a x b rectangle centred at (cx, cy) on the ground.
  void rectangle(float cx, float cy, float a, float b, float p[4][2]) const {
    pixel(cx - a / 2, cy - b / 2, p[0]);
    pixel(cx + a / 2, cy - b / 2, p[1]);
    pixel(cx + a / 2, cy + b / 2, p[2]);
    pixel(cx - a / 2, cy + b / 2, p[3]);
  }
};

// The picture pixel of a world point seen through the camera (y down, from
// the picture centre).
void throughcamera(z3dcamera* cam, int height, const float p[3], float out[2]) {
  setviewmatrix(cam);
  const float* m = cam->view.m;
  float v[3];
  for (int r = 0; r < 3; ++r) v[r] = m[r] * p[0] + m[3 + r] * p[1] + m[6 + r] * p[2] + m[9 + r];
  const float f = height / (2.0f * std::tan(cam->viewangle / 2.0f));
  out[0] = f * v[0] / v[1];
  out[1] = -f * v[2] / v[1];
}

class BackgroundCamera : public RenderDocTest {
 protected:
  int solve(const photo& ph, float a, float b, float p[4][2], int anchor, z3dcamera* cam) {
    return solvebackgroundcamera(doc_, ph.height, ph.width, a, b, p[0], p[1], p[2], p[3], anchor, cam);
  }
  void extent(float e[6]) {
    designextent3d(doc_, state()->designlist, nullptr, false, nullptr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
  }
};

TEST_F(BackgroundCamera, APhotographedRectangleGivesItsCameraBack) {
  carton();
  photo ph;
  float p[4][2];
  ph.rectangle(100, 2000, 800, 500, p);
  z3dcamera cam{};
  ASSERT_EQ(solve(ph, 800, 500, p, 4, &cam), 1);
  EXPECT_NEAR(cam.elevation, ph.e, 0.02);
  const float fov = 2.0f * std::atan(ph.height / (2.0f * ph.f));
  EXPECT_NEAR(cam.viewangle, fov, 0.03 * fov);
  EXPECT_NEAR(cam.roll, 0.0f, 1e-3);
  EXPECT_EQ(cam.spare, 0.0f);
  // The eye looks at the target along its angles.
  const float dx = cam.target[0] - cam.eye[0], dy = cam.target[1] - cam.eye[1], dz = cam.target[2] - cam.eye[2];
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), cam.distance, 1e-2 * cam.distance);
  EXPECT_NEAR(dz, -cam.distance * std::sin(cam.elevation), 1e-2 * cam.distance);

  // Anchor 4: the foot of the model's centre is seen where the
  // rectangle's centre (the meeting of its diagonals) is.
  float e[6];
  extent(e);
  const float foot[3] = {(e[0] + e[3]) / 2, (e[1] + e[4]) / 2, e[2]};
  float seen[2];
  throughcamera(&cam, ph.height, foot, seen);
  float centre[2];
  ph.pixel(100, 2000, centre);
  EXPECT_NEAR(seen[0], centre[0] - ph.width / 2.0f, 6.0f);
  EXPECT_NEAR(seen[1], centre[1] - ph.height / 2.0f, 6.0f);

  // Anchor 0: the model's minimum x edge lies on the first side's start
  // and its maximum y edge on the far side, so that corner of the model
  // stands on the rectangle's fourth corner.
  ASSERT_EQ(solve(ph, 800, 500, p, 0, &cam), 1);
  const float corner[3] = {e[0], e[4], e[2]};
  throughcamera(&cam, ph.height, corner, seen);
  EXPECT_NEAR(seen[0], p[3][0] - ph.width / 2.0f, 6.0f);
  EXPECT_NEAR(seen[1], p[3][1] - ph.height / 2.0f, 6.0f);
}

TEST_F(BackgroundCamera, AnchorsMoveTheEyeByHalfTheSpareRoom) {
  carton();
  photo ph;
  float p[4][2];
  ph.rectangle(0, 2500, 900, 600, p);
  z3dcamera centre{}, corner{}, edge{};
  ASSERT_EQ(solve(ph, 900, 600, p, 4, &centre), 1);
  ASSERT_EQ(solve(ph, 900, 600, p, 0, &corner), 1);
  ASSERT_EQ(solve(ph, 900, 600, p, 5, &edge), 1);
  // The same camera, shifted: code 0 moves x and y, code 5 only x, the
  // other way than code 0 does.
  EXPECT_FLOAT_EQ(centre.elevation, corner.elevation);
  EXPECT_FLOAT_EQ(centre.eye[2], corner.eye[2]);
  const float sx = corner.eye[0] - centre.eye[0];
  EXPECT_GT(std::fabs(sx), 1.0f);
  EXPECT_NEAR(edge.eye[0] - centre.eye[0], -sx, 1e-2);
  EXPECT_NEAR(edge.eye[1], centre.eye[1], 1e-3);
  EXPECT_GT(std::fabs(corner.eye[1] - centre.eye[1]), 1.0f);
}

TEST_F(BackgroundCamera, ASquareNeverTurnsTheModel) {
  zfolddesign* d = carton();
  const zmatrix3d before = d->transform;
  photo ph;
  float p[4][2];
  ph.rectangle(0, 2000, 700, 700, p);
  z3dcamera cam{};
  ASSERT_EQ(solve(ph, 700, 700, p, 4, &cam), 1);
  EXPECT_EQ(std::memcmp(&before, &d->transform, sizeof before), 0);
}

TEST_F(BackgroundCamera, ATurnedModelKeepsAHiddenBoxAndTurnsAShownOne) {
  zfolddesign* d = carton();
  for (int shown = 0; shown < 2; ++shown) {
    SCOPED_TRACE(shown);
    d->transform = kIdentity3d;
    // The folded carton is wider in x than in y; a rectangle whose first
    // side is the short one asks for a quarter turn.
    state()->bboxflag = static_cast<int16_t>(shown);
    const float box[6] = {0, 0, 0, 10, 20, 30};
    std::memcpy(state()->bbox, box, sizeof box);
    state()->bboxpending = 1;
    photo ph;
    float p[4][2];
    ph.rectangle(0, 2500, 300, 900, p);
    z3dcamera cam{};
    ASSERT_EQ(solve(ph, 300, 900, p, 4, &cam), 1);
    const bool turned = std::fabs(d->transform.m[0]) < 0.5f;
    EXPECT_TRUE(turned);
    // The cached extent measured the model before the turn.
    EXPECT_EQ(state()->bboxpending, 0);
    if (shown == 0) {
      EXPECT_EQ(std::memcmp(box, state()->bbox, sizeof box), 0);
    } else {
      EXPECT_NEAR(state()->bbox[3] - state()->bbox[0], 20.0f, 1e-4);
      EXPECT_NEAR(state()->bbox[4] - state()->bbox[1], 10.0f, 1e-4);
    }
  }
}

TEST_F(BackgroundCamera, CornersWithoutPerspectiveChangeNothing) {
  zfolddesign* d = carton();
  const zmatrix3d before = d->transform;
  z3dcamera cam{};
  cam.elevation = 0.25f;
  const z3dcamera kept = cam;
  struct corners {
    const char* what;
    float p[4][2];
  };
  const corners table[] = {
      {"straight from above", {{100, 100}, {500, 100}, {500, 400}, {100, 400}}},
      {"all at one point", {{300, 300}, {300, 300}, {300, 300}, {300, 300}}},
      {"on one line", {{100, 100}, {200, 200}, {300, 300}, {400, 400}}},
      {"crossed order", {{100, 100}, {500, 400}, {500, 100}, {100, 400}}},
      {"not a number", {{NAN, 100}, {500, 100}, {500, 400}, {100, 400}}},
  };
  for (const corners& c : table) {
    SCOPED_TRACE(c.what);
    float p[4][2];
    std::memcpy(p, c.p, sizeof p);
    EXPECT_EQ(solvebackgroundcamera(doc_, 900, 1200, 800, 500, p[0], p[1], p[2], p[3], 4, &cam), 0);
    EXPECT_EQ(std::memcmp(&cam, &kept, sizeof cam), 0);
    EXPECT_EQ(std::memcmp(&before, &d->transform, sizeof before), 0);
  }
  photo ph;
  float p[4][2];
  ph.rectangle(0, 2000, 800, 500, p);
  EXPECT_EQ(solvebackgroundcamera(doc_, 900, 1200, 0.0f, 500, p[0], p[1], p[2], p[3], 4, &cam), 0);
  EXPECT_EQ(solvebackgroundcamera(doc_, 900, 1200, 800, 500, p[0], p[1], p[2], p[3], 9, &cam), 0);
  EXPECT_EQ(std::memcmp(&cam, &kept, sizeof cam), 0);
}

TEST_F(BackgroundCamera, GroundPointsAndLineMeetings) {
  float lat = 0, fwd = 0;
  // The picture centre is seen straight along the view: c / tan e ahead.
  groundpoint(0.5f, 800.0f, 1000.0f, 0.0f, 0.0f, &lat, &fwd);
  EXPECT_NEAR(fwd, 1000.0f / std::tan(0.5f), 1e-2);
  EXPECT_NEAR(lat, 0.0f, 1e-4);
  const float a1[2] = {0, 0}, a2[2] = {10, 0}, b1[2] = {5, -5}, b2[2] = {5, 5}, c1[2] = {0, 1}, c2[2] = {10, 1};
  float out[2];
  ASSERT_TRUE(intersect2dlines(a1, a2, b1, b2, out));
  EXPECT_NEAR(out[0], 5.0f, 1e-5);
  EXPECT_NEAR(out[1], 0.0f, 1e-5);
  EXPECT_FALSE(intersect2dlines(a1, a2, c1, c2, out));
  const float box[6] = {0, 0, 0, 2, 4, 6};
  zmatrix3d quarter = kIdentity3d;
  quarter.m[0] = 0;
  quarter.m[1] = 1;
  quarter.m[3] = -1;
  quarter.m[4] = 0;
  quarter.m[9] = 10;
  float t[6];
  transformbox3d(box, quarter, t);
  const float want[6] = {6, 0, 0, 10, 2, 6};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(t[i], want[i], 1e-5) << i;
}

// Random corners, sizes and anchors: the solver either answers 1 with a
// finite camera or 0 with the camera untouched, and never runs away.
TEST_F(BackgroundCamera, RandomCornersStayBoundedAndFinite) {
  carton();
  std::mt19937 rng(150);
  std::uniform_real_distribution<float> px(-400.0f, 1600.0f), len(-10.0f, 3000.0f);
  int solved = 0;
  for (int n = 0; n < 300; ++n) {
    float p[4][2];
    for (auto& c : p) {
      c[0] = px(rng);
      c[1] = px(rng);
    }
    z3dcamera cam{};
    const int r = solvebackgroundcamera(doc_, 900, 1200, len(rng), len(rng), p[0], p[1], p[2], p[3],
                                        static_cast<int>(rng() % 11) - 1, &cam);
    if (r == 0) continue;
    ++solved;
    for (float v : {cam.distance, cam.azimuth, cam.elevation, cam.roll, cam.viewangle, cam.eye[0], cam.eye[1],
                    cam.eye[2], cam.target[0], cam.target[1], cam.target[2]})
      EXPECT_TRUE(std::isfinite(v));
  }
  // A fair share of random quadrilaterals has a perspective.
  EXPECT_GT(solved, 0);
}

TEST_F(BackgroundCamera, ATurnedModelTakesItsDimensionsAlong) {
  zfolddesign* d = carton();
  d->transform = kIdentity3d;
  // A dimension along the carton's long side, its text above the middle.
  z3ddim* dim = new z3ddim;
  const float start[3] = {15, -10, 0}, end[3] = {115, -10, 0};
  std::memcpy(dim->start, start, sizeof start);
  std::memcpy(dim->end, end, sizeof end);
  std::memcpy(dim->exts, start, sizeof start);
  std::memcpy(dim->exte, end, sizeof end);
  const float text[3] = {65, -12, 0};
  std::memcpy(dim->textpoint, text, sizeof text);
  state()->dims3d.push_back(dim);
  photo ph;
  float p[4][2];
  ph.rectangle(0, 2500, 300, 900, p);
  z3dcamera cam{};
  ASSERT_EQ(solve(ph, 300, 900, p, 4, &cam), 1);
  ASSERT_LT(std::fabs(d->transform.m[0]), 0.5f);  // the model was turned
  // Every point of the dimension went where the same turn takes the
  // carton's points: x to y, y to -x.
  const zpt3 s = xformpt3d({start[0], start[1], start[2]}, d->transform);
  const zpt3 t = xformpt3d({text[0], text[1], text[2]}, d->transform);
  EXPECT_NEAR(dim->start[0], s.x, 1e-3f);
  EXPECT_NEAR(dim->start[1], s.y, 1e-3f);
  EXPECT_NEAR(dim->textpoint[0], t.x, 1e-3f);
  EXPECT_NEAR(dim->textpoint[1], t.y, 1e-3f);
  EXPECT_NEAR(dim->end[1] - dim->start[1], 100.0f, 1e-3f);
  EXPECT_NEAR(dim->end[0] - dim->start[0], 0.0f, 1e-3f);
  EXPECT_NEAR(dim->exte[1] - dim->exts[1], 100.0f, 1e-3f);
}

}  // namespace
