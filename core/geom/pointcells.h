// Points filed on a grid of square cells, for finding the ends that meet a
// point within a tolerance: with cells twice the tolerance wide, every point
// within the tolerance of a query lies in one of the (at most four) cells
// that the square of the tolerance around it touches.
//
// The points are added first and the grid is then built once: each cell's
// entries lie side by side in the order they were added, and the cells are
// found through an open-addressed table, so a walk over many points stays
// in a few flat arrays.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/geom/scratchalloc.h"

class zpointcells {
 public:
  // A run of entries of one cell: positions first .. last - 1.
  struct zspan {
    uint32_t first, last;
  };

  explicit zpointcells(float width)
      : width_(static_cast<double>(width)), inverse_(1.0 / width_), reach_(0.5 * width_) {}
  // Cells wider than twice the reach: a query then reads one to four cells
  // (1.56 on average at eight reaches wide) instead of nearly always four,
  // and each cell read is a wait for memory on a large design; a cell holds
  // a few more points, all read side by side.
  zpointcells(float width, float reach)
      : width_(static_cast<double>(width)), inverse_(1.0 / width_), reach_(static_cast<double>(reach)) {}

  void reserve(size_t n) { entries_.reserve(n); }
  // The key of the cell holding (x, y), for records a caller sorts itself
  // (sortbyownkey) and files with addkey or pairs with eachnearpair.
  uint64_t keyat(double x, double y) const { return key(cell(x), cell(y)); }
  // Before buildtable only, in rising keys: entries that need no sort.
  void addkey(uint64_t k, int index) { entries_.push_back({k, index}); }
  // Before build only.
  void add(zcoord_tag p, int index) {
    entries_.push_back({key(cell(p.x), cell(p.y)), index});
  }
  void build() {
    sortentries();
    buildtable();
  }
  // The entries in the grid's order without the table of cells: enough for
  // join, not for nearspans, near or prefetch until buildtable has run.
  void sortentries() { radixsortkeys(&entries_, [](zentry& e) -> uint64_t& { return e.key; }); }
  void buildtable() {
    size_t runs = 0;
    for (size_t i = 0; i < entries_.size(); ++i)
      if (i == 0 || entries_[i].key != entries_[i - 1].key) ++runs;
    size_t capacity = 16;
    shift_ = 60;
    // Filled to two thirds at most: a probe past a taken slot mostly stays
    // in the same line, and a smaller table stays in the caches longer.
    while (capacity < runs + runs / 2) {
      capacity *= 2;
      --shift_;
    }
    // A slot holds its cell's key and run, so that a query reads one place
    // of the table per cell (an empty slot has an empty run).
    slots_.assign(capacity, zslot{0, {0, 0}});
    mask_ = capacity - 1;
    for (size_t i = 0; i < entries_.size();) {
      size_t j = i + 1;
      while (j < entries_.size() && entries_[j].key == entries_[i].key) ++j;
      size_t s = slot(entries_[i].key);
      while (slots_[s].run.last != 0) s = (s + 1) & mask_;
      slots_[s] = {entries_[i].key, {static_cast<uint32_t>(i), static_cast<uint32_t>(j)}};
      i = j;
    }
  }
  // Entries in all, at positions 0 .. entries() - 1 of the runs.
  size_t entries() const { return entries_.size(); }
  // The runs of the cells that a point within the reach of p can lie in
  // (four at most, more only where rounding leaves a cell's edge in doubt),
  // into out[9]; returns how many.
  int nearspans(zcoord_tag p, zspan out[9]) const { return nearspans(p.x, p.y, out); }
  int nearspans(double px, double py, zspan out[9]) const {
    const double reach = reach_ * (1.0 + 1e-4);
    const int64_t x0 = cell(px - reach), x1 = cell(px + reach);
    const int64_t y0 = cell(py - reach), y1 = cell(py + reach);
    int n = 0;
    for (int64_t cx = x0; cx <= x1 && cx <= x0 + 2; ++cx)
      for (int64_t cy = y0; cy <= y1 && cy <= y0 + 2; ++cy) {
        const zspan r = find(key(cx, cy));
        if (r.last != 0) out[n++] = r;
      }
    return n;
  }
  // Asks for the table slots that nearspans(p) will read, for a caller
  // that knows its queries some steps ahead: on a large design each slot
  // read is otherwise a wait for memory.
  void prefetch(zcoord_tag p) const {
    if (slots_.empty()) return;
    const double reach = reach_ * (1.0 + 1e-4);
    const int64_t x0 = cell(p.x - reach), x1 = cell(p.x + reach);
    const int64_t y0 = cell(p.y - reach), y1 = cell(p.y + reach);
    for (int64_t cx = x0; cx <= x1 && cx <= x0 + 2; ++cx)
      for (int64_t cy = y0; cy <= y1 && cy <= y0 + 2; ++cy) __builtin_prefetch(&slots_[slot(key(cx, cy))]);
  }
  // A point asked about in a join, with the caller's name for it.
  struct zquery {
    zcoord_tag point;
    int id;
  };
  // Calls visit(id, first, last) for each query and each column of the
  // cells within the reach of its point (the cells nearspans would give;
  // two columns at most where the cells are wider than twice the reach),
  // with the positions first .. last - 1 of their entries (none, maybe),
  // after sortentries. The queries are sorted by cell and met with the
  // entries in one pass over both, so that many queries read the grid in
  // its order rather than each one at a place of its own. ahead(id) is
  // called a few visits before the query's own, for a caller whose visit
  // reads memory by the id: those reads are then under way side by side.
  // Returns false, having stopped, when visit returns false.
  template <typename A, typename F, typename H>
  bool joincolumns(const std::vector<zquery, A>& queries, F visit, H ahead) const {
    struct zrange {
      uint64_t first;   // the key of the lowest cell of a column of cells
      int id;
      int cells;        // the column's cells from there, one to three
    };
    zscratchvec<zrange> ranges;
    ranges.reserve(queries.size() + queries.size() / 2);
    const double reach = reach_ * (1.0 + 1e-4);
    for (const zquery& q : queries) {
      const int64_t x0 = cell(q.point.x - reach), x1 = cell(q.point.x + reach);
      const int64_t y0 = cell(q.point.y - reach), y1 = cell(q.point.y + reach);
      const int cells = static_cast<int>(std::min(y1, y0 + 2) - y0) + 1;
      for (int64_t cx = x0; cx <= x1 && cx <= x0 + 2; ++cx) ranges.push_back({key(cx, y0), q.id, cells});
    }
    radixsortkeys(&ranges, [](zrange& r) -> uint64_t& { return r.first; });
    size_t at = 0;
    constexpr size_t kAhead = 8;
    for (size_t m = 0; m < ranges.size(); ++m) {
      if (m + kAhead < ranges.size()) ahead(ranges[m + kAhead].id);
      const zrange& r = ranges[m];
      while (at < entries_.size() && entries_[at].key < r.first) ++at;
      // The column's cells follow one another in the keys.
      const uint64_t last = r.first + static_cast<uint64_t>(r.cells - 1);
      size_t end = at;
      while (end < entries_.size() && entries_[end].key <= last) ++end;
      if (!visit(r.id, static_cast<uint32_t>(at), static_cast<uint32_t>(end))) return false;
    }
    return true;
  }
  // As joincolumns, with visit(id, position) for every entry.
  template <typename A, typename F, typename H>
  bool join(const std::vector<zquery, A>& queries, F visit, H ahead) const {
    return joincolumns(
        queries,
        [&](int id, uint32_t first, uint32_t last) {
          for (uint32_t k = first; k < last; ++k)
            if (!visit(id, static_cast<size_t>(k))) return false;
          return true;
        },
        ahead);
  }
  // Calls visit(a, b) once for every two records a < b of n (positions in
  // the order of rising keys, keyof(a) the key of the cell of the point
  // pointof(a) as keyat gives it) whose points can lie within the reach of
  // each other, and for some more of the cells around them: the caller
  // compares the records themselves. Each record looks only forwards, at
  // the rest of its cell, the cell above it and the three cells of the next
  // column that the square of the reach around its point touches: those
  // follow it in the keys, so two cursors move through the records in their
  // order and no query is sorted or looked up. Returns false, having
  // stopped, when visit returns false.
  template <typename K, typename P, typename F>
  bool eachnearpair(size_t n, K keyof, P pointof, F visit) const {
    const double reach = reach_ * (1.0 + 1e-4);
    size_t at = 0;   // the first record at or past the next column's lowest cell read
    for (size_t a = 0; a < n; ++a) {
      const uint64_t k = keyof(a);
      double px, py;
      pointof(a, &px, &py);
      const int64_t cx = static_cast<int32_t>(static_cast<uint32_t>(k >> 32) ^ 0x80000000u);
      const int64_t cy = static_cast<int32_t>(static_cast<uint32_t>(k) ^ 0x80000000u);
      const bool up = cell(py + reach) > cy;
      // Rows of the same column follow one another in the keys.
      const uint64_t ownlast = up ? k + 1 : k;
      for (size_t b = a + 1; b < n && keyof(b) <= ownlast; ++b)
        if (!visit(a, b)) return false;
      if (cell(px + reach) <= cx) continue;
      const bool down = cell(py - reach) < cy;
      const uint64_t lowest = key(cx + 1, cy - 1);
      const uint64_t first = down ? lowest : key(cx + 1, cy);
      const uint64_t last = key(cx + 1, up ? cy + 1 : cy);
      if (at < a) at = a;
      while (at < n && keyof(at) < lowest) ++at;
      for (size_t b = at; b < n; ++b) {
        const uint64_t kb = keyof(b);
        if (kb > last) break;
        if (kb >= first && !visit(a, b)) return false;
      }
    }
    return true;
  }
  // The index an entry was added with; a run lists them in the order they
  // were added.
  int index(size_t position) const { return entries_[position].index; }
  // Calls visit(index) for every entry of the cells within the reach of p.
  template <typename F>
  void near(zcoord_tag p, F visit) const {
    zspan r[9];
    const int n = nearspans(p, r);
    for (int k = 0; k < n; ++k)
      for (size_t i = r[k].first; i < r[k].last; ++i) visit(entries_[i].index);
  }

  // A stable sort of any records by a 64-bit key, in a few passes over
  // them whatever their number (see radixsort).
  template <typename T, typename A, typename K>
  static void sortbykey(std::vector<T, A>* records, K keyof) {
    radixsort(records, keyof);
  }
  // The same for records that hold their key: keyref(record) gives it as a
  // uint64_t& (written during the sort, as it was at the end).
  template <typename T, typename A, typename R>
  static void sortbyownkey(std::vector<T, A>* records, R keyref) {
    radixsortkeys(records, keyref);
  }

 private:
  struct zentry {
    uint64_t key;
    int index;
  };
  struct zslot {
    uint64_t key;
    zspan run;
  };
  // Cells beyond the 32-bit range share the outermost cells; the callers
  // compare the points themselves.
  // A product rather than a quotient, and the floor from the truncation:
  // both rise with v, which is all the cells need.
  int64_t cell(double v) const {
    const double c = v * inverse_;
    if (!(c > -2147483647.0)) return -2147483647;
    if (c > 2147483646.0) return 2147483646;
    const int64_t t = static_cast<int64_t>(c);
    return static_cast<double>(t) > c ? t - 1 : t;
  }
  // Cells in x then y order (the sign bits flipped), so that keys near in
  // value are cells near in the plane and the high digits of a design's
  // keys are mostly alike.
  static uint64_t key(int64_t x, int64_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x) ^ 0x80000000u) << 32) |
           (static_cast<uint32_t>(y) ^ 0x80000000u);
  }
  // The digits of a sort of ranks of `bits` bits: as few passes as digits
  // of at most 12 bits allow (4,096 counters of a digit still sit in the
  // first level cache), the bits shared out evenly among them.
  static int digitsfor(int bits) { return (bits + 11) / 12; }
  static int widthfor(int bits, int digits) { return digits == 0 ? 0 : (bits + digits - 1) / digits; }
  // A stable sort by key (records of equal keys stay in their order): the
  // cells are counted from the lowest x and y in use, and sorted by digits
  // of that count from the lowest, a digit all records share skipped. It
  // costs a few passes over the records whatever their number, where a
  // comparison sort's passes grow with it.
  template <typename T, typename A, typename K>
  static void radixsort(std::vector<T, A>* records, K keyof) {
    std::vector<T, A>& v = *records;
    const size_t n = v.size();
    if (n < 2) return;
    if (n < 256) {
      std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) { return keyof(a) < keyof(b); });
      return;
    }
    uint32_t xlo = UINT32_MAX, xhi = 0, ylo = UINT32_MAX, yhi = 0;
    for (const T& e : v) {
      const uint64_t k = keyof(e);
      const uint32_t x = static_cast<uint32_t>(k >> 32), y = static_cast<uint32_t>(k);
      xlo = std::min(xlo, x);
      xhi = std::max(xhi, x);
      ylo = std::min(ylo, y);
      yhi = std::max(yhi, y);
    }
    const int ybits = bitsof(yhi - ylo), xbits = bitsof(xhi - xlo);
    // Rising with the key: x before y, both from their lowest.
    auto rank = [&](const T& e) {
      const uint64_t k = keyof(e);
      return (static_cast<uint64_t>(static_cast<uint32_t>(k >> 32) - xlo) << ybits) | (static_cast<uint32_t>(k) - ylo);
    };
    const int digits = digitsfor(xbits + ybits);
    const int width = widthfor(xbits + ybits, digits);
    const size_t buckets = size_t{1} << width;
    const uint64_t mask = buckets - 1;
    std::vector<uint32_t> counts(static_cast<size_t>(digits) * buckets, 0);
    for (const T& e : v) {
      const uint64_t r = rank(e);
      for (int d = 0; d < digits; ++d) ++counts[d * buckets + ((r >> (d * width)) & mask)];
    }
    std::vector<T, A> sorted(n);
    for (int d = 0; d < digits; ++d) {
      uint32_t* c = &counts[d * buckets];
      if (c[(rank(v[0]) >> (d * width)) & mask] == n) continue;
      startsof(c, buckets);
      for (const T& e : v) sorted[c[(rank(e) >> (d * width)) & mask]++] = e;
      v.swap(sorted);
    }
  }
  // As radixsort, for records that hold their key (keyref gives it to be
  // written): the key is replaced by its rank while the records are
  // counted and given back in the last pass that moves them, so that each
  // pass finds a digit with a shift, not the rank worked out again.
  template <typename T, typename A, typename R>
  static void radixsortkeys(std::vector<T, A>* records, R keyref) {
    std::vector<T, A>& v = *records;
    const size_t n = v.size();
    if (n < 2) return;
    if (n < 256) {
      std::stable_sort(v.begin(), v.end(),
                       [&](const T& a, const T& b) { return keyref(const_cast<T&>(a)) < keyref(const_cast<T&>(b)); });
      return;
    }
    uint32_t xlo = UINT32_MAX, xhi = 0, ylo = UINT32_MAX, yhi = 0;
    for (T& e : v) {
      const uint64_t k = keyref(e);
      const uint32_t x = static_cast<uint32_t>(k >> 32), y = static_cast<uint32_t>(k);
      xlo = std::min(xlo, x);
      xhi = std::max(xhi, x);
      ylo = std::min(ylo, y);
      yhi = std::max(yhi, y);
    }
    const int ybits = bitsof(yhi - ylo), xbits = bitsof(xhi - xlo);
    const int digits = digitsfor(xbits + ybits);
    if (digits == 0) return;   // one key for all
    const int width = widthfor(xbits + ybits, digits);
    const size_t buckets = size_t{1} << width;
    const uint64_t mask = buckets - 1;
    const uint64_t ymask = (uint64_t{1} << ybits) - 1;
    std::vector<uint32_t> counts(static_cast<size_t>(digits) * buckets, 0);
    // The digits counted in one pass, their number fixed for the compiler.
    auto tally = [&](auto fixed) {
      constexpr int kDigits = decltype(fixed)::value;
      uint32_t* c = counts.data();
      for (T& e : v) {
        uint64_t& k = keyref(e);
        const uint64_t r =
            (static_cast<uint64_t>(static_cast<uint32_t>(k >> 32) - xlo) << ybits) | (static_cast<uint32_t>(k) - ylo);
        k = r;
        for (int d = 0; d < kDigits; ++d) ++c[d * buckets + ((r >> (d * width)) & mask)];
      }
    };
    switch (digits) {
      case 1: tally(std::integral_constant<int, 1>{}); break;
      case 2: tally(std::integral_constant<int, 2>{}); break;
      case 3: tally(std::integral_constant<int, 3>{}); break;
      case 4: tally(std::integral_constant<int, 4>{}); break;
      case 5: tally(std::integral_constant<int, 5>{}); break;
      default: tally(std::integral_constant<int, 6>{}); break;
    }
    auto keyofrank = [&](uint64_t r) {
      return (static_cast<uint64_t>(static_cast<uint32_t>(r >> ybits) + xlo) << 32) |
             static_cast<uint32_t>(static_cast<uint32_t>(r & ymask) + ylo);
    };
    int lastmoving = -1;
    for (int d = 0; d < digits; ++d)
      if (counts[d * buckets + ((keyref(v[0]) >> (d * width)) & mask)] != n) lastmoving = d;
    if (lastmoving < 0) {
      for (T& e : v) keyref(e) = keyofrank(keyref(e));
      return;
    }
    std::vector<T, A> sorted(n);
    for (int d = 0; d <= lastmoving; ++d) {
      uint32_t* c = &counts[d * buckets];
      if (c[(keyref(v[0]) >> (d * width)) & mask] == n) continue;
      startsof(c, buckets);
      const int shift = d * width;
      if (d < lastmoving) {
        for (T& e : v) sorted[c[(keyref(e) >> shift) & mask]++] = e;
      } else {
        for (T& e : v) {
          T& out = sorted[c[(keyref(e) >> shift) & mask]++];
          out = e;
          keyref(out) = keyofrank(keyref(e));
        }
      }
      v.swap(sorted);
    }
  }

 public:
  // Sorts cell keys (from keyat) into rising order, stably, and gives in
  // order[m] the position keys[m] had before. The keys are sorted as words
  // of eight bytes, each a key's rank among the cells in use above its
  // position, which a large array's records would not be: the passes then
  // move a few bytes a record and mostly stay in the caches, and the
  // records are gathered once in the order found.
  static void sortcells(zscratchvec<uint64_t>* keys, zscratchvec<uint32_t>* order) {
    zscratchvec<uint64_t>& k = *keys;
    const size_t n = k.size();
    order->resize(n);
    uint32_t xlo = UINT32_MAX, xhi = 0, ylo = UINT32_MAX, yhi = 0;
    for (const uint64_t e : k) {
      const uint32_t x = static_cast<uint32_t>(e >> 32), y = static_cast<uint32_t>(e);
      xlo = std::min(xlo, x);
      xhi = std::max(xhi, x);
      ylo = std::min(ylo, y);
      yhi = std::max(yhi, y);
    }
    const int ybits = bitsof(yhi - ylo), xbits = bitsof(xhi - xlo);
    const int bits = xbits + ybits;
    int posbits = 0;
    while (posbits < 32 && (static_cast<uint64_t>(n) >> posbits) != 0) ++posbits;
    if (n < 256 || bits + posbits > 64) {
      for (size_t i = 0; i < n; ++i) (*order)[i] = static_cast<uint32_t>(i);
      std::stable_sort(order->begin(), order->end(), [&](uint32_t a, uint32_t b) { return k[a] < k[b]; });
      zscratchvec<uint64_t> sorted(n);
      for (size_t m = 0; m < n; ++m) sorted[m] = k[(*order)[m]];
      k.swap(sorted);
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      const uint64_t e = k[i];
      const uint64_t r =
          (static_cast<uint64_t>(static_cast<uint32_t>(e >> 32) - xlo) << ybits) | (static_cast<uint32_t>(e) - ylo);
      k[i] = (r << posbits) | i;
    }
    // The words are made in rising positions: a stable sort by their rank
    // bits alone leaves each rank's positions rising.
    const int digits = digitsfor(bits);
    const int width = widthfor(bits, digits);
    const size_t buckets = size_t{1} << width;
    const uint64_t mask = buckets - 1;
    std::vector<uint32_t> counts(static_cast<size_t>(digits) * buckets, 0);
    for (const uint64_t w : k)
      for (int d = 0; d < digits; ++d) ++counts[d * buckets + ((w >> (posbits + d * width)) & mask)];
    const zscratcharray<uint64_t> spare(n);
    uint64_t* from = k.data();
    uint64_t* to = spare.get();
    for (int d = 0; d < digits; ++d) {
      uint32_t* c = &counts[d * buckets];
      const int shift = posbits + d * width;
      if (c[(from[0] >> shift) & mask] == n) continue;
      startsof(c, buckets);
      for (size_t i = 0; i < n; ++i) to[c[(from[i] >> shift) & mask]++] = from[i];
      std::swap(from, to);
    }
    const uint64_t posmask = (uint64_t{1} << posbits) - 1;
    const uint64_t ymask = (uint64_t{1} << ybits) - 1;
    for (size_t m = 0; m < n; ++m) {
      const uint64_t w = from[m];
      const uint64_t r = w >> posbits;
      (*order)[m] = static_cast<uint32_t>(w & posmask);
      k[m] = (static_cast<uint64_t>(static_cast<uint32_t>(r >> ybits) + xlo) << 32) |
             static_cast<uint32_t>(static_cast<uint32_t>(r & ymask) + ylo);
    }
  }

 private:
  static int bitsof(uint32_t span) {
    int bits = 0;
    while (bits < 32 && (static_cast<uint64_t>(span) >> bits) != 0) ++bits;
    return bits;
  }
  // Counts of a digit's values become the places their records start.
  static void startsof(uint32_t* c, size_t buckets) {
    uint32_t sum = 0;
    for (size_t b = 0; b < buckets; ++b) {
      const uint32_t t = c[b];
      c[b] = sum;
      sum += t;
    }
  }
  // The high bits of the product depend on every bit of the key.
  size_t slot(uint64_t k) const { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ULL) >> shift_); }
  zspan find(uint64_t k) const {
    if (slots_.empty()) return {0, 0};
    for (size_t s = slot(k);; s = (s + 1) & mask_) {
      const zslot& e = slots_[s];
      if (e.run.last == 0 || e.key == k) return e.run;
    }
  }

  double width_;
  double inverse_;
  double reach_;
  zscratchvec<zentry> entries_;
  zscratchvec<zslot> slots_;
  size_t mask_ = 0;
  int shift_ = 60;
};
