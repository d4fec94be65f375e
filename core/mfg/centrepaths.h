// Single-line paths along the middle of outlined strokes, for etching and
// single-line text: the clean-up and joining of centre segments and the
// path of a whole outline. Chains are item lists, one per entry.
#pragma once

#include <vector>

struct zitem;
struct zitemtree;

// The single-line path of the outline items (the list is only read) for a
// tool of width w; every item of rule type 18.
zitem* centrelinepath(const zitem* outline, float w);

// Pieces lying along one another fused, with tolerances growing pass by
// pass; adjacent pieces only unless all pairs are asked; the final pass
// also folds short pieces into their neighbours.
void mergecentrelines(zitemtree* outline, bool finalpass, float w, bool allpairs, zitem** list);
// Short chains that only shadow a longer chain are deleted.
void dropshadowchains(std::vector<zitem*>* chains, float w);
// Open ends pulled back so that the tool stays inside the outline.
void trimpathends(zitemtree* outline, std::vector<zitem*>* chains, float w);
// Chain ends linked into longer paths by the best connections.
void joinpathends(zitemtree* outline, std::vector<zitem*>* chains, float w);
// Open ends run on to a nearby chain.
void connectdanglingends(zitemtree* outline, std::vector<zitem*>* chains, float w);
// Whether a candidate connection clashes with one chain: two crossings
// away from its ends, a meeting strictly inside it, or (with the tangent
// flag) a single meeting away from the chain's open ends where the two run
// too tightly curved or too nearly alike.
bool crosseschain(const zitem* item, const zitem* chain, float w, bool tangentflag);
// While on, the joins and the all-pairs merge take every pair afresh at
// each step instead of their indexes, the running on of dangling ends
// tries every chain and the final merge pass measures every pair: the
// plain searches the indexed ones must agree with, for tests.
void setplaincentresearch(bool on);
bool plaincentresearch();

// Nearly straight arcs become lines; line lengths refreshed.
void straightenflatarcs(zitem* list);
// Arcs longer than the limit split at their middle.
void splitlongarcs(zitem* list, float limit);
// Section begin and end items removed and freed.
void stripsectionitems(zitem** list);
// Items of rule type 99 removed and freed; the last item kept.
zitem* droprule99items(zitem** list);
// The small isolated closed shapes taken out of the list; their inward
// rings returned.
zitem* smallloopcontours(zitem** list, float w);
