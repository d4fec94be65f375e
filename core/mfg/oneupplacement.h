// One-ups on the sheet: the one-up layer ":L1" of a layout, new one-up
// references of an embedded design, and the placement of a design's one-ups
// beside what the layer already holds (singly, or as the design's own grid).
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zenviron;
struct zitemtree;
struct zseldata;

// Most one-ups a layer holds (item numbers 100 .. 30,000).
constexpr int kMaxOneUps = 300;

// The environment of ":L1" of the layout; false with the lookup's code.
bool lookupl1(zdoc_tag* doc, zenviron* env);
// "N<k>" blank-padded to ten characters.
void oneupname(int number, char name[10]);
// A new one-up of the design at item number `number` (name N<number/100>)
// in the layer: print item, transform in the layer's world coordinates
// (brought into the layer's own through its environment's inverse). The
// include entry holds one use of the design. None on failure.
zitemtree* addoneup(const zenviron* l1, zdoc_tag* design, int number, int printitem, const ztransform_tag& t);

// Places one-ups of the embedded design on ":L1" of the layout: its grid
// (DLAY.NUMX x NUMY with DLAY.BLDX, BLDY) into an empty layer when grid is
// set, else one one-up left, right, above or left of the sheet. The number
// placed; 1 with nothing placed when the design has no extent; 0 with a
// code on failure.
int placeoneups(zdoc_tag* layout, zdoc_tag* design, bool untransformed, float gapx, bool grid, float gapy);
// The turn and mirror that bring a design to the layout's grain and side.
void sidegraintransform(zdoc_tag* design, bool suppress, int grain, int side, bool* turn, bool* mirror,
                        ztransform_tag* t);
// The filter of the lines a one-up of the design is cut by: rule type 1,
// or the type range for a design (or its layout) of kind 6.
void cuttinglinefilter(const zdoc_tag* design, zseldata* filter);
// Deletes the top-level sections PASTE and REBUILD of a design.
void clearpasterebuild(zdoc_tag* doc);
// The estimator's current layout is no longer the one found.
void clearlayoutfixed(zdoc_tag* doc);
// The one-ups a paste brings into a layout: every include of the pasted
// section (sub-sections walked, includes not entered) becomes the next one-up
// N<k> of ":L1", placed by its reference and then by the transform. The
// number placed; "UILSPA" and nothing placed when the layer cannot take
// them all.
int numberpastedoneups(zdoc_tag* layout, zitemtree* pasted, const ztransform_tag& t);
// The section (taken out of its tree by the caller, in the layout's
// coordinates) goes into the embedded design as a section of its own, seen
// through the first one-up that shows the design; a design without one-ups
// gets one. The one-ups follow.
void moveintoembeddeddesign(zdoc_tag* layout, zitemtree* section, zdoc_tag* design);
// The translation that puts the first design of the estimator on the lower
// left margin corner, with the turn the layout's grain asks for; false
// without an estimator design.
bool firstdesignorigin(zdoc_tag* layout, float* x, float* y, bool* turned);
