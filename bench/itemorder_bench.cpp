// REVERSE and REORDER of every item of designs of 10^3, 10^4 and 10^5 lines
// (in sub-sections of at most 25,000, since numbers run to 30,000), one
// command per sub-section. The time per line must grow no faster than log n.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/execloop.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

namespace {

// A REORDER that moves every number up by one still fits: the last of 25,000 items becomes 25,001,
// below the 30,000 limit.
constexpr int kPerSection = 25000;

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

zitem* line(int number, float y) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = 1;
  l->pointage = 2;
  l->geom.radius = -1.0f;
  l->geom.starty = y;
  l->geom.endx = 10.0f;
  l->geom.endy = y;
  l->geom.length = 10.0f;
  return item;
}

// Sub-sections P1, P2, ... of lines numbered from 0.01 in steps of 0.01.
struct zorderdesign {
  zdoc_tag doc{};
  zview_tag view{};
  std::vector<int> counts;
  explicit zorderdesign(int lines) {
    iinitdoc_impl(&doc);
    iinitview_impl(&view);
    setcurdoc(&doc);
    setcurview(&view);
    newemptydoc(&doc, "");
    // Division rounding up: 100,000 lines give 4 sub-sections, while 1,000 and 10,000 each give
    // one.
    const int sections = (lines + kPerSection - 1) / kPerSection;
    for (int s = 1; s <= sections; ++s) {
      zitemtree* section = newtreenode();
      const std::string name = "P" + std::to_string(s);
      addsectionnode(section, name.c_str(), s * 100, doc.rootsection);
      section->header->parentnode = doc.rootsection;
      // The last sub-section takes the remainder, so 60,000 lines would split into 25,000, 25,000
      // and 10,000.
      const int count = s < sections ? kPerSection : lines - kPerSection * (sections - 1);
      std::vector<zitemtree*> nodes;
      for (int i = 0; i < count; ++i) {
        zitem* item = line(i + 1, static_cast<float>(i));
        nodes.push_back(makeitemnode(&doc, &item));
      }
      buildsectioncontent(section, nodes.data(), count);
      counts.push_back(count);
    }
    resetdocworksection(&doc, &view);
    doc.undo.undoon = 0;
  }
  // The current document and view point into this object, so they are cleared before its members
  // are freed.
  ~zorderdesign() {
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view);
    freedoc(&doc);
  }
  // Runs one statement against this design. The document and view are made current again
  // afterwards, so the next statement starts from them whatever the command left behind. A failure
  // is remembered and not reset, which lets the caller check once after the last statement.
  void run(const std::string& text) {
    char code[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, text.c_str(), code);
    setcurdoc(&doc);
    setcurview(&view);
    // The code starts as six blanks; a first character still blank, or a W, counts as success.
    if (code[0] != ' ' && code[0] != 'W') failed = true;
  }
  bool failed = false;
};

void dropoutput(const uint8_t*, int) {}

// Writes an item number as section text using integers only, so no float rounding can creep in:
// 1234 gives 12.34 and 5 gives 0.05.
std::string hundredths(int n) { return std::to_string(n / 100) + "." + std::to_string(n / 10 % 10) + std::to_string(n % 10); }

// `command` makes the statement for one sub-section from its name and count.
template <typename Make>
void runbench(benchmark::State& state, Make command) {
  startcore();
  // The earlier sink is kept and put back after the loop, so discarding output does not outlast
  // the benchmark.
  consolesink saved = setconsolesink(dropoutput);
  const int lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // The statements renumber the design, so each iteration needs a new one. It lives on the heap
    // so that both building and deleting it fall in paused stretches.
    auto* design = new zorderdesign(lines);
    std::vector<std::string> statements;
    for (size_t s = 0; s < design->counts.size(); ++s)
      statements.push_back(command("P" + std::to_string(s + 1), design->counts[s]));
    clearmsg();
    state.ResumeTiming();
    for (const std::string& text : statements) design->run(text);
    state.PauseTiming();
    if (design->failed) state.SkipWithError("the command failed");
    delete design;
    state.ResumeTiming();
  }
  setconsolesink(saved);
  // The rate is lines per second over all iterations; inverting it gives seconds per line, so
  // 100,000 lines in 0.05 s come out as 5e-7.
  state.counters["ns/line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_ReverseAll(benchmark::State& state) {
  runbench(state, [](const std::string& section, int count) {
    return "REVERSE (" + section + ",0.01) (" + section + "," + hundredths(count) + ")";
  });
}

// Every item one number up: the whole range moves, numbers inside it free.
void BM_ReorderAll(benchmark::State& state) {
  runbench(state, [](const std::string& section, int count) {
    return "REORDER (" + section + ",0.01) (" + section + "," + hundredths(count) + ") ITEM 0.02";
  });
}

// From 10,000 to 100,000 lines a sub-section grows only 2.5 times, to 25,000 items; the rest of
// the growth is four commands instead of one.
BENCHMARK(BM_ReverseAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReorderAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
