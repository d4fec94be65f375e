#include "core/model/terminal.h"

#include "korvid/cmdwindows.h"

zterminal gterminal{};

// The command windows answer both: the Ctrl state of their last input
// event, and whether user input waits in their message queue.
void getmousemode(int* mode) { getctrlstate(mode); }
void inputpending(int* pending) { pollinterrupt(pending); }

void getscreentextsize(float* size) { *size = gterminal.screentextsize; }
