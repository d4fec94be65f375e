// The run of connected rules between two picked items that the merge tool
// turns into one item: found for the front end before it builds the command;
// the design is not changed.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zselitemref;

// Results of igetmergelines_impl.
enum : int {
  MERGE_NOCHAIN = 0,    // no run connects the two items
  MERGE_FOUND = 1,
  MERGE_BADREF = 2,     // a reference names no line, arc or Bezier item
  MERGE_NOTDIRECT = 3,  // an item lies inside a sub-section
  MERGE_OVERLAP = 4,    // another line lies on one of the two items
};

// The chain from the item of ref1 (picked at p1) to the item of ref2 (picked
// at p2), the shorter way round when there are two. Found: copies of the
// chain's items, in order from pick 1 to pick 2 (reversed as a whole when
// every item had to be turned), are appended to *chain; the references of
// the chain's items (one record each, in chain order) to *refs; *merged is
// the item that would replace the run (mode 1 a straight line from the
// chain's start to its end, otherwise one Bezier over the chain) with the
// first item's rule type code and pointage; end1 is 1 or 2 (the chain leaves
// the first item at its end or its start point), end2 4 or 3 (enters the
// second at its start or its end point), both 5 - code when the chain was
// turned; way is the walk that won (1 leaving at the end point, 2 at the
// start point). Outputs are untouched for any other result.
int igetmergelines_impl(zdoc_tag* doc, zview_tag* view, zcoord_tag p1, const char* ref1, zcoord_tag p2,
                        const char* ref2, int mode, zitem** chain, zselitemref** refs, zitem** merged,
                        int* end1, int* end2, int* way);

// True when a line or arc of the working section other than the item (of
// that number) lies on it over more than 0.01 of its length.
bool overlapsanother(zdoc_tag* doc, zview_tag* view, const zitem* item, int number);

// The length along the chain from B (on its first item) to A (on its last).
float pickedlength(zcoord_tag a, zcoord_tag b, zitem* chain);
