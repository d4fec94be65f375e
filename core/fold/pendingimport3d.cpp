// The 3D import formats arrive with the fold model's readers. Until then no
// name is one of them: every file goes to the restore, which refuses what it
// cannot read. The owning work replaces this with its own test.
#include "core/fold/foldmodel.h"

bool is3dimportfile(const char*) { return false; }
