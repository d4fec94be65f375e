// The copy engine of the design commands: COPy and DUPlicate, the replacing
// copy of TRAnsform, and the group-aware copy that moves selected groups
// into a new sub-section (COPy and GROUP with ITEMREF).
#pragma once

#include "core/geom/geomtypes.h"

struct zenviron;
struct zitem;
struct zitemtree;

// Transformed copies of the selection at the working position. newsection:
// the copies go into a new sub-section "C" (or "CT" with timesgiven) at the
// ITEMREF place. replacing: the selected range is replaced by its copy.
void copyitems(bool newsection, bool timesgiven, bool replacing = false);
// The selected groups (one list per value after the verb) as transformed
// copies in a new sub-section at the ITEMREF place, named by the prefix and
// its number, with the class; the source ranges are deleted unless keep.
zitemtree* copygroups(const ztransform_tag* transform, const char* prefix, int classcode, bool keep);
// series: the lists are laid out as a layer move lays them out: each list's
// top-level entries numbered from 100 by a step that fits them, its plain
// sub-sections named "S<n>" with a class below 100 cleared; "UILSPA" before
// anything moves when they do not fit.
zitemtree* copygroups(const ztransform_tag* transform, const char* prefix, int classcode, bool keep, bool series);
// The selected groups as transformed copies (regrouped by the collector's
// options) added to the working section at the current item.
void copygroupsinplace(const ztransform_tag* transform);
// Deletes the items numbered first..last of the environment's section,
// recording them in the open undo step (item keepnumber of the section
// keepparent, when it is one of them, stays, as does keepparent itself or a
// section holding it); the number deleted.
int deleteitemrange(const zenviron* env, int first, int last, const zitemtree* keepparent = nullptr,
                    int keepnumber = 0);
// The highest number n of the block sub-sections (item 500, named by a
// letter and n) of the current design's class-909 sections; 0 when none.
int maxblocknumber();
// The "B" sub-sections inside the class-909 sections of the lists take new
// block numbers above maxblocknumber, so that copied blocks stay apart.
void renumberblocks(zitem* const* lists, int count);
