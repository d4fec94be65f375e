// Waste chopping: the waste regions cut at their inside corners into
// pieces of a few steps, pieces that came out too small merged back, and
// the regions ordered for the stripping grid.
#pragma once

#include <cstddef>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zpathlist;
struct zchopparams;

// The chop's shortcuts: a region's candidate cuts kept from turn to turn
// where the accepted cut left them unchanged, and a candidate's pieces
// measured from running sums over the boundary. They give the cuts of
// weighing everything afresh, which they can be turned off to compare
// with. On unless turned off. (The corner cut grid's far-ring skips go
// with them.)
void setchopshortcuts(bool on);
// The accepted cuts, one item group each (rule type 96); the regions are
// split in place (their kind is used as the processing mark).
zitemgroup* chopwasteregions(zdoc_tag* doc, const zchopparams& params, const float box[4], zpathlist** regions);
// The cut would leave a sliver: a piece under 0.8 of a step across a cut
// that spans most of the region, or a cut that runs close along the
// boundary.
bool cutmakessliver(const zchopparams& params, const zpathlist* region, const zitem* cut);
// Regions that only a keyhole cut (rule type 99, run both ways) separates
// joined again; a keyhole item without a twin elsewhere is marked 98, and
// in the first two turns the marks are set back.
void rejoinauxcuts(int turn, zpathlist** regions);
// Pieces under 0.9 of a step merged with a neighbour across a cut; the cut
// leaves the list.
void mergesmallpieces(const zchopparams& params, zpathlist** regions, zitemgroup** cuts);
// Regions with fewer sheet-edge items first, wider ones first among equals.
void orderregions(zpathlist** regions);
// The thin regions of the layout into the parameters: narrow waste cut off
// the edge waste by a band of the thin width (one band edge, reaching
// further than half of it and less than the size limit).
void findthinregions(zdoc_tag* doc, zchopparams* params);
// A point inside a thin region whose extent meets the piece's lies inside
// the piece.
bool pieceinthinregion(const zchopparams& params, const zpathlist* region);
// The second pass: short cuts that take a large piece off, else cuts at
// the necks narrower than about 20; pieces under 0.6 of a step both ways
// are not cut off. Thin regions get none.
void cutnecks(zdoc_tag* doc, const zchopparams& params, const float box[4], zpathlist** regions, zitemgroup** cuts);
// A copy of the list: items and kinds.
zpathlist* copypathlist(const zpathlist* list);
// The short corner cuts of the regions (not split) that the rubber layout
// lays its separators along.
zitemgroup* rubbercuts(zdoc_tag* doc, const zchopparams& params, zpathlist* regions);
// rubbercuts with the rubber's fixed parameters on a copy of the regions.
zitemgroup* chopforrubber(zdoc_tag* doc, const zpathlist* regions);
// The two closed boundaries a cut from boundary to boundary makes: the rest
// of the boundary followed by the cut, and the part between the cut's ends
// followed by the cut reversed; false (none made) when an end is off the
// boundary or a piece would enclose nothing.
bool splitboundarybycut(const zitem* boundary, const zitem* cut, zitem** pa, zitem** pb);
// Where the point lies on the closed ring of points, as a chopping turn
// finds a cut's end on its region's boundary: the side (from each point to
// the next, the last to the first) within 0.01, the first of the nearest,
// and the fraction along it; false when none is so near. indexed finds it
// through the ring's extent tree (rings of 64 points or more), with the
// same answer.
bool locateonring(const std::vector<zcoord_tag>& ring, zcoord_tag p, bool indexed, size_t* side, float* along);
