// Where a section lies: its document, its node, the include nodes crossed
// from the top document and the transform from the section's coordinates to
// the top-level coordinates of the document being edited.
//
// The operations on environments (initenviron, icopyenviron_impl,
// sameenviron, calcenvtransform, path texts) live with this record.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitemtree;

constexpr int kMaxIncludeDepth = 15;

struct zenviron {
  zdoc_tag* document;                     // document whose tree holds node
  zitemtree* node;                        // section node; null = no section
  zitemtree* includes[kMaxIncludeDepth + 1];  // include nodes, used 1..depth
  int16_t depth;                          // 0: the section lies in the top document
  uint8_t hastransform;
  uint8_t auxflag;
  ztransform_tag transform;               // identity when hastransform is 0
};
