#include "core/model/terminal.h"

zterminal gterminal{};

void getscreentextsize(float* size) { *size = gterminal.screentextsize; }
