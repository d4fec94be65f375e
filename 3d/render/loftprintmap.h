// A printed group laid onto a lofted body: the triangles under it get
// coordinates into its image and move to a cell of their own.
#pragma once

#include "3d/render/loftgroups.h"
#include "3d/render/lofttriangulate.h"

// Maps the group onto the model's body cell (its first cell). Top and
// bottom groups are projected flat, side groups developed over the surface
// triangle by triangle from the triangle under the group's centre, groups
// wrapped all the way round (kind 6) take their coordinates from the arc
// length along the sections. The triangles wholly under the group's
// outline go to a new cell (the group's number, group and image, the
// body's material); those it covers in part are cut finely and shared out
// piece by piece. False, with the cells unchanged, when no triangle lies
// under the group's centre or nothing is covered.
bool mapprintgroup(zloftmodel* model, zprintgroup* group);
