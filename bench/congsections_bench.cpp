// Classes of congruent sub-sections: a sheet of 10, 100 and 1,000 one-ups of
// a carton outline (every other one turned by half a turn), sorted into
// classes with rotation and mirroring allowed. The target is a time per
// one-up at 1,000 within 2 times that at 100 (the ratio counter of
// BM_CongSectionsScaling).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/congruentsections.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// The outline of a tuck-end carton blank: panels, flaps and tucks, 14 sides.
const float kCarton[][2] = {{0, 0},     {60, 0},    {60, -20},  {100, -20}, {100, 0},  {160, 0},  {160, 90},
                            {150, 110}, {110, 110}, {100, 90},  {60, 90},   {55, 130}, {5, 130},  {0, 90}};
// The corners are also the sides: row 13, (0, 90), joins back to row 0, so the outline closes
// without repeating its first point.
constexpr int kCorners = sizeof kCarton / sizeof kCarton[0];

struct zsheet {
  zdoc_tag doc{};
  zenviron env{};
  explicit zsheet(int count) {
    if (!gwork) initcore();
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    // The smallest square grid that holds count: 10 one-ups give 4 columns, 1,000 give 32.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int k = 0; k < count; ++k) {
      const std::string name = "U" + std::to_string(k + 1);
      zitemtree* up = newnamedtreenode(name.c_str());
      // Each one-up has a number of its own, 10 for the first and 10,000 for the 1,000th; the
      // int16_t cast limits how far count can grow.
      up->firstnum = up->lastnum = static_cast<int16_t>(10 + k * 10);
      ijointree_impl(up, doc.rootsection);
      const float ox = static_cast<float>(k % columns) * 200.0f, oy = static_cast<float>(k / columns) * 200.0f;
      const bool turned = k % 2 == 1;
      for (int i = 0; i < kCorners; ++i) {
        const float* a = kCarton[i];
        const float* b = kCarton[(i + 1) % kCorners];
        auto place = [&](const float* p) {
          // The half turn maps the outline's box, 0 to 160 by -20 to 130, onto itself: corner (60,
          // -20) lands at (100, 130). Turned one-ups so keep to their 200 by 200 cell.
          return turned ? zcoord_tag{ox + 160 - p[0], oy + 110 - p[1]} : zcoord_tag{ox + p[0], oy + p[1]};
        };
        const zcoord_tag p = place(a), q = place(b);
        zlineitem* l = newlinexy(p.x, p.y, q.x, q.y);
        l->itemnum = static_cast<uint16_t>(100 * (i + 1));
        l->typecode = 1;
        additemnode(&doc, l, up, nullptr);
      }
    }
    initenviron(&doc, doc.rootsection, &env);
    initenviron(&doc, doc.rootsection, &doc.workenv);
    saved = getcurdoc();
    setcurdoc(&doc);
  }
  // The former document becomes current again before this one is freed. Sheets alive together must
  // go in reverse order of building, as locals do, since each saved the one before it.
  ~zsheet() {
    setcurdoc(saved);
    freedoc(&doc);
  }
  zdoc_tag* saved = nullptr;
};

zcongsettings settings() {
  zcongsettings s{};
  s.rotate = s.mirror = s.plainmirror = 1;
  s.tolerance = 0.0254f;
  return s;
}

// Mean seconds of one search over a sheet already built; freeing the class list is inside the
// timed span.
double secondsfor(zsheet& sheet, int rounds) {
  const zcongsettings s = settings();
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    zrepeatgroup* classes = nullptr;
    findcongsections(&sheet.env, &s, &classes);
    benchmark::DoNotOptimize(classes);
    freerepeatlist(&classes);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_CongSections(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  zsheet sheet(count);
  const zcongsettings s = settings();
  int classes = 0;
  for (auto _ : state) {
    zrepeatgroup* list = nullptr;
    findcongsections(&sheet.env, &s, &list);
    classes = 0;
    for (zrepeatgroup* c = list; c != nullptr; c = c->next) ++classes;
    freerepeatlist(&list);
  }
  state.counters["classes"] = classes;
  // Inverted rate, so it reads as seconds per one-up: 50 ms an iteration at 1,000 one-ups shows as
  // 50 microseconds.
  state.counters["per_oneup"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_CongSections)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Time per one-up at 1,000 over that at 100, measured side by side.
void BM_CongSectionsScaling(benchmark::State& state) {
  // Built before the loop, so that only the searches are timed.
  zsheet small(100), large(1000);
  double ratio = 0;
  for (auto _ : state) {
    const double a = secondsfor(small, 5) / 100.0;
    const double b = secondsfor(large, 1) / 1000.0;
    // Each iteration overwrites the ratio, so the counter shows the last one. With 2 ms at 100 and
    // 30 ms at 1,000, it is 30 over 20 microseconds, 1.5.
    ratio = b / a;
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_CongSectionsScaling)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
