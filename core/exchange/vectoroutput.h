// EPSF and DXF design output through the core's own writers: the design's
// items in drawing order, each sent to the PostScript writer (plot/
// epswriter.h) or the DXF writer (core/exchange/dxfout.h) on its layer and
// in its colour, special rules expanded, and what the target cannot hold
// converted. Also the two small defaults files of the output: the DXF
// defaults (layer, colour and line type by rule type, "DXFOUTDEF") and the
// table styles (extra EPSF colours of the rule-type layers, "TBLSTYDF").
#pragma once

#include <string>

struct zdoc_tag;
struct zview_tag;
struct zdxfmaprec;
struct zepscolour;

// Kind 0 writes DXF, kinds 3 and 8 EPSF (Illustrator 3.2 or 8.0). Failures
// are in the message code.
void writevectoroutput(zdoc_tag* doc, zview_tag* view, int kind, int flag, const char* filename);

// The DXF defaults in the text of a file: two lines a record (rule type or
// "*", layer with "_" for blanks; colour or "*", line type, output layer).
// A pair with a missing word ends reading, its record keeping what was read.
zdxfmaprec* parsedxfoutdefaults(const char* text, size_t length);
// The same from the file; none (and no message) when it cannot be read.
zdxfmaprec* readdxfoutdefaults(const char* filename);

// The table styles in the text of a file appended to the colour list (each
// "*" and the style name, black 100); *count becomes the number of table
// colours (17 unless the file says otherwise). "UIVLNG" for a name longer
// than 19 characters, which ends reading.
void parsetablestyles(const char* text, size_t length, zepscolour** colours, int* count);
void freeepscolours(zepscolour** colours);

// The DXF layer of a top-level section's ten-character name: "0" for the
// main design, an overlay's title from its O<n>N$ variable ("/" as "_").
std::string dxflayername(zdoc_tag* doc, const char* name);
