// Curved fold lines prepared for the solver: the counts of their points
// and the merging of short items.
#pragma once

#include <cstdint>
#include <vector>

struct zitem;
struct zfold;
struct zfolddesign;

struct zcurvepoint {
  float x = 0, y = 0;
  int16_t rule = 0;            // rule type of the item that ends here (0 for style 255)
  float solver[6] = {};        // the solver's own values
};
struct zcurvesection {
  int32_t wanted = 4;          // points wanted, at least 4
  int32_t allocated = 0;
  zcurvepoint* points = nullptr;  // allocated + 1 entries (malloc)
  float ends[4] = {0, 0, 0, 0};   // start x, y, end x, y
};
// The curved-fold record of a fold of kind 1 or 3: its sections, and for
// folds of kind 1 the sections of the other side.
struct zcurvefoldrec {
  int32_t count = 0;
  zcurvesection* sections = nullptr;  // new[]
  zcurvesection* other = nullptr;     // new[] or none
  int32_t total = 0;
  // Of a master segment: the straight lines through the points of the
  // first and of the other side (owned). Its whole curve stays as drawn:
  // the bends are laid along its arcs.
  zitem* line = nullptr;
  zitem* otherline = nullptr;
};
zcurvefoldrec* newcurvefoldrec(int sections, bool otherside);
void freecurvefoldrec(void** slot);

// The curved fold's line: of a master segment the whole curved fold, else
// its own items.
zitem* curvelineof(const zfold* fold);
// Every curved fold (kind 1 or 3) of the fold list and the mate-fold list
// given its record: one section between each two places along its line
// where a segment of it starts or ends. A record whose sections end where
// they did keeps its counts.
void makecurvefoldrecords(zfolddesign* design);
// The part of the chain between the points nearest to a and b, running
// from a to b (copies).
zitem* trimchainbetween(const zitem* chain, const float a[2], const float b[2]);
// Mode 1: the point arrays of the curved folds' sections, the straight
// lines through them replacing the fold's line (kept in the record for a
// master segment); mode 2 the same for the other side.
void curvefoldpoints(zfolddesign* design, int mode);

// The point count a curved fold's section wants: 8 for a classified fold
// (b not 0), else the chain length over the step; at least the number of
// items; then kept within 4..60.
int curvewantedcount(int b, float length, float step, int items);
// Items shorter than a absorbed into their neighbour of the same rule type
// (never rule type 99; the absorbing item not of rule type 14 or 3) when
// the absorbing item, stretched over both, passes within b of their joint.
void mergeshortitems(zitem** items, float a, float b);
// The wanted point counts of the curved folds' sections (the fold list and
// the mate-fold list) from their lengths; b is the solver's classification
// (0 without solver data).
void curvefoldsegcounts(zfolddesign* design, int b);

struct zdoc_tag;
struct zholesec;
struct zitemlistnode;
// One chain record per item list, in order: a copy of the list merged and
// closed within 0.01.
zholesec* chainsfromlists(const zitemlistnode* lists);
// The records without an extent get one (a tree over their items).
void ensurechainextents(zholesec* chains);
// The run of the curved fold's stored points (counted over its sections)
// that a segment covers: the points nearest its two ends, in order; -1 and
// -1 without stored points.
void foldpointrange(const zfolddesign* design, zfold* fold, int* first, int* last);
// Straight lines of the rule type through the stored points of the run of
// the segment's curved fold; none for fewer than two points.
zitem* pointrangeitems(const zfolddesign* design, zfold* fold, int rule);
// Fold items cut near the ends of other folds, and on both sides of sharp
// joints, so that the faces meeting there can bend apart.
void refinefoldends(zfolddesign* design);
// The curved folds of the design given their points again after the
// solver's pairing of the two sides, and the segments their lines.
void rebuildcurvefolds(zdoc_tag* doc, zfolddesign* design);
// The faces on both sides of every curved fold with points take a corner at
// each of its points where their outline runs along the fold (a one-sided
// fold leaves them flat); a changed outline is refilled and passed to the
// copies. With asitems (one list a face, in face-list order) the edges
// along the folds are looked for among those items instead of the
// outlines'; the rule types stay the outlines'.
void rebuildcurvefaces(zdoc_tag* doc, zfolddesign* design, const std::vector<zitem*>* asitems = nullptr);
// The faces' outlines taken as cuts (every item but the cuts, construction
// lines, rules 102, 105 and 261 and, on a face whose graphics hold one,
// 107, copied as rule type 1) for rebuildcurvefaces.
void outlineascuts(zdoc_tag* doc, zfolddesign* design);
