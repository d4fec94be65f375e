// Small marks a command leaves in the current view: the position marker (a
// pointer with a direction) that output moves along the lines it processes,
// temporary points kept with the document until they are cleared, the
// marker size of a view, the stack of recently made items, the paint extent
// and the names of the fixed manufacturing layers.
//
// They work on the current document and view; without them nothing happens.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zwnddata_tag;

constexpr int kFixedMfgLayers = 22;

// The marker of a kind at the old place in feedback mode (taking it away)
// and at the new place normally.
void drawmarkerpair(int kind, float oldangle, float newangle, float oldx, float oldy, float newx, float newy);
// Moves the current view's position marker to its new position.
void updateviewcursor();
// The new marker position at the end of a line item, along its end
// direction.
void setviewcursor(const zitem* item);
void drawtempmarker(bool quiet, zcoord_tag point);
void drawtempmarkers(bool quiet);
// The marker of one temporary point, styled by its rule type code (1 a
// point, 2 the last of a series, any other code a third style); erase draws
// it in feedback mode, taking an earlier drawing away.
void drawtempitem(bool erase, const zitem* item);
// A temporary point with the rule type code (1 a point, 2 the last point of
// a series) at the end of the current document's list; the document, or
// null without one.
zdoc_tag* addtemppoint(int code, const zcoord_tag* point);
void addshowtemppoint(zcoord_tag point);
// A temporary point of the code, drawn at once when the document is shown.
void addshowtemppoint(zcoord_tag point, int code);
void endtemppoints();
// Pushes a copy-owned item on the recent-item stack (the stack keeps it).
void pushrecentitem(zitem* item);
// The top of the stack (still the stack's), null when empty.
const zitem* toprecentitem();
void freerecentitems();
float igetmarkersize_impl(const zwnddata_tag* window);
void setpaintmargins();
int igetNumFixedMfgLayers_impl();
const char* igetMfgLayerSecName_impl(int index);
