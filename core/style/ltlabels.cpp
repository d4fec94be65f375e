#include "core/lang/message.h"
#include "core/style/changeservices.h"
void changegroup906(const zenviron*, zitem*) { setmsg("NOTIMP"); }
