// What the 3D editing asks of a 3D document: pallet solids, how deep a
// face reaches across its folds and where a list's cuts start.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;
struct z3dmodel;

// The solid a design carries, or none.
z3dmodel* designsolid(zdoc_tag* doc, const zfolddesign* design);
// The last design whose solid is a pallet: at least 13 parts, each one
// textured quadrilateral.
zfolddesign* findpalletdesign(zdoc_tag* doc);
// The height of the face outline's extent with the direction turned onto
// the x axis.
float facedepthacross(const zfoldface* face, const float direction[2]);
// The largest depth across the folds that have the face on a side; 0 with
// none.
float facedepth(const zfolddesign* design, const zfoldface* face);
// The start of least x among the cuts (rule type 1) of the list; false
// without a cut.
bool firstcutstart(const zitem* items, zcoord_tag* start);
