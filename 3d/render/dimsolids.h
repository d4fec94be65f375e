// The 3D dimensions drawn as solids in the scene: extension and dimension
// lines as thin boxes, solid arrowheads and the value as a slab of text,
// standing so that it reads from the viewer's side.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/render/axes3d.h"

struct zdoc_tag;
struct zview_tag;
struct z3dcamera;
struct z3ddim;

struct zdimsolid {
  std::vector<float> positions, normals;  // triangles, three floats a corner
  uint32_t colour = 0;
  zdimlayout layout;
  float textheight = 0.0f, textwidth = 0.0f;
  float textcentre[3] = {0, 0, 0};
  float reading[3] = {0, 0, 0}, up[3] = {0, 0, 0};  // the text's directions
};
// The solid of one dimension; false for one under 0.005 long or without a
// usable direction. The text is missing when no face can be found.
bool dimensionsolid(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera, const z3ddim* dim, zdimsolid* out);
// Every dimension of the document, over the scene when the dimensions are
// set to stay visible.
void draw3ddimensions(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera);
