// Helpers of the upper board and its holes: the female strip inserts
// grouped by shape (the same outline unchanged, mirrored in x or y, or
// turned half round), and the waste regions of the fixed strip-out area or
// bounded by given strip rules.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zpathlist;

// One insert of a shape group with the transform that maps the group's
// first insert onto it (the identity for the first).
struct zshapeentry {
  zitemtree* insert;
  ztransform_tag transform;
  zshapeentry* next;
};

// The groups of the members of ":FSTRIP:STRIPIN" in number order; *array
// gets one slot per insert (the first `result` used). Freed with
// freeshapegroups.
int shapegroups(zdoc_tag* doc, zshapeentry*** array);
void freeshapegroups(int count, zshapeentry** array);
// The last entry of the groups whose insert has the insert's extent and
// items; none when there is none.
zshapeentry* ingroup(zshapeentry** array, int count, zitemtree* insert);
// The waste regions whose inside lies in ":FSTRIP:STRIPOUT:DIE:FIXED"; none
// without that section. Freed with freepathlist.
zpathlist* fixedwasteregions(zdoc_tag* doc);
// Of the regions (taken over), those bounded by one of the strip rules
// (rule types 93, 94, 96) of the list; the others are freed.
zpathlist* sharingstriprules(zpathlist* regions, const zitem* striprules);
