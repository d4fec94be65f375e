// The one-up switches of a layout document. A layout keeps no switch per
// one-up yet and nothing in the program turns one off, so every one-up is
// on: selections and output take them all, and picks are never lifted.
#include "core/mfg/oneupflags.h"

bool oneupflagged(zdoc_tag* /*doc*/, int /*index*/) { return false; }
