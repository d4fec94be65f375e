// A bounding-box tree over the 2D points of a mesh: finds the point known
// within 0.005 of a given one, and adds points that are new.
#pragma once

#include <cstdint>

struct zitemgroup;

struct zpointnode {
  float box[4];      // minimum x, maximum x, minimum y, maximum y
  int32_t point;     // -1 for an inner node
  int32_t left, right;
  int32_t count;
};

struct zpointtree {
  float* points = nullptr;   // the user's array, x, y per point
  int32_t npoints = 0;
  int32_t nnodes = 0;
  int32_t pointcapacity = 0;
  int32_t nodecapacity = 0;  // twice the point capacity
  int32_t root = -1;
  int32_t findall = 0;
  int32_t match1 = -1, match2 = -1;
  zpointnode* nodes = nullptr;
};

// The point count must be at least 1 and within the capacity.
void initpointtree(float* points, int32_t count, int32_t capacity, zpointtree* tree);
void freepointtree(zpointtree* tree);
int32_t buildpointtree(zpointtree* tree, int32_t low, int32_t high);
int32_t findpoint(zpointtree* tree, int32_t node, const float* point);
int32_t lookuppoint(zpointtree* tree, const float* point);
// Appends the point and its leaf below the node; the range faults
// "addcoord" and "addcoordn" when the node array is full.
void addcoord(zpointtree* tree, int32_t node, const float* point);
// The index of the point, added when no known point lies within 0.005.
int32_t weldpoint(zpointtree* tree, const float* point);

// The chain groups whose first item has the rule type code, moved out of
// the list in their order into a new list.
zitemgroup* takechainsbytype(zitemgroup** list, int code);
// The same for the groups whose first item carries the working class 1.
zitemgroup* takemarkedchains(zitemgroup** list);
