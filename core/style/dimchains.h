// Dimensions that depend on one another: distance dimensions laid end to
// end form chains whose meeting ends show one dot instead of two outside
// arrowheads, and an overall dimension spanning a chain shows the sum of
// its parts' rounded values. Also the automatic arrangement the die and
// strip output runs over the dimensions it makes.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zdimitem;
struct zenviron;
struct zseldata;
struct zitem;
struct zchainvalue;
struct zdimplotformat;

// The end marks of the distance dimensions of the environment's section
// that pass the selection (all when none), once per drawing pass.
void marksharedends(const zenviron* env, const zseldata* selection);
void clearsharedflag(zdoc_tag* doc);
// The rounding step of a dimension's value: a denominator, 10^digits, 1 or
// 0 (none).
int rounddenominator(const zdoc_tag* doc, const zdimitem* dim);
// The overall dimensions of the chains of the environment's section with
// their summed values (a new list; release with freechainvalues).
zchainvalue* collectchains(const zenviron* env, const zseldata* selection, const ztransform_tag* transform,
                           const zdimplotformat* format);
void freechainvalues(zchainvalue** list);
// The summed value of the node at the dimension's text position, if any;
// the dimension is then laid out again.
void applychainvalue(zdoc_tag* doc, const zchainvalue* list, zdimitem* dim);
// Rounds the overall dimensions among a list of free items.
void roundchaindims(zdoc_tag* doc, const zdimplotformat* format, zitem* list);
// The overall width and height of a design from its overall dimensions;
// true when either came from a chain.
bool overallsizes(const zdimplotformat* format, const zenviron* env, const zsize_tag* extent, float* width,
                  float* height);
// The chain values of a drawing pass of the environment's document, when
// the options ask for twentieths (or, with `rounded`, rounded dimensions),
// and, with `marks`, the shared end marks.
void startdimensionpass(const zenviron* env, bool rounded = true, bool marks = true);

// What the arrangement is asked to do.
struct zarrangeoptions {
  float minsize = 0.0f;     // text size limits, used above 0.005
  float maxsize = 0.0f;
  bool arrange = false;     // slide and stack texts off each other and the drawing
  bool shorten = false;     // shorten the extension lines
  float extlength = 0.0f;
};
// Arranges the dimensions of the environment's section; the number moved.
int arrangedims(const zenviron* env, const zarrangeoptions* options, const zdimplotformat* format);
