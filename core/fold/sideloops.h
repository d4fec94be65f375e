// The pieces of each face outline kept on a fold where the outline leaves
// the fold line can wander: back to their own start or end (around a notch,
// a slot or a hole edge), or around a bracket drawn about the fold. These
// steps prune and join a fold's side pieces, straighten such shapes and
// write each straightened piece back into the face outline it came from.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zholesec;
struct zitem;

// Room for the points where one piece comes back to its own ends; further
// touches are not recorded.
constexpr int kMaxSelfTouches = 9;

// A point where a piece comes back to its own start (end 0) or end (1):
// the item ending there and how near it came.
struct zsidetouch {
  zitem* item;
  zcoord_tag q;
  float distance;
  int end;
};

void cleanfoldloops(zdoc_tag* doc, zfolddesign* design, zfold* fold);
void cleansidepieces(zdoc_tag* doc, zfolddesign* design, zfold* fold, zholesec** list);
// True when it changed the list (which may become empty).
bool cutselftouch(zitem** chain);
// The piece and the touches no longer name the items of a list that a new
// item replaced: a piece that started with the list's head starts with the
// new item, touches on the list's items lose their item; the flag is set
// when anything changed.
void fixtouchrefs(zsidetouch* touches, int count, const zitem* replaced, zholesec* piece, zitem* newitem,
                  bool* changed);
// True when a five-item bracket about the straight line between the ends
// was replaced by that one line.
bool straightenbracket(zitem** chain);
// The new items in place of the stretch of the face outline between their
// ends that passes the two points; the face is unchanged when the items do
// not fit its outline.
void replaceoutlinestretch(zdoc_tag* doc, zfolddesign* design, const zitem* items, const zcoord_tag& a, const zcoord_tag& b,
                           zfoldface* face);
