// Intersections of two design items of any geometric kind (lines, arcs,
// Beziers, construction lines and circles). Results come as at most eight
// entries sorted by the parameter on the first item.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;

constexpr int kMaxIntEntries = 8;

struct intentry {
  float x, y;
  float t1;   // parameter on the first item
  float t2;   // parameter on the second item
};

void intitems(const zitem* a, const zitem* b, float tolerance, int16_t* count, intentry* entries);
void intitemsdef(const zitem* a, const zitem* b, int16_t* count, intentry* entries);
// intitems with the first item extended to its full circle or across the
// second item's extent.
void intitemsextended(const zitem* a, const zitem* b, int16_t* count, intentry* entries);
// One intersection point chosen by the selector (0 first, 1 to 5 last, 6 and
// above the entry at selector - 6). Returns the count; "UILCON" when there
// is none.
int intitemsel(const zitem* a, const zitem* b, int selector, zcoord_tag* out);
