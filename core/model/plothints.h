// Redraw hints of one front-end call, hung on the current view while the core
// runs (full-redraw flag, damaged extents, items drawn as selected, layout
// flag, front-end words). The layout and operations come with the plot-hint
// code.
#pragma once

struct zplothints;

// Deletes the temporary items of the pending redraw lists.
void iclearrefreshlists();
