#include "core/model/recordslabs.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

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
