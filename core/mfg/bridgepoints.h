// Where the bridges of a rule lie: centre distances, gap ends, the outer
// width of a bridge mark, and bridges made explicit for a length.
#pragma once

#include "core/geom/geomtypes.h"

struct zbridgedata;

// Centre distance of bridge i (0-based) of a rule of the length: explicit
// centres for kind 3, the insets and the even spread between them for
// kind 2, otherwise evenly spaced.
float bridgecentre(const zbridgedata* rec, int i, float length);
// Bridge i (1-based) of the rule: its centre distance, with the gap ends at
// half the bridge's width either side, held to the rule. Bridge 0 gives the
// rule's start twice and 0; a number above the count its end twice and the
// length. With snap set the result is the gap end that lies inside the rule
// when the other was held to one of the rule's ends.
float getbridgepoints(const zgeomline* g, const zbridgedata* rec, int i, zcoord_tag* start,
                      zcoord_tag* end, bool snap);
// Outer width of a bridge mark of the shape drawn for a bridge of width w.
float bridgeshapewidth(int shape, float w);
// Turns evenly spaced (kind 1) and inset (kind 2) bridges into explicit
// centres (kind 3) for a rule of the length, each with the bridge width.
void setbridgelength(zbridgedata* rec, float length);
struct zitem;
// The item's bridges and nicks into the caller's record (cleared first),
// evenly spaced and inset bridges made explicit for the item's length.
void expandbridges(const zitem* item, zbridgedata* rec);
// The first nick of the rule, as getbridgepoints with snap for a bridge: its
// gap ends held to the rule, and the gap end inside the rule when the other
// was held. Without nicks both points are the rule's end and the result the
// length; -1 for a missing argument.
float getnickpoints(const zgeomline* g, const zbridgedata* rec, zcoord_tag* start, zcoord_tag* end);
// A piece of a split rule takes the source's explicit bridges (or nicks)
// that fall on it, the offset being where the piece starts along the source;
// the piece keeps its own nicks (or bridges).
void takebridgesfrom(zitem* piece, const zbridgedata* source, float offset);
void takenicksfrom(zitem* piece, const zbridgedata* source, float offset);
