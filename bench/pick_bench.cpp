// Picking the nearest item at random points of designs of 10^3 to 10^6 line
// items, beside a scan that measures every item: the pick must grow with
// the tree's depth (like log n), the scan grows with n. Both must name the
// same item. Also the depths of the grouped and the gridded trees.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/nearitem.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kTolerance = 0.6f;
constexpr int kQueries = 4096;

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// n short lines, one in each unit cell of a square, drawn row after row (as
// a drawing holds its lines: neighbours in the chain lie close together),
// each at a random place and direction within its cell.
zitem* drawing(int n, std::vector<zitem*>* items) {
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const int width = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % width) + 0.1f + 0.4f * unit(rng);
    const float y = static_cast<float>(i / width) + 0.1f + 0.4f * unit(rng);
    const float a = 6.2831855f * unit(rng);
    zlineitem* l = newlinexy(x, y, x + 0.4f * std::cos(a), y + 0.4f * std::sin(a));
    l->typecode = 1;
    appenditemtail(l, &head, &tail);
    if (items != nullptr) items->push_back(l);
  }
  return head;
}

struct Design {
  std::unique_ptr<zdoc_tag> doc = std::make_unique<zdoc_tag>();
  std::vector<zitem*> items;   // the leaves' items, for the scan
  std::vector<zcoord_tag> points;
  float side = 0;
  int depth = 0;

  explicit Design(int n) {
    initdoc(doc.get());
    doc->loaded = 1;
    // Ends are not snapped to: a near end of the second item would make it
    // the pick, and the scan knows only distances.
    doc->pickends = 0;
    doc->rootsection = newnamedtreenode("");
    initenviron(doc.get(), doc->rootsection, &doc->workenv);
    zitem* chain = drawing(n, &items);
    zitemtree* tree = treeofgroups(doc.get(), chain);
    depth = treedepth(tree);
    addsectionnode(tree, "L1", 100, doc->rootsection);
    side = std::ceil(std::sqrt(static_cast<float>(n)));
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> at(0.0f, side);
    for (int q = 0; q < kQueries; ++q) points.push_back(zcoord_tag{at(rng), at(rng)});
  }
  ~Design() { freedoc(doc.get()); }

  // The item a scan of every item finds nearest, and its squared distance.
  const zitem* scan(zcoord_tag p, float* best) const {
    const zitem* nearest = nullptr;
    *best = kFarDistance;
    for (const zitem* item : items) {
      const float d = iitemdistsq_impl(item, p);
      if (d < *best) {
        *best = d;
        nearest = item;
      }
    }
    return nearest;
  }
};

Design& design(int n) {
  static std::map<int, std::unique_ptr<Design>> designs;
  auto& d = designs[n];
  if (!d) {
    startcore();
    d = std::make_unique<Design>(n);
  }
  setcurdoc(d->doc.get());
  setcurview(nullptr);
  return *d;
}

bool sameline(const zitem* a, const zitem* b) {
  const zgeomline& g = asline(a)->geom;
  const zgeomline& h = asline(b)->geom;
  return g.startx == h.startx && g.starty == h.starty && g.endx == h.endx && g.endy == h.endy;
}

void BM_PickNearest(benchmark::State& state) {
  Design& d = design(static_cast<int>(state.range(0)));
  zenviron root;
  initenviron(d.doc.get(), d.doc->rootsection, &root);
  static zpickresult pick;
  // Both must name the same item wherever one lies within the tolerance.
  int compared = 0;
  for (int q = 0; q < 256; ++q) {
    const zcoord_tag p = d.points[static_cast<size_t>(q)];
    float best = 0;
    const zitem* expect = d.scan(p, &best);
    pickitemnear(&root, nullptr, p, 0, 0, 1, kTolerance, &pick, 1, nullptr);
    if (best < kTolerance * kTolerance) {
      ++compared;
      if (pick.item == nullptr || !sameline(pick.item, expect)) {
        state.SkipWithError("the pick and the scan name different items");
        clearpickresult(&pick);
        return;
      }
    }
    clearpickresult(&pick);
  }
  size_t q = 0;
  for (auto _ : state) {
    pickitemnear(&root, nullptr, d.points[q], 0, 0, 1, kTolerance, &pick, 1, nullptr);
    benchmark::DoNotOptimize(pick.item);
    clearpickresult(&pick);
    q = (q + 1) % d.points.size();
  }
  clearmsg();
  state.counters["depth"] = d.depth;
  state.counters["compared"] = compared;
}
BENCHMARK(BM_PickNearest)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_PickByScan(benchmark::State& state) {
  Design& d = design(static_cast<int>(state.range(0)));
  size_t q = 0;
  for (auto _ : state) {
    float best = 0;
    benchmark::DoNotOptimize(d.scan(d.points[q], &best));
    q = (q + 1) % d.points.size();
  }
}
BENCHMARK(BM_PickByScan)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Depths of the trees that group a long chain: by square-root groups and by
// grid cells.
void BM_TreeDepths(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zdoc_tag doc{};
  initdoc(&doc);
  // The trees' nodes come from the current document's pools: this one's,
  // not those of a design another benchmark left current.
  setcurdoc(&doc);
  setcurview(nullptr);
  int groups = 0;
  int grid = 0;
  for (auto _ : state) {
    zitemtree* a = treeofgroups(&doc, drawing(n, nullptr));
    groups = treedepth(a);
    ideletetree_impl(&a);
    zitemtree* b = treeofgrid(&doc, drawing(n, nullptr));
    grid = treedepth(b);
    ideletetree_impl(&b);
  }
  freedoc(&doc);
  setcurdoc(nullptr);
  state.counters["depth_groups"] = groups;
  state.counters["depth_grid"] = grid;
}
BENCHMARK(BM_TreeDepths)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
