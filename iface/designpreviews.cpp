#include "iface/designpreviews.h"

#include "core/cmds/imagecmds.h"
#include "core/cmds/lasso.h"
#include "core/cmds/offlines.h"
#include "core/cmds/pastedesign.h"
#include "core/cmds/pastedistribution.h"
#include "core/lang/message.h"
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
  return frbracket(target, nullptr, [&] { return icopypastedoc_impl(target, source, position, 0); });
}

zitem* igetlassodragitems(zdoc_tag* doc, zview_tag* view, int mode, const zselitemref* inside,
                          const zselitemref* start, const zselitemref* end, float dx, float dy) {
  return frbracket(doc, view, [&] { return igetlassodragitems_impl(mode, inside, start, end, dx, dy); });
}

zitem* idragOffLines(const zselitemref* selection, float distance, int extend) {
  return frforward([&] { return idragOffLines_impl(selection, distance, extend); });
}

int igetDragOffset(const zselitemref* selection, const zcoord_tag* point, float* offset, char* text) {
  return frforward([&] { return igetDragOffset_impl(selection, point, offset, text); });
}

int iinitbleedtoolscan(zdoc_tag* doc, int printitem, int mode, const zcoord_tag* points, int count, zitem** out) {
  return frforward([&] { return iinitbleedtoolscan_impl(doc, printitem, mode, points, count, out); });
}

int icheckfilllines(zdoc_tag* doc, zview_tag* view, const zselitemref* /*selection*/, zitem** out) {
  return frbracket(doc, view, [&] {
    if (out != nullptr) *out = nullptr;
    setmsg("NOTIMP");
    return 0;
  });
}

void ifinishungroup(zdoc_tag* doc, zview_tag* view, zselection* /*group*/) {
  frbracket(doc, view, [&] { setmsg("NOTIMP"); });
}

int igetmergelines(zdoc_tag* doc, zview_tag* view, zcoord_tag /*point1*/, const char* /*ref1*/,
                   zcoord_tag /*point2*/, const char* /*ref2*/, int /*mode*/, zitem** lines1, zitem** lines2,
                   zenviron* /*env*/, int* count1, int* count2, int* state) {
  return frbracket(doc, view, [&] {
    if (lines1 != nullptr) *lines1 = nullptr;
    if (lines2 != nullptr) *lines2 = nullptr;
    for (int* n : {count1, count2, state})
      if (n != nullptr) *n = 0;
    setmsg("NOTIMP");
    return 0;
  });
}

int iWriteQSVG(zdoc_tag* doc, zview_tag* view, const char* /*path*/) {
  return frbracket(doc, view, [&] {
    setmsg("NOTIMP");
    return 0;
  });
}
