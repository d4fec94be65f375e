// CHAnge of arrows, masks, Beziers and file windows: the item takes the
// command's keywords through the readers its own verb uses. The numbers
// after CHAnge are item references, never a mask's place.
#include "core/cmds/annotations.h"
#include "core/cmds/changekinds.h"
#include "core/model/item.h"

void changekind4(zitem* item) { readarrowkeys(asarrow(item)); }

void changekind10(zitem* item) {
  bool placed = false;
  readmaskkeys(asmask(item), false, &placed);
}

void changekind11(zitem* item) { readbezierkeys(asbezier(item)); }

void changekind13(zitem* item) { readfilewinkeys(asfilewin(item)); }
