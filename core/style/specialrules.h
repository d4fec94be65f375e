// Expansion of special rules (rule types 41 to 79) into the plain rules that
// draw and cut them.
#pragma once

struct zdoc_tag;
struct zitem;
struct zsearch;

// Feeds one item (a list of one item, or an empty list to flush) through the
// expansion in the mode (101 full expansion, 102 side bevels only, ...). On
// return the list holds what stands in place of the item; the new first item
// is returned and the last one given in *last. *changed is set when anything
// was expanded or re-coded. With rulelabels set the pending chain ends before
// the item and rule labels are added to *labels.
zitem* expandspecialrule(zdoc_tag* doc, zsearch* search, int mode, bool tackonly, zitem** list,
                         bool* changed, bool rulelabels, zitem** labels, zitem** last);
