// Chain routines the hand edits of rubber share: gap closing, doubled
// chains, re-starting closed chains, the outer loop, connector and
// crossing tests.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zholesec;
struct zitem;
struct zitemtree;
// The two offsets of an open chain, made from its start and from its end,
// as one: either alone when the other is missing, the second when both end
// alike; otherwise, when the second passes through the point half way along
// the first, the longer of the parts before that point joined to the longer
// of the parts after it, else the second. Takes both lists.
zitem* joinbothways(zitem* one, zitem* two);

// A straight item inserted wherever an end and the next start (cyclically)
// lie more than 0.005 and less than the gap apart.
void closeSmallGaps(float gap, zitem** chain);
// The chain runs out and back along itself.
bool isDoubledChain(const zitem* chain);
// A closed chain re-started right after the item whose end, or at the item
// whose start, lies farthest from the point.
void rotateChainFarEnd(zcoord_tag point, zitem** chain);
void rotateChainFarStart(zcoord_tag point, zitem** chain);
// The list replaced by its loop of the largest extent; the other loops are
// returned (none, the list untouched, when no loop forms).
zholesec* splitOuterLoop(zitem** list);
// The line is longer than 1.1 t and its midpoint lies outside the loop,
// farther than t from it.
bool connectorOutside(const zitem* line, const zitem* loop, float t);
// An element of the type sections, other than the two given, crosses the
// outline.
bool crossesOtherElmt(zdoc_tag* doc, zitemtree* outline, zitemtree* skip1, zitemtree* skip2);
// Items with flag byte 101 stretched by the distance at both ends, arcs
// too tight to offset against their bend straightened (mode 2) or marked
// 102, and an open chain given hooks at short end items.
void prepareEdgeForOffset(float x, int mode, zitem** chain);
// The chain offset by x (in halves and quarters when one step fails); an
// open chain both ways round; mode 1 trims back to the tight arcs, mode 2
// straightens them. None when the offset fails.
zitem* offsetEdgeChain(const zitem* chain, float x, int mode);
// The open chain closed by the stretch of the loop from the point nearest
// its end on to the point nearest its start.
zitem* closeAgainstLoop(zcoord_tag point, const zitem* loop, const zitem* open);
// Copies of the element's doubled split lines (the first of each pair) and
// of its items that carry separators.
void getSplitsAndSeparators(zitemtree* element, zitem** splits, zitem** separators);
// Every chain item whose midpoint lies within 0.01 of a die rule takes that
// rule's type and pointage.
void copyDieRuleTypes(zdoc_tag* doc, zitem* chain);
// The items (consumed) as connected chains, in no given order: each chain
// grows at either end by any item meeting it within the tolerance, turned
// round where it meets the wrong way.
std::vector<zitem*> connectedChains(zitem* items, float tol);
// The closed counter loop nearest the point, from the counter lines of the
// one-up layer within the search distance of it or within the element's
// extent: crease end lines spliced in, gaps under 1.3 closed, split edges.
// The distance from the point to the counter lines (1e10 without any).
zitemtree* findCounterLoopNear(zdoc_tag* doc, float r, zcoord_tag point, zitemtree* element, float* distance);
// The chain re-started after its item ending farthest from the point, cut
// where it crosses itself, and every loop it runs out and back to the same
// point on cut out. The number of such cuts.
int removeDetours(zcoord_tag point, zitem** chain);
// The new outline given the old piece's doubled split lines where they
// start at one of its joints, and its separators on the items under them.
void restoreSplitsAndSeparators(zitem** outline, const zitem* splits, const zitem* separators);
// The chains coincide item by item, in either order of travel: item counts
// within 2, lengths within 0.06, every item within 0.02 of the other chain.
bool samechain(const zitem* a, const zitem* b);

// Where points lie against the loops of a chain list (an outline with its
// holes, say), answered as pointinloop with 0.005 answers on a tree of the
// list: 1 inside, 2 outside, 0 on it. The list's runs (items that follow on
// end to start) each get their tree once for many points, and a closed run
// whose extent is far from the point adds no winding and is not walked.
class zlooppoints {
 public:
  explicit zlooppoints(const zitem* loop);
  ~zlooppoints();
  zlooppoints(const zlooppoints&) = delete;
  zlooppoints& operator=(const zlooppoints&) = delete;
  int where(zcoord_tag p) const;

 private:
  struct zrun {
    zitemtree* tree;
    bool closed;
  };
  std::vector<zrun> runs_;
  zsize_tag extent_{1, 0, 1, 0};
};
