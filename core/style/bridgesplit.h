// Bridges on rule items: a bridged line cut into the rule pieces between
// its bridges, and the bridges of a special rule carried onto the pieces of
// its expanded pattern.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zruletype;
struct zbridgedata;

// Bridge mode bits.
constexpr int kSplitAtBridges = 1;     // split rules at their bridges
constexpr int kSplitCreaseEnds = 2;    // also at the bridges of a crease that touch its ends

// Replaces each bridged line item of the list by its pieces between the
// bridges the mode uses (pieces of 0.005 or less dropped; a line with no
// longer piece goes). rule: the rule type of special codes (none: the
// document's); s: the caller's scale. True when a line was split.
bool splitatbridges(int mode, const zruletype* rule, float s, zitem** list);
// Carries the bridges of a special rule line (its geometry and bridge
// record) onto the pieces of its expansion: each bridge lands on the piece
// its cross line meets nearest, which is removed when the bridge is too wide
// for it, else takes the bridge (and is split at it unless mode is 0).
void applybridgestopattern(int mode, const zgeomline& line, const zbridgedata& bridges, const zruletype* rule,
                           float s, zitem** pieces);
