// Long automatic rubber pieces and pieces whose outline carries marked
// stretches (rule 99, no rubber boundary) made ready for storing.
#pragma once

struct zitemgroup;

// Loops of split edges only that are thin for their length dropped from the
// piece; true when more than one loop remains.
bool dropThinSplitLoops(zitemgroup* piece);
// dropThinSplitLoops on every piece with a marked item.
void cleanMarkedPieces(zitemgroup* pieces);
