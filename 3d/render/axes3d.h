// The solid widgets over the scene whose size is given in pixels: the
// orientation axes in the window's lower left corner, the screen state of
// the axis handles and the layout of the move ruler.
#pragma once

#include <vector>

struct z3dcamera;

// Where the orientation axes stand (world) and their size s (the world size
// of 30 pixels there); false when the letters would be under 0.06 high.
// A wide perspective angle is taken as 0.927 at a distance of 2,556.
bool orientationaxes(const z3dcamera* camera, float* size, float origin[3]);
// Draws the three arrows (x red, y green, z blue), unlit, over the scene.
void draworientationaxes(const z3dcamera* camera);
// The projection the axes of a wide angle are drawn with: the current
// perspective projection of the scene's angle (its tile's frustum) taken to
// the angle of 0.927 with the depth range 100 to 4,090.
void axesprojection(const float current[16], float sceneangle, float out[16]);

// The screen state of the handle of world axis 1 to 3 through origin,
// reach each way: 0 seen end-on or 50 pixels long or less, 1 longer than
// 150 with the origin inside its part in the window, 2 otherwise.
int axishandlestate(const z3dcamera* camera, const float origin[3], int axis, float reach);

struct zrulertick {
  float at;      // along the ruler
  float length;  // across it
  float width;
};
struct zrulerlayout {
  float length = 0;
  float major = 0, minor = 0;
  std::vector<zrulertick> ticks;
};
// The move ruler of a metric or an inch document.
zrulerlayout rulerlayout(bool inch);

// The lines of a 3D dimension along its length L (the distance between its
// line points): the text at fraction of L, the two parts stopping half the
// text width before it; a part under 1.25 arrow units puts both arrows
// outside on parts of 2 / 1.1 units, and a text wider than L - 0.4 value
// moves past the far end.
struct zdimlayout {
  float part1 = 0, part2 = 0;   // from the start and from the end toward the text
  bool outside = false;
  float textat = 0;             // along the line from its start
  float arrowlength = 0;
};
zdimlayout dimensionlayout(float length, float fraction, float textwidth, float unit, float value, int style);
