/*
 * Passes screen-driver and palette calls straight to their implementations, without a frame
 * wrapper. The line drawing and the palette start report 1 whatever happens inside; the other
 * calls hand back the implementation's own result.
 */
#include "iface/screen.h"

#include "korvid/channels.h"
#include "korvid/palette.h"
#include "korvid/screendraw.h"

int iDrawStyledLine(qb::DeviceContext* dc, int colour, int style, int width, int32_t x, int32_t y,
                    int32_t length) {
  iDrawStyledLine_impl(dc, colour, style, width, x, y, length);
  return 1;
}

int inewpalettestart(int count, const qb::colorref* colours, zpalettebuild* record) {
  inewpalettestart_impl(count, colours, record);
  return 1;
}

int inewpaletteview(zdoc_tag* doc, zseldata* selection, zpalettebuild* record) {
  return inewpaletteview_impl(doc, selection, record);
}

zpalette* inewpaletteend(zpalettebuild* record, int* changed) {
  return inewpaletteend_impl(record, changed);
}

int igetpid() { return igetpid_impl(); }
