// A nest on the sheet: a one-up with its partner beside it and its partner
// above it, repeated along the row and up and down the sheet, the steps as
// the user sees and sets them, and the copies a drag chooses turned into
// LCOPY lines.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zselitemref;
struct zsheetoptions;
struct zsheetcandidate;

constexpr int kNestCopies = 301;
constexpr int kNestRefTextSize = 132;

struct znestcopy {
  ztransform_tag transform;
  zsize_tag extent;
  int16_t kind;  // 1 in the first row, 2 in the one-up's own column, 0 elsewhere
};

struct znestrecord {
  int32_t mode;                 // 1, 3 turn the partner above; 2, 4 the partner beside
  zdoc_tag* design;
  float gapx, gapy;
  ztransform_tag transform;     // of the one-up being nested
  char reftext[kNestRefTextSize];
  zsize_tag box;                // what the pattern fills
  zsize_tag extent;             // of the one-up
  zcoord_tag centre;
  float basex, basey;
  float ypartnershiftx;         // the partner above: across offset and step
  float ystep;
  float ybackshiftx;            // the partner below
  float ybackstep;
  float xstep;                  // the partner beside: step and across offset
  float xpartnershifty;
  float xbackstep;              // the partner on the other side
  float xbackshifty;
  uint8_t yturn[2];
  uint8_t xturn[2];
  znestcopy copies[kNestCopies];
  int16_t selected[kNestCopies];
  int32_t dragcounts[3];        // first row, own column, all (each counts the one-up)
  int32_t count;
  int32_t rowsabove;
  int32_t copiesright;
  uint8_t fixed;                // the one-up itself is a fresh placement among the copies
};

// Lays the pattern out over the record's box (allowance: how far a copy
// may reach past the box per copy), never beyond the one-up numbers the
// layout has free.
// Copies of the design's cutting lines (rule type 1, else any rule up to
// 199; the type range of a kind-6 document), in its own coordinates.
zitem* copydesignlines(zdoc_tag* design);
void nestpattern(zdoc_tag* layout, znestrecord* nest, float allowance);
// The backward steps corrected by the difference of the gaps, then laid out.
void adjustneststeps(zdoc_tag* layout, znestrecord* nest, float a, float b, float c, float d, float allowance);
// The nest of the one one-up of the selection (no design given) or of the
// design as a fresh placement (turned and mirrored for the grain and side
// given; grain 0: the layout's) over the box: 0 no nest, 1 a pattern, 2 a
// small pattern while the one-up layer is nearly full.
int icalcnest_impl(zdoc_tag* layout, const zselitemref* oneups, zdoc_tag* design, int mode, const zsize_tag& box,
                   float gapx, float gapy, int usebleed, int grain, int side, znestrecord* nest);
// The nest of a layout file's design as a fresh placement over the sheet's
// usable area with gaps gx, gy, its backward steps corrected to the applied
// gaps ax, ay; false when the file has no design or no nest.
bool nestoffile(zdoc_tag* layout, int file, int mode, float gx, float gy, float ax, float ay, int usebleed,
                znestrecord* nest);
// The sheet layouts of a design (turned to the side given) for the
// request on each sheet size; the number written. The nest of the last one
// stays in the buffer when one is given.
int icalcsheetlayouts_impl(zdoc_tag* design, int side, const zsheetoptions* request, int nsizes, const float* sizes,
                           int maximum, zsheetcandidate* results, znestrecord* buffer);
