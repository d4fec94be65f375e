// The pieces of a Boolean combination of loops: classified against the
// other set's loops (inside, outside, on the boundary), picked by the
// operation into runs of connected pieces, and joined into result loops.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;
struct zholesec;

// Piece classes, held in a piece's item number while it is worked on.
constexpr uint16_t kPieceOnBoundary = 0;
constexpr uint16_t kPieceInside = 1;
constexpr uint16_t kPieceOutside = 2;
constexpr uint16_t kPieceZeroLength = 98;
constexpr uint16_t kPieceDoubledBridge = 99;

// A run of connected pieces (records come from a pool of their own).
struct zpiecerun {
  zitem* items;
  zcoord_tag start;
  zcoord_tag end;
  zpiecerun* next;
};

zpiecerun* newpiecerun();
void freepiecerun(zpiecerun* run);
// Frees every run of the list with its items.
void freepieceruns(zpiecerun** list);

// Classifies every piece of the list against the loops of the tree. With
// keep-inside a piece found inside once stays inside.
void classifypieces(zitemtree* tree, bool keepinside, zitem* list);
// Two straight items running exactly against each other lie across the
// probe from p to q (a slit of the other set).
bool isslit(zitemtree* tree, zcoord_tag p, zcoord_tag q);
// Copies of the pieces of the wanted class (1 or 2) and of the boundary,
// in runs appended to the two lists; kept runs reversed when asked.
void selectpieces(zitem* list, int wanted, bool reverse, zpiecerun** kept, zpiecerun** boundary);
// The general path of a combination: A read, B and its tree used up.
void combinelooplists(zitem* a, zitem* b, zitemtree* btree, int mode, zholesec** out);
// The runs joined into closed loops (records named "H", nesting code 1000,
// each with a tree); both run lists are consumed.
void chainpieces(zpiecerun* kept, zpiecerun* boundary, bool close, bool refit, zholesec** out);
// Off, the joining walks every pair of boundary runs instead of looking
// the pairs up by box (the same loops; for checking the lookup).
void setpiecepairboxes(bool on);
// The last item and the first cancel across the closing point: both go.
// True when the loop changed (or is a doubled circle).
bool dropclosingretrace(zitem** loop);
// Every item but the last ends exactly where the next starts.
void refitrunitems(zitem* items);
