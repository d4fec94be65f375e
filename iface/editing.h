// Exported services of selected-item lists, the paste buffer and the removal
// of zero-length rules.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zselitemref;

// Copies the references from the skip-th on, at most count of them when
// count is positive; returns how many.
int icopyselitemlst(zselitemref** out, const zselitemref* list, int count, int skip);
// Returns the list to the pools and clears the head; returns its address.
zselitemref** idelselitemlst(zselitemref** list);
// Counts the rules shorter than 0.005 of the working section; with the flag
// they are deleted. 0 without a document.
int iDeleteZeroLength(zdoc_tag* doc, int flag);
// The last item number of the paste buffer, 0 when there is none.
int igetlastpasteitem(zdoc_tag* doc, zview_tag* view);
