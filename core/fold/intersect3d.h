// The intersection of a 3D design with a cutting surface, which the renderer
// answers.
#pragma once

struct zfolddesign;

// Cuts the design by the intersection operation (its angle and two
// values); the operation's result.
int intersectdesign3d(zfolddesign* design, float angle, int a, int b);
