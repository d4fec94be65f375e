// Selecting a closed chain of n lines (sections of 1,000 lines each) by one
// of its lines, and writing then reading a selection text of n ranges, for
// n = 10^3, 10^4 and 10^5: the time per line or range should grow like
// log n, not like n.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/model/chainselect.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Times two selection tasks on a small design built afresh for each run: following a closed chain
// from one line, and turning a selection into text and back. zbenchdesign supplies the document,
// the view and numbered sections made on demand, and makes itself current while it lives. Both
// benchmarks prepare their input before the loop and free what a pass produced inside it, so that
// freeing is part of the measured time.
constexpr int kPerSection = 1000;

// The core keeps the addresses of doc and view as the current ones, so an object of this type must
// stay where it was built.
struct zbenchdesign {
  zdoc_tag doc{};
  zview_tag view{};
  std::vector<zitemtree*> sections;
  zbenchdesign() {
    if (!gwork) {
      initcore();
      latedefaults();
    }
    initdoc(&doc);
    doc.loaded = 1;
    // The root must exist before the two environments below are set to it.
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    iinitview_impl(&view);
    initenviron(&doc, doc.rootsection, &view.workenv);
    setcurdoc(&doc);
    setcurview(&view);
  }
  ~zbenchdesign() {
    // The current document and view are unset before the memory behind them is freed.
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view);
    freedoc(&doc);
  }
  // Returns section s, first making all those up to it. The size of the vector gives name and
  // number, so index 0 is "S0" with number 100 and index 1 is "S1" with 101. The nodes hang in the
  // document's tree; the vector only refers to them.
  zitemtree* section(int s) {
    while (static_cast<int>(sections.size()) <= s) {
      char name[11];
      std::snprintf(name, sizeof name, "S%d", static_cast<int>(sections.size()));
      zitemtree* sec = newnamedtreenode(name);
      sec->firstnum = sec->lastnum = static_cast<int16_t>(100 + sections.size());
      ijointree_impl(sec, doc.rootsection);
      sections.push_back(sec);
    }
    return sections[s];
  }
};

void BM_SelectClosedChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zbenchdesign d;
  // Out along y = 0, up, back along y = 1 and down again.
  const int half = n / 2 - 1;
  // The two long sides have half pieces each and the ends one each: n = 1,000 gives 499 + 1 + 499
  // + 1 = 1,000. Each piece starts where the last one ended, and the final one returns to (0, 0).
  std::vector<std::pair<zcoord_tag, zcoord_tag>> pieces;
  for (int i = 0; i < half; ++i) pieces.push_back({{float(i), 0}, {float(i + 1), 0}});
  pieces.push_back({{float(half), 0}, {float(half), 1}});
  for (int i = half; i > 0; --i) pieces.push_back({{float(i), 1}, {float(i - 1), 1}});
  pieces.push_back({{0, 1}, {0, 0}});
  for (size_t i = 0; i < pieces.size(); ++i) {
    zlineitem* l = newlinexy(pieces[i].first.x, pieces[i].first.y, pieces[i].second.x, pieces[i].second.y);
    // Piece 1,000 becomes number 1 of section 1, so the chain runs on across section borders.
    l->itemnum = static_cast<uint16_t>(i % kPerSection + 1);
    l->typecode = 1;
    additemnode(&d.doc, l, d.section(static_cast<int>(i / kPerSection)), nullptr);
  }
  zenviron env{};
  initenviron(&d.doc, d.sections[0], &env);
  zitemtree* leaf = nullptr;
  // Number 1 in section 0 is the first piece, from (0, 0) to (1, 0), where each selection starts.
  finditembynum(d.sections[0], 1, &leaf);
  for (auto _ : state) {
    zchainnode* chains = nullptr;
    zselitemref* list = nullptr;
    benchmark::DoNotOptimize(selectchain(&env, leaf->item, 1, 3, nullptr, &chains, &list));
    // Both results are freed in each pass, as the next one starts again with null lists.
    idelselitemlst_impl(&list);
    freechainlist(&chains);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pieces.size()));
}

void BM_SelectionTextWriteRead(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zbenchdesign d;
  constexpr int kRangesPerSection = 10000;
  zselection sel{1, nullptr};
  // link points to the place where the next reference goes, so the first one needs no special
  // case.
  zselitemref** link = &sel.refs;
  for (int s = 0; s * kRangesPerSection < n; ++s) {
    zenviron env{};
    initenviron(&d.doc, d.section(s), &env);
    // This call already makes range 1 to 1, so the loop below starts at i = 1 and a full section
    // has 10,000 ranges.
    zselitemref* e = makeselitemrefrange(&env, 1, 1);
    zitemrangenode* tail = e->ranges;
    for (int i = 1; i < kRangesPerSection && s * kRangesPerSection + i < n; ++i) {
      zitemrangenode* r = allocrangenode();
      // i = 1 gives 3 to 4 and i = 2 gives 5 to 5, so ranges rise and never overlap. The last, i =
      // 9,999, gives 19,999 to 20,000, which fits 16 bits.
      r->from = static_cast<uint16_t>(1 + 2 * i);
      r->to = static_cast<uint16_t>(1 + 2 * i + (i % 2));
      r->next = nullptr;
      tail->next = r;
      tail = r;
    }
    *link = e;
    link = &e->next;
  }
  // Allows 16 characters per range and 1,024 more; allocated once, so the loop does not time it.
  std::string buffer(static_cast<size_t>(n) * 16 + 1024, '\0');
  for (auto _ : state) {
    iformatseltext(&sel, 0, buffer.data(), static_cast<int>(buffer.size()));
    zselection back{1, nullptr};
    parseseltext(&d.doc, buffer.c_str(), &back, 0);
    idelselitemlst_impl(&back.refs);
  }
  // Freed while the design that its environments refer to still exists.
  idelselitemlst_impl(&sel.refs);
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_SelectClosedChain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionTextWriteRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
