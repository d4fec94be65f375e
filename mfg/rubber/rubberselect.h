// Matching die edges to rubber selections. An edge group is a chain of rule
// items with the rubber fields of the item group record; the matcher may
// split it where a selection serves part of the chain only, the new groups
// following it in the list.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zholesec;
struct zitem;
struct zitemgroup;
struct zlineitem;
struct zbridgedata;
struct zrubbercontext;
struct zRubberTypeSelect;

// The slot regions of one slot width (loops with items and extents).
struct zrubberslotregion {
  zholesec* regions;
  float width;
};
struct zrubberslots {
  int count;
  zrubberslotregion* entries;
};

// Side mode 0, 1 or 2 (see the writing rules in the source).
void pickRubberSelection(zdoc_tag* doc, const zrubbercontext* layout, const zRubberTypeSelect* sels, int count,
                         zitemgroup* group, const zrubberslots* slots, int sidemode);
bool splitChainAtBridges(zdoc_tag* doc, const zRubberTypeSelect* sel, zitemgroup* group);
bool splitChainByAngle(zdoc_tag* doc, int direction, float degrees, zitemgroup* group);
bool splitChainBySlots(const zrubberslots* slots, float width, zitemgroup* group);
bool splitGroupByMark(zdoc_tag* doc, zitemgroup* group, int16_t saved);
// Splits and marks one bridged line (already possibly in pieces up to its
// former successor); returns the last piece, linked to that successor.
zitem* markBridgeSpans(zlineitem* line, const zbridgedata* bridge, const zRubberTypeSelect* sel);
void addSlotOutlineGroups(zitemgroup* group, zitem* items);
bool orientAlongChain(const zitem* reference, bool opposite, zitem** chain);

// A cleared edge group from the pool.
zitemgroup* newedgegroup();
// A new group with the rubber data of the group and the items.
zitemgroup* copyedgegroup(const zitemgroup* like, zitem* items);
// Extent and ends of the group's chain.
void refreshedgegroup(zitemgroup* group);
