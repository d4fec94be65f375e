// Fillets: the arc of a given radius that rounds the corner where one line
// or arc ends and the next begins, both trimmed back to its touch points.
//
// The first line ends where the second starts. Failures leave a code in the
// work record: "UILCON" when no fillet can be formed (a line or arc under
// 0.1, touch points off the lines, no centre), "WILNBL" when the two lines
// continue one another. A failure leaves both lines as they were given.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zlineitem;

void filletlineline(float radius, zgeomline* a, zgeomline* b, zgeomline* fillet);
// A straight, B an arc.
void filletlinearc(zgeomline* a, zgeomline* b, float radius, zgeomline* fillet);
void filletarcarc(zgeomline* a, zgeomline* b, float radius, zgeomline* fillet);
// Chooses the case (an arc followed by a line is the line-arc case of both
// reversed); 1 with the fillet, 0 after clearing the code when none was made.
int filletgeomlines(zgeomline* a, zgeomline* b, float radius, zgeomline* fillet);
// Fillet of two line items by a given case (0 line-line, 1 line-arc, 2
// arc-arc); the out item's geometry starts as a point at p. In case 1 with A
// an arc both items are reversed for the construction: on success an item
// whose reversed flag is set keeps the reversed direction (the flag is
// cleared), the other is turned back, and the fillet runs reversed. Codes
// are left for the caller.
void filletitems(zitem* a, zitem* b, bool* reverseda, bool* reversedb, zcoord_tag p, float radius,
                 int kind, zlineitem* out);
