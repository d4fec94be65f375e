// Plotting styles used as item filters.
#pragma once

struct zplotstyle;

// The plotting style of that name for the selection filter; "UIDSTY" (with
// the STYle keyword shown) when missing.
void findselstyle(const char* name, zplotstyle** style, int* rule);
