// Exported line and arc primitives and bridged rule pieces.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/geom/primitives.h"
#include "core/geom/loopwindows.h"
#include "core/model/item.h"

struct zdoc_tag;
struct zview_tag;
struct zenviron;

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
// The parts of the item inside the box (the item is consumed).
void iclipitem(zitem* item, const zsize_tag* box, zitem** out);
// The closed outline at the distance around the line items of the list.
void iCircleItems(float distance, const zitem* list, zitem** out);
// Sections of the class lying inside the loop around the point; 1 when any.
int inearest_secclass(zdoc_tag* doc, int16_t classcode, zcoord_tag point, const zenviron* env, int32_t unused,
                      zsecclassresult* result);
// The image nearest the point within the distance; 1 when one was found.
int inearest_image(zdoc_tag* doc, zview_tag* view, zcoord_tag point, float distance, char* text,
                   zimagepick* selection);
// The version code of the program that wrote the document.
int16_t igetDocQorvelVerNum(zdoc_tag* doc);
