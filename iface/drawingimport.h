// Exported helpers of the drawing importer: each element of an imported
// drawing becomes design items under the core lock, since the importer may
// run while a preview is painted.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitemtree;

// The rule type of an imported line kind (perforations and zippers from
// their parameters).
int idwb_getlinetype(zdoc_tag* doc, int kind, int unused, int mode, const char* name, const float* params);
// A line or arc into the main design; 1 placed, 0 not.
int idwb_makeline(zdoc_tag* doc, zcoord_tag start, zcoord_tag end, const zcoord_tag* centre, const float* radius,
                  int direction, int ruletype, int pointage, int bridgecount, float bridgewidth);
// A text into the annotation layer; 1 or 0.
int idwb_maketext(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                  zcoord_tag position, int justification, const char* text);
// A dimension into the dimension layer; 1 or 0.
int idwb_makedim(zdoc_tag* doc, int kind, const char* fontname, const char* fontstyle, float value, char letter,
                 int digits, int digits2, float textsize, float textangle, zcoord_tag textpos, float textwidth,
                 float textheight, const float* points, float ext1, float ext2, const char* text, int postype,
                 float unitscale);
// A centre mark group; 1 or 0.
int idwb_makecenmark(zdoc_tag* doc, zcoord_tag centre, float size, int flag);
// A text and its leader in a cumulative-dimension group; the text's item
// number, 0 on failure.
int idwb_makecumesum(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, zcoord_tag textpos,
                     zcoord_tag start, zcoord_tag end, const char* text, int justification, zitemtree* groupin,
                     zitemtree** groupout, float* outwidth, float* outheight);
// Moves a text of a cumulative-dimension group and its line; 1.
int idwb_adjustcumesum(zdoc_tag* doc, zitemtree* group, int textnum, zcoord_tag textpos, zcoord_tag start,
                       zcoord_tag end);
// A line, arc or Bezier appended to the design's drawing section; 1 or 0.
int iputdesignline(zdoc_tag* doc, int kind, int ruletype, float x1, float y1, float x2, float y2, float a1, float a2,
                   float a3, float a4);
