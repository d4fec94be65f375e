/*
 * Hands each preview request to a body that does the work, nearly all of them the `_impl` function
 * of the same name. Every export wraps its call in a lambda: frforward receives just that lambda,
 * while frbracket is also given a document and a view. The lambdas capture by reference, so they
 * use the export's own parameters and have to run before it returns. No state is kept here between
 * calls; results travel back as the return value or through the caller's pointers.
 */
#include "iface/designpreviews.h"

#include "core/cmds/blends.h"
#include "core/cmds/designqueries.h"
#include "core/cmds/exchange.h"
#include "core/cmds/fillcheck.h"
#include "core/cmds/imagecmds.h"
#include "core/cmds/lasso.h"
#include "core/cmds/layerqueries.h"
#include "core/cmds/mergelines.h"
#include "core/cmds/offlines.h"
#include "core/cmds/outputselect.h"
#include "core/cmds/pastedesign.h"
#include "core/cmds/pastedistribution.h"
#include "core/cmds/trims.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "iface/frame.h"

int iDistributeSelection(zdoc_tag* doc, int overlay, int regroup, const zselitemref* selection,
                         zseldistribution* out) {
  return frforward([&] { return iDistributeSelection_impl(doc, overlay, regroup, selection, out); });
}

int iGetPasteDistribution(zdoc_tag* doc, int remap, int overlay, const int* usable, zpastedistribution* out) {
  return frforward([&] { return iGetPasteDistribution_impl(doc, remap, overlay, usable, out); });
}

// The flag is the front end's and never reaches the body: a pasted design
// always takes new item numbers.
int icopypastedoc(zdoc_tag* target, zdoc_tag* source, zcoord_tag position, int /*flag*/) {
  // The bracket is given the target, the document that receives the items, and no view; the source
  // reaches the body only as an argument.
  return frbracket(target, nullptr, [&] { return icopypastedoc_impl(target, source, position, 0); });
}

zitem* igetlassodragitems(zdoc_tag* doc, zview_tag* view, int mode, const zselitemref* inside,
                          const zselitemref* start, const zselitemref* end, float dx, float dy) {
  // The body takes neither document nor view, so here they serve the bracket alone. A change to
  // frforward would drop both without a compile error.
  return frbracket(doc, view, [&] { return igetlassodragitems_impl(mode, inside, start, end, dx, dy); });
}

zitem* idragOffLines(const zselitemref* selection, float distance, int extend) {
  return frforward([&] { return idragOffLines_impl(selection, distance, extend); });
}

// Success has to be tested as a result of exactly 1. The failure codes run from 0 down to -3, so a
// plain truth test would take -3, no item near the point, for a usable offset.
int igetDragOffset(const zselitemref* selection, const zcoord_tag* point, float* offset, char* text) {
  return frforward([&] { return igetDragOffset_impl(selection, point, offset, text); });
}

int iinitbleedtoolscan(zdoc_tag* doc, int printitem, int mode, const zcoord_tag* points, int count, zitem** out) {
  return frforward([&] { return iinitbleedtoolscan_impl(doc, printitem, mode, points, count, out); });
}

int itrimdirection(zdoc_tag* doc, zview_tag* view, const zitem* item, const char* cutrefs, zcoord_tag pick,
                   zcoord_tag* out) {
  return frbracket(doc, view, [&] {
    // A missing item or output ends the call before anything is copied, so this exit has nothing
    // to release. Its 0 lies within the body's own range of 0 to 3 and does not by itself tell the
    // caller that an argument was null.
    if (item == nullptr || out == nullptr) return 0;
    // The caller's item is const, while the body is handed a modifiable one; whatever it does to
    // the copy stays out of the design.
    zitem* copy = icopyitem_impl(item);
    // The answer is stored first because the copy has to outlive the body's call and still be
    // deleted before returning. A return placed directly here would leak the copy.
    const int way = itrimdirection_impl(doc, view, copy, cutrefs, pick, out);
    ideleteitem_impl(&copy);
    return way;
  });
}

int igettrimpdata(zdoc_tag* doc, zview_tag* view, const char* reftext, zcoord_tag pick, char* upper, char* lower) {
  return frbracket(doc, view, [&] { return igettrimpdata_impl(doc, view, reftext, pick, upper, lower); });
}

int iTwoSidedAgainstPath(zdoc_tag* doc, zview_tag* view, const char* pathrefs) {
  return frbracket(doc, view, [&] { return iTwoSidedAgainstPath_impl(doc, view, pathrefs); });
}

// The four coordinates are plain floats in the order x1, y1, x2, y2, and the four lists share one
// type, so transposed arguments compile without complaint. Keep the order equal to the body's.
int itrimside(zdoc_tag* doc, zview_tag* view, const char* itemrefs, const char* pathrefs, float* offset, float x1,
              float y1, float x2, float y2, int side, int* count, zitem** kept, zitem** removed, zitem** pathused,
              zitem** trimmed, int* state) {
  return frbracket(doc, view, [&] {
    return itrimside_impl(doc, view, itemrefs, pathrefs, offset, x1, y1, x2, y2, side, count, kept, removed,
                          pathused, trimmed, state);
  });
}

void igetreblendiref(zdoc_tag* doc, zview_tag* view, const char* ref1, const char* ref2, int keep1, char* out) {
  frbracket(doc, view, [&] { igetreblendiref_impl(doc, view, ref1, ref2, keep1, out); });
}

int igetaligneddimlines(zdoc_tag* doc, zview_tag* view, float offset, const zitem* base, const char* section,
                        zcoord_tag point, float angle, zcoord_tag far, zitem** out, char* refs) {
  return frbracket(doc, view, [&] {
    return igetaligneddimlines_impl(doc, view, offset, base, section, point, angle, far, out, refs);
  });
}

void igettextoutline(zdoc_tag* doc, zview_tag* view, zclipstate* clip, const char* fontname, const char* style,
                     int mode, const zitem* text, int option, zitem** outline, zitem** curves) {
  frbracket(doc, view, [&] {
    // Both lists must be asked for, even by a caller that wants one: with either pointer null
    // nothing is made and the other pointer is left unwritten. The export returns void, so callers
    // should set both to null beforehand to recognise this case.
    if (outline == nullptr || curves == nullptr) return;
    igettextoutline_impl(doc, view, clip, fontname, style, mode, text, option, outline, curves);
  });
}

int icheckfilllines(zdoc_tag* doc, zview_tag* view, zselitemref* refs, zitem** markers) {
  return frbracket(doc, view, [&] { return icheckfilllines_impl(doc, view, refs, markers); });
}

void ifinishungroup(zdoc_tag* doc, zview_tag* view, const zselection* selection) {
  frbracket(doc, view, [&] { return ifinishungroup_impl(doc, view, selection); });
}

// Each point goes with the reference that follows it, p1 with ref1 and p2 with ref2; exchanging
// the ends means exchanging both members of the pair.
int igetmergelines(zdoc_tag* doc, zview_tag* view, zcoord_tag p1, const char* ref1, zcoord_tag p2, const char* ref2,
                   int mode, zitem** chain, zselitemref** refs, zitem** merged, int* end1, int* end2, int* way) {
  return frbracket(doc, view, [&] {
    return igetmergelines_impl(doc, view, p1, ref1, p2, ref2, mode, chain, refs, merged, end1, end2, way);
  });
}

zitem* ilocateitemref(zdoc_tag* doc, zview_tag* view, const char* reftext, zenviron* env) {
  return frbracket(doc, view, [&] { return ilocateitemref_impl(doc, view, reftext, env); });
}

int igetnextincitemref(zdoc_tag* doc, zview_tag* view, const zitemtree* node, char* buffer) {
  // Document and view go straight to the body here; frforward does not see them.
  return frforward([&] { return igetnextincitemref_impl(doc, view, node, buffer); });
}

int iWriteQSVG(zdoc_tag* doc, zview_tag* view, const char* path) {
  return frbracket(doc, view, [&] {
    // Has to come before the call below, which takes the address of the document's workenv. The
    // view, by contrast, may be null.
    if (doc == nullptr) return -1;
    // Leaves the design's coordinates as they are: the picture is written without shift, scaling
    // or rotation.
    const ztransform_tag identity{0, 0, 1, 0, 0, 1};
    // The view's font, the default one without a view.
    return writeqsvgdoc(&doc->workenv, path, true, &identity,
                         findfontname(view != nullptr ? view->stylename : ""));
  });
}
