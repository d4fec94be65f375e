// Measurements a plot needs before it draws: the extent of what it covers
// (its window, its item references, its environment), a design's extent,
// the automatic placement of a plot and the sanity of item lists to plot.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zenviron;
struct zseldata;
struct zdoc_tag;
struct zitem;
struct zitemtree;

// The union of the extents of the items the current command names (section
// heads and end markers left out); (0, 0, 0, 0) when there are none.
void cmdrefsextent(const zenviron* env, const zseldata* filter, const ztransform_tag* transform, const void* layers,
                   zsize_tag* out);
// The union of the extents of the items of the environment's section.
void nearextent(const zenviron* env, const zseldata* filter, zsize_tag* out);
void designextent(zdoc_tag* doc, const zseldata* filter, zsize_tag* out);
// The extent of the environment's section (through its own transform) under
// the transform.
void docextent(const zenviron* env, const ztransform_tag* transform, zsize_tag* out);
// The plot window with WINdow, else the items (item-list flag) or the
// section, mapped through the transform.
void plotextent(const zenviron* env, const zseldata* filter, bool itemlist, const ztransform_tag* transform,
                zsize_tag* out);

struct zplotplacement {
  ztransform_tag transform;
  zitemtree* node;        // the section whose extent is placed
  uint8_t autoposition;
  uint8_t autoscale;
  zcoord_tag target;
};
void autoplace(zplotplacement* placement);
// Keeps the list only when it lies within +-1e8 and still holds an item of
// a rule type other than 99 once items shorter than 0.005 are removed;
// otherwise frees it.
void keeplistifsane(zitem** list);
