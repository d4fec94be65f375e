#include "iface/geometry.h"

#include "core/geom/bridgedpieces.h"

float iatang(const zgeomline* line) { return iatang_impl(line); }

float ifinishang(const zgeomline* line) { return ifinishang_impl(line); }

void itangentvec(const zgeomline* line, const zcoord_tag* point, zcoord_tag* out) {
  itangentvec_impl(line, point, out);
}

void icongeomline(const zconline* con, zgeomline* out) { icongeomline_impl(con, out); }

int iadditemtolist(zitem** list, zcoord_tag p, zcoord_tag q) { return iadditemtolist_impl(list, &p, &q); }

void ibridgeline(const zitem* item, int16_t mode, zitem** out) { bridgeditem(item, mode, out); }

zitem* iGetBridgedLines(int32_t flag, const zitem* list) { return iGetBridgedLines_impl(flag, list); }
