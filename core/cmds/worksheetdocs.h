// Worksheets (design files placed as tooling shapes) opened as scratch
// documents and rebuilt against the variables of another document.
#pragma once

struct zdoc_tag;
struct zitem;

// Opens the design file as a scratch current document; none when it cannot
// be read.
zdoc_tag* openworksheetdoc(const char* path, void* context);
// The items of the opened design rebuilt against the source document's
// variables.
zitem* worksheetitems(zdoc_tag* worksheet, zdoc_tag* source);
// Frees a scratch worksheet document.
void closeworksheetdoc(zdoc_tag* worksheet);
