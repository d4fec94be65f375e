// Corner cuts of waste regions: a straight stripping rule (rule type 96)
// from an inside corner of a region's boundary across the region to the
// boundary again, with an optional lead-in along the corner's normal and a
// slanted end. The boundaries are the straight, counter-clockwise chains
// of the waste regions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zpathlist;
struct zchopparams;

// While one lives, the corner cut searches over its boundary (the nearest
// item to a point, the first crossing of a cut) look the boundary's
// straight items up in a grid instead of walking the whole chain: the
// same answers, in time that does not grow with the boundary. The
// boundary must stay unchanged meanwhile; one at a time.
class zboundarygrid {
 public:
  // items, when given, are the boundary's in chain order, gathered already.
  // adopt takes the grid carried over to this boundary, when there is one
  // and it still lists these items (items must be given).
  explicit zboundarygrid(const zitem* boundary, const std::vector<const zitem*>* items = nullptr, bool adopt = false);
  ~zboundarygrid();
  // The active grid, standing over a boundary of count items, all
  // straight, carried over to the piece a split made of the boundary: its
  // items in chain order and for each the place on the old boundary it was
  // taken over from, or -1 for a new item. It stops being active, to be
  // adopted by the piece's grid; false (nothing kept) when it cannot be
  // carried (the grid is then given up).
  static bool carry(size_t count, const std::vector<const zitem*>& items, const std::vector<int32_t>& from);
  // A carried grid not adopted given up.
  static void dropcarried();
  // The boundary is long enough for the grid, and sound.
  bool active() const { return active_; }
  // It took the grid carried over to its boundary.
  bool adopted() const { return adopted_; }
  // While it stands: the boundary holds a sheet-edge item, and suits a
  // grid (as suits tells).
  bool sheetedge() const;
  bool worthwhile() const;
  // A grid made over the boundary would be active.
  static bool suits(const zitem* boundary);
  static bool suits(const std::vector<const zitem*>& items);
  // The same told item by item, for a caller walking the boundary anyway.
  class zsuit {
   public:
    void add(const zitem* item);
    bool suits() const;

   private:
    size_t n_ = 0;
    bool finite_ = true;
  };
  zboundarygrid(const zboundarygrid&) = delete;
  zboundarygrid& operator=(const zboundarygrid&) = delete;

 private:
  bool active_ = false;
  bool adopted_ = false;
};

// The places among the boundary's straight items, in chain order, of those
// whose boxes come within r of the point, each once, and the number of its
// straight items; false when no grid is active over the boundary.
bool boundarygridnear(const zitem* boundary, zcoord_tag p, float r, std::vector<uint32_t>* places, size_t* count);

// Off, the searches of a grid far from their point visit every cell
// instead of stepping over empty ones and stretches that cannot hold an
// answer: the same answers, for checking.
void setgridfarskips(bool on);

// What the corner cut searches over a boundary looked at while a
// zfootprintscope lives: the boundary items their answers came from, boxes
// in which a new item could have changed an answer, and whether an answer
// hung on more than that (no item found, or equally near items apart in
// the chain, whose order decides). An answer stays the same on a boundary
// that keeps the used items and gains no item meeting the boxes.
struct zcutfootprint {
  std::vector<const zitem*> used;
  std::vector<zsize_tag> boxes;
  // Half-planes (a point and a direction; the points behind it) where a
  // new item could have given a search the answer it did not find.
  std::vector<std::array<float, 4>> before;
  bool whole = false;
};
class zfootprintscope {
 public:
  explicit zfootprintscope(zcutfootprint* footprint);
  ~zfootprintscope();
  zfootprintscope(const zfootprintscope&) = delete;
  zfootprintscope& operator=(const zfootprintscope&) = delete;
};

// The cell of a coordinate along a grid's axis: the floor of (v - origin)
// / size kept to 0 .. count - 1, without the floor's cost. What lies below
// the first cell, is not a number or is past the int range goes to the
// first cell, as it always has.
inline int gridcell(float v, float origin, float size, int count) {
  const float c = (v - origin) / size;
  if (!(c >= 0) || !(c < 2147483648.0f)) return 0;
  const int i = static_cast<int>(c);
  return i < count ? i : count - 1;
}

// Lists of item numbers by cell, kept in one array: build calls
// cellsof(k, add) twice for every item k, add(cell) naming each cell the
// item lies in; a cell lists its items in increasing order.
class zcelllists {
 public:
  template <typename CellsOf>
  void build(size_t cells, uint32_t items, CellsOf cellsof) {
    start_.assign(cells + 1, 0);
    for (uint32_t k = 0; k < items; ++k) cellsof(k, [&](size_t c) { ++start_[c + 1]; });
    for (size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    fill_.assign(start_.begin(), start_.end() - 1);
    flat_.resize(start_[cells]);
    for (uint32_t k = 0; k < items; ++k) cellsof(k, [&](size_t c) { flat_[fill_[c]++] = k; });
  }
  struct range {
    const uint32_t* b;
    const uint32_t* e;
    const uint32_t* begin() const { return b; }
    const uint32_t* end() const { return e; }
  };
  range operator[](size_t c) const { return {flat_.data() + start_[c], flat_.data() + start_[c + 1]}; }

 private:
  std::vector<uint32_t> start_;
  std::vector<uint32_t> flat_;
  std::vector<uint32_t> fill_;
};

// The larger component becomes +-1 (0 counts as positive), the other 0; x
// wins unless y is larger by 0.00001.
void snaptoaxis(zcoord_tag* direction);
// The segment's end moved to its nearest crossing with the boundary beyond
// 0.005 from its start; false when it never meets the boundary (the
// caller frees it).
bool trimcutatboundary(const zitem* boundary, zitem* segment);
// The slanted end of a cut at its start (1) or end (2): 0 none, 1 made,
// 2 the cut is to be dropped.
int slantcutend(const zchopparams& params, const zitem* boundary, int end, zitem** cut);
// A cut from the point on the boundary item, or none.
zitem* makecutfrompoint(const zchopparams& params, const zpathlist* region, float reach, const zitem* item,
                        zcoord_tag point);
// The corner after the item can offer a cut at all: its own three items
// (the item and the two following it) allow one. When false, findcornercut
// answers none without searching.
bool cornermayofferacut(const zchopparams& params, const zitem* boundary, const zitem* item, int mode);
// The cut a corner after the item offers (mode 1 main pass, 2 second and
// rubber pass, 3 neck pass), or none; thin is set when the choice was made
// by the thin regions, other to the length of the item the cut did not
// start on.
zitem* findcornercut(zdoc_tag* doc, const zchopparams& params, float reach, const zpathlist* region,
                     const zitem* item, int mode, int* thin, float* other);
// Either end of the cut meets a rule-96 item of the boundary.
bool cutendsoncut(const zitem* cut, const zitem* boundary);
// The middle of the cut lies inside one of the thin regions.
bool cutinthinregion(const zchopparams& params, const zitem* cut);
