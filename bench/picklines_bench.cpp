// Picking lines in a scene of many folded cartons: the outline line of a
// face under the cursor, and the construction line under it, through the
// index of the scene's boxes. Every size is timed in each iteration, one
// after the other, so the shared machine's load meets them alike:
// "growth" is the time of a pick among 1,000 cartons over that among 10
// (the index keeps it near the depth of its tree: target 3 at most), and
// "x_walk" the pick that walks every face of the 1,000 over the indexed one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/facebends.h"
#include "core/fold/pick3d.h"
#include "core/fold/pickindex.h"
#include "core/fold/picklines.h"
#include "core/fold/picture3d.h"
#include "foldfixture.h"

namespace {

constexpr float kSpacing = 150.0f;
constexpr int kColumns = 32;

// Looking along +y over the grid of cartons, 2,000 pixels square: the
// same view for every size, so only the number of cartons differs.
z3dcamera gridcamera() {
  z3dcamera c{};
  c.words[0] = 2000;
  c.words[1] = 2000;
  c.distance = 2600.0f;
  c.viewangle = 1.5707964f;
  c.view = kIdentity3d;
  return c;
}

// n tube cartons, folded, in rows of 32 across the view; four
// construction lines on each, along its first panel's edges.
struct scene {
  foldbench::document d;
  std::vector<z3dconline> lines;
  z3dconlinelist lists[3] = {};
  zpickindex* faces = nullptr;
  zpickindex* conlines = nullptr;
  float cursor[2] = {0, 0};
  explicit scene(int n) {
    for (int k = 0; k < n; ++k) {
      zfolddesign* design = foldbench::tubecarton(d.doc, 0.5f);
      const float dx = kSpacing * static_cast<float>(k % kColumns) - 2400.0f;
      const float dz = kSpacing * static_cast<float>(k / kColumns) - 2400.0f;
      for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
        f->facetransform.m[9] += dx;
        f->facetransform.m[11] += dz;
      }
      zfoldface* panel = design->facelist->next;
      const float corners[4][2] = {{15, 0}, {115, 0}, {115, 40}, {15, 40}};
      for (int e = 0; e < 4; ++e) {
        z3dconline l{};
        l.design = design;
        l.face = panel;
        for (int end = 0; end < 2; ++end) {
          zpt3 p{}, nn{};
          getfacepoint3d(design, panel, corners[(e + end) % 4], &p, &nn);
          l.ends[end][0] = p.x;
          l.ends[end][1] = p.y - 0.5f;
          l.ends[end][2] = p.z;
        }
        lines.push_back(l);
      }
    }
    lists[0] = {lines.data(), static_cast<int32_t>(lines.size())};
    faces = buildfacepickindex(d.doc);
    conlines = buildconlinepickindex(lists);
    // A third of the way along the first carton's first construction line.
    z3dcamera c = gridcamera();
    const float p[3] = {(2 * lines[0].ends[0][0] + lines[0].ends[1][0]) / 3,
                        (2 * lines[0].ends[0][1] + lines[0].ends[1][1]) / 3,
                        (2 * lines[0].ends[0][2] + lines[0].ends[1][2]) / 3};
    projectpoint3d(&c, p, cursor);
  }
  ~scene() {
    freepickindex(&faces);
    freepickindex(&conlines);
  }
  scene(const scene&) = delete;
  scene& operator=(const scene&) = delete;
  int pick(bool indexed) {
    z3dcamera c = gridcamera();
    zpickline r[6];
    return picklines(d.doc, &c, 3.0f, 0.0f, cursor[0], cursor[1], false, r, indexed ? faces : nullptr);
  }
  float pickcon(bool indexed) {
    z3dcamera c = gridcamera();
    const z3dconline* line = nullptr;
    int kind = -1;
    return pickconline(&c, lists, 3.0f, 0.0f, cursor[0], cursor[1], 2, nullptr, &line, nullptr, &kind,
                       indexed ? conlines : nullptr);
  }
};

template <typename F>
double timed(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PickLinesGrowth(benchmark::State& state) {
  std::unique_ptr<scene> s[3] = {std::make_unique<scene>(10), std::make_unique<scene>(100),
                                 std::make_unique<scene>(1000)};
  double t[3] = {0, 0, 0}, walk = 0;
  int found = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      setcurdoc(s[k]->d.doc);
      t[k] += timed([&] { found += s[k]->pick(true); });
    }
    walk += timed([&] { benchmark::DoNotOptimize(s[2]->pick(false)); });
  }
  state.counters["growth"] = t[2] / t[0];
  state.counters["growth_100"] = t[1] / t[0];
  state.counters["x_walk"] = t[2] > 0 ? walk / t[2] : 0;
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations()) / 3.0;
}
BENCHMARK(BM_PickLinesGrowth)->Unit(benchmark::kMicrosecond);

void BM_PickConlineGrowth(benchmark::State& state) {
  std::unique_ptr<scene> s[3] = {std::make_unique<scene>(10), std::make_unique<scene>(100),
                                 std::make_unique<scene>(1000)};
  double t[3] = {0, 0, 0}, walk = 0;
  int found = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      setcurdoc(s[k]->d.doc);
      t[k] += timed([&] { found += s[k]->pickcon(true) < 1e10f ? 1 : 0; });
    }
    walk += timed([&] { benchmark::DoNotOptimize(s[2]->pickcon(false)); });
  }
  state.counters["growth"] = t[2] / t[0];
  state.counters["growth_100"] = t[1] / t[0];
  state.counters["x_walk"] = t[2] > 0 ? walk / t[2] : 0;
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations()) / 3.0;
}
BENCHMARK(BM_PickConlineGrowth)->Unit(benchmark::kMicrosecond);

}  // namespace
