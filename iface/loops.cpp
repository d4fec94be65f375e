/*
 * Passes loop, gap-line and bridging calls on to core routines, through frforward for those that
 * work on bare records and through frbracket for those that name a document.
 */
#include "iface/loops.h"

#include "core/mfg/bridging.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "iface/frame.h"

void CleanUpHoleSecStruct(zholesec** list) {
  frforward([&] { CleanUpHoleSecStruct_impl(list); });
}

void ikillhseclist(zholesec** list) {
  frforward([&] { ikillhseclist_impl(list); });
}

zitem* igetgaplines(zdoc_tag* doc, zview_tag* view, const zseldata* filter, float gap) {
  // The view serves the bracket alone; the core routine gets the document, the filter and the gap.
  return frbracket(doc, view, [&] { return igetgaplines_impl(doc, filter, gap); });
}

void idupsection(zitemtree* node) {
  frforward([&] { idupsection_impl(node); });
}

void icalcdivfac(zcoord_tag point, const zitem* item, float accuracy, float* fraction) {
  frforward([&] { icalcdivfac_impl(point, item, accuracy, fraction); });
}

int igetbridgedata(const zitem* item, zbridgedata* out) {
  return frforward([&] { return igetbridgedata_impl(item, out); });
}

void iinitbridging(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { iinitbridging_impl(doc); });
}

void getbridgedefaults(zdoc_tag* doc, zbritune* out) {
  // The bridging settings calls have no view, so the bracket gets a null one, and the copy itself
  // runs in an inner frinline frame.
  frbracket(doc, nullptr, [&] { frinline([&] { copybridgedefaults(doc, out); }); });
}

void setbridgedefaults(zdoc_tag* doc, const zbritune* in) {
  frbracket(doc, nullptr, [&] { frinline([&] { storebridgedefaults(doc, in); }); });
}
