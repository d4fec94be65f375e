#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// Under the address sanitizer the record pools step aside and every record
// is a heap block of its own, so that a use after release or an overrun is
// still caught (and the leak checker still scans them).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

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
  bool huge = true;      // a mapped slab still filled with huge pages
  bool smallrest = false;  // part of it was given small pages instead
};

// Huge-page size on this platform; slabs of at least kHugeSlabFrom bytes are
// rounded up to a multiple of it (the caller may use the whole rounded size).
constexpr size_t kHugePageBytes = size_t{2} << 20;
constexpr size_t kHugeSlabFrom = size_t{1} << 20;

// A zero-filled slab of at least `bytes` bytes; aborts when memory is out.
zrecordslab allocrecordslab(size_t bytes);
// The same from the kernel only, for room taken ahead of need: a null base
// (never an abort) when the map is refused, and always null under the
// address sanitizer, whose heap blocks the mapped ones would hide.
zrecordslab maprecordslab(size_t bytes);
void freerecordslab(zrecordslab* slab);

// Memory of a mapped slab is made present ahead of the records carved from
// it, a piece at a time from `from` (page-aligned, inside the slab) on, so
// that the kernel fills it in bulk rather than fault by fault; returns the
// end of what is present now (the slab's end for a heap slab, or when the
// kernel cannot fill ahead: pages then come on first touch). Huge pages
// that come slowly (memory the system must first fetch back) send the rest
// of the slab to small pages, which cost far less then; what is present
// stays open to being gathered into huge pages later.
char* readyrecordslab(zrecordslab* slab, char* from);
constexpr size_t kReadyPieceBytes = size_t{8} << 20;

// A pool of records of one size, carved from slabs, that always hands out
// its lowest free record: slab by slab from the lowest address up, and in a
// slab from its first record up. Whatever was built and released before,
// a run of new records then fills the lowest gaps in memory order, and a
// design made after any history lies as densely as one made in a fresh
// pool; records released one by one and taken back one by one (a tree
// edited in place) go back into the hole they left.
//
// Each slab keeps a bit per record (set when free) and a summary bit per
// word of those (clear only when the word is empty). The pool holds on to
// its lowest non-empty word: taking is a lowest set bit cleared there, and
// only an emptied word sends it on through the summaries; releasing sets
// two bits and moves the word down when the record lies below it. A record
// released twice, or one that no slab of the pool holds, aborts: handed out
// twice it would corrupt two owners.
class zrecordpool {
 public:
  zrecordpool() = default;
  ~zrecordpool() { clear(); }
  zrecordpool(const zrecordpool&) = delete;
  zrecordpool& operator=(const zrecordpool&) = delete;

  // Record size, and slab sizes in records: the first slab holds
  // `firstslab`, each next one twice as many up to `maxslab` (a slab laid on
  // huge pages is used to its rounded-up end). Only while the pool is empty.
  void setup(size_t recordbytes, size_t firstslab, size_t maxslab);

  // The lowest free record, with the contents it was released with (zero
  // when never handed out before).
  void* take() {
    uint64_t w = *word_;
    if (w == 0) w = nextword();
    *word_ = w & (w - 1);
    char* p = wordbase_ + static_cast<size_t>(__builtin_ctzll(w)) * size_;
    if (p >= fresh_) {
      fresh_ = p + size_;
      if (fresh_ > ready_) readyahead();
    }
    return p;
  }

  // The `count` lowest free records into `out`, lowest first: the same
  // records as `count` calls of take(), for a maker of many records in a
  // row, which takes a word of them at a time.
  void take(void** out, size_t count) {
    size_t k = 0;
    while (k < count) {
      uint64_t w = *word_;
      if (w == 0) w = nextword();
      char* const base = wordbase_;
      const size_t size = size_;
      char* p = nullptr;
      do {
        p = base + static_cast<size_t>(__builtin_ctzll(w)) * size;
        out[k++] = p;
        w &= w - 1;
      } while (w != 0 && k < count);
      *word_ = w;
      // Records rise within a word: the last one taken is the highest.
      if (p >= fresh_) {
        fresh_ = p + size;
        if (fresh_ > ready_) readyahead();
      }
    }
  }

  void give(void* record) {
    const auto at = reinterpret_cast<uintptr_t>(record);
    slab* s = hint_;
    uintptr_t offset = at - reinterpret_cast<uintptr_t>(s->base);
    if (offset >= s->bytes) {
      s = hint_ = searchslab(at);
      offset = at - reinterpret_cast<uintptr_t>(s->base);
    }
    // The offset is below 2^32 and a multiple of the size: the product
    // with the rounded-up reciprocal gives the index exactly.
    const size_t index = static_cast<size_t>((static_cast<uint64_t>(offset) * inverse_) >> 32);
    uint64_t* w = s->bits + index / 64;
    const uint64_t bit = uint64_t{1} << (index % 64);
    const uint64_t was = *w;
    if (index * size_ != offset || (was & bit) != 0) std::abort();
    *w = was | bit;
    // A word that had a free record has its summary bit already.
    if (was == 0) {
      const size_t si = index / 4096;
      s->summary[si] |= uint64_t{1} << (index / 64 % 64);
      if (si < s->sumfrom) s->sumfrom = si;
    }
    // Slabs lie in address order: below the current word's first record
    // is below the current word.
    if (std::less<void*>()(record, wordbase_)) lowerto(s, w);
  }

  // Records released and not taken again (never handed out ones aside).
  size_t released() const;
  // Records handed out and not released.
  size_t held() const;
  // Records the slabs have room for.
  size_t capacity() const;

  // Room for `records` more records taken at once: when the free records
  // fall short, one slab for the rest (at most kMaxReserveBytes), so that
  // a large build carves one long run and its memory comes in a few large
  // pieces, not slab by doubling slab. Added lazily: only what is handed
  // out is made present. False when nothing was added (room enough, a
  // shortfall the usual growth serves as well, or the map refused).
  bool reserve(size_t records);
  static constexpr size_t kMaxReserveBytes = size_t{1} << 30;

  // Gives every slab back; records still held become invalid.
  void clear();

 private:
  struct slab {
    char* base = nullptr;
    size_t bytes = 0;              // count * record size
    uint64_t* bits = nullptr;      // a bit per record, set when free
    uint64_t* summary = nullptr;   // a bit per word of those, clear when it is empty
    size_t sumfrom = 0;            // summary words below this are clear
    size_t count = 0;              // records
    char* fresh = nullptr;         // records from here on were never handed out
    char* ready = nullptr;         // memory from here on is not made present yet
    zrecordslab memory;
    std::unique_ptr<uint64_t[]> words;  // summary, then bits
  };

  uint64_t nextword();
  void lowerto(slab* s, uint64_t* w);
  void enter(slab* s, size_t wordindex);
  slab* searchslab(uintptr_t at);
  void readyahead();
  size_t addslab(zrecordslab memory);
  void grow();
  size_t freebits() const;
  size_t untouched() const;

  size_t size_ = 0;
  uint64_t inverse_ = 0;  // 2^32 / size, rounded up
  size_t firstslab_ = 0;
  size_t nextslab_ = 0;
  size_t maxslab_ = 0;
  std::vector<slab> slabs_;       // by address
  std::vector<uintptr_t> bases_;  // their bases, for the search
  // The lowest word with a free record (every record below it is held),
  // the slab it lies in and the address of its first record; the fresh
  // mark of that slab is kept here while the pool takes from it.
  static uint64_t noword_;
  slab none_;
  uint64_t* word_ = &noword_;
  slab* slab_ = nullptr;
  char* wordbase_ = nullptr;
  char* fresh_ = nullptr;
  char* ready_ = nullptr;  // the ready mark of that slab, likewise
  slab* hint_ = &none_;  // the slab last given to
};

// The free records of a pool, taken from the top of a stack of pointers
// rather than a list linked through their own words: taking one does not
// wait for the previous one's cache line, and the next ones are fetched
// ahead.
//
// A long run of releases (a deleted half of a design, a released copy, a
// tree walked in its own order) can leave the stack in no order in memory;
// handed back as they lie, the next thousands of new records would be strewn
// over the whole pool. Before such a run is taken from it is sorted and
// merged into the ordered part below it, so that records are handed back
// from the lowest address up: new records fill the gaps in memory order and
// a long run of them lies together. A run much shorter than what waits below
// it (a design of 10^4 records released over the rest of one of 10^5) is
// sorted on its own: merging would cost a step for every waiting record,
// and handed back unsorted, each build and release of a design of that size
// would shuffle its records further. A run whose records already lie next to
// each other is left as it is (sorting it cost a tree rebuilt after its
// release a third of its time), and short give-and-take keeps the plain
// last-in-first-out reuse of records still in cache.
template <typename T>
class zfreestack {
 public:
  size_t size() const { return v_.size(); }
  void push(T* p) { v_.push_back(p); }

  // The next record, null when none is free.
  T* take() {
    const size_t k = v_.size();
    if (k == 0) return nullptr;
    if (k - looked_ >= kOrderRun) lookatrun();
    T* p = v_[k - 1];
    v_.pop_back();
    if (sorted_ == k) sorted_ = k - 1;
    if (looked_ == k) looked_ = k - 1;
    if (k > 8) __builtin_prefetch(v_[k - 9], 1);
    return p;
  }

  void clear() {
    std::vector<T*>().swap(v_);
    sorted_ = looked_ = 0;
  }

 private:
  // Runs shorter than this are handed back as they lie; a run is merged
  // with the ordered part below once it is an eighth of the stack, so that
  // sorting and merging cost a few steps per record released.
  static constexpr size_t kOrderRun = 1024;
  // Records this close lie on one small page.
  static constexpr uintptr_t kNearBytes = 4096;
  static constexpr size_t kSamples = 1024;

  // Whether the records of the run lie a page or less from the next one
  // released, in either direction (a tree released walk by walk, a chain
  // released in the reverse of its making), judged from pairs spread over
  // it. Sorting such a run only reorders records within their pages.
  bool runislocal() const {
    const size_t n = v_.size() - looked_;
    const size_t step = n / kSamples > 0 ? n / kSamples : 1;
    size_t pairs = 0;
    size_t good = 0;
    for (size_t i = looked_ + 1; i < v_.size(); i += step) {
      const auto a = reinterpret_cast<uintptr_t>(v_[i]);
      const auto b = reinterpret_cast<uintptr_t>(v_[i - 1]);
      ++pairs;
      if ((a > b ? a - b : b - a) <= kNearBytes) ++good;
    }
    return good * 8 >= pairs * 7;
  }

  void lookatrun() {
    const size_t k = v_.size();
    if (runislocal()) {
      looked_ = k;
      return;
    }
    if ((k - looked_) * 8 < k) {
      // Handed back from the run's lowest address up; what lies below keeps
      // its own order.
      sortdescending(v_.data() + looked_, v_.data() + k);
      looked_ = k;
      return;
    }
    // A run left as released lies below: the run is sorted with it, so
    // that what is ordered stays one piece.
    const auto first = v_.begin();
    const auto middle = first + static_cast<std::ptrdiff_t>(sorted_);
    sortdescending(v_.data() + sorted_, v_.data() + k);
    if (first != middle && std::less<T*>()(*(middle - 1), *middle))
      std::inplace_merge(first, middle, v_.end(), std::greater<T*>());
    sorted_ = looked_ = k;
  }

  // From high to low address. A long run is sorted by its addresses' digits
  // (a few passes over it, a digit's bucket counts first) rather than by
  // comparisons, whose mispredicted branches made the sort of a released
  // design of 10^5 records cost as much as walking it.
  static void sortdescending(T** first, T** last) {
    const size_t n = static_cast<size_t>(last - first);
    if (n < kRadixFrom) {
      std::sort(first, last, std::greater<T*>());
      return;
    }
    uintptr_t hi = 0;
    uintptr_t lo = UINTPTR_MAX;
    for (T** p = first; p != last; ++p) {
      const auto a = reinterpret_cast<uintptr_t>(*p);
      hi = a > hi ? a : hi;
      lo = a < lo ? a : lo;
    }
    // Keys rise as addresses fall.
    const uintptr_t span = hi - lo;
    std::vector<T*> other(n);
    T** src = first;
    T** dst = other.data();
    for (unsigned shift = 0; shift < 64 && (span >> shift) != 0; shift += kDigitBits) {
      size_t count[kBuckets] = {};
      for (size_t i = 0; i < n; ++i) ++count[((hi - reinterpret_cast<uintptr_t>(src[i])) >> shift) & (kBuckets - 1)];
      if (std::find(count, count + kBuckets, n) != count + kBuckets) continue;  // one digit for all
      size_t at = 0;
      for (size_t& c : count) {
        const size_t here = c;
        c = at;
        at += here;
      }
      for (size_t i = 0; i < n; ++i) {
        T* q = src[i];
        dst[count[((hi - reinterpret_cast<uintptr_t>(q)) >> shift) & (kBuckets - 1)]++] = q;
      }
      std::swap(src, dst);
    }
    if (src != first) std::copy(src, src + n, first);
  }
  static constexpr size_t kRadixFrom = 2048;
  static constexpr unsigned kDigitBits = 11;
  static constexpr size_t kBuckets = size_t{1} << kDigitBits;

  std::vector<T*> v_;
  size_t sorted_ = 0;  // v_[0, sorted_) runs from high to low address
  size_t looked_ = 0;  // v_[0, looked_) is sorted or was found local
};
