// The label font and plain text geometry of labels.
//
// Labels that are cut or drawn with a pen read best in the block face that
// the output's own labels use; a document that has no such face labels in
// its current text font. The face is looked for, never added: asking for a
// label font does not change the document's font table.
#include "core/style/labelfonts.h"

#include <cstring>
#include <vector>

#include "core/geom/textoutlines.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/fonts.h"
#include "core/style/plotconvert.h"

namespace {

constexpr const char* kLabelFace = "Block";

bool geometric(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }

}  // namespace

zfont* getalttextfont(zdoc_tag* doc, int16_t* number) {
  if (doc != nullptr) {
    // The table is a cache of the font variables: read them afresh.
    loadfontlist(doc);
    std::vector<int16_t> blocks;
    for (const zdocfont* e = doc->fonttable; e != nullptr; e = e->next)
      if (std::strcmp(e->face, kLabelFace) == 0) blocks.push_back(e->number);
    for (const int16_t b : blocks) {
      if (zfont* font = getfont(doc, b)) {
        if (number != nullptr) *number = b;
        return font;
      }
    }
  }
  int16_t n = kFallbackFontNumber;
  zfont* font = doc != nullptr ? getcurtextfont(doc, &n) : nullptr;
  if (number != nullptr) *number = n;
  return font;
}

zitem* texttoplain(zdoc_tag* doc, const zitem* text) {
  if (text == nullptr || text->type != ITEM_TEXT) return nullptr;
  // One plot text per line of the text, each drawn as the glyph outlines of
  // its font (the built-in strokes without one).
  zitem* plot = nullptr;
  igetplottextitem_impl(doc, nullptr, text, &plot);
  clearmsg();
  zenviron env{};
  env.document = doc;
  zitem* out = nullptr;
  while (plot != nullptr) {
    zitem* p = plot;
    plot = p->next;
    p->next = nullptr;
    if (p->type != ITEM_TEXT) {
      if (geometric(p)) iappitemlist_impl(p, &out);
      else ideleteitem_impl(&p);
      continue;
    }
    zfont* font = getfont(doc, static_cast<zitemhdr*>(p)->typecode);
    clearmsg();
    zitem* glyphs = nullptr;
    textoutlines(&env, nullptr, font, 0, p, false, &glyphs);
    clearmsg();
    while (glyphs != nullptr) {
      zitem* g = glyphs;
      glyphs = g->next;
      g->next = nullptr;
      if (geometric(g) && static_cast<zitemhdr*>(g)->typecode != 99) iappitemlist_impl(g, &out);
      else ideleteitem_impl(&g);
    }
  }
  return out;
}
