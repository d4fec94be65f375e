// The female board with its holes on grids of 1, 10 and 100 one-ups (each
// one-up a cell with a pocket of waste), and pin positions along outlines
// of 10^3 and 10^4 items. Time per one-up at 100 must stay within 1.5 times
// that at 10, and time per outline item at 10^4 within 1.5 times that at
// 10^3: compare the per_oneup and per_item counters of one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cmath>
#include <memory>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "mfg/stripping/stripping.h"

namespace {

// The pitch of the grid: a one-up 50 wide leaves a gutter of 10 to the next.
constexpr float kCell = 60.0f;

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

zlineitem* rule(float x0, float y0, float x1, float y1, int16_t code) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  return l;
}

// Appends the four sides head to tail, starting and ending at (x0, y0). Since list and tail belong
// to the caller, a second call goes on with the same list, which is how the pocket joins the outer
// square.
void addbox(zitem** list, zitem** tail, float x0, float y0, float x1, float y1, int16_t code) {
  appenditemtail(rule(x0, y0, x1, y0, code), list, tail);
  appenditemtail(rule(x1, y0, x1, y1, code), list, tail);
  appenditemtail(rule(x1, y1, x0, y1, code), list, tail);
  appenditemtail(rule(x0, y1, x0, y0, code), list, tail);
}

// With items, the section is made from them and then named and numbered under parent; without, an
// empty node is joined instead. Callers do not use or free the item list afterwards.
zitemtree* section(zdoc_tag* doc, zitemtree* parent, const char* name, int number, zitem* items) {
  zitemtree* s = nullptr;
  if (items != nullptr) {
    treeadditems(doc, items, 0, &s);
    addsectionnode(s, name, number, parent);
    return s;
  }
  s = newnamedtreenode(name);
  s->firstnum = s->lastnum = static_cast<int16_t>(number);
  ijointree_impl(s, parent);
  return s;
}

// A document and a view with n one-ups on a grid, a sheet outline and the empty female sections,
// set as the current document and view. Only one board should live at a time, as the destructor
// clears both rather than restoring earlier ones.
struct board {
  std::unique_ptr<zdoc_tag> doc = std::make_unique<zdoc_tag>();
  std::unique_ptr<zview_tag> view = std::make_unique<zview_tag>();

  explicit board(int n) {
    startcore();
    initdoc(doc.get());
    doc->loaded = 1;
    doc->docmode = 3;
    doc->unitscale = 1.0f;
    doc->rootsection = newnamedtreenode("");
    initenviron(doc.get(), doc->rootsection, &doc->workenv);
    iinitview_impl(view.get());
    initenviron(doc.get(), doc->rootsection, &view->workenv);
    // The number of columns, rounded up so that all n fit: 10 one-ups take 4 columns and 3 rows,
    // 100 take 10 by 10.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    // One-ups placed from one design: a 50 square with a 20 square pocket.
    zitemtree* l1 = section(doc.get(), doc->rootsection, "L1", 100, nullptr);
    for (int k = 0; k < n; ++k) {
      zitemtree* one = newnamedtreenode("N");
      one->kind = TREE_INCLUDE;
      one->firstnum = one->lastnum = static_cast<int16_t>(10 * (k + 1));
      // An offset followed by the identity matrix, so one-ups are moved but not turned or scaled.
      // With 4 columns, k = 5 lands at (60, 60).
      const ztransform_tag t{kCell * static_cast<float>(k % side), kCell * static_cast<float>(k / side), 1, 0, 0, 1};
      makeincludeplacement(one, "CELL", &t, doc.get());
      zdoc_tag* d = one->header->placement->document;
      // The geometry is drawn only while the placement's document has no root section, so a
      // document that is already filled does not get the same cuts twice.
      if (d->rootsection == nullptr) {
        d->rootsection = newnamedtreenode("");
        zitem* cuts = nullptr;
        zitem* tail = nullptr;
        addbox(&cuts, &tail, 0, 0, 50, 50, 1);
        addbox(&cuts, &tail, 15, 15, 35, 35, 1);
        section(d, d->rootsection, "GEOM", 100, cuts);
      }
      l1 = findsection(doc.get(), doc->rootsection, "L1");
      ijointree_impl(one, l1);
    }
    zitem* sheet = nullptr;
    zitem* st = nullptr;
    // The sheet reaches 20 beyond the grid's cells on each side: for 10 one-ups it runs from -20
    // to 4 * 60 + 20 = 260. It is square even when the last rows are empty.
    addbox(&sheet, &st, -20, -20, kCell * side + 20, kCell * side + 20, 14);
    section(doc.get(), doc->rootsection, "SHEET", 200, sheet);
    zitemtree* f = section(doc.get(), doc->rootsection, "FSTRIP", 300, nullptr);
    zitemtree* out = section(doc.get(), f, "STRIPOUT", 100, nullptr);
    section(doc.get(), out, "DIE", 100, nullptr);
    section(doc.get(), f, "STRIPIN", 200, nullptr);
    section(doc.get(), f, "CARRY", 300, nullptr);
    section(doc.get(), f, "CARRYOUT", 400, nullptr);
    setcurdoc(doc.get());
    setcurview(view.get());
    // The groups are defined before the values below them are set, the outer one first.
    for (const char* v : {"FSTR.", "FSTR.WOOD."}) definevarbyname(doc.get(), v);
    setrealvarbyname(doc.get(), "FSTR.WOOD.SUGG", 3);
    setrealvarbyname(doc.get(), "FSTR.WOOD.X1", 10);
    setrealvarbyname(doc.get(), "FSTR.WOOD.X2", 10);
    setrealvarbyname(doc.get(), "FSTR.WOOD.Y2", 20);
    doc->undo.undoon = 0;
    clearmsg();
  }
  ~board() {
    // The current document and view are cleared before either is freed, so neither is left
    // dangling. The view goes before the document its environment was set up from; the unique_ptr
    // members release the two structs after this body.
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(view.get());
    freedoc(doc.get());
  }
};

void BM_MakeLowerBoard(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  board b(n);
  int result = 0;
  for (auto _ : state) {
    // The same board serves every iteration, so from the second on the call meets the sections as
    // the previous one left them. Ending the undo step is part of the measured time.
    result = MakeLowerBoard(b.doc.get(), b.view.get(), 1, 1);
    endundostep(b.doc.get());
  }
  state.counters["result"] = result;
  int holes = 0;
  zitemtree* in = findsection(b.doc.get(), b.doc->rootsection, ":FSTRIP:STRIPIN");
  // Counts the entries that have a header, once after the loop, so the figure is what the last run
  // left and costs no measured time.
  if (in != nullptr) foreachsectionentry(in, [&](zitemtree* e) { holes += e->header != nullptr; });
  state.counters["holes"] = holes;
  state.counters["per_oneup"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MakeLowerBoard)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// A closed outline of n short cut rules: a star of n points round a
// circle, every junction a corner.
zitem* longoutline(int n) {
  zitem* list = nullptr;
  zitem* tail = nullptr;
  // Makes the circumference 2 * n, so the points stand about 2 apart whatever n is: 1,000 points
  // give a radius of about 318. Longer outlines thus have more items, not longer ones.
  const float radius = 2.0f * static_cast<float>(n) / 6.2831853f;
  auto at = [&](int k) {
    // The remainder brings point n back to the angle of point 0, so the outline closes exactly.
    // The radius below tests k itself, so n must be even for the two points to coincide.
    const float a = 6.2831853f * static_cast<float>(k % n) / static_cast<float>(n);
    const float r = k % 2 == 0 ? radius : radius - 0.6f;
    return zcoord_tag{r * std::cos(a), r * std::sin(a)};
  };
  for (int k = 0; k < n; ++k) {
    const zcoord_tag p = at(k);
    const zcoord_tag q = at(k + 1);
    appenditemtail(rule(p.x, p.y, q.x, q.y, 1), &list, &tail);
  }
  return list;
}

void BM_FindPinPositions(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // One one-up is enough: the board only supplies the document, and the outline is a loose list
  // that is never added to it and has to be freed here.
  board b(1);
  zitem* outline = longoutline(n);
  int found = 0;
  for (auto _ : state) {
    zpincandidate* list = findpinpositions(b.doc.get(), outline, 1.0f, 100.0f, 5.0f, false);
    // Reset on each pass so the counter holds the pins of one call, not a running sum. Walking and
    // freeing the candidates are inside the measured time.
    found = 0;
    for (zpincandidate* c = list; c != nullptr; c = c->next) ++found;
    freepincandidates(&list);
  }
  idelitemlist_impl(&outline);
  state.counters["pins"] = found;
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindPinPositions)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The target's ratio in one run: the time per item at 10^4 over that at
// 10^3, each the best of three.
double pinsecondsperitem(board* b, zitem* outline, int n) {
  double best = 1e30;
  for (int r = 0; r < 3; ++r) {
    const auto start = std::chrono::steady_clock::now();
    zpincandidate* list = findpinpositions(b->doc.get(), outline, 1.0f, 100.0f, 5.0f, false);
    // The clock is read before the candidates are freed, so this time covers the search alone.
    // Taking the least of three drops runs slowed by other work on the machine.
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    freepincandidates(&list);
  }
  return best / n;
}

void BM_FindPinPositionsScaling(benchmark::State& state) {
  // Both outlines are searched with the same document, so their length is what differs between the
  // two times.
  board b(1);
  zitem* small = longoutline(1000);
  zitem* large = longoutline(10000);
  double ratio = 0;
  // Both sides are already per item: 20 ms for 10,000 items and 2 ms for 1,000 are each 2
  // microseconds, a ratio of 1.
  for (auto _ : state) ratio = pinsecondsperitem(&b, large, 10000) / pinsecondsperitem(&b, small, 1000);
  idelitemlist_impl(&small);
  idelitemlist_impl(&large);
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_FindPinPositionsScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

// The male board on the same grids (its tooling over the female holes,
// interior and gutter) must keep its time per one-up at 100 within 1.5
// times that at 10 and give the same tooling per one-up
// (elements_per_oneup); the push-rule preview at 100 one-ups within 1.5
// times its time at 10.
//
// The male board's sections and settings over a built female board: pins
// in the holes, push rules in what they leave.
void addmaleboard(board* b) {
  zdoc_tag* doc = b->doc.get();
  // The female board has to be made first, since the male tooling is placed over its holes.
  MakeLowerBoard(doc, b->view.get(), 1, 1);
  endundostep(doc);
  zitemtree* m = section(doc, doc->rootsection, "MSTRIP", 400, nullptr);
  section(doc, m, "STRIPIN", 100, nullptr);
  zitemtree* out = section(doc, m, "STRIPOUT", 200, nullptr);
  section(doc, out, "GUL", 100, nullptr);
  section(doc, out, "DIE", 200, nullptr);
  for (const char* v : {"MSTRP.", "MSTRP.AUTO.", "MSTRP.AUTO.PINS.", "MSTRP.AUTO.PINS.PIN1.", "MSTRP.AUTO.RULE.",
                        "MSTRP.AUTO.XRULE."})
    definevarbyname(doc, v);
  // Each name's group, the part up to its last dot, is in the list defined above; a setting in a
  // new group needs an entry there too.
  const struct {
    const char* name;
    float value;
  } vars[] = {{"MSTRP.SUGG", 3}, {"MSTRP.X1", 10}, {"MSTRP.X2", 10}, {"MSTRP.Y2", 20}, {"MSTRP.AUTO.USEP", 1},
              {"MSTRP.AUTO.USER", 1}, {"MSTRP.AUTO.PINS.NUM", 1}, {"MSTRP.AUTO.PINS.DIST", 8},
              {"MSTRP.AUTO.PINS.PIN1.USE", 1}, {"MSTRP.AUTO.PINS.PIN1.SIZE", 3}, {"MSTRP.AUTO.PINS.PIN1.CLRN", 5},
              {"MSTRP.AUTO.RULE.OFF", 0.5f}, {"MSTRP.AUTO.RULE.MIN", 5}, {"MSTRP.AUTO.RULE.POI", 2},
              {"MSTRP.AUTO.XRULE.MAX", 100}};
  for (const auto& v : vars) setrealvarbyname(doc, v.name, v.value);
  clearmsg();
}

// Counts the entries with a header in the male STRIPIN section, or 0 when the section is not
// found, and clears the messages after the lookup.
int elementcount(zdoc_tag* doc) {
  int n = 0;
  zitemtree* in = findsection(doc, doc->rootsection, ":MSTRIP:STRIPIN");
  if (in != nullptr) foreachsectionentry(in, [&](zitemtree* e) { n += e->header != nullptr; });
  clearmsg();
  return n;
}

void BM_MakeUpperBoard(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  board b(n);
  // Building the female board and the male settings happens before the loop and is not timed; only
  // the male board and the end of its undo step are.
  addmaleboard(&b);
  int result = 0;
  for (auto _ : state) {
    result = MakeUpperBoard(b.doc.get(), b.view.get(), nullptr, 1, 1);
    endundostep(b.doc.get());
  }
  state.counters["result"] = result;
  // Divided by n so the sizes can be compared: a run that got faster by placing less tooling would
  // show here as a lower figure.
  state.counters["elements_per_oneup"] = static_cast<double>(elementcount(b.doc.get())) / n;
  state.counters["per_oneup"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MakeUpperBoard)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PushRuleDragLines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  board b(n);
  addmaleboard(&b);
  CIPushRule tool;
  tool.setRule(b.doc.get(), 1, 0, 0, nullptr);
  // The first click at (20, 25) and the drag point at (30, 25) both lie in the pocket of the
  // one-up at the origin, which spans 15 to 35 both ways. That one-up exists at every size, so the
  // drag is the same and only the board around it grows.
  zcoord_tag first{20, 25};
  tool.firstClick(&first, 0.5f);
  int result = 0;
  for (auto _ : state) {
    // The point, list and length are made anew on each pass, so nothing the call writes through
    // these pointers carries over to the next one.
    zcoord_tag p{30, 25};
    zitem* items = nullptr;
    float length = 0;
    result = tool.getDragLines(&p, 0.5f, 0, 0, &length, &items);
    // The preview's items belong to the caller and are freed on each pass; otherwise they would
    // pile up over the many iterations.
    idelitemlist_impl(&items);
  }
  state.counters["result"] = result;
}
BENCHMARK(BM_PushRuleDragLines)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
