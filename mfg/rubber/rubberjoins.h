// Trimming, joining and splitting rubber pieces by hand: the shared
// geometry of the edits that change a piece's outline near a clicked point.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zitemtree;
struct zrubbercontext;

// The line or arc of the list nearest the point, with its foot there.
const zitem* nearestrubberline(const zitem* list, zcoord_tag p, zcoord_tag* foot);
// The unit tangent of a line or arc item at a point on it.
zcoord_tag rubbertangentat(const zitem* it, zcoord_tag p);

// A copy of the waste region holding the element's inside point (clamped
// into the sheet), else of the one-up outline holding it strictly inside;
// none when neither does.
zitem* findwasteregionof(const zrubbercontext* layout, const zitem* element);

// The outline of piece A run on to piece B (kind 2, a trim: B kept clear by
// the extra gap) or joined with it (kind 1) through the gap between their
// facing edges nearest the point. A's type comes from its own section or
// else from the type element; B may be loose items (belement none). The
// pieces are opened at their facing edges and closed by connecting lines;
// an outline that then runs out and back on itself is rebuilt from the
// longer open piece closed along the region. None when the edges do not
// face each other or the connections leave the region.
zitem* bridgeRubberPieces(zdoc_tag* doc, int kind, zcoord_tag p, float d, float extragap, const zitem* a,
                          zitemtree* aelement, zitemtree* typeelement, const zitem* b, zitemtree* belement,
                          const zitem* region);
// A and B united when they overlap, bridged when they lie near each other.
zitem* joinRubberPieces(zdoc_tag* doc, const zitem* a, zitemtree* aelement, zitemtree* typeelement,
                        zitemtree* b, zcoord_tag p, float d, const zitem* region);

struct zjoinpieces {
  zitemtree* a;
  zitemtree* b;
  zitemtree* third;          // the mirror partner joined as well, or none
  uint8_t thirdjoined;       // 1 when A was the symmetric piece
  ztransform_tag mirror;
};
// The two pieces nearest the point joined into one outline, their split
// lines and separators carried over; none without two joinable pieces.
zitem* findJoinPieces(zdoc_tag* doc, int congruent, float d, zcoord_tag p, zjoinpieces* out);

// The two split edges across the piece at the point: the first from its far
// end to its near end, the second from its near end to its far end. The
// piece is the given outline, else the rubber element nearest the point
// (given out). None without a piece or a far side.
zitem* getRubberSplitLines(zdoc_tag* doc, float d, int square, float w, const zitem* piece, zcoord_tag p,
                           zitemtree** element);
// The pieces the split edges cut the outline into, as a list of loops.
zitemgroup* cutBySplit(const zitem* split, const zitem* outline);
// The copy of the element at each placement (found by its extent's corner
// and its items) deleted; a member of a group section stands for itself.
void deleteCongruentCopies(const zitemgroup* placements, zitemtree* parent, zitemtree* typesection,
                           const zitem* items);
// The outline crosses the outline of any of the groups.
bool crossesAnyGroup(const zitem* outline, const zitemgroup* groups);
// P lies mostly (two thirds of its length and more) within 2 of Q.
bool mostlyAlong(const zitem* p, const zitem* q);
// The type section of a piece: its parent, or its grandparent when the
// parent is no type section.
zitemtree* rubbertypesectionof(zitemtree* piece);
// A copy of the element's outline: its lines, arcs and curves (the curves
// as the arcs and lines that follow them), none of rule type 99.
zitem* pieceoutline(zitemtree* element);
// New pieces (groups of 0-based type index in uservals[0]) given their
// separators and stored inside the open rubber edit; the type sections from
// the index on renamed and recorded. With splitedges their items of codes
// below 220 become split edges (221, pointage 0) after the separators.
void storerubberpieces(zdoc_tag* doc, zitemgroup* pieces, int from, bool splitedges = false);
// A new piece group of the 0-based type index, its extent computed.
zitemgroup* newrubberpiece(zitem* items, int typeindex);
// The pieces (each of the type index in uservals[0]) at every placement:
// moved, joined, turned counter-clockwise and given the split lines and
// separators; a piece crossing one made before is left out.
void placesplitpieces(const zitemgroup* placements, const zitemgroup* pieces, const zitem* splits,
                      const zitem* separators, zitemgroup** made);
// The piece's items rebuilt from the settings of one type number (1-based)
// for those of another, as the stored types and selections give them.
void retypepiece(zdoc_tag* doc, int from, int to, zitem** items);
