#include "iface/items.h"

#include "iface/frame.h"

#include "core/mfg/layout.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/searchlist.h"
#include "core/model/selfilter.h"

zitem* icopyitem(const zitem* item, zitem** out) {
  zitem* copy = icopyitem_impl(item);
  if (out != nullptr) *out = copy;
  return copy;
}

int ideleteitem(zitem** slot) {
  ideleteitem_impl(slot);
  return 1;
}

zitem* icopyitemlist(const zitem* list, zitem** out) {
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(list, &tail);
  if (out != nullptr) *out = copy;
  return copy;
}

int idelitemlist(zitem** list) {
  idelitemlist_impl(list);
  return 1;
}

int iappitemlist(zitem* add, zitem** target) {
  iappitemlist_impl(add, target);
  return 1;
}

zitem* itransitemlist(const ztransform_tag* t, zitem* list) { return itransitemlist_impl(t, list); }

void itranspitem(const ztransform_tag* t, zitem* item) { itranspitem_impl(t, item); }

zsize_tag* iitemextent(const zitem* item, zsize_tag* box) {
  iitemextent_impl(item, box);
  return box;
}

zsize_tag* itransextent(const ztransform_tag* t, const zsize_tag* source, zsize_tag* box) {
  itransextent_impl(t, source, box);
  return box;
}

bool icrossitem(const zitem* item, const zsize_tag* box) { return icrossitem_impl(item, box); }

ztransform_tag* iaddtrans(ztransform_tag first, ztransform_tag second, ztransform_tag* out) {
  iaddtrans_impl(first, second, out);
  return out;
}

float iscalefact(const ztransform_tag* t) { return iscalefact_impl(t); }

int iaddsearch(const char* path, const char* filepart, int32_t kind, bool infront) {
  return iaddsearch_impl(path, filepart, kind, infront);
}

void iclearsearch(zsearchentry** list) { iclearsearch_impl(list); }

zsearchentry* icopysearch(const zsearchentry* list, zsearchentry** out) {
  icopysearch_impl(list, out);
  return *out;
}

int ifindinsearchlist(const char* path, int32_t kind) {
  return ifindinsearchlist_impl(path, kind) ? 1 : 0;
}

int iremovesearch(const char* path, int32_t kind) { return iremovesearch_impl(path, kind); }

zseldata* iinitseldata(zseldata* filter) {
  return frforward([&] {
    iinitseldata_impl(filter);
    return filter;
  });
}

zseldata* isetallselect(zseldata* filter) {
  return frforward([&] {
    isetallselect_impl(filter);
    return filter;
  });
}

zseldata* icopyseldata(const zseldata* source, zseldata* dest) {
  return frforward([&] { return icopyseldata_impl(source, dest); });
}

int idelseldata(zseldata* filter) {
  return frforward([&] { return idelseldata_impl(filter); });
}

bool ihidelinetype(zseldata* filter, int code) {
  return frforward([&] {
    ihidelinetype_impl(filter, code);
    return true;
  });
}

zselblock* iremselblks(zselblock** list) {
  iremselblks_impl(list);
  return *list;
}

void* idelmapspruledata(zdoc_tag* doc) {
  return frforward([&] { return idelmapspruledata_impl(doc); });
}
