// Exported access to a document's variables, the bridging formula, the
// print items and the standard-file information of design files (see
// core/func/docvars.h). Each export makes the document current for the
// call and restores the default pair afterwards.
#pragma once

#include "core/func/docvars.h"

struct zdoc_tag;
struct zview_tag;

int igetirealvar(zdoc_tag* doc, const char* name, float* value);
// text: room for 4,096 characters and a terminator.
int igetitextvar(zdoc_tag* doc, const char* name, char* text);
int isetirealvar(zdoc_tag* doc, const char* name, float value);
int isetitextvar(zdoc_tag* doc, const char* name, const char* text);
int icheckvarexists(zdoc_tag* doc, const char* name);
void ideleteivar(zdoc_tag* doc, const char* name);
void isavebridgingformula(zdoc_tag* doc, zview_tag* view, const zbridgeformula* rec);
int irestorebridgingformula(zdoc_tag* doc, zview_tag* view, zbridgeformula* rec);
int isetprintitems(zdoc_tag* doc, const zprintitem* first);
int igetnprintitems(zdoc_tag* doc);
int igetwsstdfileinfo(const char* file, int selector, zstdfileinfo* out);
