// Editing single bridges of rule paths and the pit grid of pitch mode:
// pits lie one pitch apart along the bent rule from the path's start
// marker, a tab runs from one pit to the next, bridges sit in the middle of
// tabs. Positions are path positions (along the drawn path from its start)
// unless said otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/mfg/rulelength.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// The number of pits of the path and the rule position of the first; 0 in
// mode 0 or for a path without items.
int getpitgrid(zdoc_tag* doc, zitemtree* path, const zpathbritune* st, float stretch, float* first);
int rulepathntabs(zdoc_tag* doc, zitemtree* path, const zpathbritune* st, float stretch);
// The pit's point and the path's tangent angle there; the number of pits,
// 0 for a pit number below 1 or without pits.
int rulepathpitpos(zdoc_tag* doc, zitemtree* path, const zpathbritune* st, float stretch, int pit,
                   zcoord_tag* point, float* angle);
// The closed outline of a band of the width around the tab's piece of path;
// none when the tab ends beyond the path.
zitem* rulepathtaboutline(zdoc_tag* doc, zitemtree* path, const zpathbritune* st, float stretch, int tab,
                          float band);
// The outline of the band around the piece of path a bridge of the width
// covers: centred in the tab holding the point's projection in pitch mode,
// on the projection in mode 0; none before the first pit.
zitem* nearestbridgeoutline(zdoc_tag* doc, zitemtree* path, zcoord_tag point, const zpathbritune* st,
                            float stretch, float width, float band);
// The band outline around the stretch from..to of the path.
zitem* pathpieceoutline(zdoc_tag* doc, const zitem* items, float from, float to, float band);
// The point at the path position and the tangent angle there.
float pointandangleat(const zitem* items, float position, zcoord_tag* point);

// Start kind (0 at the automatic start, 1 at the path's start, else -1) and
// tooth property (1 bridges on whole pitches, 0 on half, else -1) of the
// path; false (outputs untouched) for a path without items.
bool toothcentreproperty(zdoc_tag* doc, zitemtree* path, const zpathbritune* st, int16_t* startkind,
                         int16_t* tooth);

// A bridge added where the point projects onto the path (and the copies),
// or the nearest bridge moved there: 0 nothing, 1 added, 2 moved, 3 no room.
int addrulepathbridge_impl(zdoc_tag* doc, zitemtree* path, zcoord_tag point, const zpathbritune* st, float stretch,
                           bool congruent);
// The bridge nearest the bridge point moved to the target point's
// projection; whether one was found and deleted.
int alignrulepathbridge_impl(zdoc_tag* doc, zitemtree* path, bool congruent, const zpathbritune* st, float stretch,
                             zcoord_tag target, zcoord_tag bridgepoint);
// The bridge nearest the position deleted from every item it lies on;
// whether one was.
bool deletebridgeat(zdoc_tag* doc, zitemtree* rule, zitemtree* path, float position, float width);
// The nearest bridge: its path position, point, width and number (0 none).
// Positions run along the path's lines, as the bridge edits count them.
float nearestpathbridge(zitemtree* path, zcoord_tag point, zcoord_tag* at, float* width, int* number);
// The path first, then (with congruent set) the paths congruent to it,
// turned and mirrored ones included.
std::vector<zitemtree*> congruentrulepaths(zdoc_tag* doc, zitemtree* path, bool congruent);
