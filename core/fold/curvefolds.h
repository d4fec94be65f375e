// Curved fold lines prepared for the solver: the counts of their points
// and the merging of short items.
#pragma once

#include <cstdint>

struct zitem;
struct zfold;
struct zfolddesign;

struct zcurvepoint {
  float x = 0, y = 0;
  int16_t rule = 0;            // rule type of the item that ends here (0 for style 255)
  float solver[6] = {};        // the solver's own values
};
struct zcurvesection {
  int32_t wanted = 4;          // points wanted, at least 4
  int32_t allocated = 0;
  zcurvepoint* points = nullptr;  // allocated + 1 entries (malloc)
  float ends[4] = {0, 0, 0, 0};   // start x, y, end x, y
};
// The curved-fold record of a fold of kind 1 or 3: its sections, and for
// folds of kind 1 the sections of the other side.
struct zcurvefoldrec {
  int32_t count = 0;
  zcurvesection* sections = nullptr;  // new[]
  zcurvesection* other = nullptr;     // new[] or none
  int32_t total = 0;
};
zcurvefoldrec* newcurvefoldrec(int sections, bool otherside);
void freecurvefoldrec(void** slot);

// The part of the chain between the points nearest to a and b, running
// from a to b (copies).
zitem* trimchainbetween(const zitem* chain, const float a[2], const float b[2]);
// Mode 1: the point arrays of the curved folds' sections, their new line
// items replacing the fold's.
void curvefoldpoints(zfolddesign* design, int mode);

// The point count a curved fold's section wants: 8 for a classified fold
// (b not 0), else the chain length over the step; at least the number of
// items; then kept within 4..60.
int curvewantedcount(int b, float length, float step, int items);
// Items shorter than a absorbed into their neighbour of the same rule type
// (never rule type 99; the absorbing item not of rule type 14 or 3) when
// the absorbing item, stretched over both, passes within b of their joint.
void mergeshortitems(zitem** items, float a, float b);
// The wanted point counts of the curved folds' sections (the fold list and
// the mate-fold list) from their lengths; b is the solver's classification
// (0 without solver data).
void curvefoldsegcounts(zfolddesign* design, int b);
