// Services of the folding solver.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

// 2 when the angle could not be carried through the joints.
int iSetFoldAngle_impl(zdoc_tag* doc, int kind, float value);
int iCompareDesignFaces_impl(zcomparerec* compare, zdoc_tag* doc);

struct zfolddesign;
struct zfoldmate;
// The points several faces share, built and brought together after the
// faces are placed.
void addpointgroups(zdoc_tag* doc, zfolddesign* design);
void updatepointgroups(zdoc_tag* doc, zfolddesign* design);
// The solver's passes after the folds of a design were turned.
void solverfollowup(zdoc_tag* doc, zfolddesign* design);
// The design of a mated group that the others are placed from.
zfolddesign* leadingdesign(zdoc_tag* doc, zfolddesign* const* group, int count);
// A joining mate brought into place by the solver.
void resolvemate(zdoc_tag* doc, zfoldmate* mate);
// The solver's refresh of a design after its folds or bends changed; false
// when the design was found to have no bend faces. A caller whose own walk
// of the design's folds and faces found no bend since they last changed
// says so (bendless), and they are not walked again for one.
bool solverdesignrefresh(zdoc_tag* doc, zfolddesign* design, bool bendless = false);

struct zfold;
// The 2D ends of a fold's bend lines: the first bend point of strip 0 and
// the last one in use of the last strip in use (exchanged with swap).
// False without a bend that has bend points.
bool bendlineends(const zfold* fold, bool swap, float* first, float* last);
