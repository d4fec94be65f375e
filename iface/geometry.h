// Exported line and arc primitives and bridged rule pieces.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"

float iatang(const zgeomline* line);
float ifinishang(const zgeomline* line);
void itangentvec(const zgeomline* line, const zcoord_tag* point, zcoord_tag* out);
void icongeomline(const zconline* con, zgeomline* out);
// Appends a new line item from p to q to the list; returns 1.
int iadditemtolist(zitem** list, zcoord_tag p, zcoord_tag q);
// The item's pieces between its bridges, with the bridge marks, into *out.
void ibridgeline(const zitem* item, int16_t mode, zitem** out);
// A copy of the list (flag 0) or the bridged pieces of its items.
zitem* iGetBridgedLines(int32_t flag, const zitem* list);
