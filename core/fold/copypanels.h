// Copying panels of a design onto another edge: the faces and the folds
// joining them, turned and moved from where they stand onto the target
// face's edge, the target's outline taking the new fold's rule there.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zcopypanel;

// Where the copies go: the source's turn (and mirror) about its placement
// point, then along the target edge; one panel copied onto a body's ring
// of panels is narrowed at one end.
struct zcopyplacement {
  ztransform_tag source{}, onto{}, place{};
  float narrow = 0.0f;
  bool high = true;
};
// False without a design, a target face or a target edge of some length.
bool copyplacement(zdoc_tag* doc, const zcopypanel* record, zcopyplacement* out);
// A copy of the items placed (and narrowed) as the copied outlines are.
zitem* placedfitted(const zcopyplacement& at, const zitem* list);
// The preview of the record's copy: the copied faces' outlines as placed,
// in the target face's plane, as 3D segments (two points each) in the
// record's preview list; the number of segments.
int copypanelpreview(zdoc_tag* doc);

// Builds the copies the document's copy-panel record describes and frees
// the record. The number of faces made; 0, nothing changed, without a
// record, a design, a target face or faces to copy.
int copypanels(zdoc_tag* doc);
