// The item under a picked point, for the pick codes of typed input: the
// nearest item of the current view's working section within the aperture.
#include <algorithm>
#include <cstring>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/inputevents.h"

namespace {

void settext(char* out, const char* text, int length) {
  const int n = std::max(0, std::min(length, kPickRefSize - 1));
  std::memcpy(out, text, static_cast<size_t>(n));
  out[n] = '\0';
}

}  // namespace

// Match 1 also takes the item's special points, match 2 its division
// points.
bool pickitematpoint(const zcoord_tag& point, int mode, float tolerance, int match, zpickeditem* out) {
  std::memset(out, 0, sizeof *out);
  zview_tag* view = getcurview();
  if (view == nullptr || getcurdoc() == nullptr) {
    setmsg("UIPNOC");
    return false;
  }
  zpickresult r{};
  const int found = finditemnear(&view->workenv, nullptr, point, match == 1 ? 1 : 0, match == 2 ? 1 : 0, mode,
                                 tolerance, &r);
  if (!msgok() || found == 0 || r.item == nullptr) {
    clearpickresult(&r);
    return false;
  }
  static char text[kPickRefSize];
  int length = 0;
  formatitemreftext(text, &length, &r, match != 0 ? 1 : 0);
  settext(out->reference, text, length);
  out->itemnum = getitemnumber(r.item);
  settext(out->path, r.path, r.pathlen);
  for (int end = 0; end < 2 && msgok(); ++end) {
    length = 0;
    std::memcpy(text, end == 0 ? "START" : "END", end == 0 ? 5 : 3);
    length = end == 0 ? 5 : 3;
    appendparenlist(text, &length, r.path, r.pathlen, out->itemnum, 1);
    settext(end == 0 ? out->start : out->end, text, length);
  }
  clearpickresult(&r);
  return msgok();
}
