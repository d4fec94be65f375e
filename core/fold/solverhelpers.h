// Small helpers of the folding solver on face outlines: the fold nearest a
// point, an item split at its middle or where chain groups end on it, and
// the end of a face's marker lines nearest a point.
#pragma once

#include "core/geom/geomtypes.h"

struct zfold;
struct zfoldface;
struct zfolddesign;
struct zitem;
struct zitemgroup;

// The fold of the master list whose line passes nearest the point, within
// 3.0; none otherwise.
zfold* nearestfold(const zfolddesign* design, zcoord_tag point);
// A copy after the item, the item ending and the copy starting at its
// middle (at its start when shorter than 0.001).
void splititemhalf(zitem* item);
// Items split where the inner ends of the groups' chains project onto them
// (more than 0.1 from their ends).
void splitatgroupends(const zitemgroup* groups, zitem* items);
// The end of the face's rule-107 lines nearest the point, distance along a
// line counting three times the distance across; out unchanged without one.
void nearestmarkerend(const zfoldface* face, zcoord_tag point, zcoord_tag* out);
// The inset copy of a run (its first item given) trimmed against the cut
// runs before and after it in the cyclic run list, reaching 1.4 times the
// width beyond its ends; the run's own ends then meet its neighbours. The
// flags tell which end was trimmed.
void trimruninset(zitemgroup* runs, zitemgroup* run, float width, zitem* inset, bool* trimmedstart,
                  bool* trimmedend);
// The outline as runs of one rule type each, ordered along it (their
// positions in the groups' sort position), runs that continue one another
// merged, and two-line connectors put into the outline at corners where a
// run would turn the wrong way into the next. None when the outline has
// ordinary runs but no crease run without a flat fold beside it (cut runs
// count as crease runs for a design with edge crush).
zitemgroup* outlineruns(const zfolddesign* design, zitem* outline);
// Each closed group of kind 5 that runs out along a straight stretch and
// back again (two doubled items, at least five items) is cut in two along
// its inner path moved in by the shorter doubled item's length: the group
// keeps one side, a new group after it the other, and a cross line at every
// inner joint of the moved path is appended to the lines.
void splitdoubledgroups(zitemgroup* groups, zitem** lines);
