// Selection lists: what the user has selected, per section an entry with the
// section's environment and ascending, never adjacent ranges of item
// numbers (0..30,001 stands for the whole section). Every way of selecting
// ends in iaddtoselection, which adds or toggles one item, breaks a selected
// group up when one of its items is toggled, and tells the redraw hints what
// changed.
//
// Levels 51..56 make every operation here a no-op that returns 0.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

struct zitem;
struct zplothints;
struct zselection;
struct zselitemref;
struct zitemrangenode;
struct zboxnode;

bool selectionlevelinert(int level);

// Adds the item numbered itemnum of env's section to the list, or toggles
// it off (any level but 0). With hints, an added item also goes to the
// hints' newly-selected list under hintenv/hintnum, and a removed item's
// extent (item given) to their area list. 1 added, 2 removed, 0 nothing.
int iaddtoselection(int level, const zenviron* env, int itemnum, const zenviron* hintenv, int hintnum,
                    const zitem* item, zselitemref** list, zplothints* hints);

void initselection(int level, zselection* selection);
// Stores the selection's redraw areas in the hints (when given), then
// releases every entry and range.
void endselection(zselection* selection, zplothints* hints);

// Appends one number (0 or below: the whole section) to a list built in
// order; returns the new cursor (the range appended).
zitemrangenode* appendselrange(const zenviron* env, int itemnum, zselitemref** first, zselitemref** last,
                               zitemrangenode* cursor);

// The areas that repaint the items of a selection; the hints' redraw-all
// flag instead when an unbounded item is among them.
void selectionareas(int level, const zselitemref* list, zplothints* hints);
// Adds one box (grown by 0.005) to an area list: united with the first box
// under mergeall, else merged into an overlapping box and the list tidied.
void addredrawarea(const zsize_tag* box, bool mergeall, zboxnode** list);

// Orders the entries by the item numbers of the sections on their paths.
void isortselsecs_impl(zselection* selection);

// Existing item numbers of the entry's section just above / below n.
int nextitemafter(const zselitemref* entry, int n);
int previtembefore(int n, const zselitemref* entry);
