// The extra item groups of a flat design applied to its 3D design: extra
// creases lying on fold lines retype the stretches they cover or, for the
// cut pieces of rule 13 lines, split the fold around a detoured chain; the
// items inside faces become the faces' inside lines; tear lines are
// collected for the regions. The design keeps the groups afterwards.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfold;
struct zfolddesign;
struct zitem;
struct zitemgroup;

// One entry per fold of the master list while extra creases are attached.
struct zfoldextras {
  zfold* fold = nullptr;
  zitemgroup* groups = nullptr;  // attached copies; first user value 1 from a break line
  bool rule13 = false;           // the group attached last came from a rule 13 line
};

// The extra groups (taken: they become the design's `extragroups`) applied
// to the design's faces and folds. Nothing changes without groups. The
// tear list the faces are to be cut along is handed over when asked for,
// else freed.
void applyextraitems(zitemgroup* groups, zdoc_tag* doc, zfold* openfolds, zfolddesign* design,
                     zitem** tearlist = nullptr);
// The first straight fold whose line passes within 0.005 of the item's
// midpoint; -1 when none.
int findfoldunder(const zfoldextras* table, int count, const zitem* item);
// Groups whose main item a fold end crosses away from its ends are split
// there, the new part linked right after.
void splitextrasatfoldends(const zfolddesign* design, zitemgroup* groups);
// A gap over 0.01 or a change of rule type between consecutive items.
bool chainbroken(const zitem* chain);
// An end of the item lies within 0.1 of a group.
bool touchesextras(const zitem* item, const zitemgroup* groups);

// Break groups lying on the holes of a face are dropped when they hold 100
// items or more in all.
void dropbreaksonholes(const zfolddesign* design, zfoldextras* table, int count);
// The attached groups of every entry applied to its fold and freed.
void applyfoldcreases(zfolddesign* design, zfoldextras* table, int count);
// The gaps of the chain bridged: straight across, or (when the reference's
// first item is no tear) with a detour parallel to the reference. The
// middle lines take the rule type; copies of them come back when more than
// one was made and all detours keep one offset.
zitem* detourchain(zitem** chain, zitem* reference, int rule);
// Moves an end of the item (1 its end, 2 its start) to where a line through
// the point along the direction meets it; the point reached, or the end as
// it was.
zcoord_tag extendtoitem(int end, zcoord_tag point, zcoord_tag direction, zitem* item);
// Copies of the groups with their items, in order.
zitemgroup* copyextragroups(const zitemgroup* groups);
