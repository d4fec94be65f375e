// Exported previews of the design tools that run before a command is typed:
// how a paste spreads over the overlays, pasting a held design, the items of
// a drag-off or a lasso drag, the bleed tool's scan, merges, fill outlines
// and ungroups, trims, blends, aligned dimension lines and text outlines.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zenviron;
struct zitemtree;
struct zselection;
struct zselitemref;
struct zseldistribution;
struct zpastedistribution;
struct zclipstate;

// The selection sorted by the overlay each entry lies on; the group count.
// The record's lists are the caller's (freeseldistribution).
int iDistributeSelection(zdoc_tag* doc, int overlay, int regroup, const zselitemref* selection,
                         zseldistribution* out);
// How the last pasted design spreads over the target's overlays.
int iGetPasteDistribution(zdoc_tag* doc, int remap, int overlay, const int* usable, zpastedistribution* out);
// Pastes the source design (consumed) into the target at the position,
// numbering its items anew; 1, or 0 when either document is missing.
int icopypastedoc(zdoc_tag* target, zdoc_tag* source, zcoord_tag position, int flag);

// Moved copies of the lasso's items for display (the caller's list).
zitem* igetlassodragitems(zdoc_tag* doc, zview_tag* view, int mode, const zselitemref* inside,
                          const zselitemref* start, const zselitemref* end, float dx, float dy);
// The offset copy of a one-chain selection to draw (the caller's).
zitem* idragOffLines(const zselitemref* selection, float distance, int extend);
// The drag-off's offset from a point near its chain (1), 0 nothing selected,
// -1 more than one chain, -2 items on several overlays, -3 no item near.
int igetDragOffset(const zselitemref* selection, const zcoord_tag* point, float* offset, char* text);
int iinitbleedtoolscan(zdoc_tag* doc, int printitem, int mode, const zcoord_tag* points, int count, zitem** out);

// ---- trims, blends and measuring aids (the results as core/cmds/trims.h,
// blends.h and designqueries.h describe them)
int igettrimpdata(zdoc_tag* doc, zview_tag* view, const char* reftext, zcoord_tag pick, char* upper, char* lower);
int iTwoSidedAgainstPath(zdoc_tag* doc, zview_tag* view, const char* pathrefs);
// Which way along the item the cutting boundary lies from the pick, worked
// on a copy of the item: 0..3 as trims.h gives them.
int itrimdirection(zdoc_tag* doc, zview_tag* view, const zitem* item, const char* cutrefs, zcoord_tag pick,
                   zcoord_tag* out);
int itrimside(zdoc_tag* doc, zview_tag* view, const char* itemrefs, const char* pathrefs, float* offset, float x1,
              float y1, float x2, float y2, int side, int* count, zitem** kept, zitem** removed, zitem** pathused,
              zitem** trimmed, int* state);
void igetreblendiref(zdoc_tag* doc, zview_tag* view, const char* ref1, const char* ref2, int keep1, char* out);
int igetaligneddimlines(zdoc_tag* doc, zview_tag* view, float offset, const zitem* base, const char* section,
                        zcoord_tag point, float angle, zcoord_tag far, zitem** out, char* refs);
void igettextoutline(zdoc_tag* doc, zview_tag* view, zclipstate* clip, const char* fontname, const char* style,
                     int mode, const zitem* text, int option, zitem** outline, zitem** curves);

// The fill-outline check (the markers of outlines a fill cannot close) and
// the end of an ungroup preview.
int icheckfilllines(zdoc_tag* doc, zview_tag* view, zselitemref* refs, zitem** markers);
void ifinishungroup(zdoc_tag* doc, zview_tag* view, const zselection* selection);
// Outputs are left untouched unless lines are found.
int igetmergelines(zdoc_tag* doc, zview_tag* view, zcoord_tag p1, const char* ref1, zcoord_tag p2, const char* ref2,
                   int mode, zitem** chain, zselitemref** refs, zitem** merged, int* end1, int* end2, int* way);
zitem* ilocateitemref(zdoc_tag* doc, zview_tag* view, const char* reftext, zenviron* env);
// The next free item reference of the layer holding the node into buffer.
int igetnextincitemref(zdoc_tag* doc, zview_tag* view, const zitemtree* node, char* buffer);
// The design written as a vector picture; the writer has not landed.
int iWriteQSVG(zdoc_tag* doc, zview_tag* view, const char* path);
