// Whether two items, or two item lists, describe the same geometry: items by
// their ends (in either direction) and their midpoints, lists by counts,
// total lengths and item-by-item matches, the first list optionally under a
// transform. Only line and Bezier items are compared; the first list is
// never changed (transformed and merged versions are copies).
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;

// Same type, the same ends in the same or the opposite direction and the
// same midpoint, coordinate by coordinate within 0.005.
bool sameitem(const zitem* a, const zitem* b);
// The same with point distances strictly below the tolerance.
bool sameitemtol(const zitem* a, const zitem* b, float tolerance);
// Equal counts and each transformed item of a sameitem to the item at the
// same place in b.
bool listsequalinorder(const zitem* a, const ztransform_tag* t, const zitem* b);
// Congruence in any order: counts within 2, total lengths within 0.06, and
// the items of a found in b (a few missing ones may lie along b instead).
// *flag (may be none) tells whether every item of a longer than 1.0 found a
// partner of its rule type code.
bool listscongruent(const zitem* a, const zitem* b, bool* flag);
bool listscongruentplain(const zitem* a, const zitem* b);
bool translistscongruent(const zitem* a, const ztransform_tag* t, const zitem* b);
// Every item of a matches an item of b or lies along b within 0.02.
bool listcoveredby(const zitem* a, const zitem* b);
// Equal counts, totals within 0.06, every item of a matched in b with the
// same rule type code (an item of b may serve several).
bool listsequalset(const zitem* a, const zitem* b);
bool translistsequalset(const zitem* a, const ztransform_tag* t, const zitem* b);
// Congruence under the transform with one tolerance: every item of a longer
// than the tolerance matches one of b; false when a has no such item.
bool listsmatch(const zitem* a, const ztransform_tag* t, float tolerance, const zitem* b);
bool listsmatchdefault(const zitem* a, const ztransform_tag* t, const zitem* b);
// listsmatch without a transform after merging copies of both lists.
bool mergedlistsmatch(const zitem* a, const zitem* b, float tolerance);
