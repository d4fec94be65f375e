#include "core/model/recordslabs.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

constexpr bool kMapSlabs = !kAddressSanitizer;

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

size_t roundtohuge(size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

#ifdef MADV_POPULATE_WRITE
// On a virtual machine whose host takes back guest memory left free for a
// while, filling a huge page of such memory costs 1.5-8 ms instead of a
// tenth of one, while small pages (taken from memory in use a moment ago)
// cost 0.3-0.6 ms per 2 MiB either way. Fills are judged by the thread's
// CPU time, which holds the host's work but not the time the thread waited
// for a core on a loaded machine.
//   - A piece's first huge page slower than kVerySlowHugePage sends the rest
//     of the slab to small pages before more is paid at that rate.
//   - A piece filled at more than kSlowHugePage a huge page (what its small
//     pages would have cost) does the same; judged over the whole piece and
//     allowing one page of kOddHugePage, because a single page of quick
//     memory now and then (about once a process) takes about 2 ms.
//   - Memory is in that state for every pool at once: for kSlowMemoryLasts
//     after a slab went to small pages, the next pieces of the other slabs
//     go to small pages without paying a slow one first.
constexpr auto kVerySlowHugePage = std::chrono::microseconds(4000);
constexpr auto kSlowHugePage = std::chrono::microseconds(600);
constexpr auto kOddHugePage = std::chrono::microseconds(2000);
constexpr auto kSlowMemoryLasts = std::chrono::seconds(1);

std::chrono::steady_clock::time_point gslowmemoryat{};
bool gslowmemoryseen = false;

std::chrono::nanoseconds threadcputime() {
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return std::chrono::nanoseconds(0);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

bool memoryrecentlyslow() {
  return gslowmemoryseen && std::chrono::steady_clock::now() - gslowmemoryat < kSlowMemoryLasts;
}

// The rest of the slab from `from` on goes to small pages.
void tosmallpages(zrecordslab* slab, char* from, char* end) {
  if (from >= end || madvise(from, static_cast<size_t>(end - from), MADV_NOHUGEPAGE) != 0) return;
  slab->huge = false;
  slab->smallrest = true;
  gslowmemoryat = std::chrono::steady_clock::now();
  gslowmemoryseen = true;
}
#endif

}  // namespace

zrecordslab maprecordslab(size_t bytes) {
  zrecordslab slab;
  if (!kMapSlabs) return slab;
  const size_t rounded = roundtohuge(bytes == 0 ? 1 : bytes);
  if (void* p = maphugealigned(rounded)) {
    slab.base = p;
    slab.bytes = rounded;
    slab.mapped = true;
  }
  return slab;
}

char* readyrecordslab(zrecordslab* slab, char* from) {
  char* const base = static_cast<char*>(slab->base);
  char* const end = base + slab->bytes;
#ifdef MADV_POPULATE_WRITE
  if (!slab->mapped || from >= end) return end;
  char* const to = from + std::min(kReadyPieceBytes, static_cast<size_t>(end - from));
  if (slab->huge && memoryrecentlyslow()) tosmallpages(slab, from, end);
  if (slab->huge) {
    char* const first = from + std::min(kHugePageBytes, static_cast<size_t>(to - from));
    const auto t0 = threadcputime();
    if (madvise(from, static_cast<size_t>(first - from), MADV_POPULATE_WRITE) != 0) return end;
    const auto firsttook = threadcputime() - t0;
    if (firsttook > kVerySlowHugePage) tosmallpages(slab, first, end);
    if (first < to) {
      const bool huge = slab->huge;
      const auto t1 = threadcputime();
      if (madvise(first, static_cast<size_t>(to - first), MADV_POPULATE_WRITE) != 0) return end;
      const auto pages = static_cast<long>((static_cast<size_t>(to - from) + kHugePageBytes - 1) / kHugePageBytes);
      if (huge && firsttook + (threadcputime() - t1) > kSlowHugePage * pages + kOddHugePage)
        tosmallpages(slab, to, end);
    }
  } else if (madvise(from, static_cast<size_t>(to - from), MADV_POPULATE_WRITE) != 0) {
    return end;
  }
  // What is present may be gathered into huge pages later, by the kernel in
  // the background: the walks over a design gain from them for its life.
  if (slab->smallrest) (void)madvise(base, static_cast<size_t>(to - base), MADV_HUGEPAGE);
  return to;
#else
  (void)from;
  return end;
#endif
}

zrecordslab allocrecordslab(size_t bytes) {
  zrecordslab slab;
  if (bytes == 0) bytes = 1;
  if (bytes >= kHugeSlabFrom) {
    slab = maprecordslab(bytes);  // fresh anonymous pages read as zero
    if (slab.base != nullptr) return slab;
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
    if (slab_ != nullptr) {
      slab_->fresh = fresh_;
      slab_->ready = ready_;
    }
    slab_ = s;
    fresh_ = s->fresh;
    ready_ = s->ready;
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

// The records carved from the current slab have reached its ready mark.
void zrecordpool::readyahead() {
  char* from = ready_;
  // Marks stay on page boundaries (the slab's base is one).
  ready_ = readyrecordslab(&slab_->memory, from);
  if (ready_ < fresh_) ready_ = fresh_;
}

// Enters the slab of that memory in address order; its index. The slabs
// may move: the current and hinted slabs are found again.
size_t zrecordpool::addslab(zrecordslab memory) {
  slab s;
  s.memory = memory;
  s.base = static_cast<char*>(s.memory.base);
  s.count = s.memory.bytes / size_;
  s.bytes = s.count * size_;
  s.fresh = s.base;
  s.ready = s.memory.mapped ? s.base : s.base + s.memory.bytes;
  // Offsets within a slab must stay below 2^32 for the index by reciprocal.
  if (s.bytes >= (uint64_t{1} << 32)) std::abort();
  const size_t words = (s.count + 63) / 64;
  const size_t sums = (words + 63) / 64;
  s.words.reset(new uint64_t[sums + words]);
  s.summary = s.words.get();
  s.bits = s.summary + sums;
  std::fill(s.bits, s.bits + words, ~uint64_t{0});
  if (s.count % 64 != 0) s.bits[words - 1] = (uint64_t{1} << (s.count % 64)) - 1;
  std::fill(s.summary, s.summary + sums, ~uint64_t{0});
  if (words % 64 != 0) s.summary[sums - 1] = (uint64_t{1} << (words % 64)) - 1;
  const auto base = reinterpret_cast<uintptr_t>(s.base);
  const size_t at = static_cast<size_t>(std::upper_bound(bases_.begin(), bases_.end(), base) - bases_.begin());
  const auto indexof = [&](const slab* p) {
    if (p == nullptr || p == &none_) return SIZE_MAX;
    const auto k = static_cast<size_t>(p - slabs_.data());
    return k >= at ? k + 1 : k;
  };
  const size_t current = indexof(slab_);
  const size_t hinted = indexof(hint_);
  bases_.insert(bases_.begin() + static_cast<std::ptrdiff_t>(at), base);
  slabs_.insert(slabs_.begin() + static_cast<std::ptrdiff_t>(at), std::move(s));
  // The current slab's marks live in the pool while it is current.
  if (current != SIZE_MAX) slab_ = &slabs_[current];
  hint_ = hinted != SIZE_MAX ? &slabs_[hinted] : &none_;
  return at;
}

void zrecordpool::grow() {
  if (size_ == 0) std::abort();
  const size_t at = addslab(allocrecordslab(size_ * nextslab_));
  if (nextslab_ < maxslab_) nextslab_ = std::min(nextslab_ * 2, maxslab_);
  // Only called when no slab had a free record.
  enter(&slabs_[at], 0);
  hint_ = slab_;
}

bool zrecordpool::reserve(size_t records) {
  if (size_ == 0) std::abort();
  const size_t room = capacity() - held();
  if (records <= room) return false;
  const size_t want = std::min(records - room, kMaxReserveBytes / size_);
  // Less than a slab of the usual growth gains nothing.
  if (want <= maxslab_) return false;
  zrecordslab memory = maprecordslab(want * size_);
  if (memory.base == nullptr) return false;
  const size_t at = addslab(memory);
  // The pool takes its lowest free record: the new slab's first one when it
  // lies below the current word (or the pool had no slab).
  if (slab_ == nullptr || std::less<void*>()(slabs_[at].base, wordbase_)) enter(&slabs_[at], 0);
  return true;
}

void zrecordpool::clear() {
  for (slab& s : slabs_) freerecordslab(&s.memory);
  std::vector<slab>().swap(slabs_);
  std::vector<uintptr_t>().swap(bases_);
  word_ = &noword_;
  slab_ = nullptr;
  wordbase_ = fresh_ = ready_ = nullptr;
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
