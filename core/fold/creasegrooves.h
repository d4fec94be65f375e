// Rule lines lying on a face (creases, perforations that do not fold it)
// shown as shallow grooves in the board's mesh: offset layers on both sides
// of each chain, cross-section loops at its vertices, bands between the
// layers and end quads, with one outline per groove that the mesher treats
// like a hole; and anchor points that tie each groove to the face boundary.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemgroup;
struct zholesec;
struct zfolddesign;

// The groove width of a chain of the rule type on the design's board.
float groovewidth(const zfolddesign* design, int ruletype);
// The groove outlines of the chains (loop records with section trees). The
// chain records are released and the list becomes the cross-section and
// band loops; end quads are added to the output list.
zholesec* creasegrooves(const zfolddesign* design, zitemgroup** chains, zitemgroup** output);
// Zero-length items where a leftward ray from each groove's leftmost point
// first meets an item of the face's loops (that item is split there).
zitem* grooveanchors(const zholesec* grooves, zholesec* faceloops);
// Items of the groups are split at the anchor points lying on them.
void splitatanchors(const zitem* anchors, zitemgroup* groups);

// Five straight items of the rule type through the six points, as a new
// item group appended to the list.
void profileloop(const zcoord_tag points[6], int ruletype, zitemgroup** list);
// The closed quad, unless it is degenerate (its area below 0.001 of its
// length), as a new item group appended to the list.
void quadloop(zcoord_tag q1, zcoord_tag q2, zcoord_tag q3, zcoord_tag q4, zitemgroup** list);
// Inner items shorter than the length removed, the rest joined again.
void dropshortinneritems(zitem** chain, float length);
// The first and the last item dropped when shorter than min(distance / 2,
// 0.4 of the chain's length).
void trimshortends(zitem** chain, float distance);
// An offset copy, retried on a cleaned copy; may be none.
zitem* robustoffset(const zitem* chain, float distance);
// The nearest crossing left of the point within 30 with the items of the
// loops; true and the crossing (the item split there) unless it is none or
// at an item's end.
bool leftraycrossing(zcoord_tag point, zholesec* loops, zcoord_tag* crossing);
