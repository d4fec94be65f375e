// Exported section, item-number, item-reference and distance services.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zenviron;
struct zitem;
struct zselection;
struct zselsummary;

// 1 and the section's environment when the path resolves from the
// document's working section, else 0 (no message left).
int igetsecenv(zdoc_tag* doc, const char* text, zenviron* result);
// 1 when the section is empty or missing.
int iemptysec(zdoc_tag* doc, const char* text);
// The section's own item number, -1 when it is missing.
int igetsecitemnum(const char* text);

int iselectfirstitemref(zselection* selection, zselsummary* summary);
int iAppendLastItemref(zselection* selection);
int iselectlastitemref(zselection* selection, zselsummary* summary);
int iaddselectitem(zselection* selection, zselsummary* summary, const zenviron* env, int number);
int iselectlastoneuppaste(zselection* selection, zselsummary* summary);

// Reference texts of free and last positions (buffers of 4,096 bytes);
// cflag chooses the "C" sub-sections instead of the "U" ones. The free
// positions are those of the given document, made current for the call.
int igetnextitemref(zdoc_tag* doc, zview_tag* view, int kind, int cflag, char* buffer);
int igetnextsecitem(zdoc_tag* doc, zview_tag* view, const char* path, char* buffer);
int igetlastitemref(int kind, int cflag, char* buffer, zitem** list);
int igetnextdimitemref(zdoc_tag* doc, zview_tag* view, int kind, const char* first, const char* second,
                       char* buffer);

// Squared distance of the point to the item (1e20 for kinds not measured).
float iitemdistsq(const zitem* item, zcoord_tag point);
