// Where one board design crosses a face of another in the window plane,
// the face gets a pair of slot lines, so that the two boards can be slid
// into each other.
#pragma once

struct zview_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;

// The slot lines of face f of board d2 for every other face of board d1
// crossing it: two lines of f's flat coordinates along its height, on both
// sides of the crossing at (|cos a| c2 + c1) / |sin a| / 2 (a the angle of
// the crossing, c1 and c2 the boards' calipers). A crossing within c2 of
// an end of f, within c2 of the start of the other face or c1 of its end
// makes none. The lines are appended to the list; the number added.
int crossingslots(const zview_tag* view, zfolddesign* d1, zfolddesign* d2, zfoldface* f, zitem** slots);
