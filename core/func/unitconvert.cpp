#include "core/func/builtins.h"
#include "core/lang/message.h"
void convunitsfunction(int) { setmsg("NOTIMP"); }
