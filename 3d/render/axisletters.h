// The letters X, Y and Z at the tips of the orientation axes: solid
// letters of the text font standing toward the viewer.
#pragma once

struct z3dcamera;
struct ztextmesh;

// The letter of axis 1 to 3, filled at unit height, made once for the run
// from the plain sans face; empty when no face can be found.
const ztextmesh& axisletter(int axis);
// Where the letter of an axis stands: its centre 6 pixels beyond the
// arrow of size s along the axis from origin (6 s at most, and 6 s when
// the axis is seen end-on).
void axisletterplace(const z3dcamera* camera, const float origin[3], float size, int axis, float out[3]);
// Draws the three letters, each in its axis's colour, over the scene.
void drawaxisletters(const z3dcamera* camera, const float origin[3], float size);
