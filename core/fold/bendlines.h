// Bend lines of a face mesh: the straight lines along which a bent face is
// bent, taken from the rulings of its fold domains, spaced, trimmed to the
// flat region and laddered across large strips.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zfolddesign;
struct zfoldface;

// The bend lines of the face as new straight lines; lines of a domain's
// first and last ruling have pointage 1. Open lines end on the trim outline.
zitem* facebendlines(zfolddesign* design, zfoldface* face, zitem* trim);
// The lines of a curved panel (a face of kind 4) between its two curved
// folds, joining their item ends point by point (the curve ends never),
// kept when their middle lies on the face or more than 0.5 of them does;
// they end on the trim outline.
zitem* curvepanellines(zfolddesign* design, zfoldface* face, zitem* trim);
// Moves each line's end to its farthest crossing with the outline, or 5
// along it when it meets the outline nowhere.
void trimlinestooutline(zitem* outline, zitem* lines);
// The number of bend lines across a bend of the width.
int32_t bendlinecount(float width);
// Writes the bend-line spacing into the face's bend record.
void bendlinespacing(zfolddesign* design, zfoldface* face);
// The spacing the edge-fold pass lays bend lines at: the face's bend-line
// spacing, 60 without a fold-domain table.
float bendlinestep(const zfoldface* face);
// The mesh size of the regions along bends: the spacing when at least 1,
// else 1 (also without a bend record).
float bendregionmeshsize(const zfoldface* face);
// Evenly spaced bend lines between the first and the last, clipped to the
// loop; true when they replaced the bend lines (the spacing then becomes
// their least length over the old line count less one).
bool respacebendlines(zfolddesign* design, zitem* loop, int edgefolds, float* spacing, zitem** lines);
// Leading and trailing lines lying along the loop and lines shorter than 2
// once ended on the loop go; the rest run from loop to loop.
void trimbendlines(zitem* loop, zitem** lines, float tolerance);
struct zitemlistnode;
// A bend line ending inside an item of a strip group moves to that item's
// nearer end and on past the farthest strip item it crosses in its first
// half. When over a third of the lines then run together with the next,
// they go back as they were and each cuts the groups it crosses instead.
void snapbendlineends(zitem* lines, zitemlistnode* groups);
// Each bend line cuts the region group that holds its middle well inside.
void placebendlines(zfolddesign* design, zitem* lines, float tolerance, const zitem* cutters, zitemlistnode* groups);
// From every joint of two plain items of a group a ray runs to the
// item's left; the group items it crosses (cuts and folds, not resampled
// pieces) split there more than half the spacing from their ends, and so
// does the last outline item it crosses.
void splitstripsbyrays(zitem* outline, zitemlistnode* groups, float spacing);
// The last item of the list (in its order) that the line crosses is split
// at the crossing when that lies more than the tolerance from both of its
// ends; true when split.
bool splitlastcrossed(const zitem* line, zitem* list, float tolerance);
// Groups of more than four plain items that merge into a triangle or a
// quadrilateral are cut by the ladders between their first and third sides.
void splitlargestrips(zfolddesign* design, zitemlistnode* groups, float tolerance);
// Lines joining the item ends that lie on side a to those on side b.
zitem* laddersbetweensides(const zitem* a, const zitem* b, const zitem* items);
void extenditems(zitem* list, float distance);
zitem* finditemendnear(zitem* list, zcoord_tag point);
