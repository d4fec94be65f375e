// Items drawn as selected on the views of shown documents.
#pragma once

struct zitem;
struct zview_tag;

void highlightitems(zitem* chain);
void highlightnewitems(zitem* chain);
// Draws the temporary display lists again (mode 0 removes highlighting).
void redrawtemplists(int mode);
// Frees the items the view shows for the time being (drag lines and the
// like); the next redraw no longer shows them.
void releasetempdisplay(zview_tag* view);
