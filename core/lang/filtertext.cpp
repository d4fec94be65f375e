#include "core/lang/filtertext.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"

namespace {

constexpr float kDegToRad = 0.01745329f;
constexpr float kRealOpen = 9.9e9f;
constexpr int kLowestInteger = -32766;

enum zvalueform {
  FORM_NONE, FORM_REAL, FORM_ITEM, FORM_INTEGER, FORM_LENGTH, FORM_ANGLE, FORM_POINTAGE, FORM_TEXT, FORM_TEXTSIZE
};

// Text sizes are typed in hundredths of an inch whatever the design's unit.
constexpr float kTextSizeUnit = 0.254f;

struct zfilterword {
  int keyword;          // -1: the literal below
  const char* literal;  // null: no word
  zvalueform form;
};

// Indexed by block kind 0..44.
const zfilterword kWords[] = {
    {KEY_LINES, nullptr, FORM_REAL},       {-1, "TEXT", FORM_REAL},
    {KEY_ARROW, nullptr, FORM_REAL},       {KEY_DIMENSION, nullptr, FORM_REAL},
    {KEY_CONSTRUCT, nullptr, FORM_REAL},   {KEY_MASK, nullptr, FORM_REAL},
    {KEY_BEZIERS, nullptr, FORM_REAL},     {KEY_IMAGES, nullptr, FORM_REAL},
    {KEY_ITEMS, nullptr, FORM_ITEM},       {KEY_SUBTYPES, nullptr, FORM_INTEGER},
    {-1, "TYPE", FORM_INTEGER},            {KEY_GENTYPES, nullptr, FORM_INTEGER},
    {KEY_FLAT, nullptr, FORM_NONE},        {KEY_ROTARY, nullptr, FORM_NONE},
    {KEY_SIZES, nullptr, FORM_LENGTH},     {KEY_ORIENTS, nullptr, FORM_ANGLE},
    {KEY_SLANTS, nullptr, FORM_ANGLE},     {KEY_LENGTHS, nullptr, FORM_LENGTH},
    {KEY_RADIUSS, nullptr, FORM_LENGTH},   {KEY_POINTAGES, nullptr, FORM_POINTAGE},
    {KEY_SLOTWIDTH, nullptr, FORM_LENGTH}, {KEY_BRIDGES, nullptr, FORM_INTEGER},
    {KEY_CORNERS, nullptr, FORM_INTEGER},  {KEY_WIDTHS, nullptr, FORM_LENGTH},
    {KEY_VALUES, nullptr, FORM_REAL},      {-1, "CLASS", FORM_INTEGER},
    // Section names and included file names are held as texts.
    {KEY_SNAMES, nullptr, FORM_TEXT},      {KEY_INCLUDE, nullptr, FORM_TEXT},
    {KEY_WINDOW, nullptr, FORM_REAL},      {KEY_ARC, nullptr, FORM_REAL},
    {KEY_STRAIGHT, nullptr, FORM_REAL},    {KEY_FILL, nullptr, FORM_REAL},
    {KEY_STROKE, nullptr, FORM_REAL},      {KEY_SWIDTHS, nullptr, FORM_LENGTH},
    // Graphics classes have no word: a block of them is left out.
    {-1, nullptr, FORM_NONE},              {KEY_FONTTYPE, nullptr, FORM_INTEGER},
    {KEY_LINTYPE, nullptr, FORM_INTEGER},  {KEY_LINPOI, nullptr, FORM_POINTAGE},
    {KEY_BRINUM, nullptr, FORM_INTEGER},   {KEY_BRIWIDTH, nullptr, FORM_LENGTH},
    {KEY_LINLEN, nullptr, FORM_LENGTH},    {KEY_LINROT, nullptr, FORM_ANGLE},
    {KEY_TEXSIZE, nullptr, FORM_TEXTSIZE},   {KEY_TEXROT, nullptr, FORM_ANGLE},
    {KEY_NICKWIDTH, nullptr, FORM_LENGTH},
};
constexpr int kWordCount = static_cast<int>(sizeof kWords / sizeof kWords[0]);

bool haswordfor(int kind) {
  return kind >= 0 && kind < kWordCount && (kWords[kind].keyword >= 0 || kWords[kind].literal != nullptr);
}

void appendf(std::string& text, const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  text += buffer;
}

void appenditem(std::string& text, int hundredths) {
  char buffer[32];
  formatitemnumber(buffer, static_cast<float>(hundredths) / 100.0f);
  // The width pads a one-digit number with a blank, and a blank ends a
  // range for the reader ("1.5.. 2" would be two ranges): the pad is dropped.
  const char* digits = buffer;
  while (*digits == ' ') ++digits;
  text += digits;
}

void appendreal(std::string& text, zvalueform form, float value, float unitscale) {
  switch (form) {
    case FORM_LENGTH:
      if (unitscale == 1.0f) {
        appendf(text, "%4.2f*#M", static_cast<double>(value / unitscale));
      } else {
        appendf(text, "%5.3f*#I", static_cast<double>(value / unitscale));
      }
      break;
    case FORM_ANGLE:
      appendf(text, "%5.3f", static_cast<double>(value / kDegToRad));
      break;
    case FORM_TEXTSIZE:
      appendf(text, "%5.3f", static_cast<double>(value / kTextSizeUnit));
      break;
    case FORM_POINTAGE:
      if (std::fabs(value - 1.5f) <= 0.01f) {
        text += "1.5";
      } else {
        text += std::to_string(static_cast<int>(value + 0.4f));
      }
      break;
    default:
      appendf(text, "%5.3f", static_cast<double>(value));
      break;
  }
}

void appendrange(std::string& text, zvalueform form, const zselblock* r, float unitscale) {
  switch (form) {
    case FORM_NONE:
      break;
    case FORM_TEXT:
      text.append(r->u.text, strnlen(r->u.text, sizeof r->u.text));
      break;
    case FORM_ITEM:
    case FORM_INTEGER: {
      const int low = r->u.i.rangefrom;
      const int high = r->u.i.rangeto;
      if (low >= kLowestInteger) {
        if (form == FORM_ITEM) {
          appenditem(text, low);
        } else {
          text += std::to_string(low);
        }
      }
      if (low < high) {
        text += "..";
        if (high != kSelOpenEnd) {
          if (form == FORM_ITEM) {
            appenditem(text, high);
          } else {
            text += std::to_string(high);
          }
        }
      }
      break;
    }
    default: {
      const float low = r->u.r.rangefrom;
      const float high = r->u.r.rangeto;
      if (low > -kRealOpen) appendreal(text, form, low, unitscale);
      if (high > low) {
        text += "..";
        if (high < kRealOpen) appendreal(text, form, high, unitscale);
      }
      break;
    }
  }
}

}  // namespace

void appendfilterword(std::string& text, int kind) {
  if (!haswordfor(kind)) return;
  const zfilterword& w = kWords[kind];
  if (w.literal != nullptr) {
    text += w.literal;
    return;
  }
  // The shortest accepted form: the capitals the table entry begins with.
  const char* word = keywordtable[w.keyword].word;
  for (int i = 0; i < kVocabWordLen && word[i] != ' ' && !(word[i] >= 'a' && word[i] <= 'z'); ++i) text += word[i];
}

void formatitemnumber(char* buffer, float value) {
  const double v = value;
  const double tenths = v * 10.0;
  if (std::fabs(v - std::trunc(v)) < 0.005) {
    std::snprintf(buffer, 32, "%2.0f", v);
  } else if (std::fabs(tenths - std::trunc(tenths)) < 0.005) {
    std::snprintf(buffer, 32, "%3.1f", v);
  } else {
    std::snprintf(buffer, 32, "%4.2f", v);
  }
}

void appendfilterblocks(std::string& text, const zselblock* list, float unitscale) {
  if (list == nullptr || !haswordfor(list->kind)) return;
  appendfilterword(text, list->kind);
  const zvalueform form = kWords[list->kind].form;
  for (const zselblock* r = list; r != nullptr; r = r->nextrange) {
    if (form == FORM_NONE) break;
    text += ' ';
    appendrange(text, form, r, unitscale);
  }
}

void appendfilterkinds(std::string& text, bool linesonly, const zseldata* filter) {
  const uint8_t* f = filter->kindflags;
  if (!linesonly && seldataallkinds(filter)) return;
  if (linesonly && f[SELF_STRAIGHT] != 0 && f[SELF_ARC] != 0 && f[SELF_BEZIER] != 0 && f[SELF_CONSTRUCT] != 0)
    return;
  if (f[SELF_STRAIGHT] != 0 && f[SELF_ARC] != 0) {
    text += " LIN";
  } else if (f[SELF_STRAIGHT] != 0) {
    text += " STRAIGHT";
  } else if (f[SELF_ARC] != 0) {
    text += " ARC";
  }
  if (f[SELF_BEZIER] != 0) text += " BEZIER";
  if (f[SELF_CONSTRUCT] != 0) text += " CON";
  if (linesonly) return;
  if (f[SELF_TEXT] != 0) text += " TEXT";
  if (f[SELF_DIMENSION] != 0) text += " DIM";
  if (f[SELF_ARROW] != 0) text += " ARR";
  if (f[SELF_IMAGE] != 0) text += " IMAGE";
  if (f[SELF_MASK] != 0) text += " MAS";
}

void filtertext(std::string& text, bool linesonly, float unitscale, const zseldata* filter) {
  text.clear();
  if (filter == nullptr) return;
  appendfilterkinds(text, linesonly, filter);
  for (const zselblock* b = filter->blocks; b != nullptr; b = b->nextblock) {
    if (!haswordfor(b->kind)) continue;
    if (kWords[b->kind].form == FORM_TEXT) {
      // Each name is a list of its own, and the reader takes a name word
      // once: every name of the kind goes after the first list's word,
      // separated by commas, last first (the reader puts each new list in
      // front, so the lists come back in their order).
      bool earlier = false;
      for (const zselblock* e = filter->blocks; e != b && !earlier; e = e->nextblock) earlier = e->kind == b->kind;
      if (earlier) continue;
      std::vector<const zselblock*> names;
      for (const zselblock* e = b; e != nullptr; e = e->nextblock) {
        if (e->kind != b->kind) continue;
        for (const zselblock* r = e; r != nullptr; r = r->nextrange) names.push_back(r);
      }
      text += ' ';
      appendfilterword(text, b->kind);
      char separator = ' ';
      for (auto r = names.rbegin(); r != names.rend(); ++r) {
        text += separator;
        separator = ',';
        appendrange(text, FORM_TEXT, *r, unitscale);
      }
      continue;
    }
    text += ' ';
    appendfilterblocks(text, b, unitscale);
  }
  if (filter->windows != nullptr) {
    // The word alone would read back as no window at all: its corners go
    // with it. The reader keeps one window, the first.
    const zsize_tag& box = filter->windows->u.box;
    text += " WIN";
    for (float v : {box.xmin, box.ymin, box.xmax, box.ymax}) {
      text += ' ';
      appendreal(text, FORM_LENGTH, v, unitscale);
    }
  }
}

void igettypepoisel_impl(const zseldata* filter, float unitscale, std::string& text) {
  text.clear();
  if (filter == nullptr) return;
  zselblock* copy = copyselblocks(filter->blocks);
  bool first = true;
  for (zselblock* b = copy; b != nullptr; b = b->nextblock) {
    if (b->kind == SELK_TYPES) b->kind = SELK_LINTYPE;
    if (b->kind == SELK_POINTAGES) b->kind = SELK_LINPOI;
    if (b->kind != SELK_LINTYPE && b->kind != SELK_LINPOI) continue;
    if (!first) text += ' ';
    first = false;
    appendfilterblocks(text, b, unitscale);
  }
  iremselblks_impl(&copy);
}

zitem* igettextlist_impl(const zenviron* section, bool dimensions) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  if (section == nullptr || section->node == nullptr) return nullptr;
  zsearch* state = nullptr;
  startnearsearch(section, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    zlongstring* text = nullptr;
    bool taken = false;
    if (item->type == ITEM_TEXT) {
      text = copylongstr(astext(item)->text);
      taken = true;
    } else if (dimensions && item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4) {
      const zdimitem* d = asdim(item);
      const int length = d->textlen < 0 ? 0 : (d->textlen > kDimTextSize ? kDimTextSize : d->textlen);
      setlongstr(&text, d->text, length);
      taken = true;
    }
    if (taken) {
      zitem* record = nullptr;
      allocitem(&record, ITEM_TEXT);
      astext(record)->text = text;
      if (tail == nullptr) {
        out = record;
      } else {
        tail->next = record;
      }
      tail = record;
    }
    ideleteitem_impl(&item);
  }
  return out;
}
