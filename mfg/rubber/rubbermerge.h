// Overlapping rubber pieces made overlap-free before they are finished:
// pieces of one rubber type united, and of two pieces of different types
// one cut back around the other (keeping the trim gap) or absorbed by it.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zitemtree;
struct zRubberParams;

// Pieces emptied by a merge stay in the list (later steps drop them); a
// merge that leaves more loops than the two pieces hold keeps each further
// loop as a new piece of the same type after them.
void mergeRubberPieces(zdoc_tag* doc, const zRubberParams* params, zitemgroup** pieces);
// An item of rule code 99, or a break in the chain.
bool hasMarkedEdge(const zitem* items);
// The marked items taken out of the piece and its loops re-formed; one
// marker per hole (a copy of the hole's first item starting at an inside
// point of the hole) is returned.
zitem* holePointsOf(zitemgroup* piece);
void resolveTypeOverlap(zdoc_tag* doc, const zRubberParams* params, zitemgroup* p, zitemgroup* q);
bool isNarrowPiece(const zitemgroup* piece, float width);
// The loser less the winner grown by the trim gap: the first remaining loop
// is returned, every further loop becomes a piece after the loser.
zitem* trimAroundPiece(const zRubberParams* params, const zitemgroup* winner, zitemgroup* loser, bool slotted);
// The absolute area the loops of the outline enclose (holes taken off).
float outlinearea(const zitem* items);
// Loops of two merged pieces besides their largest: those that the largest
// outlines a and b cross are cut into their parts inside and outside them
// and set aside, loops that still cross each other are replaced by what
// they share, and the parts set aside follow.
void rejoinMergedLoops(const zitem* a, const zitem* b, std::vector<zitem*>* loops);
// The loops the outline crosses leave the list: their parts inside it, then
// those outside it (split directly where neither combination gives a loop).
std::vector<zitem*> cutLoopsByOutline(const zitem* outline, std::vector<zitem*>* loops);
// The outline's parts outside the piece and the piece's parts inside the
// outline, split at their crossings, formed into loops.
void splitByOutline(const zitem* outline, const zitem* piece, std::vector<zitem*>* loops);
