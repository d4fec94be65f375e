// Levelling the selected 3D designs: a turn that makes them stand flat on
// their lowest points; and the extent of the selection.
#pragma once

struct zdoc_tag;
struct zmatrix3d;

// The turn found for the selected designs (every design when none is
// selected), about the middle of their points; false when the height
// difference stayed above 0.5.
bool levelrotation(zdoc_tag* doc, zmatrix3d* turn);
// Levels the designs with undo; false when nothing was turned or the
// levelling failed (the turn found is applied all the same).
bool leveldesigns(zdoc_tag* doc);
