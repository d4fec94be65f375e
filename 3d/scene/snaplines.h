// The snap lines a 3D document holds between its designs: each is kept in
// the placement of a face of its design, so moves, turns, folding, undo and
// animation frames carry it along without being told.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zsnapline3d;

// A snap line between the two scene points, held with the design (none: in
// the scene). False for points that are not numbers or a design that is
// not in the document.
bool addsnapline3d(zdoc_tag* doc, zfolddesign* design, const float a[3], const float b[3]);
// The line's ends in the scene now; false when its design or face is gone.
bool snaplineends3d(zdoc_tag* doc, const zsnapline3d& line, float ends[2][3]);
// The lines held with the design go.
void dropsnaplines3d(zdoc_tag* doc, const zfolddesign* design);
