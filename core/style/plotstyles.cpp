/*
 * Keeps the plot styles of the work and answers which pen, colour and subtype an item is drawn
 * with. Styles and their entries come from two free lists and go back there, and only
 * freeplotstyles hands the memory back. An item is tested against the entries of a style in order,
 * the first match deciding, and a small ring in the style remembers recent answers, so a change to
 * the entries has to empty it. User styles hang in a list in gwork that the name search, merging
 * and deletion all walk, and a style has to leave that list before it is freed, because the free
 * list uses the same link.
 */
#include "core/style/plotstyles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/pencolours.h"
#include "core/style/ruletypes.h"
#include "core/style/selstyle.h"
#include "core/style/stylesel.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

namespace {

// Free lists, chained through the next field of the records they hold.
zplotstyle* gstylepool = nullptr;
zstyleentry* gentrypool = nullptr;

}  // namespace

void newstyle(zplotstyle** style) {
  zplotstyle* s = gstylepool;
  if (s != nullptr) {
    gstylepool = s->next;
  } else {
    s = new zplotstyle;
  }
  // Recycled records still hold old data, so the whole record is cleared: no entries, no
  // remembered answers and rule 0.
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  *style = s;
}

void refreshstyle(zplotstyle* style) {
  if (style == nullptr) return;
  for (int i = 0; i < kStyleCacheSlots; ++i) {
    style->cache[i] = nullptr;
    style->cachekeys[i] = 0;
  }
  style->cachepos = 0;
}

zstyleentry* newstyleentry() {
  zstyleentry* e = gentrypool;
  if (e != nullptr) {
    gentrypool = e->next;
  } else {
    e = new zstyleentry;
  }
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  // The filter is set up after the clearing, which would otherwise wipe it. The tool needs its own
  // value too, since 0 is not kNoTool.
  iinitseldata_impl(&e->filter);
  e->tool = kNoTool;
  return e;
}

// Does not look at the list in gwork: the style must be unlinked first, as its next field is
// reused for the free list. Null in the slot is accepted.
void freestyle(zplotstyle** style) {
  zplotstyle* s = *style;
  if (s == nullptr) return;
  zstyleentry* e = s->entries;
  while (e != nullptr) {
    zstyleentry* next = e->next;
    // The filter blocks have to go back now, because newstyleentry clears the record without
    // looking at them.
    idelseldata_impl(&e->filter);
    e->next = gentrypool;
    gentrypool = e;
    e = next;
  }
  s->entries = nullptr;
  s->next = gstylepool;
  gstylepool = s;
  *style = nullptr;
}

void freeplotstyles() {
  if (gwork != nullptr) {
    zplotstyle* s = gwork->plotstylelist;
    while (s != nullptr) {
      // freestyle overwrites the link, so the next style is read beforehand.
      zplotstyle* next = s->next;
      freestyle(&s);
      s = next;
    }
    gwork->plotstylelist = nullptr;
    gwork->defaultstyle = nullptr;
  }
  // The free lists are emptied last, since freeing the styles above has just filled them.
  while (gstylepool != nullptr) {
    zplotstyle* next = gstylepool->next;
    delete gstylepool;
    gstylepool = next;
  }
  while (gentrypool != nullptr) {
    zstyleentry* next = gentrypool->next;
    delete gentrypool;
    gentrypool = next;
  }
}

// --- Pen maps of the drawing path ------------------------------------------

namespace {

int64_t gcachehits = 0;

// Compares at most limit characters and folds only the letters a to z. With limit 4 "Plot7" equals
// "PLOT", which inewplotstylename uses as a test for a common beginning.
bool sameNameIcase(const char* a, const char* b, int limit) {
  for (int i = 0; i < limit; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
    if (x == '\0') return true;
  }
  return true;
}

// A filter is simple when it admits every item kind and tests only
// subtypes, type codes, pointages and slot widths: its answer then depends on
// the code, flag byte and pointage byte alone.
bool simplefilter(const zseldata& f) {
  // The lookup key holds no item kind, so a filter that refuses even one kind cannot be answered
  // from it.
  for (int k = 0; k <= 10; ++k)
    if (f.kindflags[k] == 0) return false;
  for (const zselblock* b = f.blocks; b != nullptr; b = b->nextblock) {
    if (b->kind != SELK_SUBTYPES && b->kind != SELK_TYPES && b->kind != SELK_POINTAGES &&
        b->kind != SELK_SLOTWIDTH)
      return false;
  }
  return true;
}

}  // namespace

void findplotstyle(const zitem* item, zdoc_tag* doc, zplotstyle* style, int16_t* pen, int32_t* colour,
                   int16_t* subtype) {
  *pen = 1;
  *colour = 0;
  *subtype = 0;
  if (item == nullptr || item->type == ITEM_IMAGE || item->type == ITEM_FILEWIN) {
    *subtype = 1;
    return;
  }
  int code = 0, flag = 0, point = 0;
  const zitem* tested = item;
  zitem* copy = nullptr;
  if (item->type == ITEM_LINE) {
    const zlineitem* l = asline(item);
    code = l->typecode;
    flag = l->bridgeset;
    point = l->pointage & 0xff;
  } else if (item->type == ITEM_BEZIER) {
    const zbezieritem* b = asbezier(item);
    code = b->typecode;
    flag = b->flag;
    point = b->pointage & 0xff;
  } else if (item->type >= ITEM_LINE) {
    code = static_cast<const zitemhdr*>(item)->typecode;
    if (code >= 41 && code <= 79) {
      // Texts and dimensions of a special code are drawn as annotations.
      copy = icopyitem_impl(item);
      ashdr(copy)->typecode = 20;
      tested = copy;
      code = 20;
    }
  }
  // Lines and curves of codes 140 to 169 take their subtype from the code, 1 to 30, in place of
  // the one in the matching entry.
  const bool die = (item->type == ITEM_LINE || item->type == ITEM_BEZIER) && code >= 140 && code <= 169;
  // The code fills the low 16 bits, the flag starts at bit 16 and the pointage at bit 24: code 3,
  // flag 1 and pointage 2 give 3 + 65536 + 33554432 = 33619971.
  const int32_t key = code + (flag << 16) + (point << 24);
  const zstyleentry* found = nullptr;
  bool hit = false;
  if (style != nullptr && code < 264) {
    for (int i = 0; i < kStyleCacheSlots; ++i) {
      // A null slot counts as empty. An item that no entry matches is stored as null, so its next
      // lookup walks the entries again.
      if (style->cache[i] != nullptr && style->cachekeys[i] == key) {
        found = style->cache[i];
        hit = true;
        ++gcachehits;
        break;
      }
    }
  }
  if (!hit && style != nullptr) {
    bool cacheable = true;
    for (const zstyleentry* e = style->entries; e != nullptr; e = e->next) {
      // Only the entries up to and including the match are judged, as later ones cannot affect the
      // answer. One filter among them that tests more than the key holds keeps the result out of
      // the cache and empties it.
      if (!simplefilter(e->filter)) cacheable = false;
      if (itempassesselfilter(doc, e->filter, tested)) {
        found = e;
        break;
      }
    }
    if (!cacheable) {
      refreshstyle(style);
    } else if (code < 264) {
      style->cache[style->cachepos] = const_cast<zstyleentry*>(found);
      style->cachekeys[style->cachepos] = key;
      style->cachepos = static_cast<int16_t>((style->cachepos + 1) % kStyleCacheSlots);
    }
  }
  // The copy has to last until the filters have been tried, and is freed here whether or not one
  // matched.
  if (copy != nullptr) ideleteitem_impl(&copy);
  if (found == nullptr) return;
  *pen = found->code;
  *colour = found->colour;
  *subtype = die ? static_cast<int16_t>(code - 139) : found->subtype;
}

int64_t plotstylecachehits() { return gcachehits; }

// For classes up to 3 the class is the last digit of a: 305 gives a = 53, b = 0 and c = 0. Higher
// classes are split over b and c: 705 gives 50, 7, 0 and 10101 gives 10, 1, 10. In each case a /
// 10 is the pen.
void decodepen(int value, int* a, int* b, int* c) {
  const int q = value / 100, r = value % 100;
  if (q <= 3) {
    *a = q + 10 * r;
    *b = 0;
    *c = 0;
  } else {
    *a = 10 * r;
    *b = q % 10;
    *c = q / 10;
  }
}

// Asks findplotstyle about a throwaway line, so the answer follows the same entry order as
// drawing. The result comes from the pen alone; the colour stored in the entry is not used.
int32_t igetplotstylecolor_impl(zview_tag* view, int code, bool subtypeflag) {
  if (view == nullptr || view->viewoptions.plotstyle == nullptr) return 0;
  zlineitem* line = newlinexy(0.0f, 0.0f, 1.0f, 0.0f);
  line->typecode = static_cast<int16_t>(code >= 100 && code <= 108 && !subtypeflag ? 3 : code);
  int16_t pen = 0, subtype = 0;
  int32_t colour = 0;
  findplotstyle(line, nullptr, view->viewoptions.plotstyle, &pen, &colour, &subtype);
  zitem* item = line;
  ideleteitem_impl(&item);
  int a = 0, b = 0, c = 0;
  decodepen(pen, &a, &b, &c);
  return colorcuberef(pencolourcode(a / 10));
}

// Without a view or a style the pen stays 1, so the colour of pen 1 is returned, where
// igetplotstylecolor_impl would return 0.
int32_t igettextcolor_impl(zview_tag* view) {
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ashdr(text)->typecode = 20;
  int16_t pen = 1, subtype = 0;
  int32_t colour = 0;
  if (view != nullptr) findplotstyle(text, nullptr, view->viewoptions.plotstyle, &pen, &colour, &subtype);
  ideleteitem_impl(&text);
  int a = 0, b = 0, c = 0;
  decodepen(pen, &a, &b, &c);
  setpen(a / 10);
  return colorcuberef(pencolourcode(a / 10));
}

void iaddpensel_impl(zplotstyle* style, const char* selection, int code, int pen, int klass, int32_t colour,
                     int subtype) {
  if (style == nullptr) return;
  zstyleentry* e = newstyleentry();
  // Answers remembered before the new entry could differ from those after it.
  refreshstyle(style);
  // The entry goes to the end, so entries added earlier win when both match.
  zstyleentry** tail = &style->entries;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = e;
  e->colour = colour;
  e->code = static_cast<int16_t>(100 * klass + pen);
  e->subtype = static_cast<int16_t>(subtype);
  if (selection == nullptr || selection[0] == '\0') {
    if (code >= 140 && code <= 169) e->subtype = static_cast<int16_t>(code - 139);
    setseltypevalue(&e->filter, SELK_TYPES, code);
  } else {
    char message[kStyleMessageSize];
    if (parsestylesel(selection, message, sizeof message)) {
      e->filter = commandfilter;
      // The struct copy passes the filter blocks to the entry; resetting commandfilter leaves them
      // with a single owner, so they are not freed twice.
      iinitseldata_impl(&commandfilter);
    }
    bool other = false;
    for (const zselblock* b = e->filter.blocks; b != nullptr; b = b->nextblock)
      if (b->kind == SELK_FLAT || b->kind == SELK_ROTARY) other = true;
    if (other) {
      // The last other style of class 101 goes behind the new one.
      zstyleentry** link = nullptr;
      for (zstyleentry** l = &style->entries; *l != nullptr; l = &(*l)->next)
        if (*l != e && (*l)->code / 100 == 101) link = l;
      // Because the first match wins, moving that entry puts the new one ahead of it. With A, S, B
      // in the style, S being of class 101, adding E gives A, B, E, S.
      if (link != nullptr) {
        zstyleentry* moved = *link;
        *link = moved->next;
        moved->next = e->next;
        e->next = moved;
      }
    }
  }
  // A style is matched item by item, never through a section search: its
  // graphics word says "none" so that no section-only reading applies.
  e->filter.graphicsmode = 2;
}

// The entry is made for code 41 alone and its type range is then widened to 79. The caller owns
// the new style, which is not yet in the user list.
void inewplotstyle_impl(const char* name, zplotstyle** out) {
  zplotstyle* s = nullptr;
  newstyle(&s);
  std::snprintf(s->name, sizeof s->name, "%s", name != nullptr ? name : "");
  iaddpensel_impl(s, nullptr, 41, 1, 101, 0, 1);
  zselblock* types = findselblock(&s->entries->filter, SELK_TYPES);
  if (types != nullptr) types->u.i.rangeto = 79;
  *out = s;
}

// Rewrites the name in place, first dropping blanks and the listed punctuation: "My Plot" becomes
// "MyPlot". If MyPlot and MyPlot7 exist the result is MyPlot8, one above the highest number and
// not the first gap. The buffer must hold kStyleNameSize characters.
void inewplotstylename_impl(char* name) {
  char base[kStyleNameSize];
  int n = 0;
  for (const char* p = name; *p != '\0' && n < kStyleNameSize - 1; ++p) {
    if (std::strchr(" ,;![]()", *p) != nullptr) continue;
    base[n++] = *p;
  }
  base[n] = '\0';
  // -1 means that no style has this base name, and the name then gets no number.
  long next = -1;
  for (const zplotstyle* s = gwork->plotstylelist; s != nullptr; s = s->next) {
    if (!sameNameIcase(s->name, base, n)) continue;
    const char* rest = s->name + n;
    int digits = 0;
    long value = 0;
    while (rest[digits] >= '0' && rest[digits] <= '9' && digits <= 8) {
      value = value * 10 + (rest[digits] - '0');
      ++digits;
    }
    // Only an empty or purely numeric ending counts, so "MyPlotter" is no clash for "MyPlot", and
    // numbers of more than 8 digits are passed over.
    if (rest[digits] != '\0' || digits > 8) continue;
    if (value + 1 > next) next = value + 1;
  }
  std::string out = base;
  if (next >= 0) out += std::to_string(next);
  out.resize(std::min<size_t>(out.size(), kStyleNameSize - 1));
  std::memcpy(name, out.c_str(), out.size() + 1);
}

// Names are compared with case here, unlike in findpenmap, so "Plot" and "PLOT" can stand side by
// side. The new style takes the place of the old one, which comes back unlinked for the caller to
// free. The style passed in must not be in the list already.
zplotstyle* imergeuserplotstyle_impl(zplotstyle* style) {
  if (style == nullptr) return nullptr;
  for (zplotstyle** link = &gwork->plotstylelist; *link != nullptr; link = &(*link)->next) {
    if (std::strcmp((*link)->name, style->name) == 0) {
      zplotstyle* old = *link;
      style->next = old->next;
      *link = style;
      old->next = nullptr;
      return old;
    }
  }
  style->next = gwork->plotstylelist;
  gwork->plotstylelist = style;
  return nullptr;
}

void ideleteuserplotstyle_impl(zplotstyle** style) {
  if (style == nullptr || *style == nullptr) return;
  for (zplotstyle** link = &gwork->plotstylelist; *link != nullptr; link = &(*link)->next) {
    if (*link == *style) {
      *link = (*style)->next;
      break;
    }
  }
  // The default may be this very style and would otherwise point into the free list.
  if (gwork->defaultstyle == *style) gwork->defaultstyle = nullptr;
  ideletepenmap_impl(style);
}

// If either of the two style slots holds the style, both are changed. With no replacement given,
// the first other style of the list is taken; if there is none, the slots become null and the
// stored name empty.
void icheckplotstyledocdelete_impl(zdoc_tag*, zview_tag* view, zplotstyle* style, zplotstyle* replacement) {
  if (view == nullptr || style == nullptr) return;
  zviewoptions& o = view->viewoptions;
  if (o.plotstyle != style && o.plotstyle2 != style) return;
  if (replacement == nullptr) {
    for (zplotstyle* s = gwork->plotstylelist; s != nullptr; s = s->next) {
      if (s != style) {
        replacement = s;
        break;
      }
    }
  }
  o.plotstyle = replacement;
  o.plotstyle2 = replacement;
  std::snprintf(view->stylename, sizeof view->stylename, "%s", replacement != nullptr ? replacement->name : "");
}

// The entries are detached first so that freestyle does not recycle them; whoever else holds them
// keeps them.
void iclrpenmap_impl(zplotstyle** style) {
  if (style == nullptr || *style == nullptr) return;
  (*style)->entries = nullptr;
  freestyle(style);
}

void ideletepenmap_impl(zplotstyle** style) { freestyle(style); }

// The number handed back is the rule field of the style, not its identifier field. Of names
// differing only in case the first in the list wins.
void findpenmap(const char* name, zplotstyle** style, int* identifier) {
  *style = nullptr;
  *identifier = 0;
  for (zplotstyle* s = gwork->plotstylelist; s != nullptr; s = s->next) {
    if (sameNameIcase(s->name, name, kStyleNameSize)) {
      *style = s;
      *identifier = s->rule;
      return;
    }
  }
  zdoc_tag* doc = getcurdoc();
  unparsekeyword(KEY_STYLE, doc != nullptr ? doc->unitscale : 25.4f);
  setmsg("UIDSTY");
}

void findselstyle(const char* name, zplotstyle** style, int* rule) { findpenmap(name, style, rule); }

float plotrulewidth(zdoc_tag* doc, const zitem* item) {
  int16_t code = 0, pointage = 0;
  if (item->type == ITEM_LINE) {
    code = asline(item)->typecode;
    pointage = asline(item)->pointage;
  } else if (item->type == ITEM_BEZIER) {
    code = asbezier(item)->typecode;
    pointage = asbezier(item)->pointage;
  }
  // A special rule takes its slot width only when its burn type is 1, its kind lies outside 3 to 9
  // and the width is at least 0.005; otherwise the pointage decides as for other codes.
  if (code >= 41 && code <= 79) {
    const zruletype* r = findruletype(doc, code);
    if (r != nullptr && r->burntype == 1 && (r->kind < 3 || r->kind > 9) && r->slotwidth >= 0.005f)
      return r->slotwidth;
  }
  // 255 stands apart from the scale below, where pointage 2 gives 0.7112 and 0 gives no width.
  if (pointage == 255) return 0.5334f;
  return static_cast<float>(pointage) * 0.3556f;
}
