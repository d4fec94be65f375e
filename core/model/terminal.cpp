#include "core/model/terminal.h"

zterminal gterminal{};

void getmousemode(int* mode) { *mode = gterminal.mousemode; }

void getscreentextsize(float* size) { *size = gterminal.screentextsize; }
