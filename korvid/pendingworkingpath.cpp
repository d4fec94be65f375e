// The working path belongs to the plot and prompt commands, whose work has
// not landed yet; their owner deletes this and writes the body in its own
// file.
#include "core/lang/message.h"
#include "korvid/workingpath.h"

void printworkingpath() { setmsg("NOTIMP"); }
