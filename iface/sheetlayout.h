// Exported step-and-repeat copies of the one-ups of a layout sheet.
#pragma once

#include "core/mfg/copytimes.h"

struct zdoc_tag;
struct zview_tag;

void icalccopytimes(zdoc_tag* doc, zview_tag* view, const zselitemref* oneups, float dx, float dy, zcopytimes* rec);
zitem* idragcopytimes(zdoc_tag* doc, zview_tag* view, const zcopytimes* rec, int n);
int indragcopytimes(zdoc_tag* doc, zview_tag* view, const zcopytimes* rec, const float* point);

// The scale that fits the extent into width by height less the margin on
// each side (1e11 for a side of 0.005 or less).
float icalcpscale(float width, float height, const zsize_tag* extent, float margin);
