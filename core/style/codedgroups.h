// Coded print colour groups: a colour section whose code ends in a digit
// other than 0 asks for its texts to be fitted to the built-in font, so that
// the group prints the same wherever the design's own fonts are missing.
#pragma once

struct zdoc_tag;
struct zitem;

// Every outermost section start of class 1000 to 1999 in the list whose
// code's last digit is not 0: the texts up to its matching section end are
// moved to the built-in font keeping their width ("Standard text 012345"
// measured in both). The list keeps its items and order.
void fitcodedgroups(zdoc_tag* doc, zitem** list);
