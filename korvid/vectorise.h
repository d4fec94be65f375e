// Raster images turned into lines and arcs: the picture thresholded to black
// and white, the outlines of its bright regions traced, small outlines
// dropped, and each outline left as pixel steps or fitted with lines and
// arcs and simplified; the commands VECTORise and SMOOTH.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zitem;
struct zimageitem;
struct zdoc_tag;

// The threshold thresholdimage uses: level 0 or less asks autothreshold.
int thresholdof(const zimageitem* image, int colour, float level);
// The darkest plus the brightest pixel value, halved.
int autothreshold(const zimageitem* image, int32_t width, int32_t height, int bytesperpixel, int colour);
// A one-bit image of the same size: 1 where the pixel value exceeds the
// threshold.
zimageitem* thresholdimage(const zimageitem* image, int colour, float level);

// The placement transform: a point in millimetres from the image's origin
// to world coordinates on the image's corners.
ztransform_tag setimagetransform(const zimageitem* image);
// Pixel coordinates to world coordinates (turned by rotate degrees first).
void pixeltoworld(const zimageitem* image, float resolution, float rotate, zitem* items);

// The smallest outline kept: points and area.
void outlinelimits(float resolution, float size, int* points, float* area);

// One run of pixel points fitted by a line and a circle.
struct zwindowfit {
  int32_t n;
  zgeomline line;
  float lineerror;
  double axis;  // angle of the points' principal axis (the line fit's)
  zgeomline arc;
  float arcerror;
  bool arcwon;
  bool turning;
};
void linefit(const zcoord_tag* points, int n, zwindowfit* fit);
void circlefit(const zcoord_tag* points, int n, zwindowfit* fit);

// An item of a fitted outline.
struct zfitpiece {
  zgeomline g;
  int16_t mark;     // 82 fitted badly, 14 well
  int32_t first;    // number of its first point
  int32_t run;      // points its run covered
};
// The windowed fit of a closed outline of pixel points (tolerance 1 pixel).
void fitwindows(const std::vector<zcoord_tag>& points, int window, std::vector<zfitpiece>* out);
// The fit of one outline: windows of 5 for outlines of up to 50 points, else
// 13, with badly fitted runs refitted and merged for the longer ones, then
// simplified; the items in pixel coordinates into out. *window reports the
// window used and *refitted whether the refit ran.
void fitoutlinepieces(const std::vector<zcoord_tag>& points, std::vector<zfitpiece>* out, int* window,
                      bool* refitted);

// The outlines as items in world coordinates (empty when nothing was found).
zitem* vectoriseimage(zimageitem* image, int colour, float level, int arcs, float gap, float size, float rotate);
// The outlines of a batch, kept by size, as items (before placing): the
// tracer's part of the run, for outlines given in pixel points.
zitem* keepoutlines(const std::vector<std::vector<zcoord_tag>>& outlines, const zimageitem* bitimage, int arcs,
                    float gap, float size, float rotate);

// Body of ivectoriseimage2; leaves the current document and view alone.
zitem* ivectoriseimage2_impl(zdoc_tag* doc, zimageitem* image, int colour, float level, int arcs, float gap,
                             float size);
// Whether VECTORise fits arcs: GAP, when given, decides (above 0.1).
bool vectorisearcs(bool arcgiven, bool gapgiven, float gap);
