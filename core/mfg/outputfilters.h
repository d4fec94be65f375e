// Output filters of a tooling record, chains cut at a point, the double-rule
// check of an output and pieces of items between two distances.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zenviron;
struct zseldata;
struct zoutputtooling;
struct zlaserprocesserrors;

// Parses the text of every output filter into its item filter; 1 when all
// parsed. A text that does not parse leaves an accept-all filter and a
// blank message code.
int parseoutputfilters(zoutputtooling* tooling);
// The chain keeps the part up to the point; the rest is returned (none when
// the point is at the chain's start or end).
zitem* cutchainintwo(zitem** chain, zcoord_tag point);
// Copies of the items of the environment's section that pass the selection
// and lie on one another within the tolerance, as one chain; none when
// there are none.
zitem* finddoublelines(const zenviron* env, const zseldata* selection, float tolerance);
// Double cutting and creasing rules of the section go into the report under
// code 16.
void checkoutputdoublelines(const zenviron* env, zlaserprocesserrors* report);
// A copy of the item from distance d1 to distance d2 along it.
zitem* subitem(const zitem* item, float d1, float d2);
