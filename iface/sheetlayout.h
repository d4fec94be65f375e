// Exported step-and-repeat copies of the one-ups of a layout sheet.
#pragma once

#include "core/mfg/copytimes.h"

struct zdoc_tag;
struct zview_tag;

void icalccopytimes(zdoc_tag* doc, zview_tag* view, const zselitemref* oneups, float dx, float dy, zcopytimes* rec);
zitem* idragcopytimes(zdoc_tag* doc, zview_tag* view, const zcopytimes* rec, int n);
int indragcopytimes(zdoc_tag* doc, zview_tag* view, const zcopytimes* rec, const float* point);
