// Names of the pieces nested on the rubber sheets (RLAYOUT:S<k>RT<t>): each
// takes the element number of the die piece whose flat outline it is.
#pragma once

struct zdoc_tag;
struct zitem;

// One element's flat outline, turned so its longest item runs along +x.
struct zrubbershape {
  int element;
  zitem* outline;
  float width;
  float height;
};

// Turns the list so that its longest item points along +x (no move).
void alignlongestitem(zitem* list);
// The first shape of the same size (within 0.005) whose outline, moved onto
// the list's extent corner, is alike to the list; -1 when none.
int matchrubberoutline(const zrubbershape* shapes, int count, const zitem* list);
// Renames the nested pieces of the types from the 0-based index on.
void renumberrubberlayout(zdoc_tag* doc, int typeindex, bool undo);
// Puts the separator placement and the sheet naming behind the core's
// rubber edits.
void installrubberlayouthooks();
