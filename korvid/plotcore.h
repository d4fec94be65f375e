// Services of the plotting core that document plots, bitmaps and images
// call: painting a section, sample tiles, plot styles and 3D renderings.
// Sample tiles and 3D renderings are not built yet: they answer "NOTIMP"
// (pendingplotcore.cpp); painting and styles are the plot library's.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zenviron;
struct zseldata;
struct zplotstyle;
struct zdoc_tag;
struct zview_tag;
struct zimageitem;

// Draws a section with its selection and transform into the current output.
void paintsection(zenviron* env, zseldata* selection, const ztransform_tag* transform);
// Draws the sample tiles (eight values scaled with the plot, count tiles).
void drawsampletiles(const float values[8], int count, const ztransform_tag* transform);
// The plot style of that name (the default for an empty name, the first for
// an unknown one).
zplotstyle* findplotstylebyname(const char* name);
// The 3D renderer's picture of a 3D document, or none.
zimageitem* render3dimage(zdoc_tag* doc, zview_tag* view, int32_t width, int32_t height, int detail);
