// Joining two rule paths that meet, splitting a path in two, and the lead
// holes where the cutting of a path begins: a full circle on the path's
// start, joined to the path by a lead-in line (rule type 173) when it lies
// off it. Each change reaches the path's congruent copies, is one undo step
// and bridges the changed paths again.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/mfg/rulelength.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zplothints;

constexpr int16_t kLeadInCode = 173;

// 1 when joined, 0 when the paths are missing or do not meet.
int joinrulepaths_impl(zdoc_tag* doc, int first, int second, const zpathbritune* st, float stretch, bool congruent);
// The number of new paths; the reference of the one made from the given
// path into newpath (at least 40 bytes) when there is one.
int splitrulepath_impl(zdoc_tag* doc, int path, zcoord_tag point, int kind, float clearance, const zpathbritune* st,
                       float stretch, bool congruent, char* newpath);
// The split position of kind 1: the clearance away from the nearest joint
// that counts as a corner.
float findsplitpos(const zitem* items, float clearance, float wanted);
// The next free item number of a section: 10 past the first used number
// followed by a gap of 20 (100 in an empty section, 0 without a gap).
int nextfreenumber(zitemtree* section);

// Lead holes by reference texts: a section path for a path, a section path
// with the item number in brackets for a hole.
int addleadhole_impl(zdoc_tag* doc, const char* path, zcoord_tag centre, float diameter, int16_t code,
                     zplothints* hints);
int deleteleadhole_impl(zdoc_tag* doc, const char* hole, zplothints* hints);
int reverseleadhole_impl(zdoc_tag* doc, const char* path, zplothints* hints);
// The path's item nearest the point (a copy the caller frees) and the foot.
int dragleadhole_impl(zdoc_tag* doc, const char* path, zcoord_tag point, zitem** nearest, zcoord_tag* foot);
