// What the current view must redraw after a command: pending lists of
// temporary items shown until the next redraw, and the refresh area that
// covers everything changed (the damage extent of the work record).
//
// The area changes only while the current view is shown and the current
// document is drawn on it; the console has neither, and then it stays as it
// is.
#pragma once

#include "core/geom/geomtypes.h"

// Deletes every item of every pending list; no lists remain.
void iclearrefreshlists();
// Opens the area when it is not open and the current view is shown: the
// lists are cleared and the area emptied.
void ibeginrefresh();
// Opens a redraw region over a section: the area is closed, then, while the
// current view is shown and the document drawn, the lists are cleared and
// the area becomes the section's extent (widened by its stroke width).
struct zenviron;
struct zitem;
void refreshsection(const zenviron* env);
void beginsectionrefresh(const zenviron* env);
// Widens the area to take in the section's extent.
void growrefreshbynode(const zenviron* env);
// Widens the area by the items numbered first..last of the section.
void growrefreshbyrange(const zenviron* env, int first, int last);
// Appends a temporary item (taken over) to the first pending list.
void addrefreshitem(zitem* item);
// Shows the item (taken over) as a temporary item until the next redraw:
// the area is opened when needed, the item joins the first pending list and
// the area takes in the item's end points.
void addtempitem(zitem* item);
// Widens the area to take in the box (an area not open is set to a valid
// box and opened).
void growrefreshbybox(const zsize_tag* box);
// Items of all pending lists.
int countrefreshitems();
// Code 0: the items of all pending lists; other codes count the current
// document's tagged entries of that code.
void countrefreshitems(int code, int* count);
// Whether and how deep the environment's section is drawn in the current
// view: *drawn, the environment to draw it under, and the depth code (1 the
// view's working section itself, 0 a section holding it, 2 and up below it).
void viewsectionrelation(const zenviron* env, bool* drawn, zenviron* out, int* depth);
// The current view is shown in a window.
bool curviewshown();
