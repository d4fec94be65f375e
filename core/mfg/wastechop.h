// Waste chopping: the waste regions cut at their inside corners into
// pieces of a few steps, pieces that came out too small merged back, and
// the regions ordered for the stripping grid.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zpathlist;
struct zchopparams;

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
