// Small operations on lists of item groups from which face outlines and
// chain connections are rebuilt: joining groups whose ends meet, closing a
// group onto itself, the longest group, one-line groups from the folds
// around a face, groups from item lists, a point on any group, and a path of
// groups from one point to another.
//
// Lines made here are straight; they carry rule type 1 (cut), the fold lines
// of `foldlinegroups` rule type 2 (crease).
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemgroup;
struct zfolddesign;
struct zfoldface;

// Deepest path `findgrouppath` follows; a search that would go deeper ends
// as "no path".
constexpr int kMaxGroupPathDepth = 199;

// Start and end points of a group's items; false (outputs untouched) for an
// empty group.
bool groupends(const zitemgroup* group, zcoord_tag* start, zcoord_tag* end);
// Start and end agree within 0.005 in x and in y.
bool groupisclosed(const zitemgroup* group);
// Fresh extent of the group's items.
void refreshgroup(zitemgroup* group);

// Joins the first pair of groups (in list order) whose nearest ends lie
// closer than tol, without a line; true when it joined.
bool joinneargroups(zitemgroup** list, float tol);
// Appends a cut line from the end to the start when the gap is under tol,
// over 0.005 and under factor times the group's length; true when that line
// is longer than 0.5.
bool closegroup(zitemgroup* group, float tol, float factor);
// The group of greatest total item length (first of equals); none when all
// are of length 0.
zitemgroup* longestgroup(zitemgroup* list);
// Joins the closest pair of open groups under tol with a cut line where
// their ends differ, then closes groups (all of them for tol under 10, else
// only a lone group); true when a pair was joined.
bool joinclosestgroups(zitemgroup** list, float tol);
// One crease line group per fold of the master fold list bordering the face.
zitemgroup* foldlinegroups(const zfolddesign* design, const zfoldface* face);
// Groups holding copies of the item lists (count lists).
zitemgroup* groupsfromlists(zitem* const* lists, int count);
// True when the point lies within 0.01 of the items of a group whose
// extent, widened by 0.005, holds it.
bool pointnearanygroup(zcoord_tag point, const zitemgroup* list);
// A chain of copies of pool groups from `from` to `to`, entering and leaving
// groups within 2.0, with straight lead-in and lead-out lines where needed;
// none when the points coincide or no path exists. The used groups move to
// the end of the pool; none is freed.
zitem* findgrouppath(zitemgroup** pool, zcoord_tag from, zcoord_tag to);
