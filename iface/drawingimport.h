// The exports through which a front end importing another drafting
// program's drawing hands the core its elements one at a time.
#pragma once

#include "core/exchange/drawingitems.h"

struct zdoc_tag;
struct zitemtree;

int idwb_getlinetype(zdoc_tag* doc, int kind, int unused, int mode, const char* name, const float* params);
int idwb_makeline(zdoc_tag* doc, zcoord_tag start, zcoord_tag end, const zcoord_tag* centre, const float* radius,
                  int direction, int ruletype, int pointage, int bridgecount, float bridgewidth);
int idwb_makedim(zdoc_tag* doc, const zdwbdim& dim);
int idwb_maketext(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                  zcoord_tag pos, int justify, const char* text);
int idwb_makecenmark(zdoc_tag* doc, zcoord_tag centre, float size, int flag);
int idwb_makecumesum(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, zcoord_tag textpos,
                     zcoord_tag start, zcoord_tag end, const char* text, int justify, zitemtree** group,
                     float* width, float* height);
int idwb_adjustcumesum(zdoc_tag* doc, zitemtree* group, int textnum, zcoord_tag textpos, zcoord_tag start,
                       zcoord_tag end);
int iputdesignline(zdoc_tag* doc, int kind, int ruletype, float x1, float y1, float x2, float y2, float a1,
                   float a2, float a3, float a4);
