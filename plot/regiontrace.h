// The raster region tracer: an image of up to 16 colour classes becomes, row
// by row, closed outlines of the connected areas of each non-zero class
// (pixels touching at an edge or a corner belong together). Each outline is
// emitted as soon as it is complete, as a section item "A<n>" of code
// 1000 + class, its edges from vertex to vertex in pixel positions
// (column, -row), and an end marker. Outlines whose perimeter is below 5
// are dropped.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct zitem;
struct zimageitem;

struct zrun {
  int32_t start, end;  // columns, inclusive
  int32_t klass;
};

// The class of a pixel value: the value for 1, 2 and 4 bits; wider values
// below 16 as they are, others divided by 16.
int pixelclass(int value, int bits);
// The runs of a packed row of width pixels, in column order; class 0
// forms none.
void rowruns(const uint8_t* row, int32_t width, int32_t rowbytes, int bits, std::vector<zrun>* out);
// The relation class (0 to 19) of a run of this row to one of the row
// before.
int classifyruns(const zrun& previous, const zrun& current);

class zregiontracer {
 public:
  zregiontracer();
  ~zregiontracer();
  zregiontracer(const zregiontracer&) = delete;
  zregiontracer& operator=(const zregiontracer&) = delete;
  // Region counter 0, no open outlines, nothing collected.
  void tracerreset();
  // Feeds the next row (rows counted from 0 at the top).
  void addrow(const uint8_t* row, int32_t width, int32_t rowbytes, int bits);
  // Closes every open outline (as if an empty row followed).
  void finish();
  // The completed regions collected so far, handed over.
  zitem* takeregions();
  int32_t regioncount() const { return counter_; }
  // The last emitted outline's vertices, for inspection.
  const std::vector<std::pair<int32_t, int32_t>>& lastchain() const { return lastchain_; }

 private:
  struct fragment;
  struct openrun;
  void mergerowruns(std::vector<openrun>& prev, std::vector<openrun>& cur, int32_t row);
  void join(fragment* g, fragment* h);
  void emitregion(fragment* f, int32_t klass);
  // One edge after *last (none when the vertices coincide).
  void regionedge(std::pair<int32_t, int32_t> a, std::pair<int32_t, int32_t> b, zitem** last);
  fragment* newfragment();
  void dropfragment(fragment* f);

  std::vector<openrun>* prev_;
  std::vector<fragment*> fragments_;
  int32_t row_ = 0;
  int32_t counter_ = 0;
  zitem* regions_ = nullptr;
  zitem* regionstail_ = nullptr;
  std::vector<zrun> scratch_;
  std::vector<openrun> spare_;
  std::vector<int> classprev_[16], classcur_[16], groupprev_, groupcur_;
  std::vector<std::pair<int32_t, int32_t>> lastchain_;
};

// nextimageruns (core/graphics/images.h) traces an image with one tracer
// kept from call to call: rows from its current row on, until regions are
// complete or the last row is passed.
