/*
 * Makes the document and view current, since the dimensioning call takes neither, then clears both
 * and returns its count.
 */
#include "iface/autodim.h"

#include "korvid/autodimcmds.h"
#include "korvid/context.h"

int iAutoDimension(zdoc_tag* doc, zview_tag* view, int oneup, int mode, const zcoord_tag* corner1,
                   const zcoord_tag* corner2, const float* point) {
  isetcurrdocview(doc, view);
  const int count = iAutoDimension_impl(oneup, mode, corner1, corner2, point);
  isetcurrdocview(nullptr, nullptr);
  return count;
}
