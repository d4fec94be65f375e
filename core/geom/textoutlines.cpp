#include "core/geom/textoutlines.h"

#include <cmath>
#include <cstring>

#include "core/geom/curveconv.h"
#include "core/geom/outputgeom.h"
#include "core/geom/transform.h"
#include "core/geom/windowpieces.h"
#include "core/lang/engineutil.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/style/fonts.h"
#include "core/style/glyphs.h"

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

// The glyph of one character in glyph units, ready to be placed: a fresh
// list the caller owns. The extent is the glyph's left and right edge (the
// built-in font's only).
zitem* glyphitems(zfont* font, bool ownglyphs, int character, float extent[2]) {
  extent[0] = extent[1] = 0.0f;
  zitem* glyph = nullptr;
  if (!ownglyphs) {
    strokeglyph(character, extent, &glyph);
    return glyph;
  }
  bool owned = false;
  zitem* cached = getglyph(character, font, &owned);
  if (owned) return cached;
  // The font keeps its glyphs cached: the text gets copies.
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = cached; it != nullptr; it = it->next) {
    zitem* copy = icopyitem_impl(it);
    if (copy == nullptr) continue;
    copy->next = nullptr;
    appendto(&head, &tail, copy);
  }
  return head;
}

// Glyph sections of a text are characters of one class.
void characterssection(zitem* item) {
  if (item->type != ITEM_SECTION) return;
  zsectionitem* section = assection(item);
  if (section->typecode > 999) section->typecode = 1000;
  if (section->name[0] == 'C') std::memcpy(section->name, "CHAR      ", sizeof section->name);
}

int nextcharacter(const char* buffer, int length, int i) {
  if (i >= length) return 0;
  const auto c = static_cast<unsigned char>(buffer[i]);
  if (isleadbyte(c) && i + 1 < length) return (c << 8) | static_cast<unsigned char>(buffer[i + 1]);
  return c;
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
  // Fonts are looked up by the stored code (stroke files) or through the
  // code page (system faces), so the text needs no mapping first. In mode 0
  // a font draws its own glyphs, double-byte characters too; otherwise the
  // built-in font stands in for it, at the font's slant and advances.
  const bool ownglyphs = font != nullptr && mode == 0;
  const bool standin = font != nullptr && mode != 0;
  if (standin) fontslantmetrics(font);
  const float design = font != nullptr && font->kernunit > 0.0f ? font->kernunit : kBuiltinHeight;
  const float g = ownglyphs ? d / design : d / kBuiltinHeight;
  const float builtin = d / kBuiltinHeight;
  const float fontslant = standin && font->naturalslant != 0.0f ? std::tan(font->naturalslant) : 0.0f;
  const float h = (slant == 0 ? 0.0f : std::tan(slant)) + fontslant;
  const bool identity = w == 1.0f && h == 0.0f;
  const int16_t itemcode = font != nullptr ? int16_t{20} : code;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < len; ++i) {
    int c = nextcharacter(buffer, len, i);
    if (c > 0xFF) {
      ++i;
      if (!ownglyphs) c = '*';
    }
    const int next = nextcharacter(buffer, len, i + 1);
    if (c >= 32) {
      float extent[2];
      zitem* glyph = glyphitems(font, ownglyphs, c, extent);
      // The glyph in text units: p -> (a (p.x + bx), p.y + by).
      float a = 1.0f, bx = 0.0f, by = 0.0f;
      if (standin && c <= 0xFF) {
        const float advance = font->widths[c - 32] * d / design;
        const float width = (extent[1] - extent[0]) * builtin;
        const float room = 0.35f * d + width;
        a = room > 0.0f ? (0.12f * d + advance) / room : 1.0f;
        float offset = extent[0] - 1.0f;
        if (a > 1.1f) {
          a = 1.1f;
          if (builtin > 0.0f) offset += (0.2f * d + width - advance) * 0.35f / builtin;
        }
        bx = -offset;
      } else if (ownglyphs && c <= 0xFF) {
        bx = font->xoffsets[c - 32];
        by = font->yoffsets[c - 32];
      }
      // origin + G R(theta) S p, S = [[w, h], [0, 1]].
      const float m11 = g * (ct * w), m12 = g * (ct * h - st), m21 = g * (st * w), m22 = g * (st * h + ct);
      ztransform_tag t{origin.x + m11 * a * bx + m12 * by, origin.y + m21 * a * bx + m22 * by,
                       m11 * a, m12, m21 * a, m22};
      zitem* placed = nullptr;
      zitem* placedtail = nullptr;
      while (glyph != nullptr) {
        zitem* following = glyph->next;
        glyph->next = nullptr;
        if (mode == 0 && !identity && glyph->type == ITEM_LINE && asline(glyph)->geom.radius > 0) {
          zitem* curves = nullptr;
          arcunderaffine(&t, glyph, gcoarsetextarcs != 0 ? 0.2f : 0.0508f, &curves);
          ideleteitem_impl(&glyph);
          if (!msgok()) {
            idelitemlist_impl(&placed);
            idelitemlist_impl(&head);
            idelitemlist_impl(&following);
            return 0;
          }
          appendto(&placed, &placedtail, curves);
        } else {
          itranspitem_impl(&t, glyph);
          if (glyph->type == ITEM_SECTION) characterssection(glyph);
          else if (mode != 0 && glyph->type != ITEM_SECEND) ashdr(glyph)->typecode = itemcode;
          appendto(&placed, &placedtail, glyph);
        }
        glyph = following;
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
    const float advance = font != nullptr ? charadvance(font, c, d, next) : d;
    origin.x += ct * (d * spacing + advance) * w;
    origin.y += st * (d * spacing + advance) * w;
  }
  *out = head;
  return 0;
}

zitem* outlinegroups(int16_t cls, zitem* list) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // Depth of the open sections and, where a dropped group is open, the depth
  // at which it ends.
  int depth = 0;
  int dropuntil = -1;
  while (list != nullptr) {
    zitem* item = list;
    list = list->next;
    item->next = nullptr;
    bool keep = false;
    if (item->type == ITEM_SECTION) {
      zsectionitem* s = assection(item);
      if (dropuntil < 0 && s->u.sub.strokecode >= 10) {
        s->u.sub.strokecode = 10;
        s->typecode = cls;
        keep = true;
      } else if (dropuntil < 0) {
        dropuntil = depth;
      }
      ++depth;
    } else if (item->type == ITEM_SECEND) {
      // An end that closes nothing is dropped.
      if (depth > 0) {
        --depth;
        keep = dropuntil < 0;
        if (dropuntil == depth) dropuntil = -1;
      }
    } else {
      // Items outside every group carry no fill.
      keep = dropuntil < 0 && depth > 0;
    }
    if (keep) {
      appenditemtail(item, &head, &tail);
    } else {
      ideleteitem_impl(&item);
    }
  }
  return head;
}

void textoutlines(zdoc_tag* doc, zsearch* search, zfont* font, bool nofont, zitem* text, bool clip,
                  zitem** out) {
  *out = nullptr;
  zclipstate state{};
  const bool clipping = clip && search != nullptr;
  if (clipping) startwindowclip(&state, &search->window, 1000, 10);
  zenviron env{};
  env.document = doc;
  textoutlines(&env, clipping ? &state : nullptr, font, nofont ? 1 : 0, text, clipping, out);
  // Whatever the clip left queued belongs to no piece.
  idelitemlist_impl(&state.queue);
  idelitemlist_impl(&state.pending);
}
