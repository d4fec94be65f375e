// Orientation frames of 3D designs and small queries over the 3D
// selection.
#pragma once

#include "core/fold/helpers3d.h"
#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfolddesign;
struct zselnode3d;

// The rotation is a signed permutation of the axes.
bool isaxisaligned(const zmatrix3d& rotation);
// The frame in which the design stands square to the axes: a solid's
// placement, else the transform of the face most of its five largest faces
// are square to (the base face ranks first). No faces: frame unchanged.
void orthoframe(const zfolddesign* design, zmatrix3d* frame);
// True when a node selects a part rather than a whole design.
bool partselected(const zselnode3d* first);
// The axis of a unit vector lying along one, else -1.
int axisofvector(zpt3 v);
void unitaxis(int axis, zpt3* v);
// pi minus the angle between a and b, negated with the flag.
float turnangle(bool negate, zpt3 a, zpt3 b);
