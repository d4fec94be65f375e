// The release of what the solver derives from a 3D design (shared groups,
// display data, mesh arrays, fold domains and bends) for the design and the
// designs that take it as their master; the frame of a fold on a bent face.
#pragma once

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;

zfolddesign* freedesign3ddata(zdoc_tag* doc, zfolddesign* design);
// Carries the flat layout at the fold's middle onto the face's surface there.
void curvefoldframe(zfolddesign* design, zfoldface* face, zfold* fold, zmatrix3d* out);
