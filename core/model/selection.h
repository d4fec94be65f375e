// The current selection of the front end and the selection errors of a
// document.
#pragma once

// With kind 0 the number of items in the selection lists; otherwise the
// number of entries of that kind in the current document's selection-error
// list.
void countselected(int kind, int* count);
