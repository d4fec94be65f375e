// Closing the gaps between the loose cut and crease chains of a design
// before its faces are built: groups that cross are split at their
// crossings, ends that lie close together get short straight gap lines, a
// group is split where another group's end runs onto its inside, and every
// remaining loose end is led to the nearest group within reach.
//
// A group whose first item carries mark 2 is a reference copy: it is never
// split inside and gets no gap lines of its own.
#pragma once

#include "core/geom/geomtypes.h"

struct zitemgroup;

// True when an end of any group of the list lies closer than reach to p or
// to q.
bool endnearanygroup(const zitemgroup* list, zcoord_tag p, float reach, zcoord_tag q);
// Works on `groups` in place (items, extents, new groups from splits); no
// gap line starts or ends within 0.4 tol of an end of a `reference` group.
void closegroupgaps(const zitemgroup* reference, zitemgroup** groups, float tol);
