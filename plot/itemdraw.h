// Item drawing: one design item (a copy in output coordinates, consumed)
// becomes output primitives on a channel: its plot code is found, special
// rules are expanded, the pen chosen, the item clipped when asked and sent by
// type. Also the decorations of items (end points, midpoints, arc centres,
// direction arrows, path labels), the frames of images and placeholders,
// pens chosen by print colour number and the multi-pass output of tool
// rules on plot drivers.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zoutdevice;
struct zitem;
struct zsearch;
struct zplotstyle;
struct zitemtree;
struct zenviron;
struct zplotoptions;
struct zimagecache;

// What a section walk passes to every item: the clip path of a clip group.
struct zclipgroup {
  uint8_t active;
  zitem* path;            // items of rule type 14 (owned)
  zdoc_tag* doc;
  zitemtree* node;
  ztransform_tag transform;
  zimagecache* images;    // device images cached for this walk
};

// With an item: draws it. Without one: ends the pending output of the
// section (pending special rules, the pending tool-rule chain).
void drawstyleditem(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zclipgroup* group, bool clip, zsearch* search,
                    zitem* item, zplotstyle* style, int rulelabelmode, zitem** collected);
void plotitembytype(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zclipgroup* group, bool clip, zitem* item,
                    int code, const zenviron* env);
// Selects the pen of print colour code modulo 1000; returns that number.
int selectprintpen(zdoc_tag* doc, zoutdevice* ch, int code);
void drawdecorations(zview_tag* view, zoutdevice* ch, const zplotoptions* options, const zitem* item,
                     const char* path, int pathlength, int pen);
void drawframe(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zclipgroup* group, const zitem* item, int pen);
// The direction arrow of a line or arc (forced: even when short).
void drawarrow(zview_tag* view, zoutdevice* ch, const zgeomline* line, int pen, bool forced);
// A dot in a pen at a (screen-unit) point of the view, unless it lies
// beyond the view's pixels.
void drawdotpen(zview_tag* view, zcoord_tag point, int pen);
void plotgeomline(zview_tag* view, zoutdevice* ch, const zgeomline* line, int pen);
void drawcross(zview_tag* view, zoutdevice* ch, int pen, const ztransform_tag* transform, zcoord_tag point,
               float halfsize);
// The pieces a text, arrow or dimension is drawn with where texts are
// filled: lines carrying their outline class (plain, outline, filled),
// arcs and curves, and text runs for the device to draw in their fonts.
// The list is the caller's.
void buildtruetext(zdoc_tag* doc, zview_tag* view, const zitem* item, zitem** out);
// The plot code of an item under a pen map (the override pen on devices).
int itemplotcode(zdoc_tag* doc, const zitem* item, zplotstyle* style);
// The passes of a tool rule's chain: their count and the depth each reaches
// (the last the whole depth: the entry's own, or the common entry's unless
// its width choice is 1 or 2).
struct ztoolpass;
int toolpassdepths(const ztoolpass& entry, const ztoolpass& common, float* depths, int capacity);
// The expansion mode a plot code asks of an item (0: none).
int specialrulemode(const zitem* item, int code);
