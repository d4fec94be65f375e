// The chamfer layer of a counter plate: outlines at the chamfer width
// around the crease channels, merged with the plate's chamfer contours and
// written as "C<n>" sections of "CHAMFER" under "U1".
#pragma once

#include <vector>

struct zitem;
struct zcounterparams;

// The distances of the chamfer outlines from the channel edges (with and
// across the grain) and the join tolerance of open contours, from the
// counter settings.
struct zchamferdistances {
  float withgrain;
  float acrossgrain;
  float jointolerance;
};
zchamferdistances chamferdistances();
// The closed chamfer outline of one crease: its channel half-width plus d1
// (with the grain) or d2 (across), offset to both sides and joined at the
// ends. None when a side fails.
zitem* chamferoutline(const zitem* crease, float d1, float d2);
// Chains of the loops whose ends differ by 0.005 or more move to the open
// list; each open chain is closed by a line to the nearest open end within
// the tolerance (its own start included), taking over the chain it reaches.
// Closed chains return to the loops. True when any chain was closed.
bool closechamferchains(std::vector<zitem*>* loops, std::vector<zitem*>* open, float tolerance);
// One chamfer loop made ready for writing: with pick-up holes and crease
// items along more or fewer than one run it is opened at its longest crease
// item, otherwise its crease items go; the rest gets rule type 104.
void finishchamferloop(zitem** loop, bool pickup);
// The chamfer layer of the current document's one-up n (0: ":S:U").
void imakechamfer_impl(zcounterparams* p, int oneup);
