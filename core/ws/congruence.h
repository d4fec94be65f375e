// Record variables that describe placements: a transform as BYX, BYY,
// ROTATE and NEG$ members, the classes of congruent sections with their
// members' placements, and the verbs that write them.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zrepeatgroup;

// Translation in the document's units, the rotation in degrees in
// (-180, 180] and whether the transform mirrors.
struct zplacementvalues {
  float byx;
  float byy;
  float rotate;
  bool negated;
};
zplacementvalues placementof(const ztransform_tag* t, float unitscale);

// The record (a name ending in ".") emptied and given BYX, BYY, ROTATE and
// NEG$ ("NEG X" for a mirroring transform, else empty).
void maketransrec(zdoc_tag* doc, const ztransform_tag* t, const char* record);
// The record emptied and given N (the number of classes) and per class a
// sub-record C1., C2. ... with N and per member I1., I2. ... holding the
// placement members and SEC$.
void makecongrec(zdoc_tag* doc, const zrepeatgroup* classes, const char* record);
