// Conversion of output items by the output's graphics records (text and
// graphics styles, dimension units and arrow style).
#pragma once

struct zenviron;

// Converts the items of the environment's section by the two graphics
// records; nonzero when anything changed, 0 when neither record is given.
int convertoutputgraphics(zenviron* env, const void* first, const void* second);
