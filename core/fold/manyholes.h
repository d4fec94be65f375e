// Faces with many holes cut into strips: a ring along the face's edge, cut
// in two halves, and the inside cut by vertical chords through as many holes
// as possible, so that each piece is cheap to fill and mesh. Every line added
// is straight, rule type 14.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemgroup;
struct zitemtree;
struct zholesec;

// The face group's outline becomes the first ring half; the other pieces
// follow it in the group chain, each with the face's tag.
void splitmanyholeface(zholesec** holes, zitemgroup* face);
// Holes that share an edge become one (at most three passes).
void mergeadjacentholes(zholesec** holes);
// The x positions of the vertical cuts, ascending: where most holes overlap
// in x, at most a tenth of the hole count (and 25).
int holecutpositions(const zholesec* holes, std::vector<float>* positions);
// The closed chain cut along the chord from a to b: the chain keeps a..b,
// the loop b..a is returned; each closed by its chord (rule type 14).
zitem* cutloopbychord(zcoord_tag a, zcoord_tag b, zitem** chain);
// The piece cut along the longest inside stretch of the vertical line
// between two of its crossings with the loop; the second piece, or none
// when the line does not cut it. The companion chain gets a vertex at both
// chord ends.
zitem* cutloopbyline(const zitem* line, const zitem* loop, zitemtree* looptree, zitem* companion, zitem** piece);
// The hole stays clear of the offset outline, or crosses it with a vertex
// outside it.
bool holecrossingsok(const zitem* offset, zitemtree* offsettree, const zitem* hole, zitemtree* holetree);
// Points within 0.005 of one another dropped, the rest sorted by their
// position along the chain (written to positions).
void sortpointsalongchain(const zitem* chain, std::vector<zcoord_tag>* points, std::vector<float>* positions);
