// Offsets of a closed chain by the rules of its items: cuts, creases and the
// outside varnish rule each at their own distance from the die lines.
#pragma once

#include <vector>

struct zitem;

// Arcs of positive radius under the limit plus 0.005, positive sweep and
// under a fifth of the chain's length become straight lines.
void straightenbleedarcs(zitem** chain, float limit);
// The offset of a flagged item (second code 1) relative to the base d1: d2
// for cuts, d4 for rule 85, d3 for the others; unflagged items 0.
float perruleoffset(const zitem* item, float d1, float d2, float d3, float d4);
// Replaces the closed chain by its per-rule offset; unchanged when every
// item's offset is 0.
void perrulebleedoutline(zitem** chain, float d1, float d2, float d3, float d4);
// The run appended to the list, replaced by its offset copy when that copy
// keeps more than a fifth of the run's length (plus 0.1).
void addoffsetrun(zitem** run, std::vector<zitem*>* runs, float offset);
// Joins the end of a to the start of b: at a crossing near the joint, by
// extending their end items, else by a straight bridge. False when both
// runs were freed (the joint could not be made clean).
bool joinruns(zitem** a, zitem** b);
// Cuts the chain at its crossing with the line (away from the line's ends):
// with first set the crossing farthest along the line ends the chain and
// starts the line, else the nearest starts the chain and ends the line.
// False when the chain came out empty.
bool cutchainatline(zitem** chain, zitem* line, int first);
std::vector<zitem*> copyrunlist(const std::vector<zitem*>& runs);
void freerunlist(std::vector<zitem*>* runs);
// With three runs or more, a short run between two longer ones whose ends
// lie apart by less than 1.2 r becomes one straight item across the gap.
void dropshortruns(std::vector<zitem*>* runs, float r);
// Joins every run to the next, cyclically; true (the list freed and emptied)
// when a run vanished.
bool joinrunring(std::vector<zitem*>* runs);
// True when the items of a whose midpoints lie within the tolerance of b
// make up more than 0.8 of a's length.
bool chainmatches(const zitem* a, const zitem* b, float tolerance);
