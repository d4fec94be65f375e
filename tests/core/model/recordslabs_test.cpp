#include "core/model/recordslabs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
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
