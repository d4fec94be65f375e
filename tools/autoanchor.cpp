/*
 * Asks the core for an anchor expression and falls back to the caller's text when there is no
 * view, no document or no anchor.
 */
#include "tools/autoanchor.h"

#include "app/cadview.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "iface/expressions.h"
#include "platform/base/codepage.h"

namespace {
// The workspace type of a sheet layout.
constexpr int kLayoutWorkspace = 3;
}  // namespace

std::string AutoAnchorText(CCadView* view, const zsize_tag* box, CCoord point, const std::string& default_text) {
  if (view == nullptr) return default_text;
  zdoc_tag* doc = view->GetZDoc();
  if (doc == nullptr || doc->docmode == kLayoutWorkspace) return default_text;
  char out[520] = {};
  const int anchored = igetautoanchor(doc, view->GetZView(), nullptr, 0, box, zcoord_tag{point.x, point.y}, out, 0);
  // The lookup's message is dropped, since finding no anchor is an ordinary outcome here.
  clearmsg();
  return anchored == 1 && out[0] != '\0' ? qb::toutf8(out) : default_text;
}
