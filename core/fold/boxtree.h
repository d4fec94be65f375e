// Balanced box trees over polygons of the 3D designs, the pools of the
// short-lived records of the editing tools and small vector helpers.
#pragma once

#include <cstdint>

#include "core/fold/camera3d.h"
#include "core/fold/helpers3d.h"
#include "core/fold/matrix3d.h"

struct zfolddesign;

// An edge of a polygon outline in the polygon's own plane, with the heights
// of its two ends above that plane.
struct zpolyedge {
  float start[2];
  float end[2];
  float startheight;
  float endheight;
  zpolyedge* next;
};

struct zpolygonrec {
  zpt3 normal;            // unit normal of the polygon's plane
  zpt3 corners[3];        // its first three corners
  zpolyedge* outline;     // owned
  zpolygonrec* poolnext;
  float caliper;          // half the board's thickness
};

struct zboxtree {
  float box[6];           // minimum x, y, z, then maximum x, y, z
  zboxtree* left;
  zboxtree* right;
  zboxtree* parent;
  zpolygonrec* payload;   // a leaf's polygon
  int16_t kind;           // 0 unset, 1 face, 2 hole polygons of a face, 3 solid part, 4 solid design
};

// A node of the 3D edge and con-line lists: the object it stands for.
struct zedgenode {
  void* object;
  zedgenode* next;
};

// A straight segment known both on its face and in the scene.
struct zsegment3d {
  float flat[2][2];
  zpt3 ends[2];
  zpt3 direction;         // unit, first end to second
};

// Records come from their free lists, or new ones, and are cleared; a box
// node also gets an empty box. Users give them back with the free calls.
zboxtree* newboxnode();
zpolygonrec* newpolygonrecord();
zedgenode* newedgenode();
void giveboxnode(zboxtree* node);
void givepolygonrecord(zpolygonrec* rec);  // frees its outline
void giveedgenode(zedgenode* node);
// Frees a whole tree depth first: the leaves' polygons go back to their
// pool with their outlines, every node to the node pool.
void freeboxnode(zboxtree* root);

// The root of a tree over leaves[0 .. n-1] (n >= 1): the first n / 2 leaves
// on the left, the rest on the right, so balanced by count and keeping the
// leaves' order. Each inner node's box is the union of its children's.
zboxtree* buildboxtree(zboxtree** leaves, int n);

// Reverses the outline's order and each edge's direction, heights with it.
void reverseoutline3d(zpolyedge** outline);
bool intinlist(int value, const int* array, int count);
// Strictly inside the box widened by margin on every side.
bool pointinbox3d(zpt3 p, const float box[6], float margin);
// The axis (0, 1, 2) of the largest absolute dot product with v, the first
// on a tie; v becomes that unit axis.
int snaptoaxis(zpt3* v);
// The point through the view transform; with perspective, scaled by the
// camera distance over the depth (the mapped y). Returns the depth.
float projectdepth(const z3dcamera* camera, zpt3 p, const zmatrix3d& view, float out[2]);
// T's rotation seen in the design's own frame (placement, then T, then the
// placement undone), without translation.
zmatrix3d designlocalrotation(const zmatrix3d& t, const zfolddesign* design);
void perpvector2d(const float v[2], float out[2]);
void reversesegment(zsegment3d* s);
// The node must be in the list.
void unlinklistnode(zedgenode* node, zedgenode** head);
// Unlinks the node naming the object and gives it back to its pool.
bool removelistentry(const void* object, zedgenode** head);
