#include "iface/viewservices.h"

#include "core/ws/holegroups.h"
#include "core/ws/itemcopies.h"
#include "core/ws/viewfit.h"
#include "iface/frame.h"
#include "korvid/context.h"

void icopywindtree(zdoc_tag* doc, zview_tag* view, const zsize_tag* window, zitemtree** tree) {
  frbracket(doc, view, [&] { icopywindtree_impl(view, window, tree); });
}

zitem* icontouritemlist(zdoc_tag* doc, zview_tag* view, float x1, float y1, float x2, float y2, int shape) {
  return frbracket(doc, view, [&] { return icontouritemlist_impl(x1, y1, x2, y2, shape, kHoleRuleType); });
}
