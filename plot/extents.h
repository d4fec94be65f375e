// Measurements a plot needs before it draws: the extent of what it covers
// (its window, its item references, its environment), a design's extent,
// the automatic placement of a plot and the sanity of item lists to plot;
// and, for punch output, the placed designs met, each distinct one recorded
// once.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zenviron;
struct zseldata;
struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zsearch;
struct zselitemref;

// The union of the extents of the items the current command names (section
// heads and end markers left out); (0, 0, 0, 0) when there are none.
void cmdrefsextent(const zenviron* env, const zseldata* filter, const ztransform_tag* transform, const void* layers,
                   zsize_tag* out);
// The same for the given item references (a plot's ITEMREF list, say); the
// list stays the caller's.
void refsextent(const zenviron* env, const zseldata* filter, zselitemref* refs, const ztransform_tag* transform,
                zsize_tag* out);
// The union of the extents of the items of the environment's section.
void nearextent(const zenviron* env, const zseldata* filter, zsize_tag* out);
// The union of the extents of a design's items and sections under the
// filter (none: all), each sub-section or placed design judged as a whole;
// empty when nothing passes.
void designextent(zdoc_tag* doc, const zseldata* filter, zsize_tag* out);
// Grows out by the entries below a tree node that pass the filter.
void filteredtreeextent(zdoc_tag* doc, const zitemtree* node, const zseldata* filter, zsize_tag* out);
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

// A placed design (an include) met by a punch output. References with the
// same design, the same overlay (or, with a single print item, the same
// print item number) and the same placement in their holding design share
// one record: matrix terms within 1e-5, position within 0.005.
struct zpunchinstance {
  int marker = -1;
  char filename[261] = {};
  int level = 0;              // the device level it was first met at
  ztransform_tag transform{};  // placement in the holding design
  int identifier = 0;         // running count from 1
  zpunchinstance* next = nullptr;
  zdoc_tag* document = nullptr;
  std::vector<uint16_t> overlay;  // the layers its print item prints
  int printitem = 0;
  // The centre of its items' extent in the holding design's coordinates,
  // (0, 0) when it has none.
  zcoord_tag reference{};
};

struct zinstancelist {
  zpunchinstance* head = nullptr;
  zpunchinstance* tail = nullptr;
  zpunchinstance* last = nullptr;  // found or made last
  int count = 0;
  bool singleprintitem = false;
};
void freeinstances(zinstancelist* list);

// The instance of the placed design whose reference item the search has
// just handed out (found or appended to the list); the search does not
// enter it. frame maps the holding design into output coordinates; placed
// becomes the design's full placement with its translation moved to the
// instance's reference point (in output coordinates), and offset what was
// added to the translation: placed less offset is where the design's items
// land. None for a design that is missing or has no items tree, or a
// placement that is not finite.
zpunchinstance* findinstance(zinstancelist* list, zsearch* search, const zitem* reference,
                             const ztransform_tag& frame, int level, ztransform_tag* placed, zcoord_tag* offset);
// The extent of the instance's items in its own coordinates: its design's
// root under its print item's overlay, no window.
void instanceextent(const zpunchinstance* instance, const void* layers, zsize_tag* out);
