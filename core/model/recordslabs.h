#pragma once

#include <cstddef>

// Slabs for the record pools (items, tree nodes). A big design holds its
// records in tens of megabytes; walked with 4 KiB pages, every few records
// cost a TLB miss. Slabs of a huge page or more are therefore laid on
// huge-page boundaries and offered to the kernel for huge pages; smaller
// slabs and every slab under the address sanitizer come from the heap, so
// the sanitizer keeps seeing (and the leak checker keeps scanning) them.
struct zrecordslab {
  void* base = nullptr;  // first byte; null when the slab could not be had
  size_t bytes = 0;      // usable size: at least what was asked, often more
  bool mapped = false;   // from the kernel rather than the heap
};

// Huge-page size on this platform; slabs of at least kHugeSlabFrom bytes are
// rounded up to a multiple of it (the caller may use the whole rounded size).
constexpr size_t kHugePageBytes = size_t{2} << 20;
constexpr size_t kHugeSlabFrom = size_t{1} << 20;

// A zero-filled slab of at least `bytes` bytes; aborts when memory is out.
zrecordslab allocrecordslab(size_t bytes);
void freerecordslab(zrecordslab* slab);
