// Bringing a tab of one design into a slot of another: the alignments a
// chosen pair allows, best first, and stepping through them.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct ztabslot;

// The order the alignments are stepped through: the one of the smallest
// turn first (the first on ties), then on cyclically; a hole slot (kind 4)
// with four alignments goes best, +2, +1, +3. Fills order with indices into
// angles and returns the count.
int orderalignments(const float* angles, int count, int slotkind, int order[4]);
// The alignments of the chosen tab and slot of the tab-and-slot record,
// the first applied to the selected designs: 2 aligned, 5 aligned though
// the widths differ by more than 4, 4 the two cannot pair (nothing moves).
int tabslotcandidates(zdoc_tag* doc);
// Appends the tabs and slots of the design, and of the faces of other
// designs lying on its faces that have any, from *count up to 200 entries:
// the two walls of one slot joined into one entry between them, and tabs
// that are the walls of a slot on their face left out. *count becomes the
// new count.
void collecttabslots(zdoc_tag* doc, zfolddesign* design, ztabslot* entries, int* count);
// Of entries start .. *count - 1: two walls of one slot (within three
// calipers, parallel, the walls facing alike for wall slots) become one
// entry midway, of kind 3 (wall slots) or 1; a tab with a wall slot's end
// within 3 of its rectangle on its face is dropped unless it is wider than
// twice the slot and square to it. *count becomes the new count.
void tidytabslots(ztabslot* entries, int start, int* count);
