// Graphics groups of a 3D design: a graphic placed on the design with the
// outline it is clipped to, kept as a section "G%d" of the design's section.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfolddesign;
struct zitem;
struct zitemtree;

struct zgraphicgroup {
  int number = 0;
  zitemtree* section = nullptr;  // "G%d"
  zitemtree* clip = nullptr;     // its "CLIP"
  zsize_tag extent{1e11f, -1e11f, 1e11f, -1e11f};
};

// Makes the group's section "G%d" (n) at number 10 n + 90 of the design's
// section: the graphic (taken over) at number 200, the clip items (taken
// over) as "CLIP" at 100, and the group's earlier section, when it had one,
// kept inside as "ORIGINAL" at 90. The group's extent is the clip's. False,
// nothing taken, for a design without a section.
bool makegraphicgroup(zdoc_tag* doc, zgraphicgroup* group, int n, zitem* graphic, zitem* clip,
                      zfolddesign* design);
