// The pieces a design comes apart into along its tear lines: the regions
// of its faces numbered, those that still hang together (along an untorn
// fold-type edge, or a fold between their faces) joined under one number,
// regions split along the open folds that cross them, and the pieces kept
// in the design largest first.
#pragma once

struct zfold;
struct zfolddesign;
struct zitemgroup;
struct zregion;

// A and B hang together: a shared stretch of fold rule type (of rule 2 or 8
// within one face) longer than the narrower region's width, whose middle
// lies off the tear chains, or a fold of the design between their faces
// that runs along both. Regions of one face sharing creases get a pair of
// hinge folds each, numbered alike, whatever the answer.
bool regionsjoined(const zitemgroup* chains, const zfolddesign* design, zregion* a, zregion* b);
// Each open fold that crosses a region from outline to outline, its middle
// well inside, splits it in two (the new region right after it); both get
// a fold along the cut, numbered by the count of splits.
void splitregionsatopenfolds(zfold* openfolds, zregion* regions);
// A's folds whose middle lies on B's outline move to B.
void moveregionfolds(zregion* a, zregion* b);
// Takes the fold out of a list linked through the folds' master links.
void unlinkfold(zfold* fold, zfold** list);
// The regions (consumed) numbered, joined, split and stored as the design's
// pieces, largest first; the count of pieces (also `npieces`). Without
// regions the old pieces stay and the count is 0.
int storedesignpieces(zfolddesign* design, zregion* regions, const zitemgroup* chains, zfold* openfolds);
// Frees the design's pieces with their regions.
void freedesignpieces(zfolddesign* design);
// The signed area of a piece: the sum of its regions'.
float piecearea(const zregion* piece);
