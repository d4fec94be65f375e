// Raster images on output channels: an image item placed by four corner
// points is clipped to the channel's clip extent, the device's pixel rows
// inside it are walked, every device pixel samples the image through the
// inverse of the corner mapping (projective when opposite sides converge,
// bilinear otherwise) and each row is sent to the screen or to a plot driver
// that takes raster rows. Magnified images look for a copy at device
// resolution in a per-walk cache and ask the front end for one.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zoutdevice;
struct zimageitem;
struct zclipgroup;
struct zitem;

// A device image of the cache.
struct zimagecache {
  const void* id;          // the picture
  zsize_tag extent;        // region in the image's placement coordinates
  float resolution;
  zimageitem* copy;        // none until provided
  zimagecache* next;
};

void plotimageitem(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zclipgroup* group, zimageitem* image);

// The mapping from a plot point to image coordinates (column, row).
struct zimagemap {
  bool ok;
  bool projective;
  double h[9];             // plot point -> (u, v) in [0, 1]
  zcoord_tag c[4];         // corners in outline order 1, 2, 4, 3
};
bool initimagemapping(const zimageitem* image, zimagemap* map);
// Image (u, v) fractions of a plot point (u across, v down from the top).
bool imagemappoint(const zimagemap* map, double x, double y, double* u, double* v);

// The colour at (u across, v down) of an image, both in [0, 1): the four
// pixels around the point weighted by their nearness, the edge pixels
// reaching to the border (white where a pixel cannot be read). The grey
// palette of the image must be made.
void sampleimagecolour(const zimageitem* image, double u, double v, uint8_t rgb[3]);

// An upright copy of an image at a pixel size (millimetres) for vector
// outputs that write rasters: the part of it inside the window box (none:
// no limit) and the extent of the clip items (none: no limit), white where
// the image is not. The copy belongs to the output's image context, which
// reuses it for the same image and area until the context is released.
// None when nothing of the image lies there, the image cannot be mapped or
// the copy would be too large.
zimageitem* resampleimage(const zimageitem* image, zimagecache** context, const zsize_tag* window, double pixelsize,
                          const zitem* clip);
void releaseimagecontext(zimagecache** context);

// Cache upkeep.
zimagecache* findcacheentry(zimagecache* cache, const void* id, const zsize_tag* region, float resolution);
void addcacheentry(zimagecache** cache, const void* id, const zsize_tag* region, float resolution);
void mergecacheentry(zimagecache** cache, const void* id, const zsize_tag* region, float resolution);
void freeimagecache(zimagecache** cache);
// Asks the front end (request 65) for a copy of the image at device
// resolution; returns no copy itself.
void requestdeviceimage(zdoc_tag* doc, zview_tag* view, const zimageitem* image);
