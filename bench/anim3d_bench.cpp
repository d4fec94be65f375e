// The in-between poses of an animation over 10, 100 and 1,000 tube cartons
// (counter "us_per_design": at 1,000 within 1.5 times that at 100), and the
// camera fit to a photograph against the same sweep written out plainly
// (the fit at most 1.2 times the plain sweep's time, same cameras).
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "3d/render/animtimeline.h"
#include "3d/render/backgroundcamera.h"
#include "bench/foldfixture.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"

namespace {

// count cartons, and two frames between which each carton turns, moves
// and refolds its creases.
struct animscene {
  // Declared first because doc is initialised from it. The destructor body runs before the members
  // go, so both frames are freed while the document still stands.
  foldbench::document d;
  zdoc_tag* doc = d.doc;
  z3dchange* a = nullptr;
  z3dchange* b = nullptr;
  explicit animscene(int count) {
    a = newchange();
    b = newchange();
    for (int i = 0; i < count; ++i) {
      zfolddesign* c = foldbench::tubecarton(doc);
      z3dchangedesign* ea = adddesignchange(a, c);
      z3dchangedesign* eb = adddesignchange(b, c);
      ea->placement = kIdentity3d;
      // Rows of ten, 400 apart: carton 23 lands at 1200, 800.
      ea->placement.m[9] = 400.0f * static_cast<float>(i % 10);
      ea->placement.m[10] = 400.0f * static_cast<float>(i / 10);
      // A quarter turn about z and a lift.
      eb->placement = {{0, 1, 0, -1, 0, 0, 0, 0, 1, ea->placement.m[9], ea->placement.m[10], 200}};
      for (zfold* f = c->foldlist; f != nullptr; f = f->masterlink) {
        // The two frames give every fold opposite values, so no crease stays still between them.
        addfoldchange(a, c, f, 3.0f, 0, 0);
        addfoldchange(b, c, f, -3.0f, 0, 0);
      }
    }
  }
  ~animscene() {
    freechange(&a);
    freechange(&b);
  }
};

void BM_FrameInterpolation(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  animscene s(n);
  float f = 0.0f;
  for (auto _ : state) {
    // Steps through the fractions and wraps to 0 past 1, so successive rounds ask for different
    // poses.
    f += 0.01f;
    if (f > 1.0f) f = 0.0f;
    interpolateframe3d(s.doc, s.a, s.b, f);
    benchmark::ClobberMemory();
  }
  foldbench::perunit(state, "us_per_design", n * 1e-6);
}
BENCHMARK(BM_FrameInterpolation)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The corners of a 900 x 600 rectangle photographed from 1000 up, 0.5
// down, turned by 0.4, in a 1200 x 900 picture.
struct photo {
  float p[4][2];
  photo() {
    const float e = 0.5f, f = 800.0f, c = 1000.0f, yaw = 0.4f;
    const float g[4][2] = {{-450, 1700}, {450, 1700}, {450, 2300}, {-450, 2300}};
    for (int i = 0; i < 4; ++i) {
      const float X = std::cos(yaw) * g[i][0] - std::sin(yaw) * g[i][1];
      const float Y = std::sin(yaw) * g[i][0] + std::cos(yaw) * g[i][1];
      // Distance along the view and height across it for an eye at height c looking down by e. The
      // first corner gives depth 1700 and up -211, so it lands near (93, 549) in the picture.
      const float depth = Y * std::cos(e) + c * std::sin(e);
      const float up = Y * std::sin(e) - c * std::cos(e);
      p[i][0] = f * X / depth + 600.0f;
      p[i][1] = -f * up / depth + 450.0f;
    }
  }
};

// The sweep as it reads: two passes of 401 steps, each step rebuilding the
// corners, the camera and the ground sides. Gives the elevation found.
float plainsweep(const float pic[4][2], float a, float b, int width, int height) {
  struct v2 {
    float x, y;
  };
  auto meet = [](v2 p1, v2 p2, v2 q1, v2 q2, v2* out) {
    const float a1[2] = {p1.x, p1.y}, a2[2] = {p2.x, p2.y}, b1[2] = {q1.x, q1.y}, b2[2] = {q2.x, q2.y};
    float r[2];
    if (!intersect2dlines(a1, a2, b1, b2, r)) return false;
    *out = {r[0], r[1]};
    return true;
  };
  auto dist = [](v2 p, v2 q) { return std::hypot(p.x - q.x, p.y - q.y); };
  auto turn = [](v2 p, float t) { return v2{std::cos(t) * p.x - std::sin(t) * p.y, std::sin(t) * p.x + std::cos(t) * p.y}; };
  v2 P[4];
  for (int i = 0; i < 4; ++i) P[i] = {pic[i][0] - width * 0.5f, pic[i][1] - height * 0.5f};
  const v2 F{(P[0].x + P[1].x + P[2].x + P[3].x) / 4, (P[0].y + P[1].y + P[2].y + P[3].y) / 4};
  v2 mids[4];
  for (int i = 0; i < 4; ++i) mids[i] = {(P[i].x + P[(i + 1) % 4].x) / 2, (P[i].y + P[(i + 1) % 4].y) / 2};
  // Where the two pairs of opposite sides meet: the vanishing points. If either pair does not meet
  // there is no fit, and the result is 0.
  v2 V1, V2;
  if (!meet(P[0], P[1], P[3], P[2], &V1) || !meet(P[1], P[2], P[0], P[3], &V2)) return 0;
  const bool lr = V1.x > V2.x;
  const float N = dist(F, V1), M = dist(F, V2);
  float O = std::fmin(3.0f, std::fmax(1.04f, 0.05f * (M + N) * (M + N) / (M * N)));
  // Sides of 900 and 600 give 300 / 1500 = 0.2, so only the given order is tried; sides further
  // apart in length are also tried swapped.
  const bool apart = std::fabs(a - b) / (a + b) > 0.25f;
  // The scale s runs from 1/O towards O squared: with O at its least, 1.04, from 0.96 to 1.08.
  const float q = 1 / O, r = O * O - q;
  float best = 100, bests = 1, elevation = 0;
  for (int i = 0; i <= 1; ++i)
    for (int j = 0; j <= 400; ++j) {
      // The last step of a pass goes back to the best scale so far, so the elevation left at the
      // end is that of the best step, not of the end of the range.
      const float s = j == 400 ? bests : j / 400.0f * r + q;
      v2 v1 = V1, v2_ = V2;
      // Only the vanishing point further from the centre moves, along its line from F.
      v2& far = M > N ? v2_ : v1;
      far = {F.x + (far.x - F.x) * s, F.y + (far.y - F.y) * s};
      v2 c[4];
      // Each corner is rebuilt from lines through the fixed side middles; at s = 1 the picture's
      // own corners come back.
      if (!meet(v1, mids[0], v2_, mids[3], &c[0]) || !meet(v1, mids[0], v2_, mids[1], &c[1]) ||
          !meet(v1, mids[2], v2_, mids[1], &c[2]) || !meet(v1, mids[2], v2_, mids[3], &c[3]))
        continue;
      // Must follow the corners, which pair v1 with middles 0 and 2. From here v1 is the left
      // point, so roll is the horizon's tilt.
      if (lr) std::swap(v1, v2_);
      const float roll = std::atan2(v2_.y - v1.y, v2_.x - v1.x);
      const v2 t1 = turn(v1, -roll), t2 = turn(v2_, -roll);
      // For vanishing points of square directions k is the squared sine of the elevation: 0.5 down
      // gives about 0.23.
      const float h = (t1.y + t2.y) / 2, k = -h * h / (t1.x * t2.x);
      // Written negated so that a NaN fails too. Unlike a missed corner, this ends the whole
      // sweep.
      if (!(k <= 0.95f && k >= 0.0001f)) return 0;
      const float e = std::atan(std::sqrt(k) / std::sqrt(1 - k)), f = -h / std::tan(e);
      v2 g[4];
      for (int n = 0; n < 4; ++n) {
        const v2 p = turn(c[n], -roll);
        groundpoint(e, f, 1000.0f, p.x, p.y, &g[n].x, &g[n].y);
      }
      const float l1 = dist(g[0], g[1]), l2 = dist(g[1], g[2]);
      // Zero when the ground sides have the ratio a to b, as 900 / 900 - 600 / 600.
      float mm = std::fabs(a / l1 - b / l2);
      if (apart) mm = std::fmin(mm, std::fabs(b / l1 - a / l2));
      if (mm < best) {
        best = mm;
        bests = s;
      }
      elevation = e;
    }
  return elevation;
}

void BM_BackgroundCameraFit(benchmark::State& state) {
  foldbench::document d;
  foldbench::tubecarton(d.doc);
  const photo ph;
  z3dcamera cam{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        solvebackgroundcamera(d.doc, 900, 1200, 900, 600, ph.p[0], ph.p[1], ph.p[2], ph.p[3], 4, &cam));
  }
  state.counters["elevation"] = cam.elevation;
}
BENCHMARK(BM_BackgroundCameraFit)->Unit(benchmark::kMicrosecond);

void BM_BackgroundCameraPlainSweep(benchmark::State& state) {
  const photo ph;
  float e = 0;
  for (auto _ : state) {
    e = plainsweep(ph.p, 900, 600, 1200, 900);
    benchmark::DoNotOptimize(e);
  }
  // Reported by both fits, so that their cameras can be compared as well as their times.
  state.counters["elevation"] = e;
}
BENCHMARK(BM_BackgroundCameraPlainSweep)->Unit(benchmark::kMicrosecond);

}  // namespace
