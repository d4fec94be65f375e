/*
 * Passes plot helper calls on to their core routines. The calls that take a view run inside
 * frbracket, and the others go through frforward.
 */
#include "iface/plothelpers.h"

#include "core/model/selitems.h"
#include "plot/echoview.h"
#include "plot/plothelpers.h"
#include "iface/frame.h"

float iDetOff(float x1, float y1, float x2, float y2, float a, float b) {
  return frforward([&] { return iDetOff_impl(x1, y1, x2, y2, a, b); });
}

float iDetSubang(float a, float b, float c, float d, float e, float f, float g) {
  return frforward([&] { return iDetSubang_impl(a, b, c, d, e, f, g); });
}

int iDrawTextItem(zdoc_tag* doc, void* dc, zitem* text, int x, int y) {
  return frforward([&] { return iDrawTextItem_impl(doc, dc, text, x, y); });
}

// The core routine takes only the record and the number, so doc and view serve the bracket alone.
bool idelextenditem(zdoc_tag* doc, zview_tag* view, void* record, int a) {
  return frbracket(doc, view, [&] { return idelextenditem_impl(record, a); });
}

// A null extent returns before the bracket is entered. A null selection is passed on as a null
// entry list, which the core receives like an empty one.
zsize_tag* icalcselitemsize(zsize_tag* extent, zdoc_tag* doc, zview_tag* view, zselection* selection) {
  if (extent == nullptr) return nullptr;
  frbracket(doc, view, [&] {
    icalcselitemsize_impl(selection != nullptr ? selection->refs : nullptr, extent);
    return 0;
  });
  return extent;
}
