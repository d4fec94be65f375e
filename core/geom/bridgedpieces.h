// A bridged rule as plain geometry: the pieces of rule between its bridges
// and nicks, the marks that show each bridge, the gaps themselves on
// request; bridges handed on to the pieces that replace a rule; an arc as a
// closed polygon of tangent lines.
//
// Modes: 0 the marks and polygons lose their rule codes; -1 (and any other
// value) they keep the item's; -2 as -1, and for a bridge style without a
// mark each gap is also given as an item; -3 (kBridgeGapsOnly) the pieces
// alone, the gaps left open and no marks, polygons losing their codes. During the punch command the
// pieces of an arc polygon and the kept gaps of mode -2 are marked by adding
// 10000 and 20000 to their rule type codes.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

struct zbridgedata;

// The closed polygon of tangent lines of an arc: two tangents (three when the
// half sweep exceeds a third of pi) and the chord. None for an arc of radius
// or length below 0.005 or a sweep beyond pi.
zitem* arcpolygon(const zlineitem* arc, int mode);
// The item's pieces, marks and (mode -2) gaps, as a new list in *out; the
// bridge marks are widened by extrawidth. The item is not changed.
void bridgedlines(const zitem* item, int mode, float extrawidth, zitem** out);
// bridgedlines with no extra width; the body of the export ibridgeline.
void bridgeditem(const zitem* item, int mode, zitem** out);
// A copy of the list (flag 0), else the bridged lines of its items in order.
zitem* iGetBridgedLines_impl(int flag, const zitem* list);
// Replaces every line of the list that carries bridges by its pieces (mode
// 0), then turns a closed outline to start after its last break. True when
// a line was replaced.
bool bridgeitemlist(float extrawidth, zitem** list);
constexpr int kBridgeGapsOnly = -3;
// Replaces every line of the list that carries bridges by its rule pieces
// between the bridge gaps (they keep the item's rule codes; an arc drawn as
// its tangent polygon loses them), the gaps measured with the tool width and
// left open; a closed result turned to start after a gap. True when a line
// carried bridges.
bool applybridgegaps(float toolwidth, zitem** list);
// The bridges of the source (its record in explicit form) that fall on the
// target, placed along the target and given their clipped widths.
void projectbridges(const zitem* source, const zbridgedata* sourcerec, zitem* target);
// Cuts the nicks of the source out of the list of items that replace it.
void cutnicks(const zitem* source, zitem** list);
// A closed chain with one or more breaks is turned to begin just after its
// last break.
void rotateatbreak(zitem** list);

// Both rule codes of every item of the list set, its flag byte cleared; line
// items lose their bridge data.
void setlinelistcodes(zitem* list, int secondcode, int typecode);
