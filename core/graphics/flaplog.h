// The flap log and the font logs: the label settings of print areas and of
// dynamic artwork as keyword texts of the command language.
#pragma once

#include <cstddef>
#include <cstdint>

struct zdoc_tag;

// Ten text fields of fixed sizes (terminator included); nothing is ever
// written past a field: a word that does not fit is left out whole.
struct zflaplogtexts {
  char points[4097];
  char panels[257];
  char hinges[4097];
  char angles[257];
  char labelangles[257];
  char flags[133];
  char colour[133];
  char fonts[133];
  char sizes[51];
  char arrows[257];
};

// The length as a fraction of the design's model size: length x 0.254 /
// unit factor / model size; 0 without a current document or model size.
float modelsizefraction(float length);
// Fields 7 to 10 from the print-area variables ("PDEF.PAREA.").
void printarealabeltexts(zdoc_tag* doc, zflaplogtexts* out);
// Fields 7 to 9 from the dynamic-artwork variables ("PDEF.DART.").
void iGetDynamicArtFontLog_impl(zdoc_tag* doc, bool secondtext, zflaplogtexts* out);

struct zpanelset;
struct zview_tag;
#include "core/geom/geomtypes.h"

// The numeric flap log: fixed tables and their counts.
struct zflaplognum {
  zcoord_tag points[100];
  int32_t panellist[230];
  zcoord_tag hinges[200];
  float foldangles[100];
  float labelangles[100];
  int32_t sides[100];
  int32_t flags[100];
  int32_t npoints, nlist, nhinges, nangles, npanels, markedpos;
};

// Updates the set's print kinds, sides and marked panel from the given
// points and their codes and writes both logs. A table that would overflow
// stops the log with "UIDSUR", a text field with "UITBUF".
void iGetBleedFlapLog_impl(zdoc_tag* doc, zview_tag* view, zpanelset* set, const int* sides, const float* angles,
                           const zcoord_tag* points, int npoints, const int* codes, zflaplogtexts* texts,
                           zflaplognum* log);
