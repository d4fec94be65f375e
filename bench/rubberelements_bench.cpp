// Numbering of rubber pieces into elements of identical shape: 100 and 1,000
// pieces of 20 shapes (turned copies among them) in one rubber type. The
// target is a time per piece at 1,000 within 2 times that at 100 (the ratio
// counter of the scaling run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/rubbersections.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

using pts = std::vector<std::pair<float, float>>;

// Document that makes itself the current one for its lifetime and puts the earlier one back, so
// that instances may be nested if they end in reverse order.
struct zrubberdoc {
  zdoc_tag doc{};
  zdoc_tag* saved = nullptr;
  zrubberdoc() {
    if (!gwork) initcore();
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    saved = getcurdoc();
    setcurdoc(&doc);
  }
  ~zrubberdoc() {
    // Must come before freedoc, or the current document would for a moment be one already freed.
    setcurdoc(saved);
    freedoc(&doc);
  }
  // Joins the new node to its parent at once, so parents have to be made first. The number is
  // narrowed to 16 bits signed; the largest used here is 10 * 1,000 = 10,000.
  zitemtree* section(const char* name, int number, zitemtree* parent) {
    zitemtree* n = newnamedtreenode(name);
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    ijointree_impl(n, parent);
    return n;
  }
};

// Shape s of the 20: boxes and L outlines of differing sizes.
pts shape(int s) {
  // Ten widths from 10 to 37 and two heights, 6 and 8, so no two shapes agree in both. Shape 13 is
  // 19 by 8 and, being odd, an L with arms 2 wide.
  const float w = 10.0f + 3.0f * static_cast<float>(s % 10), h = 6.0f + 2.0f * static_cast<float>(s / 10);
  if (s % 2 == 0) return {{0, 0}, {w, 0}, {w, h}, {0, h}};
  return {{0, 0}, {w, 0}, {w, 2}, {2, 2}, {2, h}, {0, h}};
}

void rubberpieces(zrubberdoc& d, int count) {
  zitemtree* rt = d.section("RT1", 100, d.section("RUBBER", 100, d.doc.rootsection));
  const int columns = 40;
  for (int k = 0; k < count; ++k) {
    const std::string name = "R" + std::to_string(k + 1);
    zitemtree* s = d.section(name.c_str(), 10 * (k + 1), rt);
    pts p = shape(k % 20);
    // Every other copy of a shape half-turned.
    if ((k / 20) % 2 == 1)
      for (auto& q : p) q = {-q.first, -q.second};
    // A pitch of 60 by 40 keeps the pieces apart. Turned pieces extend to the left of and below
    // their position; the tightest spot in a row is piece 19, ending at 1,177, before piece 20,
    // which starts at 1,190.
    const float dx = static_cast<float>(k % columns) * 60.0f, dy = static_cast<float>(k / columns) * 40.0f;
    for (size_t e = 0; e < p.size(); ++e) {
      const auto& a = p[e];
      // The remainder takes the last edge back to point 0, closing the outline.
      const auto& b = p[(e + 1) % p.size()];
      zlineitem* l = newlinexy(a.first + dx, a.second + dy, b.first + dx, b.second + dy);
      l->itemnum = static_cast<uint16_t>(100 * (e + 1));
      l->typecode = 220;
      additemnode(&d.doc, l, s, nullptr);
    }
  }
}

// Builds a new document on each call, so no run sees the result of another. The clock covers the
// numbering alone: building comes before it, and freeing the result and the document after it.
double numberseconds(int count, int* elements = nullptr) {
  zrubberdoc d;
  rubberpieces(d, count);
  int n = 0;
  const auto start = std::chrono::steady_clock::now();
  zRubberElmt* r = igetRubberElmts_impl(&d.doc, &n);
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  freerubberelmts(&r);
  if (elements != nullptr) *elements = n;
  return t;
}

// The time the library reports includes building the document; us_per_piece uses the inner clock
// only. A total of 0.002 s over 10 iterations of 100 pieces gives 2 microseconds.
void BM_RubberElements(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  double total = 0;
  int elements = 0;
  for (auto _ : state) total += numberseconds(count, &elements);
  state.counters["elements"] = elements;
  state.counters["us_per_piece"] = total / static_cast<double>(state.iterations()) / count * 1e6;
}
BENCHMARK(BM_RubberElements)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RubberElementsScaling(benchmark::State& state) {
  double ratio = 0;
  // Each iteration overwrites the ratio, so the counter shows the last of the two. A value of 1
  // means a cost exactly proportional to the number of pieces.
  for (auto _ : state) ratio = (numberseconds(1000) / 1000.0) / (numberseconds(100) / 100.0);
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_RubberElementsScaling)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
