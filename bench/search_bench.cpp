// Window searches that find about 100 items in designs of 10^3 to 10^6 line
// items: the cost must follow the answer and the tree depth, not the design.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

constexpr int kPerSection = 25000;   // item numbers of one section stay below 30,000

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

zitem* gridline(int number, float x, float y) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = 1;
  l->geom.radius = -1.0f;
  l->geom.startx = x;
  l->geom.starty = y;
  l->geom.endx = x + 0.5f;
  l->geom.endy = y;
  l->geom.length = 0.5f;
  return item;
}

// n short lines on a grid of unit cells, row after row, in sub-sections of
// 25,000 items of one layer.
struct Design {
  std::unique_ptr<zdoc_tag> doc = std::make_unique<zdoc_tag>();
  zitemtree* layer = nullptr;
  int width = 0;
  int rows = 0;

  explicit Design(int n) {
    initdoc(doc.get());
    doc->rootsection = newnamedtreenode("");
    width = n >= 100000 ? 1000 : 100;
    rows = (n + width - 1) / width;
    layer = addsection(doc->rootsection, 100, "L1");
    zitemtree* section = nullptr;
    for (int i = 0; i < n; ++i) {
      if (i % kPerSection == 0) {
        char name[11];
        std::snprintf(name, sizeof name, "S%d", i / kPerSection + 1);
        section = addsection(layer, i / kPerSection + 1, name);
      }
      zitemtree* node = nullptr;
      additemnode(doc.get(), gridline(i % kPerSection + 1, static_cast<float>(i % width),
                                      static_cast<float>(i / width)),
                  section, &node);
    }
  }
  ~Design() { freedoc(doc.get()); }

  zitemtree* addsection(zitemtree* parent, int number, const char* name) {
    zitem* item = newsectionitem();
    zsectionitem* s = assection(item);
    s->itemnum = static_cast<uint16_t>(number);
    std::memcpy(s->name, name, std::strlen(name));
    zitemtree* node = nullptr;
    additemnode(doc.get(), item, parent, &node);
    return node;
  }
};

Design& design(int n) {
  static std::map<int, std::unique_ptr<Design>> designs;
  auto& slot = designs[n];
  if (!slot) slot = std::make_unique<Design>(n);
  return *slot;
}

void BM_WindowSearch(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  Design& d = design(n);
  zenviron env;
  initenviron(d.doc.get(), d.layer, &env);
  // A 10 by 10 cell window in the middle of the grid.
  const float x0 = static_cast<float>(d.width / 2) - 0.25f;
  const float y0 = static_cast<float>(d.rows / 2 >= 5 ? d.rows / 2 - 5 : 0) - 0.25f;
  const zsize_tag window{x0, x0 + 10.0f, y0, y0 + 10.0f};
  int64_t found = 0;
  for (auto _ : state) {
    zsearch* s = nullptr;
    startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &s);
    setsearchwindow(&window, s);
    zitem* item = nullptr;
    found = 0;
    while (s != nullptr) {
      nextnearitem(&s, &item);
      if (item == nullptr) break;
      if (item->type == ITEM_LINE)
        ++found;
      else
        ideleteitem_impl(&item);  // section markers belong to the caller
    }
    benchmark::DoNotOptimize(found);
  }
  clearmsg();
  state.counters["items"] = static_cast<double>(n);
  state.counters["found"] = static_cast<double>(found);
}

BENCHMARK(BM_WindowSearch)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
