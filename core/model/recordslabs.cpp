#include "core/model/recordslabs.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapSlabs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapSlabs = false;
#else
constexpr bool kMapSlabs = true;
#endif
#else
constexpr bool kMapSlabs = true;
#endif

// Maps `bytes` (a multiple of the huge-page size) on a huge-page boundary:
// the kernel hands a huge page only for an aligned 2 MiB range, so the map
// is taken one huge page larger and its ragged ends are given back.
void* maphugealigned(size_t bytes) {
  const size_t span = bytes + kHugePageBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePageBytes - 1) & ~(uintptr_t{kHugePageBytes} - 1);
  const size_t head = aligned - start;
  const size_t tail = span - head - bytes;
  if (head != 0) munmap(raw, head);
  if (tail != 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  void* p = reinterpret_cast<void*>(aligned);
  // Advice only: without huge pages (kernel setting, no memory to compact)
  // the slab still works with small pages.
  (void)madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

}  // namespace

zrecordslab allocrecordslab(size_t bytes) {
  zrecordslab slab;
  if (bytes == 0) bytes = 1;
  if (kMapSlabs && bytes >= kHugeSlabFrom) {
    const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (void* p = maphugealigned(rounded)) {
      slab.base = p;  // fresh anonymous pages read as zero
      slab.bytes = rounded;
      slab.mapped = true;
      return slab;
    }
  }
  slab.base = std::calloc(1, bytes);
  if (slab.base == nullptr) std::abort();
  slab.bytes = bytes;
  return slab;
}

void freerecordslab(zrecordslab* slab) {
  if (slab == nullptr || slab->base == nullptr) return;
  if (slab->mapped) munmap(slab->base, slab->bytes);
  else std::free(slab->base);
  *slab = zrecordslab{};
}

void zrecordpool::setup(size_t recordbytes, size_t firstslab, size_t maxslab) {
  if (!slabs_.empty() || recordbytes == 0 || firstslab == 0) std::abort();
  size_ = recordbytes;
  inverse_ = ((uint64_t{1} << 32) + recordbytes - 1) / recordbytes;
  firstslab_ = nextslab_ = firstslab;
  maxslab_ = std::max(firstslab, maxslab);
}

void zrecordpool::findfree() {
  while (lowest_ < slabs_.size() && slabs_[lowest_].free == 0) ++lowest_;
  if (lowest_ == slabs_.size()) grow();
}

void zrecordpool::grow() {
  if (size_ == 0) std::abort();
  slab s;
  s.memory = allocrecordslab(size_ * nextslab_);
  s.base = static_cast<char*>(s.memory.base);
  s.count = s.memory.bytes / size_;
  s.bytes = s.count * size_;
  // Offsets within a slab must stay below 2^32 for the index by reciprocal.
  if (s.bytes >= (uint64_t{1} << 32)) std::abort();
  if (nextslab_ < maxslab_) nextslab_ = std::min(nextslab_ * 2, maxslab_);
  const size_t words = (s.count + 63) / 64;
  s.bits.assign(words, ~uint64_t{0});
  if (s.count % 64 != 0) s.bits.back() = (uint64_t{1} << (s.count % 64)) - 1;
  s.summary.assign((words + 63) / 64, ~uint64_t{0});
  if (words % 64 != 0) s.summary.back() = (uint64_t{1} << (words % 64)) - 1;
  s.free = s.count;
  free_ += s.count;
  untouched_ += s.count;
  total_ += s.count;
  const auto base = reinterpret_cast<uintptr_t>(s.base);
  const size_t at = static_cast<size_t>(std::upper_bound(bases_.begin(), bases_.end(), base) - bases_.begin());
  bases_.insert(bases_.begin() + static_cast<std::ptrdiff_t>(at), base);
  slabs_.insert(slabs_.begin() + static_cast<std::ptrdiff_t>(at), std::move(s));
  // Only called when no slab had a free record.
  lowest_ = at;
}

void zrecordpool::clear() {
  for (slab& s : slabs_) freerecordslab(&s.memory);
  std::vector<slab>().swap(slabs_);
  std::vector<uintptr_t>().swap(bases_);
  lowest_ = free_ = untouched_ = total_ = 0;
  nextslab_ = firstslab_;
}
