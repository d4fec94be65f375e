// Making a creasing counter plate on carton strips of 10^2, 10^3 and 10^4
// creases: the time per crease at 10^4 should stay within twice that at
// 10^3.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/geom/primitives.h"
#include "core/mfg/countermake.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/countertune.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zitem* rule(int number, float x0, float y0, float x1, float y1, int16_t code) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = code;
  l->pointage = 2;
  return l;
}

zitemtree* section(zitemtree* parent, const char* name, int number) {
  zitemtree* n = newnamedtreenode(name);
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  ijointree_impl(n, parent);
  return n;
}

// A carton strip of n creases across it, every other one split in two
// along the grain by a crease with the grain, all in one section of items.
void carton(zdoc_tag* doc, int creases) {
  const float step = 4.0f, h = 60;
  const float w = creases * step;
  zitemtree* body = section(doc->rootsection, "BODY", 100);
  int number = 1;
  auto add = [&](float x0, float y0, float x1, float y1, int16_t code) {
    additemnode(doc, rule(number++, x0, y0, x1, y1, code), body, nullptr);
  };
  add(0, 0, w, 0, 1);
  add(w, 0, w, h, 1);
  add(w, h, 0, h, 1);
  add(0, h, 0, 0, 1);
  for (int k = 0; k < creases - 1; ++k) add(step * (k + 1), 8, step * (k + 1), h - 8, 2);
  add(2, h / 2 + 0.1f, w - 2, h / 2 + 0.1f, 2);
}

void BM_MakeCounterPlate(benchmark::State& state) {
  if (!gwork) initcore();
  const int n = static_cast<int>(state.range(0));
  zdoc_tag doc;
  initdoc(&doc);
  doc.loaded = 1;
  doc.undo.undoon = 0;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  zdoc_tag* saved = getcurdoc();
  setcurdoc(&doc);
  zitemtree* s = section(doc.rootsection, "S", 30000);
  section(s, "U", 100);
  carton(&doc, n);
  zcounterparams p;
  std::memset(&p, 0, sizeof p);
  p.chwwg = 1.0f;
  p.chwxg = 1.2f;
  p.pgap = 0.1f;
  p.offcut = 2;
  p.offcre = 1.5f;
  p.addoff = 0.5f;
  p.comfac = 1;
  p.angcre = 45;
  p.wgal = 15;
  p.usece = 1;
  p.roundr = 1;
  for (auto _ : state) imakecounter_impl(&p, 0, false);
  state.counters["us_per_crease"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  setcurdoc(saved);
  freedoc(&doc);
}

}  // namespace

BENCHMARK(BM_MakeCounterPlate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
