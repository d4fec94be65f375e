// The journal, trace and file channel commands come with later work; their
// owner replaces this stub.
#include "core/lang/corefiles.h"

#include "core/lang/message.h"

void closecorefiles() { setmsg("NOTIMP"); }
