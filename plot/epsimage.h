// Raster images in EPSF plots: an image item is sampled down to the output
// resolution (600 dots an inch for one-bit images, 150 for others), cut into
// pieces small enough to be placed affinely (perspective placements and
// clipped images into several overlapping ones, none over about 500 samples
// a side), each piece clipped to the clip outline or the plot extent and
// written as its own "colorimage" in hexadecimal lines of at most 78
// characters.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zimageitem;
struct zclipgroup;

void epsimage(const zsize_tag& extent, const zclipgroup* clip, zimageitem* image);

// The sampling of an image: output dots per inch, the dots its outline
// covers (at least 1) and the step between written pixels; false for an
// image that cannot be placed (no size, zero resolution, corners not finite
// or beyond 1e7).
struct zimagesampling {
  int resolution;
  double dots;
  int32_t step;
  int32_t columnbands, rowbands;
};
bool imagesampling(const zimageitem* image, bool clipped, zimagesampling* out);

struct zitem;
// Writes the closed path of the list's lines and Beziers (arcs turned into
// Beziers first), a "moveto" wherever an item does not start where the one
// before it ended, then "closepath" and "clip"; the list is freed.
void epsclippath(zitem** list);
