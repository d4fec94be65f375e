// Finding the outline edge of a flat face that runs along a line of the
// scene, and fitting a picked panel edge onto it.
#pragma once

struct zfoldface;
struct zpaneledge;

// The outline edge found along a line: its ends on the face, ordered along
// the line's direction.
struct zfaceedge {
  float start[2], end[2];
  int nitems;      // collinear outline items it is made of
  float offset;    // the farthest its ends lie off the line
};

// A scene point of a flat face's plane in the face's own coordinates; false
// for a face without a usable frame.
bool flatfacepoint(const zfoldface* face, const float q[3], float out[2]);

// Whether the flat face has an edge along the line through point with the
// unit direction: straight outline lines whose ends lie within the
// tolerance of the line and that run within 0.999 of its direction. The
// one nearest the point is taken with the collinear lines continuing it.
// 1 when that edge lies on the line (within 0.005) as one line, 2 when it
// must be fitted (off the line, or several lines), 0 when the face has no
// such edge (a bent face, a line leaving the face's plane).
int faceedgealong(zfoldface* face, float tolerance, const float point[3], const float direction[3],
                  zfaceedge* out);

// Brings a picked edge onto the found edge's line; with clip its ends are
// also kept within the found edge (an edge that would shrink below 0.005 is
// left as it is). The 3D ends, directions and normal follow.
void fitpaneledge(zpaneledge* edge, const zfaceedge& found, bool clip);
