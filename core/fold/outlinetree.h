// The items of a flat design that take part in its conversion to 3D: the
// filters that choose them (overlays that are on, section classes, rule
// types) and the outline tree, a private section tree of cleaned copies of
// the design's cut and fold items from which faces are traced.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zseldata;

// The items of the overlays that are on: the item numbers listed in
// "STATE.OVSON$" (overlay x is item int(100 x + 0.1)), else the overlay of
// the print item.
void getoverlayfilter(zdoc_tag* design, int printitem, zseldata* filter);
// The filter of the add-unfolded operation: the section classes of a design
// with solids (mode non-zero) or of an ordinary one, completed by the
// outline item selection.
void makeunfoldedfilter(zdoc_tag* design, zseldata* context, int mode, zseldata* filter);
// Copies of the section's cut and fold items with Beziers expanded, large
// arcs given straight ends, full circles halved and cut ends pulled onto
// fold ends close by; none when nothing qualifies. The caller frees it.
zitemtree* makeoutlinetree(zdoc_tag* design, zitemtree* section);
// The outline tree of items already gathered (the list is taken over and
// emptied): full circles halved, cut ends pulled onto the ends of the fold
// items close by (those are only read) and items left too short dropped;
// none when nothing is left. The tree's items are numbered in doc. The
// lines that close the outline's gaps (taken over when given) are pulled
// with the cut ends and kept as its sub-section "JOINLINES".
zitemtree* outlinetreeof(zdoc_tag* doc, zitem** outline, const zitem* foldends, zitem** joins = nullptr);
// The lines that close the gaps of an outline, in its tree as the
// sub-section "JOINLINES" numbered one above the tree's highest number,
// each a cut (rule 1) of class 2 and mark 0. The list is taken over; the
// new sub-section, none (nothing added) for an empty list.
zitemtree* addjoinlines(zdoc_tag* doc, zitemtree* tree, zitem* joins);
// An arc of radius over 100 and length over 10 (not a full circle) becomes
// a 3-unit straight piece, the arc between and a 3-unit straight piece,
// linked in its place.
void straightenarcends(zitem* item);
// Every full circle of the list becomes two half circles.
void splitfullcircles(zitem* list);
