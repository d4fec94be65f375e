// A text item drawn at a pixel position through the screen driver, for the
// front end's previews of texts.
#include <cmath>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/style/fonts.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "korvid/screentext.h"
#include "platform/base/dc.h"
#include "plot/plothelpers.h"

int iDrawTextItem_impl(zdoc_tag* doc, void* dc, zitem* item, int x, int y) {
  if (item == nullptr || item->type != ITEM_TEXT) return 0;
  const ztextitem* t = astext(item);
  const int length = longstrlen(t->text);
  if (length <= 0) return 0;
  std::vector<char> text(static_cast<size_t>(length));
  int16_t n = 0;
  igettextstr_impl(t->text, text.data(), &n);
  zwnddata_tag* const window = getoutputwindow();
  qb::DeviceContext* const saved = getoutputdc();
  if (dc != nullptr) setoutputtarget(window, static_cast<qb::DeviceContext*>(dc));
  // The item's own system font, else the current text font, else Arial.
  const zfont* font = doc != nullptr ? getfont(doc, t->typecode) : nullptr;
  if (font == nullptr || font->truetype == 0 || font->face[0] == '\0') {
    clearmsg();
    int16_t number = 0;
    font = doc != nullptr ? getcurtextfont(doc, &number) : nullptr;
  }
  clearmsg();
  const bool system = font != nullptr && font->truetype != 0 && font->face[0] != '\0';
  settextfont(t, system ? font->face : "Arial", system ? font->ttstyle : 1, 0);
  const auto size = static_cast<int32_t>(std::trunc(static_cast<double>(t->cell.size) * 1800.0 / 0.29 + 0.5));
  drawtext(getcurview(), x, y, size, text.data(), n, 0);
  flushdrawing();
  setoutputtarget(window, saved);
  return 1;
}
