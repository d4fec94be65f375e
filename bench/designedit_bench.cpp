// The design-editing verbs on designs of 10^3, 10^4 and 10^5 lines (in
// sub-sections of at most 25,000, since numbers run to 30,000): deleting
// every other line (DL by rule type), duplicating everything and measuring
// the total length. The time per line must grow no faster than log n.
//
// What grows from 10^4 to 10^5 is memory, not work: per line the search walk
// makes a fixed number of node visits and each deletion a log n descent, but
// at 10^5 lines the nodes and items (about 20 MB) lie beyond the caches.
// Count instructions (Callgrind) to see the work alone: it stays flat.
#include <benchmark/benchmark.h>

#include <string>

#include "core/lang/consoleline.h"
#include "core/lang/execloop.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

namespace {

constexpr int kPerSection = 25000;

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

zitem* line(int number, float y, int16_t type) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = type;
  l->pointage = 2;
  l->geom.radius = -1.0f;
  l->geom.starty = y;
  l->geom.endx = 10.0f;
  l->geom.endy = y;
  l->geom.length = 10.0f;
  return item;
}

// A design whose root holds sub-sections P1, P2, ... of lines, every other
// one of rule type 2; its view works at the root.
struct zeditdesign {
  zdoc_tag doc{};
  zview_tag view{};
  explicit zeditdesign(int lines) {
    iinitdoc_impl(&doc);
    iinitview_impl(&view);
    setcurdoc(&doc);
    setcurview(&view);
    newemptydoc(&doc, "");
    const int sections = (lines + kPerSection - 1) / kPerSection;
    for (int s = 1; s <= sections; ++s) {
      zitemtree* section = newtreenode();
      const std::string name = "P" + std::to_string(s);
      addsectionnode(section, name.c_str(), s * 100, doc.rootsection);
      section->header->parentnode = doc.rootsection;
      const int count = s < sections ? kPerSection : lines - kPerSection * (sections - 1);
      for (int i = 0; i < count; ++i)
        additemnode(&doc, line(i + 1, static_cast<float>(i), static_cast<int16_t>(1 + i % 2)), section, nullptr);
    }
    resetdocworksection(&doc, &view);
    doc.undo.undoon = 0;
  }
  ~zeditdesign() {
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view);
    freedoc(&doc);
  }
  void run(const char* text) {
    char code[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, text, code);
    setcurdoc(&doc);
    setcurview(&view);
  }
};

void dropoutput(const uint8_t*, int) {}

void runbench(benchmark::State& state, const char* command) {
  startcore();
  consolesink saved = setconsolesink(dropoutput);
  const int lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto* design = new zeditdesign(lines);
    clearmsg();
    state.ResumeTiming();
    design->run(command);
    state.PauseTiming();
    if (!msgok()) state.SkipWithError("the command failed");
    delete design;
    state.ResumeTiming();
  }
  setconsolesink(saved);
  state.counters["ns/line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_DeleteEveryOther(benchmark::State& state) { runbench(state, "DL TYPES 2 ALL"); }
void BM_DuplicateAll(benchmark::State& state) { runbench(state, "DUPLICATE BY 0 100000"); }
void BM_LengthAll(benchmark::State& state) { runbench(state, "LENGTH ALL VARIABLE ZZL"); }

BENCHMARK(BM_DeleteEveryOther)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LengthAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
