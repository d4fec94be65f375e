// Box trees over the faces of the shown designs for the collision and
// contact tests of the 3D editor: each face a thin slab of its outline on
// the two board surfaces, the boxes gathered by least growth of volume; and
// the sorted list of free travel intervals between facing polygons.
#pragma once

#include <cstdint>

#include "core/fold/boxtree.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;
struct z3dmesh;

constexpr int16_t kBoxFace = 1;
constexpr int16_t kBoxHoles = 2;
constexpr int16_t kBoxSolidPart = 3;
constexpr int16_t kBoxSolid = 4;

// (width x + 0.01) (width y + 0.01) (width z + 0.01).
float boxvolume(const float box[6]);
// The box widened by the node's box.
void extentunion(float box[6], const zboxtree* node);
// The node inserted into the tree below root (the node record may be
// taken over and given back to its pool).
void boxtreeinsert(zboxtree* root, zboxtree* node);
// The z of the polygon's plane above (x, y).
float polygonzat(const zpolygonrec* polygon, float x, float y);

// The outline carried through the face transform and the frame at height z
// (the first point of it in first, the box widened in box); reversed into
// counter-clockwise order unless keepdirection is set.
zpolyedge* polygonitems(const zmatrix3d& frame, const zmatrix3d& facetransform, const zitem* outline, float z,
                        bool keepdirection, zpt3* first, float box[6]);
// The slab of a face: its outline at minus and plus half the caliper.
zboxtree* faceslab(const zmatrix3d& frame, zfolddesign* design, const zmatrix3d& facetransform, const zitem* outer,
                   const zitem* inner);
// A balanced tree over the mesh polygons of a face (carried through the
// face transform), or over the polygons of a part of the design's solid
// (carried through the design's placement), in the frame; with holesonly,
// only the wall polygons (kind 2) of the face. None without polygons.
zboxtree* facepolygons(zdoc_tag* doc, const zmatrix3d& frame, zfolddesign* design, const z3dmesh* part,
                       zfoldface* face, bool holesonly);
// A bent face as its mesh polygons, another as its slab with the walls of
// its mesh below it (kind 2); the face's node is of kind 1.
zboxtree* faceboxes(zdoc_tag* doc, const zmatrix3d& frame, zfolddesign* design, zfoldface* face);
zboxtree* faceboxtree(zdoc_tag* doc, const zmatrix3d& frame, zfolddesign* design);
// The tree of the parts of the solid the design carries: the root of kind
// 4, a part's polygons of kind 3. None without a solid.
zboxtree* solidboxtree(zdoc_tag* doc, const zmatrix3d& frame, zfolddesign* design);
// Over the designs whose selection mark is set (flag 1) or clear (flag 0).
zboxtree* designboxtree(zdoc_tag* doc, const zmatrix3d& frame, int flag);

// Free travel intervals along the frame's z axis, sorted by their low end.
constexpr int kMaxIntervals = 100;
struct zgapinterval {
  float lo, hi;
  zboxtree* lownode;
  zboxtree* highnode;
};
struct zintervallist {
  float gap = 0.0f;
  int32_t count = 0;
  zgapinterval entries[kMaxIntervals];
};
// Merges [lo, hi] into the entries it meets (within the gap), or inserts
// it in order; false when it meets none and the list is full (the interval
// is then dropped and the list stays as it was).
bool intervalinsert(zintervallist* list, float lo, float hi, zboxtree* lownode, zboxtree* highnode);
