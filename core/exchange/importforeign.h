// The import of foreign drawings (DXF, DWG-typed DXF text, ELCEDE) into
// designs: the reader's drawings become the given document and documents
// chained behind it; runs of items of one foreign attribute become group
// sections "D<n>", "T<n>", "V<n>" whose class code carries the attribute;
// the attribute texts, fonts and units go into the documents' variables.
#pragma once

#include <cstdint>

#include "core/exchange/dxfread.h"

struct zdoc_tag;
struct zitem;

// format: 4 DXF, 14 DWG (only DXF text is read here), anything else
// ELCEDE. The outcome is the message code and the documents.
void importforeignfile(zdoc_tag* doc, int format, int option, const char* tuning, int flag);

// ELCEDE text drawings. 1 on success, -1 the file cannot be opened, -2 no
// drawing with items, -3 more drawings than the table holds.
int readelcedefile(const char* file, zimportdesign* table, int* count, zitem** attributes, int* inch);
// The rule type of a line or arc of the attribute at that position.
int elcederuletype(const zitem* attributes, int position);
