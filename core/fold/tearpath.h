// The path of a tear across a folded design: the faces the tear runs
// through in order with the fold to the next, its direction and length,
// whether it follows a marked tear strip, and the length of the tab where
// it starts. The tear record then drives the tear steps.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zfolddesign;
struct zfoldface;
struct zTearAwayAnimData;
struct ztearchainentry;

// The steps of the record's tear (also kept in the record), or none when
// no acceptable path runs from the start face to the far end.
ztearchainentry* findtearpath(zdoc_tag* doc, zTearAwayAnimData* data);
// The face is part of a tear strip marked by its rule types; its inside
// point is always given, and whether a mark borders another face.
bool istearstripface(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zcoord_tag* inside, bool* border);
// A mid point of the items lies on another face that carries a rule type 107.
bool touchestabface(zfolddesign* design, const zfoldface* face, const zitem* items);
// The steps along a marked strip from the start face; their number.
int followtearstrip(zdoc_tag* doc, zTearAwayAnimData* data, ztearchainentry* steps);
zfoldface* lastsliverentry(const ztearchainentry* steps, int count);
// The steps turned to run away from the sliver face where they should.
void orienttearsteps(const zfoldface* sliver, zTearAwayAnimData* data, ztearchainentry* steps, int count);
// The faces of the path outweigh those beside it.
bool stripareatest(const zfolddesign* design, const ztearchainentry* steps, int count);
// The crossings of the line through the point along the direction with the
// outline farthest apart; their distance.
float outlinespan(const zitem* outline, zcoord_tag point, zcoord_tag direction, zcoord_tag* nearpt, zcoord_tag* farpt);
// The tab length: where the first step's width first jumps, else half its
// span (never above 20).
void teartablength(zTearAwayAnimData* data);
// Consecutive step folds run nearly parallel (|dot| at least 0.88).
bool stepfoldsparallel(const ztearchainentry* steps, int count);
