// Exported selection services whose core routines have not landed: item
// filters built from keyword records and their texts, selection masks, the
// properties and attributes of selected items, highlighted extents, the
// prompt's pick among selected items and finding an image among them. Those
// whose records are not laid out yet keep their interface and answer
// "NOTIMP" with their outputs emptied.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zselection;
struct zselitemref;
struct zseldata;
struct zplothints;
struct zpickresult;
// Records the front end fills for keyword filters, masks, properties and
// attributes; their layout comes with the routines that read them.
struct zselkeywords;
struct zseloptions;
struct zselmask;
struct zitemproperties;
struct zattrsrecord;

void isetselection(zdoc_tag* doc, zview_tag* view, const zselkeywords* keywords, const zseloptions* options,
                   const char* text, zselection* selection, zplothints* hints);
void isetseldata(zdoc_tag* doc, zview_tag* view, const zselkeywords* keywords, const zseloptions* options,
                 const char* text, zseldata* filter, int flag);
// The text of a filter (the view's when none); emptied.
void itextseldata(zdoc_tag* doc, zview_tag* view, const zseldata* filter, char* text);
int itextseldatatype(int kind, const zseldata* filter, char* text);
bool igetselmask(zdoc_tag* doc, zview_tag* view, const zselection* selection, const zselmask* mask,
                 zselmask* out, float* value);
int icopyselmask(const zselmask* mask, zselmask* out);
void igetallproperties(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, zitemproperties* out);
void igetattrsused(zdoc_tag* doc, zview_tag* view, zattrsrecord* attrs, int flags, const zseloptions* options,
                   char* text);
// Drops the view's highlighted extents whose item the selection holds in the
// view's working section, their areas into the hints when given.
void ideleteSelectedExtends(zdoc_tag* doc, zview_tag* view, const zselection* selection, zplothints* hints);
// The prompt's pick limited to the entries; the record comes back cleared.
zpickresult* iprompt_select_sel(zpickresult* out, zdoc_tag* doc, zview_tag* view, zcoord_tag point, float option,
                                const zselitemref* entries, int snapflags, int markerflags, int* aligned,
                                int dynamicart);
// The number of images among the entries' items; the first of them (the
// item in its section) and its reference text, "(path,number)" relative to
// the view's working section. The key is not read.
int ifindimageinselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, const char* key,
                          zitem** image, char* text);
