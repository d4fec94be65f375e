// Repair of the die's edge network before rubber is traced along it:
// slivers, doubled pieces, overshoots past junctions, ends that stop short
// of the rule they meet and near-closed gaps, each fixed with its own fixed
// tolerance; in the slot mode also the edges of slot regions straightened
// and attached. Works on the chains' geometry only: no rubber is added.
#pragma once

#include "core/geom/geomtypes.h"

struct zitemgroup;

// Mode 2 runs the slot-edge steps too; any other mode the plain repair.
void prepareEdgeGroups(zitemgroup** list, int mode);

void tidyDieChains(zitemgroup** list);
void snapChainEnds(zitemgroup** list, float tolerance, bool join);
void cutAtNearEnds(zitemgroup** list, float tolerance);
// The point ends some chain longer than the minimum; a chain it lies on
// inside is cut there (the shorter part kept as a new group unless another
// chain doubles it).
bool endOnChain(zitemgroup** list, zitemgroup* group, zcoord_tag point, float minlength);
void fixSlotLines(zitemgroup** list, int pass, bool slots);
void cutAtSlotStarts(zitemgroup** list);
void dropShortCutCreases(zitemgroup** list);
