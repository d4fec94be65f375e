// Small services the 3D editing commands share: design groups for copies
// and geometry helpers in 3D.
#pragma once

#include "core/fold/helpers3d.h"
#include "core/fold/matrix3d.h"

struct zdoc_tag;

// The selected designs were copied after the first oldcount designs, in
// list order: every design group covering selected designs gets a twin
// over the numbers their copies received.
void copygroupsforcopies(zdoc_tag* doc, int oldcount);
// Columns the three axes, translation minus the rotated origin.
zmatrix3d frametransform(zpt3 origin, zpt3 x, zpt3 y, zpt3 z);
zpt3 pointplus3(zpt3 p, zpt3 u, zpt3 v, zpt3 w, float a, float b, float c);
// |v x unit(a to b)| times the distance from a to b.
float pointlinearea(zpt3 a, zpt3 b, zpt3 v);
// Distance of p from the segment, to the nearer end beyond it.
float pointsegmentdistance(zpt3 start, zpt3 end, zpt3 p);
