// Exported item, item-list, transform, search-list and item-filter services.
#pragma once

#include <cstdint>

#include "core/geom/transform.h"
#include "core/model/item.h"

struct zdoc_tag;
struct zsize_tag;
struct zsearchentry;
struct zseldata;
struct zselblock;

// A copy of the item, also stored in *out.
zitem* icopyitem(const zitem* item, zitem** out);
// Frees the item in the slot by its type and clears the slot; returns 1.
int ideleteitem(zitem** slot);
// A copy of the list, also stored in *out.
zitem* icopyitemlist(const zitem* list, zitem** out);
// Frees every item of the list and clears the head; returns 1.
int idelitemlist(zitem** list);
// Links add after the target's last item; returns 1.
int iappitemlist(zitem* add, zitem** target);
// Every item of the list transformed in place; returns the list.
zitem* itransitemlist(const ztransform_tag* t, zitem* list);
void itranspitem(const ztransform_tag* t, zitem* item);
zsize_tag* iitemextent(const zitem* item, zsize_tag* box);
zsize_tag* itransextent(const ztransform_tag* t, const zsize_tag* source, zsize_tag* box);
bool icrossitem(const zitem* item, const zsize_tag* box);
// first then second composed into *out; returns out.
ztransform_tag* iaddtrans(ztransform_tag first, ztransform_tag second, ztransform_tag* out);
float iscalefact(const ztransform_tag* t);

// Frees the document's special-rule map data; the cleared pointer.
void* idelmapspruledata(zdoc_tag* doc);

// The library search list.
int iaddsearch(const char* path, const char* filepart, int32_t kind, bool infront);
void iclearsearch(zsearchentry** list);
zsearchentry* icopysearch(const zsearchentry* list, zsearchentry** out);
int ifindinsearchlist(const char* path, int32_t kind);
int iremovesearch(const char* path, int32_t kind);

// Item filters.
zseldata* iinitseldata(zseldata* filter);
zseldata* isetallselect(zseldata* filter);
zseldata* icopyseldata(const zseldata* source, zseldata* dest);
int idelseldata(zseldata* filter);
bool ihidelinetype(zseldata* filter, int code);
zselblock* iremselblks(zselblock** list);
