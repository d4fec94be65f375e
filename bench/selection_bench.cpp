// Selecting every line of a design of 10^4 and 10^5 lines (sections of at
// most 25,000 items): the cost must grow about linearly with the lines, both
// for the selection list alone (each line added as it is picked, the list
// compacted and written as text) and for the SELection command that
// searches them (when the section search is available).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang/execloop.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/sellist.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Times selecting all lines of a design in two ways: by feeding them one at a time to the
// selection list, and by running the command text. zlinedesign builds a temporary design, makes it
// current and tears it down with the selection runs. The list benchmark clears the runs, adds
// every line, compacts them and writes the text in each pass. Both stop at the first failure and
// report the core's message as the benchmark's error.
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
  l->geom.radius = -1.0f;
  l->geom.starty = y;
  l->geom.endx = 10.0f;
  l->geom.endy = y;
  l->geom.length = 10.0f;
  return item;
}

// A design whose root holds "L" with sub-sections P1, P2, ... of lines.
struct zlinedesign {
  zdoc_tag* doc = nullptr;
  int sections = 0;
  explicit zlinedesign(int lines) {
    doc = inewtemporarydesign_impl();
    setcurdoc(doc);
    addsectionnode(newtreenode(), "L", 300, doc->rootsection);
    // Rounds up: 10,000 lines need one section and 100,000 need four.
    sections = (lines + kPerSection - 1) / kPerSection;
    for (int s = 1; s <= sections; ++s) {
      const std::string name = "P" + std::to_string(s);
      addsectionnode(newtreenode(), name.c_str(), s * 100, node(":L"));
      // The new section is looked up by its path from the root, such as ":L:P1", so it must have
      // been added first.
      zitemtree* section = node((":L:" + name).c_str());
      // The last section takes what is left: 10,000 lines for a design of 10,000, and 100,000 -
      // 75,000 = 25,000 for one of 100,000.
      const int count = s < sections ? kPerSection : lines - kPerSection * (sections - 1);
      for (int i = 0; i < count; ++i) additemnode(doc, line(i + 1, static_cast<float>(i)), section, nullptr);
    }
  }
  ~zlinedesign() {
    // The runs were built from this design's sections, so they are cleared while it still exists;
    // then it stops being current and is closed.
    clearselruns();
    setcurdoc(nullptr);
    iclosetemporarydesign_impl(doc);
  }
  // Resolves a path against the document's working environment and returns the node found. The
  // path must name an existing section, since the lookup's outcome is not checked.
  zitemtree* node(const char* path) const {
    zenviron env;
    char code[6];
    lookupsection(static_cast<int>(std::strlen(path)), path, &doc->workenv, &env, code);
    return env.node;
  }
};

void BM_SelectionList(benchmark::State& state) {
  startcore();
  const int lines = static_cast<int>(state.range(0));
  zlinedesign design(lines);
  // Static because of its size, which keeps it off the stack; each pass overwrites it.
  static char text[kSelTextLimit + 16];
  for (auto _ : state) {
    // Without this, the second pass would add its lines to the runs of the first.
    clearselruns();
    for (int s = 1; s <= design.sections && msgok(); ++s) {
      const std::string path = "L:P" + std::to_string(s);
      zitemtree* section = design.node((":" + path).c_str());
      zselitemrecord ref{};
      // ref only points into path, which lives until the inner loop is done.
      ref.path = path.c_str();
      ref.pathlength = static_cast<int>(path.size());
      ref.node = section;
      initenviron(design.doc, section, &ref.env);
      const int count = s < design.sections ? kPerSection : lines - kPerSection * (design.sections - 1);
      for (int i = 1; i <= count && msgok(); ++i) {
        // A fresh line is made for each number instead of using the one in the design, so its
        // allocation is part of the measured cost.
        ref.items = line(i, 0.0f);
        bool changed = false;
        zseladdresult result{};
        addselitem(false, false, 0, &ref, &changed, &result);
      }
    }
    bool changed = false;
    // Compacted before the text is written, so that the text is made from the merged runs. After a
    // failure both steps are skipped.
    if (msgok()) compactselruns(&changed);
    int length = 0;
    if (msgok()) selrunstext(false, true, true, text, &length);
    benchmark::DoNotOptimize(length);
  }
  if (!msgok()) {
    // The code is read before clearmsg wipes it. Six characters are taken by count, so no
    // terminating zero is needed.
    state.SkipWithError(("selection list: " + std::string(gwork->messagecode, 6)).c_str());
    clearmsg();
    return;
  }
  // Total lines over the measured time: ten passes of 100,000 lines in 0.5 s give 2,000,000 per
  // second.
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SelectionList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SelectionCommand(benchmark::State& state) {
  startcore();
  const int lines = static_cast<int>(state.range(0));
  zlinedesign design(lines);
  char message[kMsgTextSize + 1];
  int ok = 1;
  for (auto _ : state) {
    // The command names no design, so it works on the one that zlinedesign made current.
    ok = iexecommands_impl("SELECTION LINES VARIABLE X$", message);
    // The library allows leaving its loop early only when the run is marked as skipped, which the
    // test below does.
    if (ok != 1) break;
  }
  if (ok != 1) {
    state.SkipWithError(("SELection: " + std::string(message)).c_str());
    clearmsg();
    return;
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SelectionCommand)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
