// Text output geometry.
#include "core/mfg/textoutput.h"

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/textoutlines.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/centrepaths.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"
#include "core/style/fonts.h"
#include "core/style/plotconvert.h"
#include "core/style/strokeoutlines.h"

namespace {

// Turns texts, arrows and dimensions into plain drawing items that carry the rule type of an
// output. An item is first plotted into a list of pieces; text pieces are then either traced by
// glyphs into lines or kept as texts in a font, and retype stamps the rule type on what becomes
// plain output. Lists are taken apart by saving the next link and clearing it before the item is
// handed on, so no item sits in two lists at once. Messages raised by the plotting and font calls
// are cleared along the way.
int codeof(const zitem* i) {
  // A section begin or end counts as code 0, so it matches neither the test for 99 nor those for
  // codes above 30000.
  return i->type != ITEM_SECEND && i->type != ITEM_SECTION ? static_cast<const zitemhdr*>(i)->typecode : 0;
}

// Works through the whole list, not just its first item, and accepts an empty one.
void retype(zitem* list, int rule) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_SECEND || i->type == ITEM_SECTION) continue;
    ashdr(i)->typecode = static_cast<int16_t>(rule);
    if (i->type == ITEM_LINE) {
      zlineitem* l = asline(i);
      // The old pointage and bridges must not reach the output along with the new rule type.
      l->pointage = 0;
      l->bridgeset = 0;
      if (l->bridge != nullptr || l->bridgekind != 0) setitembridges(nullptr, i);
    } else if (i->type == ITEM_BEZIER) {
      asbezier(i)->pointage = 0;
      asbezier(i)->flag = 0;
    }
  }
}

// The message is cleared, so a failure shows only in what the returned list holds; the caller owns
// that list.
zitem* plotitems(zdoc_tag* doc, const zitem* item) {
  zitem* out = nullptr;
  igetplottextitem_impl(doc, nullptr, item, &out);
  clearmsg();
  return out;
}

// The glyph items of one plot text: unchanged strokes, or each outermost
// glyph section's items as a single-line path.
zitem* glyphs(zdoc_tag* doc, int mode, ztextitem* text, zsize_tag* extent) {
  zfont* font = getfont(doc, text->typecode);
  clearmsg();
  // Measuring comes first because both the extent and the size used below are read from the cell.
  if (font != nullptr && !gwork->wsreadingflag) measuretextitem(font, text);
  textcellextent(&text->cell, text->justify, 0, extent);
  // The width given to centrelinepath grows with the text: a size of 10 gives 0.8.
  const float w = 0.08f * text->cell.size;
  zenviron env;
  initenviron(doc, nullptr, &env);
  zitem* copy = icopyitem_impl(text);
  copy->next = nullptr;
  zitem* outline = nullptr;
  textoutlines(&env, nullptr, font, 0, copy, false, &outline);
  clearmsg();
  // Without a font the strokes are already single lines, so they pass unchanged just as outlines
  // do in mode 3.
  const bool keep = font == nullptr || mode == 3;
  zitem* out = nullptr;
  zitem* gathered = nullptr;
  int depth = 0;
  while (outline != nullptr) {
    zitem* i = outline;
    outline = i->next;
    i->next = nullptr;
    if (i->type == ITEM_SECTION || i->type == ITEM_SECEND) {
      depth += i->type == ITEM_SECTION ? 1 : -1;
      ideleteitem_impl(&i);
      // Nested sections are gathered until the outermost one ends, so an outer contour and the
      // contours nested in it reach centrelinepath together. Resetting the depth keeps a surplus
      // section end from upsetting the count for the next glyph.
      if (depth <= 0) {
        depth = 0;
        if (gathered != nullptr) {
          iappitemlist_impl(centrelinepath(gathered, w), &out);
          idelitemlist_impl(&gathered);
        }
      }
      continue;
    }
    if (codeof(i) == 99) {
      ideleteitem_impl(&i);
      continue;
    }
    if (!keep && depth > 0) iappitemlist_impl(i, &gathered);
    else iappitemlist_impl(i, &out);
  }
  // A last section that was never closed still gives its path.
  if (gathered != nullptr) {
    iappitemlist_impl(centrelinepath(gathered, w), &out);
    idelitemlist_impl(&gathered);
  }
  return out;
}

}  // namespace

// Kinds not listed are offset by 120, so 4 gives 124 and 10 gives 130; the listed ones break that
// pattern, as 3 gives 128.
int outputkindrule(int kind) {
  switch (kind) {
    case 0: return 2;
    case 1: return 8;
    case 2: return 121;
    case 3: return 128;
    case 9: return 134;
    case 11: return 215;
    case 12: return 223;
    default: return kind + 120;
  }
}

zitem* textcentrelines(zdoc_tag* doc, const zitem* texts, int mode, int ruletype, bool mirror, bool itemrule) {
  zitem* result = nullptr;
  for (const zitem* t = texts; t != nullptr; t = t->next) {
    zitem* plot = plotitems(doc, t);
    const int tcode = codeof(t);
    // The text's own code is stamped on its pieces first, so that reading the source code below
    // finds it on each of them.
    if (tcode > 30000)
      for (zitem* p = plot; p != nullptr; p = p->next)
        if (p->type != ITEM_SECEND && p->type != ITEM_SECTION) ashdr(p)->typecode = static_cast<int16_t>(tcode);
    while (plot != nullptr) {
      zitem* p = plot;
      plot = p->next;
      p->next = nullptr;
      // Read before the piece is deleted below. A source of 30041 gives rule type 41; 0 falls back
      // to ruletype.
      const int source = itemrule || tcode > 30000 ? codeof(p) : 0;
      zitem* out = nullptr;
      if (p->type == ITEM_TEXT) {
        ztextitem* pt = astext(p);
        zsize_tag e{};
        out = glyphs(doc, mode, pt, &e);
        // Reflects the glyphs along the text's own direction about the centre of its extent, so a
        // slanted text stays on its line. With angle 0 and a centre at x = 5, m11 is -1 and tx is
        // 10, so x = 2 goes to 8 while y is kept.
        if (mirror) {
          const double a = pt->cell.angle;
          const float cx = (e.xmin + e.xmax) * 0.5f, cy = (e.ymin + e.ymax) * 0.5f;
          ztransform_tag m{};
          m.m11 = float(-std::cos(2 * a));
          m.m12 = float(-std::sin(2 * a));
          m.m21 = float(-std::sin(2 * a));
          m.m22 = float(std::cos(2 * a));
          m.tx = cx - (m.m11 * cx + m.m21 * cy);
          m.ty = cy - (m.m12 * cx + m.m22 * cy);
          itransitemlist_impl(&m, out);
        }
        ideleteitem_impl(&p);
      } else {
        out = p;
      }
      retype(out, source > 30000 ? source - 30000 : ruletype);
      iappitemlist_impl(out, &result);
    }
  }
  return result;
}

zitem* textoutputitems(zdoc_tag* doc, int mode, bool singleline, const zitem* text, int ruletype) {
  zitem* result = nullptr;
  zitem* plot = plotitems(doc, text);
  while (plot != nullptr) {
    zitem* p = plot;
    plot = p->next;
    p->next = nullptr;
    if (p->type == ITEM_TEXT && singleline && mode > 1) {
      // textcentrelines only reads the piece, so it is still deleted here.
      iappitemlist_impl(textcentrelines(doc, p, mode, ruletype, false, false), &result);
      ideleteitem_impl(&p);
      continue;
    }
    if (p->type == ITEM_TEXT) {
      builtinfonttext(doc, astext(p));
      clearmsg();
    }
    retype(p, ruletype);
    iappitemlist_impl(p, &result);
  }
  return result;
}

void textoutputlist(zdoc_tag* doc, int mode, int kind, int ruletype, bool mirror, zitem** list) {
  if (kind == 10 || list == nullptr) return;
  zitem* in = *list;
  *list = nullptr;
  ztransform_tag flip{};
  flip.m11 = -1;
  flip.m22 = 1;
  while (in != nullptr) {
    zitem* item = in;
    in = item->next;
    item->next = nullptr;
    const bool annotation = item->type == ITEM_TEXT || item->type == ITEM_ARROW ||
                            (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4);
    if (!annotation) {
      iappitemlist_impl(item, list);
      continue;
    }
    const bool dim = item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4;
    // Kinds 4 and 5 keep dimensions whole; their texts and arrows are still plotted.
    if (dim && (kind == 4 || kind == 5)) {
      iappitemlist_impl(item, list);
      continue;
    }
    // The dimension is plotted in its mirrored position and the pieces are flipped back
    // afterwards: x = 3 goes to -3 and returns to 3.
    if (mirror && dim) itranspitem_impl(&flip, item);
    // Output kinds above 5 keep arrowheads as arrow items.
    zitem* plot = nullptr;
    igetplottextitem(doc, nullptr, kind > 5, item, &plot);
    clearmsg();
    if (mirror && dim) itransitemlist_impl(&flip, plot);
    // Taken now because the item is deleted before its pieces are handled.
    const int code = codeof(item);
    // Path mode 1 draws every text in the plotter's stroke font, and so do
    // arrows.
    const bool ownfont = mode != 1 && item->type != ITEM_ARROW;
    ideleteitem_impl(&item);
    while (plot != nullptr) {
      zitem* p = plot;
      plot = p->next;
      p->next = nullptr;
      if (p->type == ITEM_TEXT) {
        // Must come before the font lookup, which goes by the typecode.
        if (code > 30000) ashdr(p)->typecode = static_cast<int16_t>(code);
        zfont* pf = ownfont ? getfont(doc, ashdr(p)->typecode) : nullptr;
        clearmsg();
        // A text with a font stays a text; one without goes to the stroke
        // font and takes the rule type.
        if (pf == nullptr) {
          builtinfonttext(doc, astext(p));
          clearmsg();
          retype(p, ruletype);
        }
      } else {
        retype(p, ruletype);
      }
      iappitemlist_impl(p, list);
    }
  }
}

zitem* engravetexts(zdoc_tag* doc, zitem* list, int mode, int ruletype) {
  zitem* out = nullptr;
  // Points at the link to fill next, so a text that yields no lines leaves it null for the
  // following item and the order of the list is kept.
  zitem** tail = &out;
  while (list != nullptr) {
    zitem* i = list;
    list = i->next;
    i->next = nullptr;
    if (i->type == ITEM_TEXT) {
      // With the item rule set, a plotted piece whose own code is above 30000 names its rule type
      // even if the text's code does not.
      zitem* lines = textcentrelines(doc, i, mode, ruletype, false, true);
      clearmsg();
      ideleteitem_impl(&i);
      i = lines;
    }
    *tail = i;
    while (*tail != nullptr) tail = &(*tail)->next;
  }
  return out;
}
