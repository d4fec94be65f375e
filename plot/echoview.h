// Keeping the current view's picture up to date between full repaints: new
// items are drawn as they are made (echo), removed ones drawn in the
// background colour, the damaged area repainted after edits, and the
// transient displays redrawn (temporary lists, extend items with their
// grips, point markers).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zenviron;
struct zview_tag;
struct zplotstyle;

// The pixel rectangle and screen-unit extent a damage extent (screen units)
// snaps to, widened for decorations and kept within the view.
struct zdamagerect {
  int32_t left, top, right, bottom;   // window pixels, rows down
  zsize_tag extent;                   // screen units
};
zdamagerect snapdamage(const zsize_tag& screen, int32_t width, int32_t height, int widen);

// Draws one item (a copy is made) through the view's style on its channel.
void drawitemincurview(zview_tag* view, const zitem* item, zplotstyle* style);
void echodrawitem(zview_tag* view, const zitem* item, bool highlight);
// The same for an item of the section node's section: it takes the print
// colour of the colour section holding it.
struct zitemtree;
void echodrawitem(zview_tag* view, const zitemtree* section, const zitem* item, bool highlight);

// The environment of a section item of env's section found by its number
// (a placed design is entered); false, and env itself, when the number
// names no section there.
bool echoenv(const zenviron* env, const zitem* item, zenviron* out);
// Whether the item of that environment is shown by the current view, with
// the environment and depth it is drawn at; a section item stands for the
// section it names.
bool echovisible(const zenviron* env, const zitem* item, zenviron* out, int* depth);

// Extended items: one drawn away (the design's own item shows through
// again), and every one of the view drawn away and freed.
struct zextendrec;
void eraseextenditem(zview_tag* view, const zextendrec* node);
void deleteextenditems(zview_tag* view);
// The extended items of the view drawn over its picture in the view's style
// (line records are not items and are left to the paint's grips).
void drawextenditems(zview_tag* view);
// The temporary display table becomes one list: the items of the
// environment's section (or a copy of the item a leaf holds), drawn at once
// (in the highlight pen with the flag).
void settemplist(bool highlight, const zenviron* env);
// The displays that are not part of the design drawn again over the view:
// the temporary lists in highlight, the document's temporary points, the
// extended items, the view's points and its symbol.
void redrawtransients();
// The view's point list as dots, and its symbol: items whose unit spans the
// view's symbol pixel sizes.
struct zplotpoint;
void drawpointdot(zview_tag* view, const zplotpoint* node);
void drawviewpoints(zview_tag* view);
void drawscaledlist(zview_tag* view, const zitem* list, const ztransform_tag* transform, float xpixels,
                    float ypixels);
void drawviewsymbol(zview_tag* view);

// The grips of a line or arc drawn extended: points and kinds; returns
// their count (at most 9).
int extendlinegrips(const zgeomline& line, zcoord_tag points[9], int kinds[9]);
void drawgrip(zview_tag* view, zcoord_tag point, int kind);
// Body of iplotextitem: the view's extend items with their grips.
void iplotextitem_impl(const ztransform_tag* transform);
// Body of icalcselitemsize: the extent of the items (none: of what the view
// filter shows) in the view's displayed section.
void icalcselitemsize_impl(const zitem* items, zsize_tag* extent);
struct zselitemref;
// The same over a selection's entries: items and whole sections they name
// (null: what the view filter shows).
void icalcselitemsize_impl(const zselitemref* entries, zsize_tag* extent);
