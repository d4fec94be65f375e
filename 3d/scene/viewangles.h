// The camera angles, axis tool and six-axis device input of a 3D view.
#pragma once

struct z3dstate;

// The unit direction of an axis number: x for 1, y for 2, z otherwise.
void axisvector3d(int axis, float out[3]);
// The unit direction of an edge, its sign chosen so that the first clear
// component (z, then y, then x) is positive; false for an edge shorter than
// 0.1 (no direction).
bool edgedirection3d(const float from[3], const float to[3], float out[3]);
// Takes an edge's direction as the axis direction of the state; false when
// the edge gives none.
bool setedgeaxis3d(z3dstate* s, const float from[3], const float to[3]);

// What the six-axis device last sent and whether the next paint is still
// to use it (a fit, or a turn, zoom and move).
struct zmotion3d {
  float values[7];
  int pending;
  int fitrequested;
};
zmotion3d& motion3d();
