// Re-packing the one-ups of an estimated layout after the user fixed how
// one follows another or moved one: the columns of one-ups (rows of the
// layout search, laid along y) are stacked again by their current nests,
// pushed against their neighbours by their real outlines, and the sheet is
// fitted round them.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zitemtree;

// A one-up of ":L1" as re-packing sees it.
struct zrepackup {
  int16_t item;
  zitemtree* node;
  zdoc_tag* document;
  float tx, ty;
  uint8_t turned;
  int16_t group;          // item group of the layout record
  int design;             // 1-based among the estimator's designs, 0 none
  float extent[4];        // minimum x, maximum x, minimum y, maximum y
  float refx, refy;       // centre of the extent
};

// The one-ups of ":L1" in layer order, their groups from the estimator's
// current layout record.
std::vector<zrepackup> layoutoneups(zdoc_tag* doc);
// The column of one-up `item`: the one-ups above and below it that overlap
// it across, bottom first; empty when the item is not a one-up.
std::vector<zrepackup> oneupcolumnof(const std::vector<zrepackup>& all, int item);
// Index (1-based) of the last record of item `value`, 0 when none.
int findrecordindex(const std::vector<zrepackup>& records, int value);
// Modes 1 (the nest under one-up `item` changed), 2 (one-up `item` was
// dropped at `point`) and 3 (it joins the column of the one-up nearest
// `point`). The result of making the layout current, 0 with a code.
int repacklayout(zdoc_tag* doc, int mode, int item, const float* point);
