// What the mouse-driven 3D editing tools make of the pointer while it
// moves: the size of an array of copies, a position on a drag plane and
// the rounding of dragged lengths to a step.
#pragma once

struct z3dcamera;

// The length rounded to a multiple of the step, kept only when its end
// point (the end moved by the rounding along the unit direction) shows
// within the tolerance of the mouse; else the length as it was.
float lengthsnap(z3dcamera* camera, float step, float tolerance, float mx, float my, const float direction[3],
                 const float end[3], float length);
