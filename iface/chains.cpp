/*
 * Adapts geometry and rule-type routines to plain exported calls, turning bool results into 1 or 0
 * and splitting points into separate outputs where needed. Calls that are given a document and
 * view run inside frbracket; the others work on their arguments alone.
 */
#include "iface/chains.h"

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/joins.h"
#include "core/geom/listhelpers.h"
#include "core/geom/projections.h"
#include "core/geom/rays.h"
#include "core/model/item.h"
#include "iface/frame.h"
#include "korvid/context.h"

void iprojpoint2(const zcoord_tag* p, const zitem* item, zcoord_tag* nearest, float* position,
                 float* distance, float* length) {
  // When the projection fails, length is not written, so the caller must not read it without a
  // preset value.
  if (!projpointitem(*p, item, nearest, position, distance)) return;
  *length = itemlength(item);
}

float idistfromlines(const zcoord_tag* p, const zitem* list) { return idistfromlines_impl(*p, list); }

float iperplinedist(zcoord_tag p, const zitem* item) { return iperplinedist_impl(p, item); }

float iscale3pts(zcoord_tag p, zcoord_tag q, zcoord_tag r) { return iscale3pts_impl(p, q, r); }

int iisitemintersect(zdoc_tag* doc, zview_tag* view, const zcoord_tag* p, const zcoord_tag* q,
                     const zitem* item, const zcoord_tag* r, float d, zcoord_tag* out) {
  return frbracket(doc, view, [&] { return iisitemintersect_impl(*p, *q, item, *r, d, out); });
}

int itouch3lines(const zgeomline* a, const zgeomline* b, const zgeomline* c, int flags,
                 float* centrex, float* centrey, float* radius) {
  // The centre is collected locally, so the caller's centre coordinates change only when a circle
  // is found.
  zcoord_tag centre{};
  if (itouch3lines_impl(a, b, c, flags, &centre, radius) == 0) return 0;
  *centrex = centre.x;
  *centrey = centre.y;
  return 1;
}

int igetarrowradcen(const zitem* arrow, zcoord_tag* centre, float* radius) {
  // The inner routine takes radius before centre, the reverse of this call.
  return igetarrowradcen_impl(arrow, radius, centre);
}

int itrymergeintersect(const zitem* first, const zitem* second) {
  return itrymergeintersect_impl(first, second) ? 1 : 0;
}

int icheckselclassdocplot(zdoc_tag* doc, zview_tag* view, const zselection* selection) {
  return frbracket(doc, view, [&] { return icheckselclassdocplot_impl(selection) ? 1 : 0; });
}

int ifoldtypefn(const zitem* item, int rulecode) {
  // A line or Bezier uses its own type code and ignores rulecode; another item, or null, uses
  // rulecode. The cast must stay behind the type test.
  const int code = item != nullptr && (item->type == ITEM_LINE || item->type == ITEM_BEZIER)
                       ? static_cast<const zitemhdr*>(item)->typecode
                       : rulecode;
  return isfoldtype(code);
}

int inamevartype(int code) { return varkindofcode(code); }
