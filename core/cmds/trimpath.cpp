// Trims against a path: each item is split at its crossings with a chain
// and the pieces on the requested side of it are kept.
#include "core/cmds/trims.h"

#include "core/lang/message.h"

void trimagainstpath() { setmsg("UILUND"); }
