// Choosing the plane a drag or an array copy slides the selected designs
// over, and the collision gutter kept around them while they slide.
#pragma once

#include "core/fold/matrix3d.h"

struct zarraycopy;

// Pairs the plane's three axes (the matrix's columns) with the world axes,
// largest |dot| first, and records for each array direction the world axis
// it shows along.
void matcharrayaxes(zarraycopy* array, const zmatrix3d& plane);
