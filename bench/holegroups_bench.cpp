// Hole forming of a group of n lines lying in closed loops of 100 sides
// each (regular polygons side by side, their sides in shuffled order): the
// chaining finds each line's neighbour through a grid of end points and the
// nesting compares loops by their extents first, so the time grows about as
// n log n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/holegroups.h"

namespace {

constexpr int kSides = 100;

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

zitemtree* makegroup(int n) {
  std::vector<zitem*> lines;
  const int loops = n / kSides;
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(loops))));
  for (int k = 0; k < loops; ++k) {
    const float cx = 30.0f * static_cast<float>(k % columns), cy = 30.0f * static_cast<float>(k / columns);
    for (int i = 0; i < kSides; ++i) {
      const double a0 = 2.0 * std::numbers::pi * i / kSides, a1 = 2.0 * std::numbers::pi * (i + 1) / kSides;
      lines.push_back(newlinexy(cx + 10.0f * static_cast<float>(std::cos(a0)), cy + 10.0f * static_cast<float>(std::sin(a0)),
                                cx + 10.0f * static_cast<float>(std::cos(a1)), cy + 10.0f * static_cast<float>(std::sin(a1))));
    }
  }
  std::mt19937 random(7);
  std::shuffle(lines.begin(), lines.end(), random);
  for (size_t i = 0; i + 1 < lines.size(); ++i) lines[i]->next = lines[i + 1];
  lines.back()->next = nullptr;
  zitemtree* group = newnamedtreenode("G");
  group->header->classcode = 1000;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, lines.front(), 0, &tree);
  ijointree_impl(tree, group);
  return group;
}

void BM_FormHoleGroup(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    zitemtree* group = makegroup(n);
    zenviron env;
    initenviron(nullptr, group, &env);
    state.ResumeTiming();
    formholegroup(&env, 0);
    state.PauseTiming();
    if (!msgok()) state.SkipWithError("hole forming failed");
    clearmsg();
    ideletetree_impl(&group);
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_FormHoleGroup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

}  // namespace
