// The loop operations on whole section trees:
// merging the loops of two trees, taking the loops of one out of another,
// and pointing section headers at the node that holds them.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/mfg/itemchains.h"

struct zholesec;
struct zitem;
struct zitemtree;

// Items touching the border of the list's extent (shrunk by 0.005) are freed.
void removeborderitems(zitem** list);
// The loops of p taken out of q with an enclosing rectangle; p is consumed.
void subtractitemtree(float tolerance, zitemtree* p, zitemtree* q);
// The loops of p united with q's and stored in q (with the border flag the
// first loop loses the edges of a temporary rectangle); p is consumed.
void combinesectionloops(bool border, zitemtree* p, zholesec* extra, int16_t extracount, zitemtree* q);
// The section headers found below the subtree get the node as their owner.
void setsectionowner(zitemtree* node, zitemtree* subtree);
// After a section was duplicated, the headers right below it point at it.
void idupsection_impl(zitemtree* node);
// Frees every node and item below the node and leaves it empty in place.
void freetreenode(zitemtree* node);
