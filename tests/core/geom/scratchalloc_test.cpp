// Kept scratch blocks: a large block given back serves the next request it
// holds without being much larger, small blocks are never kept, and what is
// kept stays within its bound however many blocks come back.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "core/geom/scratchalloc.h"

namespace {

constexpr std::size_t kMB = std::size_t{1} << 20;

TEST(ScratchBlocks, LargeBlocksComeBackForRequestsTheyHold) {
  // Sizes no other user of the blocks asks for.
  const std::size_t size = 3 * kMB + 4096;
  void* a = scratchblocks::take(size);
  std::memset(a, 7, size);
  scratchblocks::give(a, size);
  // Twice the request would hold memory it never touches: a fresh block.
  void* small = scratchblocks::take(kMB + 512);
  EXPECT_NE(small, a);
  void* again = scratchblocks::take(3 * kMB);
  EXPECT_EQ(again, a);
  scratchblocks::give(small, kMB + 512);
  scratchblocks::give(again, 3 * kMB);

  // A block below the size kept goes straight back.
  const std::size_t kept = scratchblocks::keptbytes();
  scratchblocks::give(scratchblocks::take(1000), 1000);
  EXPECT_EQ(scratchblocks::keptbytes(), kept);
}

TEST(ScratchBlocks, KeptBytesStayBounded) {
  std::vector<void*> blocks;
  for (int k = 0; k < 64; ++k) blocks.push_back(scratchblocks::take(static_cast<std::size_t>(4 + k % 5) * kMB));
  for (int k = 0; k < 64; ++k) scratchblocks::give(blocks[static_cast<std::size_t>(k)], static_cast<std::size_t>(4 + k % 5) * kMB);
  EXPECT_LE(scratchblocks::keptbytes(), 96 * kMB);
  EXPECT_GT(scratchblocks::keptbytes(), 0u);
  // Vectors on the kept blocks hold what they are given across regrowth.
  zscratchvec<int> v;
  for (int i = 0; i < 1000000; ++i) v.push_back(i);
  long long sum = 0;
  for (int x : v) sum += x;
  EXPECT_EQ(sum, 999999LL * 1000000LL / 2);
}

}  // namespace
