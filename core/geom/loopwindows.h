// Closed loops made from chains of items and used: the LOOPWIN command that
// keeps the items of the working section inside the selected loops, outlines
// at a distance around items, loop classes of an item list, the loop of a
// design around a point, and the point queries of the front end for
// sections of a class and images.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zholesec;
struct zselitemref;
struct zselection;

void loopwincmd();
void loopwindow(zitemtree* selection, zitemtree* section, float offset, float gap);
// Sorted by the number in the header word; later items of a number freed.
void sortuniquenumbers(zitem** list);
// The closed outline at the distance around the line items of the list.
void iCircleItems_impl(float distance, const zitem* list, zitem** out);
zitem* linecopies(const zitem* list);
zitem* circlechain(const zitem* chain, float distance);
// The holder's items replaced by the classified loops.
void classifyloops(zitem** holder, float tolerance);
// The list replaced by the items of the closed loops that its items form
// once they are cut at their mutual crossings: ends joined within the
// tolerance; what closes no loop is freed.
void cleanloops(zitem** list, float tolerance);

// The loop around the point as a temporary tree (with the lines lying
// inside it), or none.
zitemtree* looparoundpoint(zdoc_tag* doc, zcoord_tag point, bool fixedfilter);
void dropnestedloops(zholesec** loops);

struct zsecclassresult {
  int32_t flag;
  zselitemref* refs;
};
int inearest_secclass_impl(zdoc_tag* doc, int16_t classcode, zcoord_tag point, const zenviron* env, int32_t unused,
                           zsecclassresult* result);
struct zimagepick {
  int32_t count;
  zselitemref* refs;
};
int inearest_image_impl(zdoc_tag* doc, zview_tag* view, zcoord_tag point, float distance, char* text,
                        zimagepick* selection);
