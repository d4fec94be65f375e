// Items cut to an axis-aligned box: lines, arcs, Bezier curves and
// construction lines keep the parts inside it, a text stays whole or goes,
// every other item passes unchanged. (iclipitem_impl is declared with the
// other item pieces in itempieces.h.)
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/geom/itempieces.h"

struct zitem;

// Every item of the list clipped; the outputs joined in list order. The
// list is consumed.
zitem* cliplist(zitem* list, const zsize_tag* box);
// As iclipitem_impl and cliplist, carrying a line's bridges and nicks over
// to its pieces (positions moved to each piece's start).
zitem* clipkeepbridges(zitem* item, const zsize_tag* box);
zitem* cliplistkeepbridges(zitem* list, const zsize_tag* box);

// An item output target that clips what is sent to it; a section lying
// wholly inside the box is passed whole (except its construction lines).
struct zcliptarget {
  int16_t wholelevel;   // depth at which a whole section began, 0 none
  int16_t depth;
  zitem* out;
  zitem* tail;
  zsize_tag box;
};
void cliptotarget(zcliptarget* target, const zitem* item);
