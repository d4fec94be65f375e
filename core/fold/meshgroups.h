// Point groups of a face mesh: short runs of mesh points that the vertex
// placement treats together (slits, point items, edge strips).
#pragma once

#include <cstdint>

struct zitem;
struct zitemlistnode;
struct zpointtree;

struct zmeshgroup {
  int32_t points[6];   // indices into the mesh's points, -1 unused
  int32_t partner;
  int16_t fold;        // nearest adjacent fold, -1 none
  int16_t fold2;
  int16_t foldmark;
  int16_t rule;
  int32_t spare[3];
  float ref[2];
  float dir[2];        // unit tangent at the reference point
  float measure;
};

// One group per slit chain (its first five items give the six points);
// group numbers from first on go into the point group map. A point missing
// from the index is the limit fault "slitg".
void makeslitgroups(const zitemlistnode* slits, zpointtree* index, int32_t first, zmeshgroup* groups,
                    int32_t* pointgroups);
// One group per point item, written from groups[before] on and numbered
// first + before on; rule-105 items measure their clearance to the cut
// items of the outline. A point outside the index is the limit fault
// "pgroupptindex".
void makepointgroups(const zitem* items, const zitem* outline, zpointtree* index, int32_t first, int32_t before,
                     zmeshgroup* groups, int32_t* pointgroups);
