// The drafting aids of a view that the front end's tools keep while the
// user draws: points to align to, the automatic lines through them parallel
// to the axes, and the centre snap points of items.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zview_tag;
struct zdraftaid;
struct zboxnode;

// Adds an aid of the kind (newest first): the geometry (none: a point
// only), the point and the expression text naming it (cut to fit). Always
// true with a view.
bool iAddDraftAssistGeom_impl(zview_tag* view, const zgeomline* geom, zcoord_tag point, const char* text, int kind);
bool iAddDraftAssistGeom(zview_tag* view, const zgeomline* geom, zcoord_tag point, const char* text);
// Removes the alignment points (kind 1): with flag 1 all but the newest,
// with flag 0 all. The number removed.
int iDeleteDraftAssist_impl(zview_tag* view, int flag);
int iDeleteDraftAssist(zview_tag* view);
// Removes the automatic lines (kinds 2 and 3; with flag 1 only those whose
// point is no longer an alignment point) and hands their lines out as line
// items for the front end to erase (the caller frees them).
zitem* iDeleteAutoHorizVert_impl(zview_tag* view, int flag);
zitem* iDeleteAutoHorizVert(zview_tag* view);
// Puts an automatic line parallel to the y axis and one parallel to the x
// axis through every alignment point, across the window; box becomes
// their extent (empty without one). The number of lines.
int iGetAutoHorizVert_impl(zview_tag* view, const zsize_tag* window, zsize_tag* box);
int iGetAutoHorizVert(zview_tag* view, const zsize_tag* window, zsize_tag* box);
// The newest automatic line parallel to the y axis (the x of the cursor
// aligned), its x in *value, a copy of the aid in *record and the
// expression "CONX(...)" of its point's text (kDraftAidText + 8 bytes);
// false without one.
bool igetHorizAlign_impl(zview_tag* view, float* value, zdraftaid* record, char* text);
bool igetHorizAlign(zview_tag* view, float* value, zdraftaid* record, char* text);
// The same for the line parallel to the x axis: its y and "CONY(...)".
bool igetVertAlign_impl(zview_tag* view, float* value, zdraftaid* record, char* text);
bool igetVertAlign(zview_tag* view, float* value, zdraftaid* record, char* text);
// Adds the centre of the item (of an arc or circle its centre, of a
// straight line its midpoint, of an item with a box the box's centre) to
// the view's centre snap list unless a point within 0.005 is listed; mode
// 0 empties the list first. The point (may be none) is the cursor: with
// option 1 only a centre within a tenth of the item's size from it counts.
// The number of listed points.
int iGetCenSnapList_impl(zview_tag* view, int mode, int option, const zitem* item, const zcoord_tag* point);
int iGetCenSnapList(zview_tag* view, int mode, int option, const zitem* item, const zcoord_tag* point);
// Empties the list; returns the (now empty) head.
void* iClearCenSnapList_impl(zview_tag* view);
void* iClearCenSnapList(zview_tag* view);
// Adds the extent of the item in the environment's section (grown by the
// document's point tolerance) to the area list.
void iadd_rect_extitem_impl(const zitem* item, const zenviron* env, zboxnode** areas);
void iadd_rect_extitem(zdoc_tag* doc, zview_tag* view, const zitem* item, const zenviron* env, zboxnode** areas);
