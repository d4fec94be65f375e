// Chain helpers of the edge waste bands, also called by the rubber and
// blanking tools: gaps between consecutive items closed, long items
// dropped, and two open chains bridged into one loop.
#pragma once

#include <functional>

struct zitem;
struct zitemgroup;

// Consecutive items that do not meet are trimmed or extended to the
// crossing of their lines, or joined by a straight connector (a copy of
// the first made straight; a strip line's copy becomes a plain line); in a
// closed chain the last item and the first too. Items under 0.005 go.
// True when a connector was inserted.
bool closechaingaps(bool closed, zitem** chain);
// Every item longer than the length deleted.
void droplongitems(zitem** list, float length);
// The other chain appended to the target with straight connectors from
// the target's end and back to its start where they are 0.005 or more
// apart; the other chain is consumed.
void bridgeopenends(zitem** target, zitem* other);
// The groups enclosing less than a tenth of the largest one's area go.
void dropsmallloops(zitemgroup** list);
// The chain cut where an item's end is 0.005 or more from the next start;
// the run of the largest extent (width plus height) stays.
void splitopenruns(zitem** chain);
// Item groups of uniquely connected items: each chain goes on forwards
// while exactly one other item starts where it ends, and backwards while
// exactly one ends where it starts; the list is consumed.
zitemgroup* linkitemchains(zitem* list);
// Counter-clockwise arcs of a radius under the limit become chords; a
// chord shorter than twice the limit pulls its straight neighbours back at
// the joints.
void chordsmallarcs(zitem* chain, float limit);
// closechaingaps on a closed chain.
bool closeloopgaps(zitem** chain);
// Part of the chain runs outside the loops (clipped to them it comes out
// more than 0.01 shorter).
bool chaincrossesloops(const zitem* loops, const zitem* chain);
// The offset tried at d, then at d x 1.03, then at that x 0.94, until one
// gives a chain (left in out); returns the distance of the last try.
float offsetwithretries(float d, const std::function<zitem*(float)>& offset, zitem** out);
// The items of a piece of the list (each group one chain) cross the items:
// the two run through one another, not merely touching or lying along
// one another (tolerance 0.005).
bool piecescrosstree(const zitemgroup* pieces, const zitem* items);
// A closed piece left by a band (its band edge the rule-101 items) is
// unwanted when it is a sliver (area under 0.05 x its boundary length),
// mostly band edge (0.28 of its boundary, 0.38 when it is both wider and
// higher than the limit), a round blob under the limit both ways (more
// than 0.12 of its area left by an inward offset of 0.4 x its equivalent
// radius), pinched (an end of another item within 0.2 x limit of the band
// edge and over three times that from the band edge's ends), or crossed
// by an edge strip piece.
bool thinbandpiece(const zitemgroup* edgestrips, const zitem* piece, float limit);
// The unwanted pieces of the list (each group one closed piece) removed;
// true when any stays.
bool dropthinpieces(const zitemgroup* edgestrips, zitemgroup** pieces, float limit);
// closeloopgaps on the group's closed chain; when it had to insert a
// connector, the closed path is followed again from the chain's first
// item and turned to start where the chain started (the group's chain and
// extent replaced). True when a connector was inserted.
bool closeandfollow(zitemgroup* node);
