// Items drawn as selected on the views of shown documents.
#pragma once

struct zitem;

void highlightitems(zitem* chain);
void highlightnewitems(zitem* chain);
// Draws the temporary display lists again (mode 0 removes highlighting).
void redrawtemplists(int mode);
