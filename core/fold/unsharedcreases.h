// After a panel's faces were re-formed, a crease or other rule line of a
// new face that no other face shares joins nothing: it becomes a cut, and
// the fold running along it is cut back to the parts that still join.
#pragma once

#include <vector>

struct zfolddesign;
struct zfoldface;

// For every outline line above a cut of the faces: shared when its middle
// lies within 0.02 of the outline of another face of the design (one whose
// extent meets 0.005 round the middle) or of another of the faces. An
// unshared one becomes a cut; the fold whose creases pass within 0.02 of
// its middle loses the stretch between the line's ends (both within 0.005
// of the creases): with creases left on both sides the far part becomes a
// new fold of the same angle and faces, listed right after it. The number
// of lines made cuts.
int splitfoldsatcuts(zfolddesign* design, const std::vector<zfoldface*>& faces);
