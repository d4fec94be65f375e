// Fitting designs into windows, measuring the current view and copying
// what lies in a window.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitemtree;

// The scale that fits the extent into width and height less twice the
// margin; an axis of the extent 0.005 or less (or empty) does not limit it
// (1e11).
float calcfitscale(float width, float height, const zsize_tag* extent, float margin);
// The current view's linear scale in pixels of 0.29 world units.
void viewpixelscale(float* scale);
// Extent of everything the current view shows through its item filter:
// plain sections that hold further sections are looked into, others (and
// includes) count whole, a stroked group widened by its stroke width.
void viewextent(zsize_tag* extent);
// A new section tree holding copies of the items of the view's displayed
// section that lie in the window.
void icopywindtree_impl(zview_tag* view, const zsize_tag* window, zitemtree** tree);
