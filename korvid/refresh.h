// What the current view must redraw after a command: pending lists of
// temporary items shown until the next redraw, and the refresh area that
// covers everything changed (the damage extent of the work record).
//
// The area changes only while the current view is shown; the console and
// the tests have no shown view, and then it stays as it is.
#pragma once

#include "core/geom/geomtypes.h"

// Deletes every item of every pending list; no lists remain.
void iclearrefreshlists();
// Opens the area when it is not open and the current view is shown: the
// lists are cleared and the area emptied.
void ibeginrefresh();
// Opens a redraw region over a section: the lists are cleared and, while
// the current view is shown, the area becomes the section's extent.
struct zenviron;
void beginsectionrefresh(const zenviron* env);
// Widens the area to take in the box (an area not open is set to a valid
// box and opened).
void growrefreshbybox(const zsize_tag* box);
// Items of all pending lists.
int countrefreshitems();
// The current view is shown in a window.
bool curviewshown();
