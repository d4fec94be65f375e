// Piece face outlines and inner runs brought onto the whole design's fold
// and tear lines, so that a piece's edges meet its folds exactly and its
// faces join those of the other pieces without slivers.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;

// Ends of straight items of the chain lying within 0.015 of a fold line of
// the design (and, when tear lines are given, of a tear line item of rule
// type 0) are moved onto it; an end shared with the neighbouring item
// moves with it. The number of ends moved.
int fitchaintofolds(const zfolddesign* design, const zitem* tearlines, zitem* chain);
// The inner items regrouped into runs (ends within 0.005), each fitted to
// the design's folds and, when the outline encloses an area, clipped to it;
// runs left empty are dropped and the rest joined into one list again.
void fitrunstopiece(zdoc_tag* doc, const zfolddesign* design, const zitem* outline, zitem** inner);
// What a new face derives from its outline and inner items rather than
// keeps: no cached outline copy, the rule-107 mark of its inner items, and
// the flag that has its display data built afresh.
void setupfacederived(zfoldface* face);
