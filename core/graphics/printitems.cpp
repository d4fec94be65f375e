#include "core/graphics/printitems.h"

// Print items live in each design's variables; the process keeps no table of
// its own until the print-item code arrives, so start-up fills nothing here.
void initprintitemtable() {}
