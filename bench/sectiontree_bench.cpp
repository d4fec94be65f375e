// Section tree: inserting n items into one section and finding each again by
// number. Item numbers are 16-bit and per section, so above 29,900 items the
// section holds generated sub-sections "S1", "S2" ... of 29,900 items each,
// as long chains are stored; a lookup then finds the sub-section by number
// and the item inside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

// Times building a section tree and looking up every item in it by number. makeitems, build and
// finditem must split an index in the same way: the quotient by this constant picks the
// sub-section, the remainder the item. The insert benchmark times only build, while the find
// benchmark builds once, times the lookups and afterwards walks the tree for its size and depth.
// The items are made outside the timed part in both.
constexpr int kChunk = 29900;

void startcore() {
  static bool started = false;
  if (!started) {
    if (!gwork) {
      initcore();
      latedefaults();
    }
    started = true;
  }
}

zitem* makeline(int number, float y) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(number);
  l->geom.radius = -1.0f;
  l->geom.starty = y;
  l->geom.endx = 1.0f;
  l->geom.endy = y;
  l->geom.length = 1.0f;
  return item;
}

std::vector<zitem*> makeitems(int n) {
  std::vector<zitem*> items;
  items.reserve(static_cast<size_t>(n));
  // Index 29,899 gets number 29,900 and index 29,900 gets 1 again, so numbers repeat across chunks
  // but not within one. y keeps counting, so no two lines coincide.
  for (int i = 0; i < n; ++i) items.push_back(makeline(i % kChunk + 1, static_cast<float>(i)));
  return items;
}

// Builds the section: items straight in, or chunked into sub-sections.
zitemtree* build(const std::vector<zitem*>& items) {
  zitemtree* root = newnamedtreenode("L1");
  const int n = static_cast<int>(items.size());
  zitemtree* target = root;
  for (int i = 0; i < n; ++i) {
    // Up to 29,900 items target stays the root. For 100,000 items this holds at 0, 29,900, 59,800
    // and 89,700, which makes four sub-sections.
    if (n > kChunk && i % kChunk == 0) {
      char name[12];
      std::snprintf(name, sizeof name, "S%d", i / kChunk + 1);
      target = newnamedtreenode(name);
      // The sub-section carries its own number before it is joined; findnumber steers by firstnum.
      target->firstnum = target->lastnum = static_cast<int16_t>(i / kChunk + 1);
      ijointree_impl(target, root);
    }
    additemnode(nullptr, items[static_cast<size_t>(i)], target, nullptr);
  }
  return root;
}

// Goes down from a section to the child with this number, or returns null. The start node itself
// is not tested, so a sub-section can be passed in to search its contents.
zitemtree* findnumber(zitemtree* section, int number) {
  zitemtree* n = section;
  for (;;) {
    // Goes right when the right half starts at or below the number. If it starts at 501, then 501
    // goes right and 500 goes left.
    zitemtree* next = (n->right != nullptr && n->right->firstnum <= number) ? n->right : n->left;
    if (next == nullptr) return nullptr;
    // A node with a header is a section and ends the descent like a leaf, since the items below it
    // have numbers of their own. The walk can end beside a gap, so the number is compared before
    // the node is returned.
    if (next->kind == TREE_LEAF || next->header != nullptr) return next->firstnum == number ? next : nullptr;
    n = next;
  }
}

zitemtree* finditem(zitemtree* root, int n, int i) {
  // With n = 100,000, index 29,900 looks for sub-section 2 and then for item 1 in it.
  if (n <= kChunk) return findnumber(root, i + 1);
  zitemtree* sub = findnumber(root, i / kChunk + 1);
  return sub != nullptr ? findnumber(sub, i % kChunk + 1) : nullptr;
}

// Adds to the caller's totals, which must start at zero. It goes on through sub-section headers,
// so the depth spans both levels of a chunked tree.
void countnodes(const zitemtree* node, int depth, long* nodes, long* headers, int* maxdepth) {
  if (node == nullptr) return;
  ++*nodes;
  if (node->header != nullptr) ++*headers;
  if (depth > *maxdepth) *maxdepth = depth;
  if (node->kind == TREE_LEAF) return;
  countnodes(node->left, depth + 1, nodes, headers, maxdepth);
  countnodes(node->right, depth + 1, nodes, headers, maxdepth);
}

void BM_SectionInsert(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<zitem*> items = makeitems(n);
    state.ResumeTiming();
    zitemtree* root = build(items);
    benchmark::DoNotOptimize(root);
    state.PauseTiming();
    ideletetree_impl(&root);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  // The count is scaled by 1e-9 before the rate is inverted, so the result is in nanoseconds:
  // 1,000,000 inserts in 0.5 s give 500.
  state.counters["ns_per_insert"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SectionFindByNumber(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  std::vector<zitem*> items = makeitems(n);
  zitemtree* root = build(items);
  long missing = 0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      zitemtree* found = finditem(root, n, i);
      // Compares pointers, so a different item with the same number also counts as missing. The
      // sum runs over all passes.
      if (found == nullptr || found->item != items[static_cast<size_t>(i)]) ++missing;
      benchmark::DoNotOptimize(found);
    }
  }
  long nodes = 0;
  long headers = 0;
  int depth = 0;
  // Runs after the timed loop and before the tree is deleted.
  countnodes(root, 0, &nodes, &headers, &depth);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_find"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Tree records per item beyond the item itself (nodes and headers).
  state.counters["bytes_per_item"] =
      static_cast<double>(nodes * static_cast<long>(sizeof(zitemtree)) + headers * static_cast<long>(sizeof(zsechead))) / n;
  state.counters["depth"] = depth;
  state.counters["missing"] = static_cast<double>(missing);
  ideletetree_impl(&root);
}

// The sizes are 1,000, 10,000, 100,000 and 1,000,000; the first two fit in one section and the
// others are chunked.
BENCHMARK(BM_SectionInsert)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionFindByNumber)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
