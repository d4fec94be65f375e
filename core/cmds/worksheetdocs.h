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
// The items of the opened design rebuilt with its "L" set to the length
// (flag 1; flag 0 rebuilds with the values it has); none when the rebuild
// fails.
zitem* worksheetitemsatlength(zdoc_tag* worksheet, int flag, float length);
// The worksheet takes the document's rule types, so that the codes its
// items carry mean there what they mean in the document.
void copyworksheettypes(zdoc_tag* doc, zdoc_tag* worksheet);
// Frees a scratch worksheet document.
void closeworksheetdoc(zdoc_tag* worksheet);
