// The examination and repair of a rubber outline: split where it crosses
// itself, loops it doubles back into cut out, its runs snapped onto one
// another, short gaps bridged, loops that open pieces cover dropped, and
// what is left kept when it still holds half the outline.
#pragma once

struct zitem;
struct zitemgroup;

// Closed: the outline is meant to close. Thin: it was made from a slit.
// Reversed: the source ran clockwise. The source chain may be none. True
// accepts (the outline holds what was kept, possibly nothing for an empty
// outline); false rejects, the outline then holding all its runs.
bool checkoffsetoutline(bool closed, bool thin, int edgetype, bool reversed, const zitem* source, zitem** outline);
// The outline's items cut wherever two of them cross away from their ends
// (the list is used up; the pieces come back in order).
zitem* splitatselfcrossings(zitem* outline);
// Turns the group's chain round so that its longest item comes first (the
// first of several of that length), the order of the items kept.
void groupstartatlongest(zitemgroup* group);
