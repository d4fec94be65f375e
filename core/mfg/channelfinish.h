// Finishing of the merged outlines of a steel counter's channels: runs of
// small arcs fitted by one arc, the clearances of cut rules taken out,
// notches removed and corners rounded, so that the milling cutter can run
// the outline.
#pragma once

#include <vector>

struct zitem;
struct zitemtree;
struct zcounterparams;

// Each pair of neighbouring items of which one is shorter than the limit
// becomes one arc through the pair's start, its half-way point and its end,
// when the pair's inner points lie within the tolerance of that arc; the
// chain is merged afterwards.
void smoothshortitems(zitem** items, float limit, float tolerance);

// The outline finished against the cut rules of the tree: what is left of
// it, one closed item list per loop (none when the cut clearances take it
// all or leave only pieces shorter than the shortest channel). The outline
// is consumed.
std::vector<zitem*> finishchanneloutline(const zcounterparams* p, zitemtree* cuts, float minchannel,
                                         zitem* outline);
