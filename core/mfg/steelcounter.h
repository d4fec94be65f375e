// Steel counters: a plate with a milled channel for every crease. The
// channels follow the crease chains with a width by grain, pointage and
// subtype, stop short of the cuts, end in half-circle or square ends, and
// are written as sections "C<n>" of "U1:CHANNELS" of the design or one-up;
// the crease end gaps are then written into the design's creases. The
// counter layer of a manufacturing document is made here too.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zcounterparams;
struct zlaserprocesserrors;

// The channel width of a crease (millimetres): the grain's base width, plus
// 0.3556 for each point of pointage above the grain's main pointage (255
// counts as 1.5 points), replaced by the subtype's width when it has one.
float steelchannelwidth(const zcounterparams* p, const zitem* crease, bool across);
// The milling depth of a crease's channel (millimetres): that of the set's
// subtype entry of the crease's subtype (the last one when several match),
// else the crease channel depth.
float channeldepth(const zcounterparams* p, int subtype);
// How far apart crease ends join and cuts stay: the largest of the cut
// clearance plus half the wider channel, the bridge value, half the wider
// channel and the caliper gap, plus 0.1.
float steelcounterclearance(zdoc_tag* doc, const zcounterparams* p);
// The channels of the design (one-up > 0: of that one-up) written under
// "U1:CHANNELS"; their number. Error 42 when the widths allow no channel.
int makesteelchannels(zdoc_tag* doc, const zcounterparams* p, int oneup, int applymode,
                      zlaserprocesserrors* errors, zitemtree** channels);
// The channels and, when some were made and no error was filed, the crease
// end gaps measured against them. A design made for itself (own set) ends
// the undo step the work opened; one made for a manufacturing document
// leaves it to that document's call.
void imakesteelcounter_impl(zdoc_tag* doc, const zcounterparams* p, int oneup, int applymode,
                            zlaserprocesserrors* errors, bool own = true);
// The manufacturing document's "COUNTER" layer with its "GEOM" section,
// found or made.
zitemtree* addmfgcounterlayer(zdoc_tag* doc);
