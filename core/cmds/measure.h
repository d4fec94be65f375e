// Measuring a design: total rule length or item count (LENgth), the extent
// of a selection (SIZe), moving the design's origin (ORIgin), and the
// measurements the front end asks for: best-fit transforms between point
// sets and the rule lengths and extents of designs and selections.
#pragma once

#include "core/geom/geomtypes.h"

struct zenviron;
struct zseldata;
struct zselection;
struct zoutstage;

// Most point pairs a best fit takes.
constexpr int kMaxFitPoints = 10;

// The similarity (rotation, uniform scale, move) that best maps the from
// points onto the to points, and the mean distance left between them. A
// given scale of 0.005 or more is used as it is; otherwise the scale is
// fitted and the error is 1e20 (the fit says nothing about distances).
void bestfittrans(const zcoord_tag* from, const zcoord_tag* to, int n, float scale, ztransform_tag* out,
                  float* error);
// The same for the front end: 1 on success, 0 with "UIDSUR" for more than
// kMaxFitPoints points and "UIDMIS" for none.
int igettrans_impl(const zcoord_tag* from, const zcoord_tag* to, int n, float scale, ztransform_tag* out,
                   float* error);

// The summed length of the line and Bezier items of the current document's
// top section (a sheet document: of its ":L1", ":DIE" and ":STRIP" layers)
// whose class and rule type lie in the type set.
float icalclinelength_impl(const char* typeset);
// The same over the named sections (separated by blanks or commas) of a
// manufacturing design; 0 when a list is given and none of them exists.
float icalcmfglength_impl(const char* sections, const char* typeset, int options);
// The summed length of the line and Bezier items of the top section that
// pass the filter.
float icalcsellength_impl(const zseldata* filter);
// The summed length of the line and Bezier items the selection names (the
// items of a selected section with it), each counted once.
float icalcsellength_impl(const zselection* selection);
// The extent of the items icalclinelength_impl measures (a sheet document:
// its sheet layer's size); false and all zeros when there is none.
bool icalcextent_impl(const char* typeset, zsize_tag* extent);

// A copy of the filter into out (a fresh record) in which a rule type block
// that names no special rule type lets the special rules (41 to 79) through
// as well.
void addspecialrulerange(const zseldata* filter, zseldata* out);
// Length (or, with count, number) of the items the command selects in the
// environment's section. With stages (which the search takes over) the
// items come out processed and are measured when they pass the command's
// filter.
float measureitems(const zenviron* env, bool count, bool window, zoutstage* stages = nullptr);
// Extent of the items the command selects, mapped by the transform; stages
// as for measureitems.
void measureextent(const zenviron* env, const ztransform_tag* transform, zsize_tag* extent,
                   zoutstage* stages = nullptr);
// Applies the transform to every item of the current document's top
// section and below, in place.
void moveorigin(const ztransform_tag* transform);
