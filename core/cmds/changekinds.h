// The change routines of the item kinds that CHAnge hands to the design
// commands: arrows (4), construction lines (9), masks (10), Bezier curves
// (11) and file windows (13). Each reads the command's keywords, changes
// the item in place and leaves a message code on failure.
#pragma once

struct zitem;

void changekind4(zitem* item);
void changekind9(zitem* item);
void changekind10(zitem* item);
void changekind11(zitem* item);
void changekind13(zitem* item);
