// Exported questions about the ejection rubber of a manufacturing document.
#pragma once

#include "core/mfg/rubbersections.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Numbers the rubber pieces into elements and lists one record per element;
// the array is the caller's, to be given back with ifreeRubberElmts. None
// and a count of 0 without rubber types.
zRubberElmt* igetRubberElmts(zdoc_tag* doc, int* count);
void ifreeRubberElmts(zRubberElmt* records);
// Sets the congruent mode of rubber edits: 0 off, 1 moved copies only, 2
// also mirrored about the vertical axis, 3 and more all four orientations.
void isetRubberCongruent(int mode);
// The rubber piece's outline laid flat for nesting, a new list the caller
// frees; changed 1 when it was unfolded or turned. The core's own, so the
// console answers it as the desktop program does.
zitem* iexpandRubberOutline(zdoc_tag* doc, zitemtree* piece, int* changed);
