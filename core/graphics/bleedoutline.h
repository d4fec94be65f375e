// The bleed outline: the design's outer outline less the unprinted panels,
// pushed outward by the bleed distances.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zseldata;

struct zbleedrequest {
  const zseldata* filter = nullptr;
  bool perrule = false;
  const zcoord_tag* points = nullptr;   // panel points, or
  zitem* const* outlines = nullptr;     // given panel outlines
  int count = 0;
  float d1 = 0, d2 = 0, d3 = 0, d4 = 0, reach = 0;
  bool fourdistances = false;
  bool usegiven = false;
};

// The rule of bleed items: 212 when the working layer's class is 16, else 11.
int bleedrulecode(zdoc_tag* doc);
// 1 when a bleed outline was made (into result), 2 when the design has no
// outline, 0 on failure (the code stays). The panels' outlines go to
// panels.
int makebleedoutline(zdoc_tag* doc, const zbleedrequest& request, std::vector<zitem*>* panels, zitem** result);
