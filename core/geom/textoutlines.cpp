#include "core/geom/textoutlines.h"

#include <cmath>

#include "core/geom/curveconv.h"
#include "core/geom/transform.h"
#include "core/geom/windowpieces.h"
#include "core/lang/engineutil.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

int16_t gcoarsetextarcs = 0;

namespace {

constexpr float kBuiltinHeight = 9.144f;

bool isleadbyte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

void appendto(zitem** head, zitem** tail, zitem* list) {
  if (list == nullptr) return;
  if (*head == nullptr) {
    *head = list;
  } else {
    (*tail)->next = list;
  }
  zitem* t = list;
  while (t->next != nullptr) t = t->next;
  *tail = t;
}

}  // namespace

int16_t textoutlines(const zenviron* /*env*/, zclipstate* clip, zfont* font, int mode, zitem* item,
                     bool clipflag, zitem** out) {
  *out = nullptr;
  if (item == nullptr) return 0;
  ztextitem* text = astext(item);
  char buffer[32768 + 2];
  int16_t len = 0;
  if (text->text != nullptr) igettextstr_impl(text->text, buffer, &len);
  const float d = text->cell.size, theta = text->cell.angle;
  const float w = text->widthscale == 0 ? 1.0f : text->widthscale;
  const float spacing = text->expand;
  const int16_t code = text->typecode;
  const float slant = text->cell.slant;
  const float ct = std::cos(theta), st = std::sin(theta);
  zcoord_tag origin{text->cell.anchorx + 0.28f * d * ct - 0.35f * d * st,
                    text->cell.anchory + 0.28f * d * st + 0.35f * d * ct};
  ideleteitem_impl(&item);
  if (code == 99 || len <= 0) return 0;
  if (font != nullptr) {
    // A font's own glyphs and advances belong to the font tables of the
    // rule types and styles, which are not read yet.
    setmsg("NOTIMP");
    return 0;
  }
  const float g = d / kBuiltinHeight;
  const float h = slant == 0 ? 0.0f : std::tan(slant);
  const bool identity = w == 1.0f && h == 0.0f;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < len; ++i) {
    int c = static_cast<unsigned char>(buffer[i]);
    if (isleadbyte(static_cast<unsigned char>(c)) && i + 1 < len) {
      ++i;
      c = '*';
    }
    if (c >= 32) {
      float extent[2];
      zitem* glyph = nullptr;
      strokeglyph(c, extent, &glyph);
      // origin + G R(theta) S p, S = [[w, h], [0, 1]].
      ztransform_tag t{origin.x, origin.y, g * (ct * w), g * (ct * h - st), g * (st * w), g * (st * h + ct)};
      zitem* placed = nullptr;
      zitem* placedtail = nullptr;
      while (glyph != nullptr) {
        zitem* next = glyph->next;
        glyph->next = nullptr;
        if (mode == 0 && !identity && glyph->type == ITEM_LINE && asline(glyph)->geom.radius > 0) {
          zitem* curves = nullptr;
          arcunderaffine(&t, glyph, gcoarsetextarcs != 0 ? 0.2f : 0.0508f, &curves);
          ideleteitem_impl(&glyph);
          if (!msgok()) {
            idelitemlist_impl(&placed);
            idelitemlist_impl(&head);
            idelitemlist_impl(&next);
            return 0;
          }
          appendto(&placed, &placedtail, curves);
        } else {
          itranspitem_impl(&t, glyph);
          if (mode != 0 && glyph->type != ITEM_SECTION && glyph->type != ITEM_SECEND)
            ashdr(glyph)->typecode = code;
          appendto(&placed, &placedtail, glyph);
        }
        glyph = next;
      }
      if (clipflag && clip != nullptr && placed != nullptr) {
        if (mode == 0) {
          clipitemlistpieces(clip, &placed);
        } else {
          cliplisttobox(clip, &placed);
        }
      }
      appendto(&head, &tail, placed);
    }
    origin.x += ct * (d * spacing + d) * w;
    origin.y += st * (d * spacing + d) * w;
  }
  *out = head;
  return 0;
}
