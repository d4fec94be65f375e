// Face geometry of the 3D editing tools: how far a face's items reach along
// a line through a point, which items of a chain lie on other items, runs of
// a chain by kind, and the turning and boxing of 3D directions and boxes.
#pragma once

#include "core/fold/matrix3d.h"

struct zitem;
struct zitemtree;
struct zfoldface;
struct zitemgroup;
struct zfolddesign;
struct zpaneledge;

// The nearest and farthest crossings of the line through the point along
// the direction (reaching the items' width plus height both ways) with the
// items, as signed positions along the direction from the point: 1. With
// no crossing and a positive tolerance the starts of the items within the
// tolerance of the line stand in: 2. Nothing: 0, low 1e10 and high -1e10.
int itemdepthrange(const float point[2], const float direction[2], const zitem* items, float tolerance, float* low,
                   float* high);
// The same with the point and direction in the scene, taken into the
// face's flat coordinates through its placement; with a line given, also
// the line from the low to the high position (the caller frees it).
int depthrange3d(const float point[3], const float direction[3], const zfoldface* face, float tolerance, float* low,
                 float* high, zitem** line);
// Marks each item of the chain whose start (the end of the item before it
// for all but the first), end and middle lie within 0.01 of the tree's
// items, and unmarks the others; the number marked.
int markcoincidentitems(zitem* chain, zitemtree* tree);
// The chain split into runs of items of one kind byte, each run a group of
// its own in chain order (a closed chain whose last and first runs share
// their kind is one run); the items move into the groups.
zitemgroup* splitbykind(zitem** chain);
// Both chains split into runs by kind; each run of kind 1 of the first is
// linked (through the groups' user pointers, both ways) to the first run
// of kind 1 of the second not yet linked that has the same two ends,
// within 0.005, either way round. The items move into the groups; the
// number of links.
int pairkindruns(zitem** first, zitem** second, zitemgroup** firstruns, zitemgroup** secondruns);
// For every pair of edges (i before j) the quadrilateral from edge i's
// start to its end, to edge j's start and to its end (j's ends taken the
// other way when the two joining sides would cross), its items shorter
// than 0.005 dropped and turned counter-clockwise; one group a loop, in
// pair order. None for fewer than two edges.
zitemgroup* pairquads(const zpaneledge* edges, int count);
// Cuts the group's chain at its sharpest bulge while it strays more than
// the tolerance from its chord: the bulge is the apex of a window a fifth
// of the chord long standing out beyond the window's two ends, and the cut
// is made only for a bulge above 0.2 of the tolerance when no fold of the
// face runs along the chain. Both parts (the second a new group after the
// first) are cut again in turn. True when a fold running along a part
// stopped a cut.
bool splitbybulge(const zfolddesign* design, const zfoldface* face, float tolerance, zitemgroup* group);
// The normal turned by the rotation: two unit vectors across it (from the
// x axis, or the y axis when that cross product is shorter than 0.2) are
// turned and crossed again.
void turnnormal3d(const zmatrix3d& rotation, const float normal[3], float out[3]);
// The scene extent (minimum x, y, z, then maximum) of a box placed by the
// transform: its centre placed, plus the absolute turned half sizes.
void boxaround3d(const zmatrix3d& transform, const float box[6], float extent[6]);
// True when x and y overlap by more than 0.005 both ways (z is not looked
// at); extents as minimum x, y, z then maximum.
bool boxesoverlapxy(const float a[6], const float b[6]);
