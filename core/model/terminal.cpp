#include "core/model/terminal.h"

zterminal gterminal{};

void getmousemode(int* mode) { *mode = gterminal.mousemode; }

// The console has no window message queue: input waits only when the
// command layer says so.
void inputpending(int* pending) { *pending = gterminal.inputwaiting != 0 ? 1 : 0; }

void getscreentextsize(float* size) { *size = gterminal.screentextsize; }
