// Operations on whole loops: Boolean combination of two loops, clipping of
// items against loops, cutting an item list into loop records, joining
// nested groups into single loops, and the union of the loops read from
// sections.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zholesec;
struct zitem;
struct zitemtree;

// The items are cut where they cross the loops and each piece kept, retyped
// or freed: kept when its class matches (inside with keep-inside, else
// outside), on the boundary with keep-boundary; with retype other pieces
// take the rule type code (or 31 and 34 when it is 0). Given a tree, the
// loops are used up; without one they are only read. The pieces keep their
// class in their item number.
void clipitemsbyloops(const zitem* loops, zitemtree* looptree, bool keepinside, bool retype, int rulecode,
                      bool keepboundary, zitem** items);
void clipitems(const zitem* loops, zitemtree* looptree, bool keepinside, bool retype, int rulecode, zitem** items);
// Clipped against each region (an outer loop with its holes) formed from the
// loop items in turn; the results are joined.
void clipitemsbyregions(const zitem* loops, bool keepinside, bool retype, zitem** items);
// One record per run of connected items (copies; nesting code 1000, a tree
// numbered from 100); runs are joined where they continue each other. With
// orient the loops are ordered and turned by nesting (nesting mode = the
// bridge flag of the nesting).
void chainstoloops(bool orient, int nestmode, bool stopatclose, const zitem* list, zholesec** out);

// The loops of a section as entries of their own, each counter-clockwise.
struct zloopentry {
  zitem* items;
  zitemtree* tree;
  zloopentry* next;
};
// Marker mode 0: a sub-section one level down (or a named one at the top)
// ends a loop; 1: a section of class 1000 to 1999 with a positive stroke.
void readsectionloops(int markermode, zitemtree* section, zloopentry** out);
void freeloopentries(zloopentry** list);
// The union of the entries' loops; the entries are consumed.
void unionloops(zloopentry* entries, bool preclass, bool close, bool nest, bool precheck, bool refit, zholesec** out,
                int16_t* count);
