// The sections of the ejection rubber of a manufacturing document and the
// numbering of its pieces into elements of identical shape.
//
// "RUBBER" holds one section "RT<t>" per rubber type, each holding the pieces
// "R<k>N<n>" (an optional group letter last); the element number n lives only
// in the piece names and runs on from one type to the next. The plastic
// cover's pieces are in "RCOVER:COVER".
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitemtree;

struct zRubberElmt {
  int16_t rtindex;     // 0-based rubber type (the cover type for cover elements)
  int16_t count;       // pieces of this shape
  float dx;            // extent of the element's first piece
  float dy;
  zitemtree* elmt;     // the element's first piece
  int32_t group;       // 1 for A (and for no letter) ... 26 for Z
};

// Children of "RUBBER" numbered at or above this are no type sections.
constexpr int kRubberTypeNumberLimit = 14900;

// The type number t of a piece: from its parent "RT<t>", else its
// grandparent; 0 when neither reads.
int rubbertypeofelement(const zitemtree* piece);
// The largest t among the type sections; 0 when none.
int maxrubbertype(zitemtree* rubber);
// The 0-based index of the first type whose profile is 3 (the plastic
// cover); -1 when the type variables run out first.
int rubbercovertype(zdoc_tag* doc);
// Names the piece of that item number with its provisional number m,
// keeping its group letter.
void markrubberelement(zitemtree* typesection, int itemnumber, int m);
void markrubberpiece(zitemtree* piece, int m);
struct zRubberElmt;
// Provisional names become final element numbers first + 1, first + 2 ...
// in record order.
void numberrubberelements(zitemtree* typesection, int first, const zRubberElmt* records, int count);
// Numbers every piece and lists one record per element (an array to free
// with freerubberelmts); none and count 0 without rubber types.
zRubberElmt* igetRubberElmts_impl(zdoc_tag* doc, int* count);
void freerubberelmts(zRubberElmt** records);
// The section RUBBER:RT<i + 1>, made at the first free hundred of "RUBBER"
// when missing; none without "RUBBER".
zitemtree* getrubbertypesection(zdoc_tag* doc, int typeindex);
// Records the type sections after index a in the open undo step, each as a
// whole node: before a change its old state with all it holds, after the
// change the node as it now stands; 0 when a recording failed.
int undorubbertypes(zdoc_tag* doc, int typeindex, bool after);
// Once the same type sections are recorded in both states: the snapshots
// recorded since the mark inside them are dropped (the whole nodes hold
// them).
struct zundosnapmark;
void dropsnapsbelowtypes(zdoc_tag* doc, int typeindex, const zundosnapmark& mark);
// Renumbers when any piece lacks its element number. A check that found
// every name complete is remembered with the document's undo state and the
// shape of its type sections, and answers again while neither moved.
void ensurerubbernumbers(zdoc_tag* doc);
// The remembered check forgotten (after the rubber code renamed elements).
void forgetrubbernumbers();
// Numbering remembers, per type section, the records it last made, and uses
// them again while the section's edit stamp and every piece's name stand;
// this forgets them, so that the next numbering compares every piece.
void forgetrubberruns();
