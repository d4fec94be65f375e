// Services of the plot layer that the command windows call; their owner has
// not landed yet.
#include "core/lang/message.h"
#include "korvid/cmdwindows.h"

void setupcurrplot() { setmsg("NOTIMP"); }
