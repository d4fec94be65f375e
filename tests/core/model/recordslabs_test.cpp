#include "core/model/recordslabs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Share of the steps from one record to the next that go up in memory.
template <typename T>
double ascendingshare(const std::vector<T*>& v) {
  size_t up = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i] > v[i - 1]) ++up;
  return v.size() < 2 ? 1.0 : static_cast<double>(up) / static_cast<double>(v.size() - 1);
}

}  // namespace

// Every slab, small or on huge pages, is zero-filled and writable over the
// whole size it reports; big ones are huge-page aligned and rounded up.
TEST(RecordSlabs, SlabsAreZeroedWritableAndBigOnesAligned) {
  const size_t sizes[] = {1, 4096, kHugeSlabFrom - 8, kHugeSlabFrom, 3 * kHugePageBytes + 5};
  for (size_t asked : sizes) {
    SCOPED_TRACE(asked);
    zrecordslab slab = allocrecordslab(asked);
    ASSERT_NE(slab.base, nullptr);
    ASSERT_GE(slab.bytes, asked);
    const auto* bytes = static_cast<const unsigned char*>(slab.base);
    EXPECT_TRUE(std::all_of(bytes, bytes + slab.bytes, [](unsigned char b) { return b == 0; }));
    std::memset(slab.base, 0xA5, slab.bytes);
    if (slab.mapped) {
      EXPECT_FALSE(kSanitized);
      EXPECT_GE(asked, kHugeSlabFrom);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(slab.base) % kHugePageBytes, 0u);
      EXPECT_EQ(slab.bytes % kHugePageBytes, 0u);
    } else {
      EXPECT_TRUE(kSanitized || asked < kHugeSlabFrom);
    }
    freerecordslab(&slab);
    EXPECT_EQ(slab.base, nullptr);
    freerecordslab(&slab);  // twice is harmless
  }
}

// Run in a child process under an address-space limit that leaves room for
// a heap slab, not for the map (which asks for a huge page more than the
// rounded size): the slab still comes, from the heap, zero-filled.
[[noreturn]] static void bigslabundertightlimit() {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  if (pages <= 0) std::exit(2);
  const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + kHugePageBytes + kHugeSlabFrom;
  const rlimit lim{limit, limit};
  if (setrlimit(RLIMIT_AS, &lim) != 0) std::exit(3);
  zrecordslab slab = allocrecordslab(kHugeSlabFrom);
  const auto* bytes = static_cast<const unsigned char*>(slab.base);
  const bool zero =
      bytes != nullptr && std::all_of(bytes, bytes + slab.bytes, [](unsigned char b) { return b == 0; });
  std::exit(slab.base != nullptr && !slab.mapped && slab.bytes == kHugeSlabFrom && zero ? 0 : 1);
}

TEST(RecordSlabs, BigSlabFallsBackToTheHeapWhenTheMapFails) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer reserves more address space than any limit allows";
  EXPECT_EXIT(bigslabundertightlimit(), ::testing::ExitedWithCode(0), "");
}

// The free stack hands a long scattered run back from the lowest address
// up, merged with what is left of an earlier run; a run of neighbouring
// records and a short run come back last in, first out.
TEST(RecordSlabs, FreeStackHandsLongScatteredRunsBackInAddressOrder) {
  struct Cell {
    char bytes[256];
  };
  std::vector<Cell> cells(20000);
  std::vector<Cell*> all;
  for (Cell& c : cells) all.push_back(&c);
  std::mt19937 random(3);
  auto released = [&](size_t from, size_t count, int order) {
    std::vector<Cell*> run(all.begin() + static_cast<std::ptrdiff_t>(from),
                           all.begin() + static_cast<std::ptrdiff_t>(from + count));
    if (order == 0) std::shuffle(run.begin(), run.end(), random);
    if (order < 0) std::reverse(run.begin(), run.end());
    return run;
  };
  auto drain = [](zfreestack<Cell>& stack) {
    std::vector<Cell*> taken;
    while (Cell* p = stack.take()) taken.push_back(p);
    return taken;
  };
  struct Case {
    const char* name;
    size_t count;
    int order;     // of release: 0 scattered, 1 rising, -1 falling
    int expected;  // of taking
  };
  for (const Case& c : {Case{"scattered", 5000, 0, 1}, Case{"rising", 5000, 1, -1}, Case{"falling", 5000, -1, 1}}) {
    SCOPED_TRACE(c.name);
    zfreestack<Cell> stack;
    for (Cell* p : released(0, c.count, c.order)) stack.push(p);
    EXPECT_EQ(drain(stack), released(0, c.count, c.expected));
  }
  {
    SCOPED_TRACE("short run");
    zfreestack<Cell> stack;
    std::vector<Cell*> run = released(0, 100, 0);
    for (Cell* p : run) stack.push(p);
    std::reverse(run.begin(), run.end());
    EXPECT_EQ(drain(stack), run);
  }
  {
    SCOPED_TRACE("second run merged with the first's rest");
    zfreestack<Cell> stack;
    for (Cell* p : released(0, 10000, 0)) stack.push(p);
    for (size_t i = 0; i < 8000; ++i) ASSERT_EQ(stack.take(), all[i]);
    for (Cell* p : released(10000, 10000, 0)) stack.push(p);
    for (Cell* p : released(0, 8000, 0)) stack.push(p);
    EXPECT_EQ(drain(stack), all);
  }
  {
    // Built and released over and over on top of a big ordered rest, a
    // mid-sized design must get its records back dense and rising each
    // time, and the rest must keep its own order underneath.
    SCOPED_TRACE("short of the stack's eighth, over an ordered rest");
    zfreestack<Cell> stack;
    for (Cell* p : released(0, 20000, 0)) stack.push(p);
    std::vector<Cell*> design;
    for (int round = 0; round < 3; ++round) {
      design.clear();
      for (size_t i = 0; i < 1500; ++i) design.push_back(stack.take());
      ASSERT_EQ(design, released(0, 1500, 1));
      std::shuffle(design.begin(), design.end(), random);
      for (Cell* p : design) stack.push(p);
    }
    EXPECT_EQ(stack.size(), 20000u);
    EXPECT_EQ(drain(stack), all);
  }
}

// Long runs are ordered by their addresses' digits: records from places far
// apart (the heap and a mapped slab), in runs of random length and order,
// come back exactly as a plain sort orders them.
TEST(RecordSlabs, FreeStackOrdersRandomRunsAsAPlainSort) {
  struct Cell {
    char bytes[72];
  };
  std::vector<Cell> heap(30000);
  zrecordslab slab = allocrecordslab(30000 * sizeof(Cell));
  ASSERT_NE(slab.base, nullptr);
  Cell* mapped = static_cast<Cell*>(slab.base);
  std::vector<Cell*> all;
  for (int i = 0; i < 30000; ++i) {
    all.push_back(&heap[static_cast<size_t>(i)]);
    all.push_back(mapped + i);
  }
  std::mt19937 random(21);
  for (int round = 0; round < 8; ++round) {
    std::shuffle(all.begin(), all.end(), random);
    const size_t count = 1 + random() % all.size();
    SCOPED_TRACE(count);
    zfreestack<Cell> stack;
    std::vector<Cell*> run(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    for (Cell* p : run) stack.push(p);
    std::vector<Cell*> taken;
    while (Cell* p = stack.take()) taken.push_back(p);
    std::sort(run.begin(), run.end());
    // Short runs come back last in, first out: only the set is checked.
    if (count < 1024) std::sort(taken.begin(), taken.end());
    ASSERT_EQ(taken, run);
  }
  freerecordslab(&slab);
}

// Records released in a scattered order come back from the lowest address
// up, zero-filled, so that a long run of new records lies together.
TEST(RecordSlabs, ReleasedItemsComeBackInAddressOrder) {
  if (kSanitized) GTEST_SKIP() << "every item is its own heap block under the sanitizer";
  constexpr int kCount = 1 << 17;
  std::vector<zitem*> items(kCount);
  for (zitem*& it : items) {
    allocitem(&it, ITEM_LINE);
    asline(it)->geom.length = 5.0f;
  }
  std::vector<zitem*> released = items;
  std::shuffle(released.begin(), released.end(), std::mt19937(7));
  for (zitem* it : released) ideleteitem_impl(&it);
  for (zitem*& it : items) {
    allocitem(&it, ITEM_LINE);
    ASSERT_EQ(asline(it)->geom.length, 0.0f);
  }
  EXPECT_GT(ascendingshare(items), 0.99);
  for (zitem*& it : items) ideleteitem_impl(&it);
}

TEST(RecordSlabs, ReleasedTreeNodesComeBackInAddressOrder) {
  const size_t count = std::max<size_t>(size_t{1} << 16, static_cast<size_t>(pooledtreenodes()));
  std::vector<zitemtree*> nodes(count);
  for (zitemtree*& n : nodes) {
    n = newtreenode();
    n->firstnum = 7;
  }
  std::vector<zitemtree*> released = nodes;
  std::shuffle(released.begin(), released.end(), std::mt19937(11));
  for (zitemtree* n : released) pooltreenode(&n);
  for (zitemtree*& n : nodes) {
    n = newtreenode();
    ASSERT_EQ(n->firstnum, 0);
    ASSERT_TRUE(isextentempty(&n->extent));
  }
  EXPECT_GT(ascendingshare(nodes), 0.99);
  for (zitemtree*& n : nodes) pooltreenode(&n);
}

// Against a plain model (an ordered set of the free records), a random
// mix of takes (one at a time and in runs) and releases over several slabs
// must always hand out the lowest free record, keep the counts, and end
// with none held.
TEST(RecordSlabs, PoolHandsOutItsLowestFreeRecord) {
  struct Case {
    size_t size, firstslab, maxslab;
  };
  for (const Case& c : {Case{56, 64, 256}, Case{72, 100, 100}, Case{24, 8192, 65536}}) {
    SCOPED_TRACE(c.size);
    zrecordpool pool;
    pool.setup(c.size, c.firstslab, c.maxslab);
    std::mt19937 random(static_cast<unsigned>(c.size));
    std::vector<char*> held;
    std::set<char*> freed;  // released, not yet taken again
    std::set<char*> seen;   // ever handed out
    auto check = [&](char* p) {
      if (!freed.empty()) {
        // Records never handed out may lie lower (a slab mapped below).
        ASSERT_LE(p, *freed.begin());
        if (seen.count(p) != 0) {
          ASSERT_EQ(p, *freed.begin());
        }
      }
      ASSERT_EQ(freed.count(p) + (seen.count(p) == 0 ? 1u : 0u), 1u);
      freed.erase(p);
      seen.insert(p);
      held.push_back(p);
    };
    auto take = [&] { check(static_cast<char*>(pool.take())); };
    // A run is the records single takes would have given, in their order.
    auto takerun = [&](size_t n) {
      std::vector<void*> run(n);
      pool.take(run.data(), n);
      for (void* p : run) ASSERT_NO_FATAL_FAILURE(check(static_cast<char*>(p)));
    };
    for (int round = 0; round < 6; ++round) {
      const size_t grow = 1000 + random() % 4000;
      for (size_t i = 0; i < grow;) {
        const size_t n = std::min<size_t>(grow - i, random() % 3 == 0 ? 1 + random() % 200 : 1);
        if (n == 1) ASSERT_NO_FATAL_FAILURE(take());
        else ASSERT_NO_FATAL_FAILURE(takerun(n));
        i += n;
      }
      std::shuffle(held.begin(), held.end(), random);
      // Scattered releases of most of what is held, then a give-and-take
      // mix.
      const size_t keep = held.size() / 4;
      while (held.size() > keep) {
        pool.give(held.back());
        freed.insert(held.back());
        held.pop_back();
      }
      ASSERT_EQ(pool.released(), freed.size());
      ASSERT_EQ(pool.held(), held.size());
      for (int i = 0; i < 2000; ++i) {
        if (random() % 16 == 0) {
          ASSERT_NO_FATAL_FAILURE(takerun(1 + random() % 100));
        } else if (random() % 2 == 0 || held.empty()) {
          ASSERT_NO_FATAL_FAILURE(take());
        } else {
          const size_t k = random() % held.size();
          std::swap(held[k], held.back());
          pool.give(held.back());
          freed.insert(held.back());
          held.pop_back();
        }
      }
    }
    for (char* p : held) pool.give(p);
    EXPECT_EQ(pool.held(), 0u);
    EXPECT_EQ(pool.released(), seen.size());
  }
}

// After a big release the records are taken again in address order and no
// slab is added: the memory is reused, not grown.
TEST(RecordSlabs, PoolReusesEverythingAfterABigRelease) {
  zrecordpool pool;
  pool.setup(72, 256, 65536);
  (void)pool.take();
  std::vector<void*> first(300000);
  for (void*& p : first) p = pool.take();
  // Up to the last slab's end, so that no record is left never handed out.
  while (pool.held() < pool.capacity()) first.push_back(pool.take());
  const size_t capacity = pool.capacity();
  std::vector<void*> scattered = first;
  std::shuffle(scattered.begin(), scattered.end(), std::mt19937(5));
  for (void* p : scattered) pool.give(p);
  EXPECT_EQ(pool.held(), 1u);
  EXPECT_EQ(pool.released(), first.size());
  std::vector<void*> second(first.size());
  for (void*& p : second) p = pool.take();
  std::sort(first.begin(), first.end());
  EXPECT_EQ(second, first);
  EXPECT_EQ(pool.capacity(), capacity);
  std::reverse(second.begin(), second.end());
  for (void* p : second) pool.give(p);
  std::vector<void*> again(first.size() + 1000);
  for (void*& p : again) p = pool.take();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), again.begin()));
  EXPECT_GT(pool.capacity(), capacity);
  EXPECT_EQ(pool.held(), again.size() + 1);
  for (void* p : again) pool.give(p);
  EXPECT_EQ(pool.held(), 1u);
  pool.clear();
  EXPECT_EQ(pool.capacity(), 0u);
}

// Room taken ahead comes as one slab that the next takes fill without the
// pool growing; records in it are zero and writable however far they lie
// from its start, and a pool with room enough, or a shortfall the usual
// growth covers, takes nothing.
TEST(RecordSlabs, ReservedRoomIsOneSlabFilledWithoutGrowing) {
  constexpr size_t kSize = 72;
  constexpr size_t kMaxSlab = 4096;
  zrecordpool pool;
  pool.setup(kSize, 256, kMaxSlab);
  std::vector<char*> held;
  for (int i = 0; i < 10; ++i) held.push_back(static_cast<char*>(pool.take()));
  EXPECT_FALSE(pool.reserve(kMaxSlab));
  const size_t want = 300000;  // several pieces made present ahead
  if (kSanitized) {
    EXPECT_FALSE(pool.reserve(want));
    return;
  }
  ASSERT_TRUE(pool.reserve(want));
  const size_t capacity = pool.capacity();
  EXPECT_GE(capacity - pool.held(), want);
  EXPECT_FALSE(pool.reserve(want));
  std::set<char*> seen(held.begin(), held.end());
  for (size_t i = 0; i < want; ++i) {
    char* p = static_cast<char*>(pool.take());
    ASSERT_TRUE(seen.insert(p).second);
    ASSERT_TRUE(std::all_of(p, p + kSize, [](char b) { return b == 0; })) << i;
    std::memset(p, 0x5A, kSize);
    held.push_back(p);
  }
  EXPECT_EQ(pool.capacity(), capacity);
  // Released and taken again, the records come back lowest first.
  for (char* p : held) pool.give(p);
  std::sort(held.begin(), held.end());
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(pool.take(), held[i]) << i;
}

// A record given back twice, or one the pool never held, would be handed
// out to two owners: the pool stops instead.
TEST(RecordSlabs, PoolRefusesARecordReleasedTwiceOrNotItsOwn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto twice = [] {
    zrecordpool pool;
    pool.setup(56, 64, 64);
    void* a = pool.take();
    void* b = pool.take();
    pool.give(b);
    pool.give(a);
    pool.give(b);
  };
  auto foreign = [] {
    zrecordpool pool;
    pool.setup(56, 64, 64);
    char* a = static_cast<char*>(pool.take());
    pool.give(a + 8);
  };
  auto outside = [] {
    zrecordpool pool;
    pool.setup(56, 64, 64);
    (void)pool.take();
    static char elsewhere[64];
    pool.give(elsewhere);
  };
  EXPECT_DEATH(twice(), "");
  EXPECT_DEATH(foreign(), "");
  EXPECT_DEATH(outside(), "");
}
