// The rubber of a whole layout built from the die rules: the rules turned
// into a network of rubber edges, classified, traced into outlines, limited
// to the sheet and the die board, and filled with rubber pieces.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zrubbercontext;
struct zrubberslots;
struct zRubberParams;
struct zRubberType;
struct zRubberTypeSelect;

// None at once without types or entries. The caller frees the pieces and
// the five outputs.
zitemgroup* makeRegionRubber(zdoc_tag* doc, const zRubberType* types, int typecount, const zRubberTypeSelect* sels,
                             int count, const zRubberParams* params, zrubbercontext* layout, float* table,
                             int* tablecount, zitem** creaseitems, zitem** curveitems, zitemgroup** edges,
                             zitemgroup** outlines, zitemgroup** hollows);

void addToolRuleExtent(const zitem* edges, zrubbercontext* layout);
zitem* extractCreaseItems(zitem** list);
zitemgroup* extractCreaseGroups(zitemgroup** list);
void splitGroupsAtClassChange(zitemgroup* list);
void splitLongOpenGroups(zitemgroup* list);
void splitCurveGroups(zdoc_tag* doc, zitemgroup* list);
void splitCrossingGroups(zitemgroup** list);
void splitGroupsAtTouches(zitemgroup* list);
void joinCollinearCreases(zitemgroup* edges, zitem* creases);
int pickMainSelection(const zRubberTypeSelect* sels, int count, const zRubberType* types, int typecount);
// Mutable entries: an entry that serves neither class 0 nor 12 loses its
// slot flag for the rest of the run.
int buildSlotWasteRegions(zdoc_tag* doc, zRubberTypeSelect* sels, int count, int mainentry, zrubberslots* out);
void freeSlotWasteRegions(zrubberslots* slots);
// Regions of one slot width that share an edge (an item of one running back
// along an item of the other) made one: joined across the shared item when
// it is a slot-region edge or both are slot-shaped, else the region with
// the longer slot-region edges kept alone. Emptied regions leave the list.
void uniteSlotRegions(float width, std::vector<zitem*>* regions);
// The distinct slot widths (within 0.005) of the entries, in order.
int slotWidths(zRubberTypeSelect* sels, int count, float* widths, int room);
void closeGroupGaps(zitemgroup* list);
bool groupsShareEnds(zcoord_tag a, zcoord_tag b, const zitemgroup* list);
// Die edge items that overlap an earlier one within 0.005 go.
void dropoverlappingitems(zitem** list);
// The items chained into edge groups (mode 2, 0.005), each with its edge
// class from its first item's rule code and no selection yet.
zitemgroup* chainedgroups(zdoc_tag* doc, zitem* items);
