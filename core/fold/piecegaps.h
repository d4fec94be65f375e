// The outline of a face of a tear-away piece: rule types taken over from
// the face's labelled inner lines, cuts of a tear line fitted to an outline
// edge, and gaps between outline items closed by moving ends or by short
// connector items (102 a plain connector, 105 a tear point that tears when
// the piece comes away).
#pragma once

struct zitem;
struct zfolddesign;

// Every inner item of pointage 3 gives its rule type and pointage to the
// outline item that passes through its midpoint.
void copyinnerlabels(const zitem* inner, zitem* outline);

// The cuts that overlap the edge (by more than 0.05) run the way the edge
// runs, ends beyond the edge brought back to the edge's ends (across the
// edge's normal there, or its radius for an arc), in order along it; the
// others are freed.
void fitcutstoedge(const zitem* edge, zitem** cuts);

// Each gap between an item and the next is bridged by a straight connector
// (105 between two cuts, else 102), after ends lying nearly on the other
// item were moved onto it.
void bridgechaingaps(zitem** chain);

// The gaps of a closed outline closed: ends that meet where the items cross
// near them, short gaps by moving one end, longer ones by a connector (105
// between two cuts, else the rule type of a fold crease within 0.1 of it,
// else a cut). Items that continue one another are merged afterwards.
void closepieceoutlinegaps(const zfolddesign* whole, zitem** outline);

struct zholesec;
// The outline of a piece face: the piece outline (labels taken from the
// inner items) with holes that cross it cut out of it; holes inside it are
// kept, others dropped; the inner items clipped to it. The source outline
// copy is freed.
void fitfacetopiece(zitem** pieceoutline, zitem** sourceoutline, zholesec** holes, zitem** inner);
// Cut gaps of the outline between two inner items lying on it become tear
// points (105) where a tear line of rule type 205 runs through both ends,
// unless the gap lies on a hole or is longer than a tenth of the outline.
void marktearpointgaps(const zitem* tearlines, const zitem* inner, const zholesec* holes, zitem** outline);
// Outline edges (cuts and creases longer than 5) lying along a tear line
// take the tear line's pattern of cuts and bridges; connectors made on the
// way become cuts and the outline's gaps are closed. 1 when the outline
// changed. The tear lines are chains of items of the flat design.
int retracetearlines(const zitem* tearlines, const zfolddesign* whole, zitem** outline);
