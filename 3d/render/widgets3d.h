// The solid widgets of the move and rotate tools and of the lights, drawn
// over the scene in a window: the axis handles (a disc for an axis seen
// end-on in rotate mode), the move ruler and the light markers.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zview_tag;
struct z3dcamera;

// The colour and width in pixels of the handle of an axis in a screen
// state (axes3d.h), the dragged axis standing out.
void axishandlelook(bool active, int state, uint32_t* colour, float* width);
// Queues the handles of the three world axes (or draws the discs) and,
// moving along an axis with the ruler shown, draws the ruler. Nothing
// without a handle mode.
void drawaxishandles(zdoc_tag* doc, const z3dcamera* camera);

// The ruler's frame: where it starts, along it, up its face and toward
// the eye, each unit; it runs to the right on the screen and faces the
// eye with its up side upward.
struct zrulerframe {
  float start[3], along[3], up[3], facing[3];
};
bool rulerframe(const z3dcamera* camera, const float pos[3], const float dir[3], float length, zrulerframe* out);
void drawmoveruler(zdoc_tag* doc, const z3dcamera* camera);

// A light marker: the centre in the world and the radii and colours of
// its outer and inner spheres.
struct zlightmarker {
  float centre[3];
  float outer, inner;
  uint32_t outercolour, innercolour;
};
std::vector<zlightmarker> lightmarkers(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera);
void drawlightmarkers(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera);
// The triangles of a sphere of 18 rings of 24 segments: positions and
// unit normals, three floats a corner.
void spheretriangles(const float centre[3], float radius, std::vector<float>* positions, std::vector<float>* normals);
