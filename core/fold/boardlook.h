// The look of a design's board kept in the "BRD." variables of a document,
// whether the selected designs share one solid model, and the off-stage
// flags of the members of each tear group made consistent.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zselnode3d;

// Colours, ambient levels and image heights of the outside and inside, and
// the texture file names of the outside, inside and edge (a side without a
// texture leaves its name as it was; names are written whole).
void writeboardappearance(zdoc_tag* doc3d, zdoc_tag* target, zfolddesign* design);
// 0 nothing selected, 1 all selected designs carry the same solid (or none
// and one master), 2 they differ; the design and part to act on.
int selectionsharessolid(zdoc_tag* doc, zfolddesign** design, void** part);
// Pieces are shown exactly when their whole design is off stage and at
// least one of them was shown.
void syncgroupstage(zdoc_tag* doc);
