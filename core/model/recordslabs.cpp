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

uint64_t zrecordpool::noword_ = 0;

void zrecordpool::setup(size_t recordbytes, size_t firstslab, size_t maxslab) {
  if (!slabs_.empty() || recordbytes == 0 || firstslab == 0) std::abort();
  size_ = recordbytes;
  inverse_ = ((uint64_t{1} << 32) + recordbytes - 1) / recordbytes;
  firstslab_ = nextslab_ = firstslab;
  maxslab_ = std::max(firstslab, maxslab);
}

// Makes the word of slab `s` at `wordindex` the current one.
void zrecordpool::enter(slab* s, size_t wordindex) {
  if (s != slab_) {
    if (slab_ != nullptr) slab_->fresh = fresh_;
    slab_ = s;
    fresh_ = s->fresh;
  }
  word_ = s->bits + wordindex;
  wordbase_ = s->base + wordindex * 64 * size_;
}

void zrecordpool::lowerto(slab* s, uint64_t* w) { enter(s, static_cast<size_t>(w - s->bits)); }

// The current word is empty: the next non-empty one from there on, through
// the summaries (clearing the bits of words found empty), else a new slab.
uint64_t zrecordpool::nextword() {
  slab* const end = slabs_.data() + slabs_.size();
  for (slab* s = slab_ != nullptr ? slab_ : end; s != end; ++s) {
    const size_t sums = (s->count + 4095) / 4096;
    for (size_t si = s->sumfrom; si < sums; ++si) {
      uint64_t sw = s->summary[si];
      while (sw != 0) {
        const size_t wi = si * 64 + static_cast<size_t>(__builtin_ctzll(sw));
        if (s->bits[wi] != 0) {
          s->summary[si] = sw;
          s->sumfrom = si;
          enter(s, wi);
          return *word_;
        }
        sw &= sw - 1;
      }
      s->summary[si] = 0;
    }
    s->sumfrom = sums;
  }
  grow();
  return *word_;
}

void zrecordpool::grow() {
  if (size_ == 0) std::abort();
  slab s;
  s.memory = allocrecordslab(size_ * nextslab_);
  s.base = static_cast<char*>(s.memory.base);
  s.count = s.memory.bytes / size_;
  s.bytes = s.count * size_;
  s.fresh = s.base;
  // Offsets within a slab must stay below 2^32 for the index by reciprocal.
  if (s.bytes >= (uint64_t{1} << 32)) std::abort();
  if (nextslab_ < maxslab_) nextslab_ = std::min(nextslab_ * 2, maxslab_);
  const size_t words = (s.count + 63) / 64;
  const size_t sums = (words + 63) / 64;
  s.words.reset(new uint64_t[sums + words]);
  s.summary = s.words.get();
  s.bits = s.summary + sums;
  std::fill(s.bits, s.bits + words, ~uint64_t{0});
  if (s.count % 64 != 0) s.bits[words - 1] = (uint64_t{1} << (s.count % 64)) - 1;
  std::fill(s.summary, s.summary + sums, ~uint64_t{0});
  if (words % 64 != 0) s.summary[sums - 1] = (uint64_t{1} << (words % 64)) - 1;
  if (slab_ != nullptr) slab_->fresh = fresh_;
  const auto base = reinterpret_cast<uintptr_t>(s.base);
  const size_t at = static_cast<size_t>(std::upper_bound(bases_.begin(), bases_.end(), base) - bases_.begin());
  bases_.insert(bases_.begin() + static_cast<std::ptrdiff_t>(at), base);
  slabs_.insert(slabs_.begin() + static_cast<std::ptrdiff_t>(at), std::move(s));
  // Only called when no slab had a free record; the slabs may have moved.
  slab_ = nullptr;
  enter(&slabs_[at], 0);
  hint_ = slab_;
}

void zrecordpool::clear() {
  for (slab& s : slabs_) freerecordslab(&s.memory);
  std::vector<slab>().swap(slabs_);
  std::vector<uintptr_t>().swap(bases_);
  word_ = &noword_;
  slab_ = nullptr;
  wordbase_ = fresh_ = nullptr;
  hint_ = &none_;
  nextslab_ = firstslab_;
}

zrecordpool::slab* zrecordpool::searchslab(uintptr_t at) {
  const uintptr_t* b = bases_.data();
  size_t n = bases_.size();
  if (n == 0 || at < b[0]) std::abort();
  size_t lo = 0;
  while (n > 1) {
    const size_t half = n / 2;
    lo = b[lo + half] <= at ? lo + half : lo;
    n -= half;
  }
  if (at - b[lo] >= slabs_[lo].bytes) std::abort();
  return &slabs_[lo];
}

size_t zrecordpool::freebits() const {
  size_t n = 0;
  for (const slab& s : slabs_)
    for (size_t i = 0; i < (s.count + 63) / 64; ++i) n += static_cast<size_t>(__builtin_popcountll(s.bits[i]));
  return n;
}

size_t zrecordpool::untouched() const {
  size_t n = 0;
  for (const slab& s : slabs_) {
    const char* fresh = &s == slab_ ? fresh_ : s.fresh;
    n += s.count - static_cast<size_t>(fresh - s.base) / size_;
  }
  return n;
}

size_t zrecordpool::released() const { return freebits() - untouched(); }
size_t zrecordpool::held() const { return capacity() - freebits(); }

size_t zrecordpool::capacity() const {
  size_t n = 0;
  for (const slab& s : slabs_) n += s.count;
  return n;
}
