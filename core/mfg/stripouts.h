// Strip-out pieces (180 adds, 181 takes away) merged into the stripping
// outlines (175, 176) they cross, and the entries of the die output, the
// stripping and blanking tools and the exchange writers built on it.
#pragma once

#include <cstdint>

struct zitem;
struct zitemgroup;
struct zlaserprocesserrors;
struct zenviron;

// Laser-process error code of a strip-out piece that merged into nothing.
constexpr int kStripOutUnmerged = 21;

// Mode 0 merges into the 175 and 176 groups, modes 1 and 2 into every other
// group after offsetting the pieces by the distance; the pieces are
// consumed and the outlines move to the end of the list.
void mergestripouts(zitemgroup** list, int mode, float distance, zlaserprocesserrors* errors);
// An open piece closed along the shorter way of the outline between its
// ends.
void closestripoutpiece(const zitem* outline, int mode, zitem** piece);
// The strip-out groups (copied) merged into the holder's items.
void mergestripoutsinlist(const zitemgroup* stripouts, zitem** list);
// The items (consumed, pieces offset by the distance) merged into the
// closed chain, which keeps its orientation.
void mergestripoutsintochain(zitem* list, float distance, zitem** chain);
// The 180 and 181 items of the section as groups, or none.
zitemgroup* collectstripouts(const zenviron* env);
// The chain offset by the distance (closed chains, strip-outs merged first
// for 175 and 176) and recoded, appended to the list.
void offsetoutline(const zitem* chain, int source, int target, int pointage, float distance,
                   const zitemgroup* stripouts, zitem** list);
