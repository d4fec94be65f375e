// Exported redraw-hint and refresh services. ibeginrefresh and
// iclearrefreshlists are the command layer's own (korvid/refresh.h).
#pragma once

#include "korvid/refresh.h"

struct zdoc_tag;
struct zview_tag;
struct zplothints;
struct zboxnode;
struct zsize_tag;

// All fields 0 and the mode 2; returns hints.
zplothints* iinitplothints(zplothints* hints);
// Frees both lists and clears the flags; keeps the mode. Returns 1.
int iclearplothints(zplothints* hints);
// The box node added, none when the extent is empty or all is redrawn.
zboxnode* iaddplothintsextent(zplothints* hints, const zsize_tag* extent);
// The hints of a one-up mapped into the layout that shows it.
int isteplayouthints(zdoc_tag* doc, zplothints* hints, zplothints* out);
// True when a crease's drawing changes with the caliper; their extents go
// to the hints.
int iSetCaliperChanged(zdoc_tag* doc, zplothints* hints, float caliper);
void ideletetempdims(zdoc_tag* doc, zview_tag* view, zplothints* hints);
