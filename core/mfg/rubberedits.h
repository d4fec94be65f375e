// Services the hand edits of the ejection rubber share: the congruence mode
// of rubber edits, congruent copies of an element in its type section, the
// renumbering after an edit, undo images of the type sections and the
// doubled split lines of a rubber outline.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zitemtree;

// 0 off; 1 same orientation, 2 also mirrored in x, 3 and more all four
// (the start value).
void setrubbercongruent(int mode);
int rubbercongruent();

// One group per copy of the element in its type section, the element itself
// included: user holds the copy's node and uservals[0] its item number,
// transform carries the element onto it. Copies are numbered pieces with an
// extent of the same size (within 0.03) and the same items under one of the
// orientations the mode allows. A group member stands for its group. Mode
// 0, or an element without a shape number, gives the element alone with the
// identity. Free with freeitemgroups.
zitemgroup* congruentrubberelements(zdoc_tag* doc, int mode, zitemtree* elmt);

// Renames the elements of the type sections from RT<k + 1> on (all for k =
// -1) by their shapes, keeping group letters; with record the sections are
// recorded after the change. Drops the document's rubber cut list.
void renamerubberelmts(zdoc_tag* doc, int typeindex, bool record);
// Before-images of the type sections after the index in the open undo step.
void saverubbertypes(zdoc_tag* doc, int typeindex);

// Takes every pair of consecutive straight rule-221 items running between
// the same two points in opposite directions out of the list, frees the
// second of each pair and returns the first ones.
zitem* extractdoublesplits(zitem** list);
// Moves every split line whose start lies on the outline (within 0.005)
// into it, after the outline's items, followed by its reversed copy.
void restoresplitlines(zitem** splits, zitem** outline);

// The rubber cut list of the document: count entries, all 0, in place of an
// earlier one; released with the document or on renumbering.
void setrubbercutlist(zdoc_tag* doc, int count);
void freerubbercutlist(zdoc_tag* doc);

// Steel thickness of an item's rule: a special rule's own width when it has
// one of at least 0.005, else pointage x 0.3556 (0.5334 for pointage 255).
float getrulethickness(zdoc_tag* doc, const zitem* item);
