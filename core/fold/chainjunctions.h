// How chains continue where they meet: whether two chains run on in nearly
// one direction through a point, merging chains that continue one another
// and bridging open ends through paths of other chains, and carrying a
// chain's end on into the straight branch of a chain it meets.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemgroup;

// True when the chains leave the point (lying on both) in directions whose
// cosine is below -limit: one runs on into the other.
bool chainscontinue(zitem* p, zitem* q, float limit, zcoord_tag point);
// Merges the groups of `list` that continue one another at junctions no
// third end touches, bridges open ends that the list's own chains do not
// link with paths through `pool`, and adopts pool groups whose both ends
// meet ends of the list.
void connectopenchains(zitemgroup** pool, zitemgroup** list);
// Where an end of a chain meets a chain of `others` that runs on straight in
// one branch only, that branch's first item moves onto the chain.
void extendatjunctions(zitemgroup* chains, zitemgroup** others);
