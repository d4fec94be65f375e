// The outline path that push rules, knives and carriers of the male board
// follow: the nearest hole of the female board, or its outline at the die,
// merged with the female modifications near it, offset by the configured
// distances and extended by the strip marks that cross it.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Path kinds.
constexpr int kPathAutomatic = -1;
constexpr int kPathPlain = 0;
constexpr int kPathKnife = 1;

// 1 nothing changed (or the same outline again), 2 a new outline or path,
// 3 neither a hole nor the die outline (the holder's lists freed). The
// holder keeps the outline loop; with a chain holder the path is built
// too. die: in, the inside sense of the chain; out, 1 at the die outline.
int stripoutlinepath(zdoc_tag* doc, float search, int kind, float markoffset, bool with93, zcoord_tag point,
                     zitem** holder, zitem** chain, int* die);
// 0 no path (the holder freed), 1 at a hole, 2 at the die outline.
int trystripoutlinepath(zdoc_tag* doc, zcoord_tag point, float search, int kind, float markoffset, zitem** holder,
                        zitem** chain);
// Copies of the line and Bezier items of the rule types ("1,93") in the
// die and strip layers within the box (none: everywhere); rule types 13
// and 41..79 read as 1.
zitem* getdieitemsinbox(zdoc_tag* doc, const char* types, const zsize_tag* box);
// The items of the loop section of the largest positive area.
zitem* largestloopitems(zitemtree* loops);
// Female modifications (rule type 180) within the box; with the group flag
// whole groups of class 1000.
zitem* getfemalemodsinbox(zdoc_tag* doc, bool groups, const zsize_tag& box);
float getmodoffset(zdoc_tag* doc, int kind);
// The item of the chain nearest the point (a longer nearest one gives way
// to a close second), the foot and its position along the chain.
const zitem* nearestoutlineitem(const zitem* chain, zcoord_tag point, zcoord_tag* foot, float* position);
void pointsalongchain(const zitem* chain, float s1, float s2, zcoord_tag* p1, zcoord_tag* p2);
// The outline of the first one-up of "L1" that holds the point, placed,
// as a tree the caller frees; none when no one-up holds it.
zitemtree* findoneupcontaining(zdoc_tag* doc, zcoord_tag point);
// The closed path about the point through copies of the items; none when
// it encloses next to nothing or runs across the one-up that holds it.
zitem* closedcarrierpath(zdoc_tag* doc, zitem* items, zcoord_tag point);
// A closed chain re-traced as one loop where it needs it: items of no
// length and stretches that go back over themselves removed, the chain
// still starting at its old start point when an item begins there.
void retraceloop(zitem** chain);
