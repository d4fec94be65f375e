// Wrap points of rotary rule paths and marks on rule paths. A closed path
// kept as one path starts and ends at its wrap point; a loop kept as two
// paths (the first and the second wrap path) changes from one to the other
// there. Marks are short symbols stored in the rule path layer.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/mfg/rulelength.h"

struct zdoc_tag;
struct zitem;
struct zseldata;

// 0 none, 1 a single path (first), 2 a pair (a closed path as both); with
// given nonzero the partner of that first path (2 or 0).
int findwrappaths(zdoc_tag* doc, zcoord_tag point, float tolerance, int given, int16_t* first, int16_t* second);
// Snap positions along the loop of the two paths with the tangent angles;
// their number, 0 without the layer, -1 when the paths do not meet.
int wrapsnappositions(zdoc_tag* doc, int first, int second, float enddistance, int capacity, zcoord_tag* points,
                      float* angles);
// The cursor snapped to a wrap point candidate: the bow-tie marker (the
// caller frees it) sized for the view scale, none when nothing is near.
zitem* snapwrappos(zdoc_tag* doc, const ztransform_tag* view, int first, int second, float tolerance,
                   float enddistance, zcoord_tag cursor, const zpathbritune* st1, const zpathbritune* st2,
                   float stretch, zcoord_tag* snapped, const zseldata* filter = nullptr);
// 0 nothing, 1 a closed path restarted, 2 a pair changed, 3 / 4 the first /
// second path emptied and deleted.
int changewrappoint(zdoc_tag* doc, int first, int second, zcoord_tag point, const zpathbritune* st1,
                    const zpathbritune* st2, float stretch, bool congruent);
// The mark of the shape and size at the snapped place on the path (the
// caller frees it), none when the point is not near.
zitem* snapmarkpos(zdoc_tag* doc, int path, zcoord_tag point, float tolerance, const zpathbritune* st, int shape,
                   float size, const zseldata* filter = nullptr);
// The mark stored in a mark section of the layer, one undo step; the list
// belongs to the document afterwards (freed when nothing could take it).
bool addrulepathmark(zdoc_tag* doc, zitem* items);
