// The temporary output of a layout: 10, 100 and 1,000 one-ups of one carton
// (about 200 rules) through the driver with a laser tooling record, where
// the time per one-up at 1,000 is to stay within 1.5 times that at 100 (one
// sub-document serves them all); and a die of 40 and 400 split pieces, where
// the time per piece at 400 is to stay within twice that at 40.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/outputslot.h"
#include "core/mfg/tempoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Times imaketempoutput_impl on two kinds of layout that share one fixture. startcore sets up the
// global state if no earlier benchmark has done so, which comes before a document is built.
// zlayoutbench holds the document, view, tooling and settings, and each benchmark adds its own
// section to that document: a grid of placements of one embedded carton, or a die board split into
// pieces. The loops time run and call clear with the timer paused, so that each pass starts
// without the previous output.
void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// Rules of pointage 2 (a rule width the laser paths need).
void addchain(zdoc_tag* doc, zitemtree* section, zitem* chain, int* number) {
  // Items are added one by one, so the successor is saved before the link is cut. The caller's
  // counter carries on from chain to chain and keeps the numbers in a section distinct: the
  // carton's 200 items take 100 to 2090 and leave 2100. From 100, the 16-bit cast has room for
  // 6,544 items before it wraps.
  for (zitem* i = chain; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (i->type == ITEM_LINE) asline(i)->pointage = 2;
    ashdr(i)->itemnum = static_cast<uint16_t>(*number);
    *number += 10;
    additemnode(doc, i, section, nullptr);
    i = next;
  }
}

// A 100 by 60 carton outline of 200 short cut rules with a crease across.
zitem* carton() {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float corners[5][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
  for (int side = 0; side < 4; ++side) {
    // 60 steps on the long sides and 36 on the short ones give equal rules, 100/60 = 60/36 = 1.67.
    // That makes 192 cuts, and the 8 creases below bring the carton to 200 items.
    const int per = side % 2 == 0 ? 60 : 36;
    const float x0 = corners[side][0], y0 = corners[side][1];
    const float dx = (corners[side + 1][0] - x0) / per, dy = (corners[side + 1][1] - y0) / per;
    for (int i = 0; i < per; ++i) {
      zlineitem* l = newlinexy(x0 + dx * i, y0 + dy * i, x0 + dx * (i + 1), y0 + dy * (i + 1));
      l->typecode = 1;
      l->pointage = 2;
      appenditemtail(l, &head, &tail);
    }
  }
  for (int i = 0; i < 8; ++i) {
    zlineitem* l = newlinexy(12.5f * i, 30, 12.5f * (i + 1), 30);
    l->typecode = 2;
    l->pointage = 2;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

struct zlayoutbench {
  zdoc_tag doc{};
  zview_tag view{};
  zoutputtooling tooling{};
  // Board edges and splits are sawn (size only for the laser), the rest
  // is burnt with tool 1.
  zoutputfilter filters[2] = {};
  zoutputsettings settings{};
  zlaserprocesserrors errors{};

  zlayoutbench() {
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    iinitview_impl(&view);
    initenviron(&doc, doc.rootsection, &view.workenv);
    tooling.tools[0].kind = 1;
    const float beam = 0.3f;
    std::memcpy(&tooling.tools[0].value, &beam, sizeof beam);
    tooling.tools[0].passes = 1;
    std::strcpy(filters[0].text, "TYPES 170,174");
    filters[0].paircount = 1;
    filters[0].pairs[0].tool = 31;
    filters[1].paircount = 1;
    filters[1].pairs[0].tool = 1;
    tooling.filtercount = 2;
    // This points into the object's own array, so a copy of the object would still refer to the
    // filters of the first.
    tooling.filters = filters;
    settings.pathmode = 3;
    settings.edgemask = 15;
    settings.toolgroups = 1;
    initlaserprocesserrors(&errors);
  }
  // The output is removed while its document is current and still whole. The current pointers are
  // cleared because doc and view are members that end with this object. clear leaves errors
  // initialised, so it can be freed again here.
  ~zlayoutbench() {
    setcurdoc(&doc);
    clear();
    freelaserprocesserrors(&errors);
    for (zoutputfilter& f : filters) idelseldata_impl(&f.filter);
    freeview(&view);
    freedoc(&doc);
    setcurdoc(nullptr);
    setcurview(nullptr);
  }
  // Removes the output and the sub-documents it made.
  void clear() {
    if (zitemtree* out = findsection(&doc, doc.rootsection, "TEMPOUTPUT")) {
      unlinktreenode(out);
      ideletetree_impl(&out);
    }
    clearmsg();
    for (zdoc_tag* d = doc.docchainnext; d != nullptr;) {
      zdoc_tag* next = d->docchainnext;
      if (d->dockind == 5) deletedoc(d);
      d = next;
    }
    setoutputtoolingslot(nullptr);
    freelaserprocesserrors(&errors);
    initlaserprocesserrors(&errors);
  }
  void run(const char* layer) {
    setcurdoc(&doc);
    setcurview(&view);
    char* names[] = {const_cast<char*>(layer)};
    ztransform_tag identity{0, 0, 1, 0, 0, 1};
    imaketempoutput_impl(0, 3, 1, names, nullptr, nullptr, &settings, &tooling, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, &identity, &errors);
    clearmsg();
  }
};

void BM_TempOutputOneUps(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zlayoutbench b;
  zdoc_tag* design = addembeddoc(&b.doc, "CARTON.QRD");
  design->loaded = 1;
  design->rootsection = newnamedtreenode("");
  initenviron(design, design->rootsection, &design->workenv);
  int number = 100;
  addchain(design, design->rootsection, carton(), &number);
  zitemtree* l1 = newnamedtreenode("L1");
  addsectionnode(l1, "L1", 100, b.doc.rootsection);
  const int across = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  for (int k = 0; k < n; ++k) {
    // Cells of 110 by 70 leave a gap of 10 between cartons. For 1,000 one-ups across is 32, so k =
    // 33 lands in column 1, row 1, at (110, 70); the integer division is what gives whole rows.
    const ztransform_tag at{110.0f * (k % across), 70.0f * (k / across), 1, 0, 0, 1};
    zitemtree* oneup = newtreenode();
    oneup->kind = TREE_INCLUDE;
    makeincludeplacement(oneup, "CARTON.QRD", &at, &b.doc);
    // The numbers are signed 16-bit: 1,000 one-ups end at 10,090, and 3,267 is the most that fit.
    oneup->firstnum = oneup->lastnum = static_cast<int16_t>(100 + k * 10);
    ijointree_impl(oneup, l1);
  }
  b.settings.subdocs = 1;
  for (auto _ : state) {
    b.run(":L1");
    state.PauseTiming();
    b.clear();
    state.ResumeTiming();
  }
  // The inverted rate reads as seconds per one-up: 1,000 one-ups in 2 iterations of 2 s each are
  // 500 per second, shown as 0.002.
  state.counters["per_oneup"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TempOutputOneUps)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TempOutputSplitPieces(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  // 40 pieces lie 8 by 5 and 400 lie 20 by 20. Another size has to be a multiple of 20, or down is
  // rounded off and the counter divides by more pieces than were made.
  const int across = n == 40 ? 8 : 20;
  const int down = n / across;
  zlayoutbench b;
  zitemtree* die = newnamedtreenode("DIE");
  addsectionnode(die, "DIE", 400, b.doc.rootsection);
  int number = 100;
  const float w = 50, h = 40;
  addchain(&b.doc, die, makerectitems(0, 0, w * across, h * down, 170), &number);
  for (int k = 1; k < across; ++k) {
    zlineitem* l = newlinexy(w * k, 0, w * k, h * down);
    l->typecode = 174;
    addchain(&b.doc, die, l, &number);
  }
  for (int k = 1; k < down; ++k) {
    zlineitem* l = newlinexy(0, h * k, w * across, h * k);
    l->typecode = 174;
    addchain(&b.doc, die, l, &number);
  }
  // Each 50 by 40 piece gets a 25 by 20 rectangle of cuts, set in by 5 to keep clear of the
  // splits.
  for (int y = 0; y < down; ++y)
    for (int x = 0; x < across; ++x) addchain(&b.doc, die, makerectitems(w * x + 5, h * y + 5, w * x + 30, h * y + 25, 1), &number);
  for (auto _ : state) {
    b.run(":DIE");
    state.PauseTiming();
    b.clear();
    state.ResumeTiming();
  }
  state.counters["per_piece"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TempOutputSplitPieces)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
