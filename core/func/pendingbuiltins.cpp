// Function families whose bodies come with later work. Each answers
// "NOTIMP" through the dispatcher; a family's own file replaces its stub
// here (delete the stub, keep the declaration in builtins.h).
#include "core/func/builtins.h"
#include "core/lang/message.h"

void numbertextfunction(int) { setmsg("NOTIMP"); }

