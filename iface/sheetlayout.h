// Exported step-and-repeat copies of the one-ups of a layout sheet.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/mfg/copytimes.h"

struct zdoc_tag;
struct zview_tag;

void icalccopytimes(zdoc_tag* doc, zview_tag* view, const zselitemref* oneups, float dx, float dy, zcopytimes* rec);
zitem* idragcopytimes(zdoc_tag* doc, zview_tag* view, const zcopytimes* rec, int n);
int indragcopytimes(zdoc_tag* doc, zview_tag* view, const zcopytimes* rec, const float* point);

// Deletes the sheet's temporary outline section and rebuilds the sheet:
// 1 when the section was there; no message reaches the front end.
int ideleteKOVASection(zdoc_tag* doc, zview_tag* view);
// Replaces the temporary outline by the rectangle of the two corners (the
// sheet emptied first with the flag): 1, or 0 without a sheet.
int icreateKOVASection(zdoc_tag* doc, zview_tag* view, zcoord_tag corner1, zcoord_tag corner2, int flag);

// The scale that fits the extent into width by height less the margin on
// each side (1e11 for a side of 0.005 or less).
float icalcpscale(float width, float height, const zsize_tag* extent, float margin);
