// Exported plot helpers: detail marks, text items and selection extents.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

float iDetOff(float x1, float y1, float x2, float y2, float a, float b);
float iDetSubang(float a, float b, float c, float d, float e, float f, float g);
int iDrawTextItem(zdoc_tag* doc, void* dc, zitem* text, int x, int y);
bool idelextenditem(zdoc_tag* doc, zview_tag* view, void* record, int a);

struct zselection;
// The extent of the selection's items (no selection or no entries: what the
// view shows); the extent pointer is returned.
zsize_tag* icalcselitemsize(zsize_tag* extent, zdoc_tag* doc, zview_tag* view, zselection* selection);
