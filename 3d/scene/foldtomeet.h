// Fold to meet: the angle of a fold (or two) that brings a moving edge onto
// a target edge, solved from the picks of the fold-to-meet tool, and the
// splitting of vectors about a fold axis the solver works with.
#pragma once

struct zdoc_tag;

// The vector split about the unit axis: its perpendicular rest (unit when
// longer than 0.005) with its length, and the cosine and sine of its angle
// to the axis (1 and 0 for a vector of 0.005 or shorter).
void axisparts(const float v[3], const float axis[3], float* perplen, float perp[3], float* c, float* s);
// The direction across the axis of an edge (ends e1, e2) about the axis
// through p along the unit axis: the perpendicular of the first end when
// both ends stand off the axis alike, else that of the edge itself.
void edgeaboutaxis(const float e1[3], const float e2[3], const float p[3], const float axis[3], float perp[3],
                   float* c, float* s);
// 1 when a is a whole multiple of b (within 0.001), else 0.
int ismultipleof(float a, float b);
struct zitem;
// The items of the chain whose end is not the next item's start (within
// 0.005), the last compared with the first.
int countchaingaps(const zitem* chain);

// Solves and applies the fold-to-meet picks with undo: 0 done, -4 picks
// incomplete, -2 picks not on one design, -3 an edge along a fold axis.
int foldtomeet3d(zdoc_tag* doc);
