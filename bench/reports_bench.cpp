// Report output: a bill of material of 10^2, 10^3 and 10^4 rows counted
// into pages, laid out and made the temporary output (the time per row at
// 10^4 is to stay within 1.5 times that at 10^3); and 100 calc texts over
// 50 one-up windows of a layout against a plain evaluation of the same
// expressions (at most 2 times as long per text). Each ratio is measured in
// one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/lang/evaluate.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bompages.h"
#include "core/mfg/calctexts.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputrecords.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/doc.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"

namespace {

// Synthetic documents are built in memory and the report code is timed on them by clocks inside
// bomrun and calcrun, so that building fixtures and tearing them down can stay out of the figures.
// The two ratio benchmarks repeat both sides in turn, keep the fastest run of each and publish the
// quotient beside its target as counters. The core must be started before any document is made,
// and the current document is reset to null before documents are dropped.
void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// The root section and its environment are set up here because addsection needs a parent to hang
// from. Release the result with dropdoc, which matches the new used here.
zdoc_tag* newdoc() {
  auto* d = new zdoc_tag{};
  initdoc(d);
  d->loaded = 1;
  d->unitscale = 1.0f;
  d->rootsection = newnamedtreenode("");
  initenviron(d, d->rootsection, &d->workenv);
  return d;
}

void dropdoc(zdoc_tag* d) {
  freedoc(d);
  delete d;
}

zitemtree* addsection(zitemtree* parent, const char* name, int number) {
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, number, parent);
  return n;
}

// The header and footer heights are in hundredths of a unit: tablepage passes 1000 for its bands
// of 10.
void addfilewin(zdoc_tag* d, zitemtree* s, int number, int kind, float x0, float y0, float x1, float y1, int header,
                int footer) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_FILEWIN);
  zfilewinitem* w = asfilewin(item);
  w->itemnum = static_cast<uint16_t>(number);
  w->filetype = kind;
  w->filenum = 1;
  w->corner1 = {x0, y0};
  w->corner2 = {x1, y1};
  w->ivals[0] = header;
  w->ivals[1] = footer;
  additemnode(d, item, s, nullptr);
}

void addline(zdoc_tag* d, zitemtree* s, int number, float x0, float y0, float x1, float y1) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = 1;
  l->geom.startx = x0;
  l->geom.starty = y0;
  l->geom.endx = x1;
  l->geom.endy = y1;
  l->geom.radius = -1;
  // This sum is the true length only for horizontal and vertical lines: 10,100 to 90,100 gives 80,
  // but a line going 3 across and 4 up would get 7 and not 5.
  l->geom.length = std::fabs(x1 - x0) + std::fabs(y1 - y0);
  additemnode(d, item, s, nullptr);
}

// A page of a table 100 by 120 with bands of 10 and rows 10 high.
zdoc_tag* tablepage() {
  zdoc_tag* d = newdoc();
  zitemtree* s = addsection(d->rootsection, "S", 100);
  // Between the two bands 100 of the 120 remain, room for ten rows. The line at 100 and the small
  // window from 101 to 109 mark out the topmost row, right under the header.
  addfilewin(d, s, 100, 6, 0, 0, 100, 120, 1000, 1000);
  addline(d, s, 200, 10, 100, 90, 100);
  addfilewin(d, s, 300, 2, 10, 101, 30, 109, 0, 0);
  addsection(s, "U", 29000);
  return d;
}

double bomrun(int rows) {
  zdoc_tag* host = newdoc();
  zdoc_tag* tmpl = tablepage();
  // The clock starts after the host and template exist, but the page documents made below are
  // counted, as their number grows with the rows.
  const auto start = std::chrono::steady_clock::now();
  setcurdoc(tmpl);
  const int pages = iGetNumBOMPages_impl(tmpl, rows);
  std::vector<zdoc_tag*> docs;
  // Sized once and not resized afterwards, since the next pointers set below point into the
  // vector's own storage.
  std::vector<zbompage> list(static_cast<size_t>(pages));
  for (int p = 0; p < pages; ++p) {
    docs.push_back(tablepage());
    list[static_cast<size_t>(p)].doc = docs.back();
    if (p + 1 < pages) list[static_cast<size_t>(p)].next = &list[static_cast<size_t>(p) + 1];
  }
  // An empty vector's data() need not be null, so a run without pages passes null explicitly.
  iAdjustBOMReportWindows_impl(list.empty() ? nullptr : list.data(), rows);
  setcurdoc(host);
  zoutputsettings settings{};
  settings.pathmode = 3;
  iCreateBOMTempoutput_impl(host, list.empty() ? nullptr : list.data(), &settings, nullptr, nullptr, nullptr);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // No document may stay current once it is dropped, so this comes before the teardown.
  setcurdoc(nullptr);
  for (zdoc_tag* d : docs) dropdoc(d);
  dropdoc(tmpl);
  dropdoc(host);
  clearmsg();
  return seconds;
}

void BM_BomRows(benchmark::State& state) {
  startcore();
  const int rows = static_cast<int>(state.range(0));
  double total = 0;
  for (auto _ : state) total += bomrun(rows);
  // Uses bomrun's own seconds, which leave out the teardown that the benchmark's time column
  // includes: 0.5 s over 10 passes of 1000 rows gives 50.
  state.counters["us/row"] = 1e6 * total / (static_cast<double>(state.iterations()) * rows);
}
BENCHMARK(BM_BomRows)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BomRowGrowth(benchmark::State& state) {
  startcore();
  double ratio = 0;
  for (auto _ : state) {
    // Larger than any real time, so the first run always replaces it.
    double small = 1e30, large = 1e30;
    for (int k = 0; k < 3; ++k) {
      small = std::min(small, bomrun(1000) / 1000);
      large = std::min(large, bomrun(10000) / 10000);
    }
    // Both sides are already per row: 30 us at 10,000 rows against 25 us at 1,000 gives 1.2, and
    // linear growth gives 1.
    ratio = large / small;
  }
  state.counters["per-row 10^4 / 10^3"] = ratio;
  state.counters["target"] = 1.5;
}
BENCHMARK(BM_BomRowGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int kTexts = 100;
constexpr int kWindows = 50;

// Every expression reads NAME$, so its result depends on the design it is evaluated in. Texts k
// and k + 50 share a window but get different expressions, as 50 is not a multiple of 4.
const char* expressionof(int k) {
  static const char* kExpr[] = {"NAME$", "'L' + NAME$", "STR$(LEN(NAME$))", "NAME$ + '-' + NAME$"};
  return kExpr[k % 4];
}

// Seconds for evaluating the page's texts once, each in the one-up design
// its window number names (101 to 150 on a layout placing 50 designs), and
// for the same expressions evaluated plainly in those designs.
void calcrun(double* texts, double* plain) {
  zdoc_tag* host = newdoc();
  host->docmode = 3;
  std::vector<zdoc_tag*> designs;
  zitemtree* l1 = addsection(host->rootsection, "L1", 100);
  for (int w = 0; w < kWindows; ++w) {
    char name[32];
    std::snprintf(name, sizeof name, "DESIGN%d.QRD", w);
    // The designs are embedded in the host and the vector only borrows them; calcrun drops the
    // host and never a design by itself.
    zdoc_tag* d = addembeddoc(host, name);
    d->loaded = 1;
    d->unitscale = 1.0f;
    d->rootsection = newnamedtreenode("");
    initenviron(d, d->rootsection, &d->workenv);
    settextvarbyname(d, "NAME$", name);
    designs.push_back(d);
    zitem* inc = newsectionitem();
    zsectionitem* si = assection(inc);
    // Copies exactly ten characters, the name padded with blanks, and no terminating zero.
    std::memcpy(si->name, "O1        ", 10);
    si->itemnum = static_cast<uint16_t>(100 + 10 * w);
    si->include = 1;
    si->placement = ztransform_tag{20.0f * static_cast<float>(w), 0, 1, 0, 0, 1};
    addincludenode(inc, d, l1);
    ideleteitem_impl(&inc);
  }
  clearmsg();
  zitemtree* page = addsection(host->rootsection, "PAGE", 200);
  for (int k = 0; k < kTexts; ++k) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    ztextitem* x = astext(t);
    x->itemnum = static_cast<uint16_t>(100 + k);
    const char* e = expressionof(k);
    setlongstr(&x->calctext, e, static_cast<int>(std::strlen(e)));
    x->filenum = static_cast<int16_t>(101 + k % kWindows);
    x->cell.size = 2;
    x->widthscale = 1;
    additemnode(host, t, page, nullptr);
  }
  setcurdoc(host);
  auto start = std::chrono::steady_clock::now();
  evalcalctexts(page, nullptr, zcalcarrays{}, 0, nullptr, nullptr);
  *texts = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A text that found no one-up would be emptied: that run measures nothing.
  zitemtree* leaf = nullptr;
  // Text 100 is k = 0: expression NAME$ in window 101, so it must now read DESIGN0.QRD, the name
  // given to the first design.
  finditembynum(page, 100, &leaf);
  char first[64] = {};
  if (leaf != nullptr && leaf->item != nullptr && leaf->item->type == ITEM_TEXT)
    copylongtext(astext(leaf->item)->text, first, sizeof first);
  if (std::strcmp(first, "DESIGN0.QRD") != 0) *texts = -1;
  // Both buffers are allocated before the clock is restarted, so the plain side pays only for
  // switching documents and evaluating.
  auto result = std::make_unique<char[]>(kEvalTextSize);
  auto msg = std::make_unique<char[]>(kEvalMsgSize);
  start = std::chrono::steady_clock::now();
  for (int k = 0; k < kTexts; ++k) {
    // The same pairing as window number 101 + k % kWindows above, so both sides evaluate each
    // expression against the same NAME$.
    setcurdoc(designs[static_cast<size_t>(k % kWindows)]);
    evaltexttext(expressionof(k), result.get(), msg.get());
    benchmark::DoNotOptimize(result[0]);
  }
  *plain = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  setcurdoc(nullptr);
  dropdoc(host);
  clearmsg();
}

void BM_CalcTextsAgainstPlainEvaluation(benchmark::State& state) {
  startcore();
  double ratio = 0;
  for (auto _ : state) {
    double best_texts = 1e30, best_plain = 1e30;
    for (int k = 0; k < 5; ++k) {
      double t = 0, p = 0;
      calcrun(&t, &p);
      // Tested before the minimum is taken, as the -1 of a failed run would otherwise win as the
      // fastest time.
      if (t < 0) {
        state.SkipWithError("the texts were not evaluated in their one-ups");
        return;
      }
      best_texts = std::min(best_texts, t);
      best_plain = std::min(best_plain, p);
    }
    ratio = best_texts / best_plain;
  }
  state.counters["x plain"] = ratio;
  state.counters["target"] = 2.0;
}
// One iteration is enough, because the body already repeats five times and the counter keeps only
// the last iteration's ratio.
BENCHMARK(BM_CalcTextsAgainstPlainEvaluation)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
