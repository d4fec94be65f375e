// The polygons of a box tree node bound as drawing buffers.
#pragma once

#include "core/fold/matrix3d.h"

struct zboxtree;
struct zvertexbuffer;

// The node's subtree as triangles carried out of the tree's frame (slivers
// left out unless that leaves no triangle), one vertex a polygon point with
// the polygon's normal, put into the buffer record. False, the record
// emptied, when the subtree has no triangle.
bool bindboxnodebuffers(const zmatrix3d& frame, const zboxtree* node, zvertexbuffer* target);
