// The visible edges a window traced from its last edge image, drawn over
// the scene as one-pixel lines on the camera's target plane.
#pragma once

#include <cstdint>
#include <vector>

struct zview_tag;
struct zwnddata_tag;
struct z3dcamera;

// A line of the edge tree in the world (on the target plane) and its plot
// colour.
struct zedgeoverlayline {
  float a[3], b[3];
  uint32_t colour;
  int16_t rule;  // a fold's rule type when traced from a fold, else 1
};
// The lines of the window's edge tree: their ends (the edge image's pixels,
// y down) scaled into the camera's window and placed on its target plane.
// None without a tree or an image size.
std::vector<zedgeoverlayline> edgeoverlaylines(zview_tag* view, const z3dcamera* camera, const zwnddata_tag* wnd);
// The fold lines of the window's edge tree queued as thick lines (2 pixels,
// over the scene: the tree holds only what is seen) in their rule's plot
// colour; the number queued.
int queueedgetreefolds(zview_tag* view, const z3dcamera* camera, const zwnddata_tag* wnd);
// Draws them unlit, untextured and over everything.
void drawedgeoverlay(zview_tag* view, const z3dcamera* camera, const zwnddata_tag* wnd);
