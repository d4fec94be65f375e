// Small steps of cutting faces into regions along tear lines: tear chains
// on curved folds dropped, inside items lying on extra groups or short
// along tear lines dropped, and the tests of how a chain lies against a
// reference list.
#pragma once

struct zfolddesign;
struct zitem;
struct zitemgroup;
class zgroupcells;

// Tear chains within 0.25 of the middle of a curved fold, or whose midpoint
// lies inside a face of a curved fold, are removed and freed.
void droptearsatfolds(const zfolddesign* design, zitemgroup** chains);
// Items of the list whose midpoint lies in the extent of a group with a
// main item of a rule type above 0 and within 0.04 of its items; with the
// groups' cells (of the same list), only the groups near each item are
// looked at.
void dropitemsonextras(const zitemgroup* groups, zitem** list, const zgroupcells* cells = nullptr);
// Items of the list shorter than the length whose midpoint and ends lie on
// the reference (0.005 in x and in y).
void dropshortalong(const zitem* reference, zitem** list, float length);
// The points at a quarter and three quarters along the chain both lie more
// than 0.1 from the reference.
bool awayfrom(const zitem* reference, const zitem* chain);
// Over 80 % of the chain's length lies in items whose midpoints are within
// the distance of the reference.
bool mostlyalong(const zitem* chain, const zitem* reference, float distance);
// Lines, arcs and Beziers of the class removed from the list.
void deleteitemsofclass(int cls, zitem** list);

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfold;
struct zfoldface;

// A closed area of a face bounded by tear lines, the face outline and the
// face's inside items. Its folds (linked through their master links, owned)
// hinge it to other regions; its flap edges are the loose parts of the flap
// lines beside a strip it took in.
struct zregion {
  zfoldface* face;
  zfold* folds;
  zitem* items;      // owned
  zitem* flapedges;  // owned
  zsize_tag extent;
  int16_t piecenum;
  zregion* next;
};

// A zero-filled region from the pool.
zregion* newregion();
// Frees the region's items, flap edges and folds and returns it to the pool.
void freeregion(zregion* region);
void freeregionlist(zregion** list);
int32_t liveregions();
void setregionextent(zregion* region);

// Copies of the outline's cut items (rule 1) that no line or arc of the
// outline copy, the inside items or the hole items passes within 0.005 of
// their middle.
zitem* uncoveredcuts(zdoc_tag* doc, const zitem* outline, const zitem* outlinecopy, const zitem* inside,
                     const zitem* holes);
// The list's items covered by the reference (within the tolerance) trimmed
// away, then its short items along the reference dropped.
void dropshortoverlaps(const zitem* reference, zitem** list, float tolerance, float length);
// A followed path merged and closed, the retrace across its closing point
// and consecutive retracing pairs taken out.
void cleanfollowedpath(zitem** path);
