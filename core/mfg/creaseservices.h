// Mark lines, cut-line direction and the crease and loop services that the
// counter-plate code calls: tick and nick marks inserted into the view's
// section, the sorting of a section into one rule type and the rest,
// shortening creases, bending a chain onto a path, the gap between two
// rules along a direction, a half-circle item and the closed loops of a
// section's line items; and the loop-record offset and small list services.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zholesec;
struct zseldata;
struct zview_tag;

// ---- Mark lines
// Numbers the new items after the view's next number (step fitted below
// 29,900, at most the view's own step; "UILSPA" without room, the list then
// freed), places them in the view's working section, echoes them and
// records their range for undo. The list is consumed.
void addticklines(zitem* list);
// The path of section names from the node (or its nearest named ancestor)
// up to the first level with a blank name, joined by ":"; at most 131
// characters. out must hold 132 bytes.
void sectionpathname(const zitemtree* node, char* out);
// One mark line of rule type 12 (ticks) or 17 (nicks), pointage 2, centred
// on the point at right angles to the unit direction: it runs from the
// direction's right side to its left.
zitem* newmarkline(zcoord_tag centre, zcoord_tag direction, float length, int16_t ruletype);
// The ticks the add and remove passes leave for the items of a tree (in
// the tree's coordinates); cosine of the largest angle and tick length.
zitem* findticks(zitemtree* tree, float cosine, float length);

// ---- Cut line direction
// The section's lines, arcs and Beziers of the rule type moved into a new
// sub-section of that name (number 200), everything else into "OTHERS"
// (number 100); numbers inside kept.
void splitcutsothers(const zenviron* env, int16_t ruletype, const char* name);
// The name of a section made from item n: prefix then n / 100 for a whole
// hundred, n above 299, else "0" and n.
void splitsectionname(const char* prefix, int n, char* out, int size);

// ---- Crease services
// The item shortened by a at each end; unchanged when shorter than 2a.
void trimitemends(zitem* item, float a);
// The section sorted into "CREASES" and "OTHERS"; the creases named by the
// command's plain item references shortened by a at both ends.
void shortencreases(const zenviron* env, float a);
// A path piece of bendchainonpath: its geometry.
struct zbendpath {
  const zgeomline* pieces;
  int count;
};
// Copies of the chain's items bent onto the path: x along the path (plus
// the offset), y across it to the left. Bridge data of the copies dropped.
zitem* bendchainonpath(const zbendpath& path, const zitem* chain, float offset);
// The smallest gap from the first item to the second along the unit
// direction (2e10 when no probe meets both); with the flag the signed
// position output as described for the counter plates.
float itemgapalong(const zitem* a, const zitem* b, zcoord_tag direction, bool flag, float* position);
// An arc item through (0, a), (-a, 0) and (0, -a).
zitem* makehalfcircle(float a);
// The closed loops of the section tree's line items (counter-clockwise),
// open chains formed into loops and merged with their holes.
zholesec* gatherloops(zdoc_tag* doc, zitemtree* tree, const zseldata* filter);

// ---- Loop records
// Every record offset by the distance (the flag is offsetloops' counter
// switch) and overlapping results merged; the input records are consumed.
zholesec* offsetandmergeloops(zholesec* loops, float distance, int flag);
zholesec* offsetlooplist(zholesec* loops, int flag, float distance);
// The view's waste regions made again: freed, and for a layout rebuilt
// (getwasteregions mode 0, gap 0) with 1; 0 and none for other documents.
int refreshviewwaste(zdoc_tag* doc, zview_tag* view);
zholesec* offsetoneloop(zholesec* loop, int flag, float distance);
// Loop records of an item list cut where an item returns to its record's
// start (within 0.005); consumes the list.
zholesec* splitclosedloops(zitem* list);
zholesec* mergeoverlaploops(zholesec* loops);
zholesec* mergetwoloops(zholesec* a, zholesec* b);
zholesec* appendloops(zholesec* a, zholesec* b);
zitem* loopsjoinitems(zholesec* loops);
// Frees section end markers and section references of the list, returns
// the rest in order.
zitem* dropmarkeritems(zitem* list);
// 1 when a straight item runs (either way) within the tolerance of the
// reference angle, else 2 (always 2 for an arc).
int linealongangle(float reference, float tolerance, const zitem* item);

// ---- Pairs of near items
// The leaves of a tree that the mark and direction walks visit (line and
// Bezier items; sections of classes 3 to 999, and 1000 to 1999 with a
// stroke, not entered), and every pair of them whose extents come within
// the margin, in tree order.
struct zleafpair {
  zitemtree* a;
  zitemtree* b;
};
std::vector<zleafpair> nearleafpairs(zitemtree* tree, float margin);
