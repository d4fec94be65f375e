// Picking: items near a point or in a window (or lasso) turned into
// selection entries, with the group a pick selects at each selection level
// and the knives of layer ":L1".
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

struct zitem;
struct zitemtree;
struct zplothints;
struct zselection;
struct zseldata;

struct zwintest {
  int32_t level;
  int32_t inside;    // 1: wholly inside; 0: touching or crossing is enough
  int32_t lasso;     // 1: the box is the extent of the lasso items
  int32_t picktype;
  int32_t pickmode;
  zsize_tag box;
  zitem* lassoitems;
  zitemtree* lassotree;  // the lasso's loops as a tree (built by the window pick)
};

// Whether an item is taken by the window (rule type 99 lines never are).
bool itemwindowtest(const zwintest* w, const zitem* item);
// Inside-only windows: whether every item of the group passes.
bool groupwindowtest(const zwintest* w, const zitemtree* group);
// The group section a pick of an item of the section selects at the level,
// or none (the item itself).
zitemtree* selsectionforlevel(const zenviron* view, int level, int pickmode, zitemtree* section);
// The environment and item filter of a pick at the level: ":L1" at level
// 20, "RUBBER:GEOM" at 12, else the view's working section; every kind at
// levels 4 and 12, else the view's filter without the overlays switched
// off. False (the filter every kind, no blocks) where the level picks
// nothing or its section is missing.
bool selfilterforlevel(int level, zenviron* env, zseldata* filter);
// Keeps a pick to the layers: an item-number block loses the plot numbers
// 10 and 20, a filter without one gets the layers 100..10100.
void restrictpickfilter(zseldata* filter);
// The environment under which a picked section or item is entered.
void selenvironfor(zitemtree* section, const zenviron* search, zenviron* out, int level);

// Enters the items of the environment's section that the window takes (all
// of them without a window) and whose kind the filter (or none) lets pass:
// 1 something added, 2 removed, 3 both, 0 none.
int selectnearitems(const zwintest* w, int level, int pickmode, const zenviron* env, zselection* selection,
                    zplothints* hints, const zseldata* filter = nullptr);
// The window or lasso pick of the current view.
int iselect_window_impl(zcoord_tag c1, zcoord_tag c2, zitem* lasso, int pickmode, int picktype, int inside,
                        zselection* selection, zplothints* hints, const zseldata* filter);
// The pick at a point of the current view.
int iselect_item_impl(zcoord_tag point, float tolerance, int pickmode, int picktype, zselection* selection,
                      zplothints* hints, const zseldata* filter);

// The items of the working section whose both ends, only the start or only
// the end lie inside the lasso (closed item loops), each selection at level 1.
void ilassoitemrefs_impl(zitem* lasso, int linesonly, zselection* both, zselection* startonly, zselection* endonly,
                         int restrict, int tempdims);
// The lines and Beziers of the working section that start (end) at either
// end of the item.
void ilineenditemrefs_impl(const zitem* item, zselection* starting, zselection* ending, int restrict);
// Selects everything on the layers (items 100..10100 of the working
// section); true when something was added.
bool isetselection2_impl(zselection* selection, zplothints* hints);
