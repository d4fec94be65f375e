// Texts turned into cutting geometry: the text output's glyph paths of the
// text, single-line centre paths of outline fonts unless the outline itself
// is to be kept.
#include "core/mfg/textpaths.h"

#include "core/model/item.h"
#include "core/mfg/textoutput.h"

namespace {

// The text output keeps glyph outlines in this mode.
constexpr int kOutlineMode = 3;

}  // namespace

zitem* texttopaths(zdoc_tag* doc, const zitem* text, int mode, int ruletype, bool keep, int /*flags*/) {
  if (text == nullptr || text->type != ITEM_TEXT) return nullptr;
  // The text output walks a list: hand it this text alone.
  zitem* one = icopyitem_impl(text);
  one->next = nullptr;
  zitem* out = textcentrelines(doc, one, keep ? kOutlineMode : mode, ruletype, false, false);
  ideleteitem_impl(&one);
  return out;
}
