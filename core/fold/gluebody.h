// The merged mesh of a glue group as the 3D outputs read it: the faces of
// the glued designs as one body, each face node with its points (design
// coordinates), polygons, material, transparency and an optional printed
// graphic with its texture coordinates and show-through.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fold/foldscene.h"

struct zimageitem;

struct zgluefacenode {
  std::vector<float> points;                 // x, y, z per point
  std::vector<std::vector<int32_t>> polygons;
  std::vector<uint8_t> sides;                // per polygon: 0 outside, 1 inside, 2 board edge
  int32_t record = -1;                       // the face's place in its group's face list
  zfoldmaterial material;
  float transparency = 0.0f;                 // percent
  const zimageitem* graphic = nullptr;       // not owned
  std::vector<float> texcoords;              // u, v per point with a graphic
  uint8_t normalise = 0;                     // texture points are in the graphic's extent
  float showthrough = 0.0f;                  // percent of the graphic seen from the back
};

struct zgluebody {
  int32_t group = 0;                         // place in the document's glue groups, from 1
  uint8_t samebothsides = 0;                 // the group looks the same from both sides
  const zfolddesign* first = nullptr;        // the group's first design: it writes the images
  std::vector<zgluefacenode> nodes;
};

// The merged body of the design's glue group, or none when it has none.
const zgluebody* gluebodyof(zdoc_tag* doc, const zfolddesign* design);
