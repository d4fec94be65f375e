// A narrow rubber region whose inner outline falls apart into several
// loops is built piece by piece: every stretch of the outer outline goes to
// the inner loop it faces, and each inner loop gets the part of the outer
// outline that belongs to it, closed into an outline of its own.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemgroup;

struct zrubberpiece {
  zitem* outline;
  zitem* inner;
  zitemgroup* runs;
};

// O and S are consumed; the array holds one entry per inner loop.
int splitRegionPieces(zitem* outer, zitem* inner, zrubberpiece** pieces);
void freeRegionPieces(zrubberpiece** pieces, int count);
// Strips of neighbouring pieces whose outer edges cross are joined; when
// any were, the pieces' outlines are replaced by one per remaining strip
// and moved to the outline list.
void mergeSplitStrips(zitemgroup* strips, zitemgroup** outlines, zitemgroup** pieceoutlines);
void splitLongItems(float length, zitem** chain);
