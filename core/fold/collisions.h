// How far designs dragged along a direction can travel before they meet
// the standing designs: the travel intervals of their box trees, the
// collision record the drag tools keep, and the push of a dragged position
// out of those intervals.
#pragma once

#include <cstdint>

struct zboxtree;
struct zdoc_tag;
struct zintervallist;

// The triangles of the face at one end of a collision interval, in the
// scene: one malloc'd block, vertices (point and normal) then indices.
struct zcollisionpicture {
  int32_t nvertices;
  int32_t nindices;
  float* vertices() { return reinterpret_cast<float*>(this + 1); }
  uint16_t* indices() { return reinterpret_cast<uint16_t*>(vertices() + 6 * nvertices); }
};

// Adds [lo, hi] to the list. When the list is full and the interval meets
// no entry, the nearest entry is widened over it instead of losing it, so
// that a drag stops early rather than passing through a face.
void addcollisioninterval(zintervallist* list, float lo, float hi, zboxtree* lownode, zboxtree* highnode);
// The travel interval over which the moving polygon leaf a, shifted along
// the frame's z axis, meets the standing leaf b.
void polygongap(zintervallist* list, const zboxtree* a, const zboxtree* b);
// Every travel interval over which a leaf of the moving tree meets a leaf
// of the standing tree.
void collidetrees(zintervallist* list, zboxtree* moving, zboxtree* standing, int depth);
// Draws every x and y of the tree towards the centre of the root's extent
// so that the boxes lose the gutter on each side.
void shrinkcollisiontree(float gutter, zboxtree* root);
// The collision intervals of the selected designs dragged along the
// collision record's normal against every other design, with the faces at
// their ends for display. Returns the number of intervals.
int collisiongutter(zdoc_tag* doc, float gutter);
// Pushes a travel position out of the collision intervals: 0 when nothing
// moved (or there is no record), 1 moved below an interval, 2 above.
int collisionsnap(zdoc_tag* doc, float* position);
