// The transform a command states with "STRetch", "SCAle", "NEGate",
// "ABOut", "ABOUTLINE", "ROTate", "FROm", "BY", "BYX", "BYY", "BYANGLE",
// "BYLENGTH", "PICKUP", "TOLine" with "AT", and "POSition": one affine
// transform with the points the verb may also want. Lengths are typed in
// document units, angles in degrees.
#pragma once

#include "core/geom/geomtypes.h"

struct zmirrorstate {
  bool mirrorx = false;  // reflect across the vertical line through the pivot
  bool mirrory = false;  // reflect across the horizontal line through the pivot
  float sx = 1.0f;
  float sy = 1.0f;
};

// Builds the transform and the pivot, the from-point, the move and the
// target position from the parsed command. After a message the outputs
// hold what was built so far.
void buildcmdtransform(zcoord_tag* from, ztransform_tag* transform, zcoord_tag* pivot, zcoord_tag* move,
                       zcoord_tag* position);
// The transform; with "POSition" the from-point lands on the position.
void getcmdtransform(ztransform_tag* transform);
// Mirror flags from the signs of the scales and "NEGate".
void setmirrorflags(zmirrorstate* state);
// The flagged reflections about the pivot composed after the transform.
void applymirror(const zmirrorstate* state, ztransform_tag* transform, zcoord_tag pivot);
// The target of "TOLine" with "AT": where the ray from the from-point at
// the "AT" angle meets the named item ("UIDMIS" without "AT").
void tolineposition(int docflag, zcoord_tag from, float unit, zcoord_tag* position);
