// Plot helpers of detail marks, text items and selection extents.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

float iDetOff_impl(float x1, float y1, float x2, float y2, float a, float b);
float iDetSubang_impl(float a, float b, float c, float d, float e, float f, float g);
int iDrawTextItem_impl(zdoc_tag* doc, float scale, zitem* text, int x, int y);
bool idelextenditem_impl(void* record, int a);
