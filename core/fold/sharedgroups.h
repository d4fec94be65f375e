// Shared point groups: the mesh points of several faces that stand for one
// flat point (corners where folds meet, the narrow face of a rule-101 fold
// held on the wide one), moved to one 3D position after placement.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;

struct zsharedmember {
  zfoldface* face = nullptr;
  int32_t index = 0;   // an edge-fold group (corner groups) or a mesh point (contact groups)
};

struct zsharedgroup {
  int32_t count = 0;
  int32_t capacity = 0;
  zsharedmember* members = nullptr;
  float point[2] = {0, 0};
};

int buildsharedgroups(zfolddesign* design);
void averagesharedgroups(zdoc_tag* doc, zfolddesign* design);
void freesharedgroups(zfolddesign* design);
void freedocsharedgroups(zdoc_tag* doc);
