/*
 * Exports for laying out copies on a sheet, each passing its work to a core routine inside a frame
 * wrapper. The copy record is filled by icalccopytimes and then only read by the drag and hit
 * calls, so it has to be computed first.
 */
#include "iface/sheetlayout.h"

#include "core/mfg/sheettemp.h"
#include "core/ws/viewfit.h"
#include "iface/frame.h"

void icalccopytimes(zdoc_tag* doc, zview_tag* view, const zselitemref* oneups, float dx, float dy, zcopytimes* rec) {
  frbracket(doc, view, [&] { icalccopytimes_impl(oneups, dx, dy, rec); });
}

zitem* idragcopytimes(zdoc_tag* doc, zview_tag* view, const zcopytimes* rec, int n) {
  return frbracket(doc, view, [&] { return idragcopytimes_impl(rec, n); });
}

int indragcopytimes(zdoc_tag* doc, zview_tag* view, const zcopytimes* rec, const float* point) {
  return frbracket(doc, view, [&] { return indragcopytimes_impl(rec, point); });
}

int ideleteKOVASection(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] { return frquiet([&] { return ideleteKOVASection_impl(doc); }); });
}

int icreateKOVASection(zdoc_tag* doc, zview_tag* view, zcoord_tag corner1, zcoord_tag corner2, int flag) {
  return frbracket(doc, view, [&] { return icreateKOVASection_impl(doc, corner1, corner2, flag); });
}

float icalcpscale(float width, float height, const zsize_tag* extent, float margin) {
  // A null extent yields 1e11 instead of being dereferenced, the same value a degenerate side
  // gives, so callers must expect a huge scale.
  return frlocked([&] { return extent != nullptr ? calcfitscale(width, height, extent, margin) : 1e11f; });
}
