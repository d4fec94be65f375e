// Plot helpers of detail marks, text items and selection extents.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

float iDetOff_impl(float x1, float y1, float x2, float y2, float a, float b);
float iDetSubang_impl(float a, float b, float c, float d, float e, float f, float g);
// Draws the text item's text at pixel (x, y) of the device context (null:
// the screen driver's current one) in the item's font, or the current text
// font, or "Arial"; 1 when a text was drawn.
int iDrawTextItem_impl(zdoc_tag* doc, void* dc, zitem* text, int x, int y);
bool idelextenditem_impl(void* record, int a);
