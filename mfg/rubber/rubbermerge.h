// Overlapping rubber pieces made overlap-free before they are finished:
// pieces of one rubber type united, and of two pieces of different types
// one cut back around the other (keeping the trim gap) or absorbed by it.
#pragma once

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
