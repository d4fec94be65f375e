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

// ---- edge-fold groups, fold data, section groups and the crease index
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zfacemesh;
struct zdoc_tag;

// One adjacent fold with a fold line, placed along the outline.
struct zfolddata {
  zfold* fold = nullptr;
  zitem* line = nullptr;      // a copy, running like the outline at its middle
  float position = 0.0f;      // along the outline, of the point nearest the line's middle
  uint8_t offoutline = 0;     // the middle lies more than 0.015 off the reference outline
};
// The fold data of the face sorted by position; none (count 0) when no
// adjacent fold has a fold line. More records than folds is the limit
// fault "nfolddata".
zfolddata* getfolddata(zfolddesign* design, zfoldface* face, zitem* outline, zitem* reference, int32_t* count);
void freefolddata(zfolddata** data, int32_t count);
// Two groups of six points per edge strip (11 or 12 items, ten of them
// resampled pieces, one fold item); the point group map gets the group of
// every point. Returns the number of groups.
int32_t getgroup(zitemlistnode* chain, zpointtree* index, const zfolddata* folddata, int32_t nfolddata,
                 int32_t capacity, zmeshgroup* groups, int32_t* groupmap);
// Marks the group whose first point lies nearest the point, within 0.5.
void markgroupnear(int32_t ngroups, zmeshgroup* groups, const float* points, const float point[2]);
// The default edge profile of the fold model, drawn flute or not (six
// values, to be scaled by -0.1 x caliper).
const float* fluteprofiletable(bool drawnflute);
// The edge and bend profiles of the mesh, its adjacent folds, and every
// edge-fold group tied to its nearest fold; returns the adjacent fold count.
int32_t getfold(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfacemesh* mesh, zitem* outline);
// Single points inside the bend zone of a fold, from the kind-3 regions of
// the chain; returns the number of groups written (room for capacity).
int32_t secgroups(zfolddesign* design, zfacemesh* mesh, zitemlistnode* chain, zpointtree* index, int32_t capacity,
                  int32_t nholes, zitem* outline, zmeshgroup* groups);
// The creases of the chain as (start index, end index, rule type) triples;
// std::free the array. None when empty.
int32_t* getcrindex(bool thick, zitemlistnode* chain, zpointtree* index, int32_t* count);
