// Exported services of the dimension and label tools: previews, drags and
// re-measuring of dimensions, and the queries of line-type labels.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/style/ltlabels.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zboxnode;
struct zselitemref;
struct zselltlabelprops;

zsize_tag igetdimlines(zsize_tag* extent, zdoc_tag* doc, zview_tag* view, zcoord_tag p1, zcoord_tag p2,
                       zcoord_tag q1, zcoord_tag q2, float anchorx, float anchory, int kind, int variant, bool flag,
                       float size, zitem** out);
int igetupddimdrag(zdoc_tag* doc, zview_tag* view, zitemtree* node, zcoord_tag point, int mode, zitem** out,
                   float* angle);
bool iupddimvalue(zdoc_tag* doc, zview_tag* view, zitemtree* node, zboxnode** dirty);
int ifindLTLabels(zdoc_tag* doc, zselitemref** out);
int ifindnearestlabel(const zitem* line, float tolerance, const zselitemref* labels, zselitemref** out);
void igetlabeltext(const zselitemref* label, char* reftext, char* text, int* length, int capacity);
// What the line-type labels among the selection's references share; false
// (the record cleared) when they name none.
bool igetltlabelselprops(zdoc_tag* doc, zview_tag* view, const zselitemref* refs, zselltlabelprops* out);
void igetLinetypeLabelDrag(zdoc_tag* doc, zview_tag* view, zcoord_tag to, zcoord_tag cursor,
                           const zlabeldefaults* defaults, const char* text, bool full, zitem** out);
int igetupdlabeldrag(zdoc_tag* doc, zview_tag* view, const zselitemref* refs, zcoord_tag pick, zcoord_tag cursor,
                     float tolerance, zitem** out, zcoord_tag* textpos);

struct zitem;
// The values of a text the front end lays out.
struct zplottextvalues {
  const char* text;
  int16_t font;          // font number of the document
  float size;
  float angle;           // radians
  float slant;           // radians
  float widthscale;      // 1 = none (0 taken as 1)
  zcoord_tag anchor;
  int16_t justify;       // 0..8 (others give 6)
  float expand;          // character spacing
};
// What igetplottextitem hands out; the caller frees both.
struct zplottext {
  zitem* item;           // the text item, measured with its font
  zitem* lines;          // with the flag: its plot text lines
};
// A text item of the values (none without a text) and, with the flag, its
// plot text lines, into out (cleared first).
void igetplottextitem(zdoc_tag* doc, zview_tag* view, const zplottextvalues* values, int flag, zplottext* out);
// The number of the document's font of a workspace (a TrueType style or a
// table font's file) and a font name, added to the document's font table
// when missing; 20 (none) when there is no such font.
int16_t igettextfontnumber(zdoc_tag* doc, const char* workspace, const char* fontname);
