// Long automatic rubber pieces and pieces whose outline carries marked
// stretches (rule 99, no rubber boundary) made ready for storing.
#pragma once

struct zitemgroup;

// Loops of split edges only that are thin for their length dropped from the
// piece; true when more than one loop remains.
bool dropThinSplitLoops(zitemgroup* piece);
// dropThinSplitLoops on every piece with a marked item.
void cleanMarkedPieces(zitemgroup* pieces);

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zrubbercontext;
struct zRubberParams;
struct zRubberType;
struct zRubberTypeSelect;

// Pieces longer than the allowed length (inside or outside the one-ups)
// cut across the strip by slots of the parameters' slot width at positions
// found along their outline; the new pieces follow the piece they came
// from. Nothing is cut while the parameters' extra edge lines flag is off.
void splitLongPieces(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout,
                     const zRubberTypeSelect* sels, int count, const zRubberType* types, int typecount,
                     zitemgroup** pieces);
// Positions along the outline chain where a piece may be cut: opposite the
// bridges of the die edges, near corners and at even spacing, sorted, at
// most 300. The count.
int findSplitPositions(const zRubberParams* params, float maxlength, int corners, const zitem* dieedges,
                       const zitem* outline, const zitem* splits, const zsize_tag* extent, float* positions);
// The position of the outline point nearest the point entered in order,
// unless 300 are held or one lies within 0.005.
void addSplitPosition(zcoord_tag point, const zitem* outline, float* positions, int* count);
// The same, but not beside a neighbour closer than half the spacing, nor
// between two neighbours at most the spacing apart.
void addSpacedPosition(float spacing, zcoord_tag point, const zitem* outline, float* positions, int* count);
// The n-th item (from 1); none past the end.
zitem* nthItem(zitem* list, int n);
// A closed chain with gaps starts after its last gap; others stay.
void rotateChainToGap(zitem** chain);
// A closed chain starts at the item whose start lies nearest the low left
// corner of its extent (the longer of equals).
void rotateToLowCorner(zitem** chain);
// The set-aside holes whose first point lies inside the piece move into it.
void keepPiecesInside(zitemgroup** aside, zitemgroup* piece);
