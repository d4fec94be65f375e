#include "core/geom/scratchalloc.h"

#include <cstdlib>
#include <new>

namespace scratchblocks {
namespace {

// Blocks below this go to the ordinary allocator, which keeps them itself.
constexpr std::size_t kSmallest = std::size_t{64} << 10;
// At most this much is kept (a block that would pass it is released, the
// smallest kept ones first), in at most kSlots blocks: the arrays of a walk
// over some hundred thousand items, not those of any size of design.
constexpr std::size_t kMostKept = std::size_t{96} << 20;
constexpr int kSlots = 24;

struct zblock {
  void* at;
  std::size_t bytes;
};

// Set when the thread's kept blocks are gone. A thread's own objects go
// before the program's static ones, and a static object's destructor may
// still free a design: from then on blocks go straight to the allocator.
thread_local bool keptgone = false;

// Core code runs on one thread; each thread keeps its own blocks all the same.
struct zkept {
  zblock blocks[kSlots];
  int count = 0;
  std::size_t total = 0;
  ~zkept() {
    for (int k = 0; k < count; ++k) ::operator delete(blocks[k].at);
    keptgone = true;
  }
};

// Null once the thread's blocks are gone.
zkept* kept() {
  static thread_local zkept k;
  return keptgone ? nullptr : &k;
}

void dropat(zkept& k, int at) {
  k.total -= k.blocks[at].bytes;
  k.blocks[at] = k.blocks[--k.count];
}

}  // namespace

void* take(std::size_t bytes) {
  zkept* held = bytes >= kSmallest ? kept() : nullptr;
  if (held != nullptr) {
    zkept& k = *held;
    // The smallest block that holds the request, so that a large one stays
    // for a large request.
    int best = -1;
    for (int i = 0; i < k.count; ++i)
      if (k.blocks[i].bytes >= bytes && (best < 0 || k.blocks[i].bytes < k.blocks[best].bytes)) best = i;
    // Not much larger than asked for: a block twice the request would hold
    // on to memory the request never touches.
    if (best >= 0 && k.blocks[best].bytes <= 2 * bytes) {
      void* at = k.blocks[best].at;
      dropat(k, best);
      return at;
    }
  }
  return ::operator new(bytes);
}

void give(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  zkept* held = bytes < kSmallest || bytes > kMostKept ? nullptr : kept();
  if (held == nullptr) {
    ::operator delete(block);
    return;
  }
  zkept& k = *held;
  // Room made by releasing the smallest kept blocks.
  while (k.count > 0 && (k.count == kSlots || k.total + bytes > kMostKept)) {
    int smallest = 0;
    for (int i = 1; i < k.count; ++i)
      if (k.blocks[i].bytes < k.blocks[smallest].bytes) smallest = i;
    if (k.blocks[smallest].bytes >= bytes) {
      ::operator delete(block);
      return;
    }
    ::operator delete(k.blocks[smallest].at);
    dropat(k, smallest);
  }
  k.blocks[k.count++] = {block, bytes};
  k.total += bytes;
}

std::size_t keptbytes() {
  const zkept* k = kept();
  return k != nullptr ? k->total : 0;
}

}  // namespace scratchblocks
