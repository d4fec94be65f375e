// Window-selecting n lines spread over sections of 1,000 lines each and then
// toggling every tenth of them out, for n = 10^3, 10^4 and 10^5: the time per
// item should grow like log n, not like n.
#include <benchmark/benchmark.h>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/picking.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr int kPerSection = 1000;

// The library may enter a benchmark function several times, so the core is set up only while gwork
// is still unset.
void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

void BM_WindowSelectAndToggle(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zdoc_tag doc{};
  zview_tag view{};
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  setcurdoc(&doc);
  setcurview(&view);
  std::vector<zitemtree*> sections;
  // For n = 10,000 this makes ten sections, numbered 100 to 109.
  for (int s = 0; s * kPerSection < n; ++s) {
    zitemtree* sec = newnamedtreenode("S");
    sec->firstnum = sec->lastnum = static_cast<int16_t>(100 + s);
    ijointree_impl(sec, doc.rootsection);
    sections.push_back(sec);
    for (int i = 0; i < kPerSection && s * kPerSection + i < n; ++i) {
      // Each section is a block of ten rows of 100 lines, stacked along y: i = 250 in section 3
      // lands at x = 50, y = 32.
      const float x = static_cast<float>(i % 100), y = static_cast<float>(s * 10 + i / 100);
      zlineitem* l = newlinexy(x, y, x + 0.5f, y);
      l->itemnum = static_cast<uint16_t>(i + 1);
      additemnode(&doc, l, sec, nullptr);
    }
  }
  // The window covers every line, as x stays below 100 and y below 1,000. The inner loop then
  // names items 1, 11, 21 and so on by their number within the section. Deleting the list lets
  // each iteration start empty, and its cost is part of the time.
  for (auto _ : state) {
    zselection sel{6, nullptr};
    iselect_window_impl({-1, -1}, {200, 1e6f}, nullptr, 0, 0, 0, &sel, nullptr, nullptr);
    for (size_t s = 0; s < sections.size(); ++s) {
      zenviron env{};
      initenviron(&doc, sections[s], &env);
      for (int i = 1; i <= kPerSection && static_cast<int>(s) * kPerSection + i <= n; i += 10)
        iaddtoselection(6, &env, i, nullptr, 0, nullptr, &sel.refs, nullptr);
    }
    idelselitemlst_impl(&sel.refs);
  }
  // Inverting the rate gives seconds per item: 10 iterations over 1,000 items in 10 ms make 1e-6.
  state.counters["ns_per_item"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Both objects live on this stack frame, so the current pointers are cleared before they go.
  setcurdoc(nullptr);
  setcurview(nullptr);
  freeview(&view);
  freedoc(&doc);
}
BENCHMARK(BM_WindowSelectAndToggle)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
