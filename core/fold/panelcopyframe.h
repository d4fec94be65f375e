// The 3D transform that carries a copied panel's fold edge onto an edge of
// a target face, placed along that edge by the copy's alignment.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zcopypanel;
struct zitem;

// Items of a copied panel with the 2D transform that places them.
struct zpanelcopyfit {
  zitem* items = nullptr;  // owned
  ztransform_tag xform{0, 0, 1, 0, 0, 1};
};
// A pair of corresponding points of a copied panel: where it was and where
// it goes.
struct zpanelendpair {
  float first[2] = {0, 0};
  float second[2] = {0, 0};
};

// Fills the record's chosen point (2D and 3D), crease ends, nearest point
// and copy frame from its hinge, panel face, target face and edge; false
// (nothing changed) when the record lacks them or an edge has no length.
bool panelcopyframe(zcopypanel* record);
// The same for the 3D state's copy-panel record.
bool copypanelframe(zdoc_tag* doc);

// Fits the source's items, placed by its transform, onto the target's: moved
// from the start centroid of the placed items to the target's, then turned
// about it by the length-weighted mean turn of corresponding items. The
// target gets the moved items (its own are freed) and the inverse of the
// whole transform. False, nothing changed, without items on either side.
bool alignpanelcopy(const zpanelcopyfit* source, zpanelcopyfit* target);
// Shifts every second point by the offset of the second points' mean from
// the first points' mean, so that both sets share one mean.
void shiftpanelends(std::vector<zpanelendpair>* entries);
