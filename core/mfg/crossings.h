// Cutting the items of two section trees where they cross, in place, so that
// every piece lies wholly inside, outside or on the other tree's loops; and
// the small preparations around that step (straight Beziers made lines, the
// doubled bridge lines between holes and their outer loops marked).
//
// A cut item keeps its place: its leaf becomes an inner node over the item
// and its new pieces, and the pieces follow it in the item list, so tree
// order and list order stay chain order.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/geom/itemintersect.h"

struct zitem;
struct zitemtree;

// Rule type codes of the loop engine.
constexpr int16_t kLoopMark = 30000;          // added while a piece is being classified
constexpr int16_t kLoopMarkLimit = 2767;      // codes from here on are never marked
constexpr int16_t kHoleBridgeCode = 99;       // straight lines joining a hole to its outer loop
constexpr int16_t kDoubledBridgeCode = 32767; // a hole bridge with its retrace
constexpr int16_t kHoleBridgePointage = 32767;

// Both trees' items cut at their crossings within the margin, every piece
// (and every item met) marked.
void intersecttrees(zitemtree* a, zitemtree* b, float margin);
void intersecttreesdefault(zitemtree* a, zitemtree* b);
// As intersecttrees with the margin 0.005, a pair of marked items both
// shorter than 0.1 skipped; returns the crossings found and stops descending
// at the limit.
int intersecttreeslimit(int limit, zitemtree* a, zitemtree* b);
// As intersecttreeslimit without the skip, and straight lines lying along
// each other cut at the ends of their common stretch; pieces are marked
// (only when cut when the limit is above 100).
int intersecttreesoverlap(int limit, zitemtree* a, zitemtree* b);
// Type 0: both trees' items cut, unmarked; 1 to 4: the items of b only, of
// rule type code 1 (types 1, 2) or 1 and 14 (3, 4); types 2 and 4 give the
// pieces pointage 2.
void intersecttreestyped(zitemtree* a, zitemtree* b, float margin, int type);
// Whether any pair of items crosses (stops at the first).
void treescross(zitemtree* a, zitemtree* b, bool* found);
// The crossing points appended to the table while its count stays at most
// the maximum less 3.
void collectcrossings(int maximum, zitemtree* a, float margin, zitemtree* b, zcoord_tag* table, int16_t* count);

// The leaf's item cut at the first parameters of the table (mark modes: 0
// none, 1 every piece and an item left whole, 2 the pieces of a cut).
void splitleafitem(const intentry* table, int count, int markmode, zitemtree* leaf);
// The same without bridges and marks; with the flag the pieces of a cut get
// pointage 2.
void splitleafitemcoded(const intentry* table, int count, bool codeflag, zitemtree* leaf);
// The two parameters of every entry swapped, entries ordered by the new
// first parameter (equal ones keep their order).
void swapcrossings(intentry* table, int count);
// Straight Bezier items replaced in place by lines with their codes.
void straightenbeziers(zitem** list);
// Pairs of hole bridge lines that run back over each other get the doubled
// bridge code.
void markretracedbridges(zitem* list);
