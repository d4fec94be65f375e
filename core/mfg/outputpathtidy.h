// The clean-up an output path gets before it is kept: slivers removed and
// the chain joined into as few items as its geometry allows.
#pragma once

struct zitem;

// Items shorter than 0.005 removed, items that continue one another merged
// (0.005), and a chain whose ends meet closed across its start.
void tidyoutputpath(zitem** chain);
