// Bridging rule paths: by the bridging settings stretch by stretch (mode 0),
// or on a grid of one tooth pitch measured along the bent rule from the
// path's bridge start (pitch mode). The start marker of a path (a point item
// of rule type 0 leading its section) fixes the grid's origin.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/mfg/rulelength.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

constexpr int kMaxPieceBridges = 1000;

// Bridges the paths (and, with congruent set, each group of congruent paths
// once, through its first member, copied onto the others); autostart
// ignores the start markers. The number of paths bridged.
// With record clear the caller keeps the undo records of the paths.
int bridgerulepathlist(zdoc_tag* doc, zitemtree* rule, zitemtree* const* paths, int count,
                       const zpathbritune* settings, bool autostart, bool congruent, float stretch,
                       bool record = true);
// Bridges given by centre and width along the path written onto its items
// (explicit positions; a bridge reaching over a joint on both items).
void setpathbridges(const float* positions, const float* widths, int count, zitem* items);
// The list cut at the distance from its start; the part after it returned
// (none when the distance lies beyond the list).
zitem* splitpathat(zitem** list, float distance);
// Collinear neighbours (arcs of one circle) fused, bridges and nicks kept;
// whether any were.
bool fusepathitems(zitem* list);
// The automatic bridge start of the path's items: its position along the
// path; *found clear when it fell back to half the length.
float findbridgestart(const zitem* items, zcoord_tag* point, float distance, bool* found);

// The start marker of a path.
bool getstartmarker(zitemtree* path, zcoord_tag* point);
// The same for the path of that number in ":RULEPATH:RULE".
bool getstartmarkerbynum(zdoc_tag* doc, int number, zcoord_tag* point);
void setstartmarker(zdoc_tag* doc, zitemtree* path, zcoord_tag point);
void deletestartmarker(zitemtree* path);
// The path's items replaced by the list (consumed), numbered below 29900,
// a start marker leading them when marker is given.
void replacepathitems(zdoc_tag* doc, zitemtree* path, zitem* items, const zcoord_tag* marker);
// Position of the point's foot along the items (-1 when it has none).
float projectalong(const zitem* items, zcoord_tag point, zcoord_tag* foot);
