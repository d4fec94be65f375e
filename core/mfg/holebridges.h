// Nesting loops into outer loops and holes, and joining each hole to its
// outer loop by a doubled bridge line so that the group reads as one closed
// path once its records are concatenated.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zholesec;
struct zitem;
struct zitemtree;

// Orders the list by containment: each outermost loop counter-clockwise,
// its holes clockwise; with the bridge flag each group is joined into one
// path by bridge lines (rule type 99). The counter rises for every loop
// found inside another, whose depth becomes the counter times 1000.
// Mode kNestGrouped: no bridges, each group (the last found first) is its
// outer loop followed by its holes, whose nesting codes drop below 1000.
constexpr int kNestGrouped = 2;
void nestloops(int bridge, zholesec** list, int16_t* counter);
// Loop a lies inside loop b.
bool loopinsideloop(zholesec* a, zholesec* b);
// The loop with the greatest x-maximum (one within 0.005 of the best so far
// replaces it only when their extents overlap and its area is greater).
zholesec* findoutermost(zholesec* list);
// The rightmost point of the tree's items (descending into the child that
// reaches furthest right), its item and the parameter there; "WILNON" and
// false for an inner node without children.
bool rightmostpoint(zitemtree* tree, zcoord_tag* point, zitem** item, float* param);
// The nearest crossing to the right of r on the tree's items: its x, item
// and parameter (distance along over the length).
bool raytoright(zitemtree* tree, zcoord_tag r, float* bestx, zcoord_tag* at, zitem** item, float* param);
// The upward item of the tree to the right of the point, meeting the band
// in y, whose left end lies furthest left (below *bestx).
void findupwarditem(zcoord_tag point, zitemtree* tree, float low, float high, float* bestx, zitem** item);
// Unlinks the record (not pooled).
void unlinkloop(zholesec* loop, zholesec** list);
// Appends the outer loop to the result list and joins each hole (a list
// linked through next) to the group by bridge lines.
void connectholes(zholesec* outer, zholesec* holes, zholesec** result);
