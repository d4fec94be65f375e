// The flap log and the font logs: the label settings of print areas and of
// dynamic artwork as keyword texts of the command language.
#pragma once

#include <cstddef>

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
