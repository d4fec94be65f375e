// Centre segments between facing edges of outlined strokes, for single-line
// etch and text paths, with the two probes the clean-up shares.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;

// The segment midway between the edges a and b of a stroke over the stretch
// where they overlap (a copy of a with the centre geometry and rule type
// 18), or none. w is the tool width, d the widest stroke handled; best is
// the smallest separation accepted so far for a, lowered by an accepted
// pair. With an outline tree the centre must stay inside the outline.
zitem* centrelinebetween(const zitem* a, const zitem* b, float w, float d, zitemtree* outline, float* best);
// True when an outline item crosses the segment more than the margin from
// both of its ends; the crossing point is given.
bool findinnercrossing(const zitem* segment, zitemtree* outline, float margin, zcoord_tag* point);
// Whether findinnercrossing finds a crossing, without looking further.
bool crossesoutlineinside(const zitem* segment, zitemtree* outline, float margin);
// True when the items run one into the other along their list, end to start
// within 0.005, turning by at most 15 degrees at every joint.
bool smoothjoin(const zitem* p, const zitem* q);

// Whether a point lies inside the outline tree, as pointinlooptest answers
// it (1 inside, 2 outside, 0 on it). While an outlinerunindex of that tree
// is in place only the runs of the outline that can wind around the point
// are wound, instead of every run of the whole outline.
int outlinepointtest(zcoord_tag p, zitemtree* outline, float tol);
// The extents of the outline's runs, while an outlinerunindex of that tree
// is in place and every run of it is closed (false otherwise). A point the
// indexed test does not find outside lies within tol of one of them, and a
// segment whose middle winds inside a run leaves that run's extent only by
// crossing it.
bool outlineclosedrunextents(zitemtree* outline, std::vector<zsize_tag>* out);
// Whether the indexed outline answers are checked against plain ones
// (QB_OUTLINERUNS_CHECK=1), for the searches that lean on them.
bool outlinerunscheck();

// The runs of connected items of an outline tree, each in a tree of its
// own, with their extents in a grid; made for one centre-line path.
class outlinerunindex {
 public:
  explicit outlinerunindex(zitemtree* outline);
  ~outlinerunindex();
  outlinerunindex(const outlinerunindex&) = delete;
  outlinerunindex& operator=(const outlinerunindex&) = delete;
  struct impl;

 private:
  impl* impl_;
};
