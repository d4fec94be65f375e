// Storage for the large scratch arrays of the walks over a design, kept
// between calls.
//
// A walk over a large design builds arrays of a few megabytes and drops
// them when it returns; the C library hands blocks that large back to the
// system, and the next walk's arrays are then mapped anew, a fault for
// every page on first touch, which costs more than the walk's own work on
// them. Blocks from a size up are kept here instead (a few, up to a bound
// in all) and handed out again for requests they can hold, so that a walk
// run again, or the next walk of the same command, writes into pages
// already mapped. Smaller blocks go to the ordinary allocator.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace scratchblocks {

// A block of at least `bytes` (aligned for any scalar), from the kept
// blocks when one holds it.
void* take(std::size_t bytes);
// Gives back a block that take handed out for `bytes`.
void give(void* block, std::size_t bytes) noexcept;
// Bytes held in kept blocks now (for tests).
std::size_t keptbytes();

}  // namespace scratchblocks

template <typename T>
struct zscratchalloc {
  using value_type = T;
  zscratchalloc() = default;
  template <typename U>
  zscratchalloc(const zscratchalloc<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(scratchblocks::take(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { scratchblocks::give(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const zscratchalloc<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const zscratchalloc<U>&) const {
    return false;
  }
};

// A vector whose storage comes from the kept blocks.
template <typename T>
using zscratchvec = std::vector<T, zscratchalloc<T>>;

// Room for n records that are all written before they are read, from the
// kept blocks and not filled first (a large array filled with zeros is one
// more pass over memory).
template <typename T>
class zscratcharray {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);

 public:
  explicit zscratcharray(std::size_t n) : n_(n), at_(n == 0 ? nullptr : zscratchalloc<T>().allocate(n)) {}
  ~zscratcharray() { reset(); }
  zscratcharray(const zscratcharray&) = delete;
  zscratcharray& operator=(const zscratcharray&) = delete;
  T& operator[](std::size_t k) const { return at_[k]; }
  T* get() const { return at_; }
  void reset() {
    if (at_ != nullptr) zscratchalloc<T>().deallocate(at_, n_);
    at_ = nullptr;
    n_ = 0;
  }

 private:
  std::size_t n_;
  T* at_;
};
