#include "iface/geometry.h"

#include "iface/frame.h"
#include "core/geom/bridgedpieces.h"
#include "core/geom/itempieces.h"
#include "core/lang/engineutil.h"

float iatang(const zgeomline* line) { return iatang_impl(line); }

float ifinishang(const zgeomline* line) { return ifinishang_impl(line); }

void itangentvec(const zgeomline* line, const zcoord_tag* point, zcoord_tag* out) {
  itangentvec_impl(line, point, out);
}

void icongeomline(const zconline* con, zgeomline* out) { icongeomline_impl(con, out); }

int iadditemtolist(zitem** list, zcoord_tag p, zcoord_tag q) { return iadditemtolist_impl(list, &p, &q); }

void ibridgeline(const zitem* item, int16_t mode, zitem** out) { bridgeditem(item, mode, out); }

zitem* iGetBridgedLines(int32_t flag, const zitem* list) { return iGetBridgedLines_impl(flag, list); }

void iclipitem(zitem* item, const zsize_tag* box, zitem** out) { iclipitem_impl(item, box, out); }

void iCircleItems(float distance, const zitem* list, zitem** out) { iCircleItems_impl(distance, list, out); }

int inearest_secclass(zdoc_tag* doc, int16_t classcode, zcoord_tag point, const zenviron* env, int32_t unused,
                      zsecclassresult* result) {
  return frbracket(doc, nullptr, [&] {
    return inearest_secclass_impl(doc, classcode, point, env, unused, result);
  });
}

int inearest_image(zdoc_tag* doc, zview_tag* view, zcoord_tag point, float distance, char* text,
                   zimagepick* selection) {
  return frbracket(doc, view, [&] {
    return inearest_image_impl(doc, view, point, distance, text, selection);
  });
}

int16_t igetDocQorvelVerNum(zdoc_tag* doc) { return documentversioncode(doc); }
