// Crossings and overlaps among a set of rules, as marker items a check can
// file in an error report: a cross of two lines of length 1 where two items
// cross inside both, and a copy of the stretch where one lies along another.
#pragma once

struct zenviron;
struct zitem;
struct zseldata;

// Which faults are looked for (both when neither bit is given).
constexpr int kMarkCrossings = 1;
constexpr int kMarkOverlaps = 2;

// The line and arc items of the environment that pass the filter (all when
// none), tested against one another within the tolerance. Marker items
// (rule type 1), none when the items are clean. The caller owns them.
zitem* overlapmarkers(const zenviron* env, const zseldata* filter, float tolerance, int flags);
// The same for a given item list (left untouched).
zitem* overlapmarkersoflist(const zitem* list, float tolerance, int flags);
