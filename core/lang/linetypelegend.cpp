/*
 * Lists the line types that the current document's rules use and totals their lengths. buildlegend
 * scans the document through visitrules and keeps the sorted table in gwork->expr.legend, which
 * the other functions address by a 1-based index. Lengths are not stored, so legendlength repeats
 * the scan; both scans take their keys from legendkey, which ties a rule's length to the entry it
 * created. The kept table is matched by document and mode alone, so changed rules show only after
 * freelegend.
 */
#include "core/lang/linetypelegend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/typefilter.h"
#include "core/model/work.h"
#include "core/style/labeltables.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

constexpr const char* kLegendTypes =
    "1..9,12..13,15..19,90..96,100..174,207,211,216..218,223..226,251..256,260,261";

// What one rule counts as in the legend.
struct zlegendkey {
  bool named;
  int code;
  int pointage;
  char name[kLegendNameSize];
  zdoc_tag* source;
};

// The key of a rule of type code t and pointage p met in document source.
void legendkey(int mode, int t, int p, zdoc_tag* source, zlegendkey* key) {
  std::memset(key, 0, sizeof *key);
  key->code = t;
  key->pointage = p;
  key->source = source;
  // Codes 41 to 79 map to the records TP1 to TP39 of the source document, so code 45 reads
  // TYPES.TP5. Other codes stand for themselves and stay plain.
  if (t < 41 || t > 79) return;
  char var[40];
  if (mode == 1) {
    std::snprintf(var, sizeof var, "TYPES.TP%d.GENTP", t - 40);
    float gentype = -1;
    if (getrealvarbyname(source, var, &gentype) != 0 && gentype >= 0.0f) {
      key->code = static_cast<int>(gentype);
      return;
    }
  } else {
    std::snprintf(var, sizeof var, "TYPES.TP%d.NAME$", t - 40);
    gettextvarbyname(source, var, key->name, kLegendNameSize - 1);
  }
  // Reached in mode 2, and in mode 1 when no generic type of 0 or more is found. In mode 1 the
  // name stays empty, so such rules share one nameless entry.
  key->named = true;
}

// Calls fn for every rule of the legend types with its key and length,
// counting edge bands once more under type 261 (mode 1) or 1 (mode 2).
template <typename F>
void visitrules(zdoc_tag* doc, int mode, F fn) {
  zsearch* s = startsearchbytypes(doc, kLegendTypes);
  clearmsg();
  zitem* item = nullptr;
  while (s != nullptr) {
    // The document is read before the step because s may be null once nextnearitem has handed out
    // an item; if s survives, the value is taken again below.
    zdoc_tag* source = s->filterlevel != nullptr && s->filterlevel->document != nullptr
                           ? s->filterlevel->document
                           : doc;
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (s != nullptr && s->filterlevel != nullptr && s->filterlevel->document != nullptr)
      source = s->filterlevel->document;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      const float length = itemlength(item);
      const int t = ashdr(item)->typecode;
      const int p = item->type == ITEM_LINE ? asline(item)->pointage : asbezier(item)->pointage;
      if (length > 0.0f) {
        zlegendkey key;
        legendkey(mode, t, p, source, &key);
        fn(key, length);
        if (t >= 41 && t <= 79) {
          const zruletype* r = findruletype(source, t);
          clearmsg();
          if (r != nullptr && r->kind == RKIND_EDGEBD) {
            // This code lies outside 41 to 79, so legendkey leaves the key plain. An edge band of
            // length 5 thus counts 5 under its own key and 5 more under 261 or 1.
            legendkey(mode, mode == 1 ? 261 : 1, p, source, &key);
            fn(key, length);
          }
        }
      }
    }
    ideleteitem_impl(&item);
    if (!msgok()) {
      endsearch(&s);  // a full table ends the visit
      break;
    }
  }
}

// Inserts the key at its sorted place unless an equal one is there. For names the first rule met
// wins: a later one of the same name, even from another document or code, adds nothing, so cost
// and height come from the first.
void addentry(zlegendtable* table, const zlegendkey& key) {
  if (key.named) {
    int at = 0;
    while (at < table->namedcount) {
      const int c = std::strcmp(table->named[at].name, key.name);
      if (c == 0) return;
      if (c < 0) break;  // names run in descending order
      ++at;
    }
    if (table->namedcount >= kLegendNamed) {
      setmsg("ULGFUL");  // the table keeps what fits
      return;
    }
    for (int k = table->namedcount; k > at; --k) table->named[k] = table->named[k - 1];
    zlegendnamed& e = table->named[at];
    std::memcpy(e.name, key.name, kLegendNameSize);
    e.source = key.source;
    e.code = static_cast<int16_t>(key.code);
    ++table->namedcount;
    return;
  }
  if (key.code == 207) return;
  int at = 0;
  // Order is by code, then pointage. In mode 2, adding code 1 with pointage 3 to (1,2), (1,5)
  // stops at the second pair and lands between them. In mode 1 a code keeps the first pointage
  // met.
  while (at < table->plaincount) {
    const zlegendplain& e = table->plain[at];
    if (e.code == key.code && (table->mode == 1 || e.pointage == key.pointage)) return;
    if (e.code > key.code || (e.code == key.code && e.pointage > key.pointage)) break;
    ++at;
  }
  if (table->plaincount >= kLegendPlain) {
    setmsg("ULGFUL");
    return;
  }
  for (int k = table->plaincount; k > at; --k) table->plain[k] = table->plain[k - 1];
  table->plain[at] = zlegendplain{static_cast<int16_t>(key.code), static_cast<int16_t>(key.pointage)};
  ++table->plaincount;
}

// Mode 2 entries are distinct pairs of code and pointage, so two entries with one code mean two
// pointages.
bool pointagematters(const zlegendtable* table, int code) {
  if (table->mode != 2) return false;
  int uses = 0;
  for (int k = 0; k < table->plaincount; ++k)
    if (table->plain[k].code == code) ++uses;
  return uses > 1;
}

}  // namespace

void freelegend() {
  std::free(gwork->expr.legend);
  gwork->expr.legend = nullptr;
}

zlegendtable* buildlegend(int mode) {
  zdoc_tag* doc = getcurdoc();
  zlegendtable* table = gwork->expr.legend;
  if (table != nullptr && (table->doc != doc || table->mode != mode)) freelegend();
  table = gwork->expr.legend;
  if (table != nullptr || doc == nullptr) return table;
  table = static_cast<zlegendtable*>(std::calloc(1, sizeof(zlegendtable)));
  if (table == nullptr) return nullptr;
  table->doc = doc;
  table->mode = mode;
  visitrules(doc, mode, [&](const zlegendkey& key, float) {
    if (msgok()) addentry(table, key);
  });
  gwork->expr.legend = table;
  return table;
}

int legendentry(int index, int mode, int* code, int* matters, char* name, zdoc_tag** source,
                int* pointage, float* cost, float* height) {
  *code = 0;
  *matters = 0;
  name[0] = '\0';
  *source = nullptr;
  *pointage = 0;
  *cost = 0.0f;
  *height = 0.0f;
  const zlegendtable* table = buildlegend(mode);
  // With 3 plain and 2 named entries, indexes 1 to 3 are plain, 4 is named[0] and 6 returns 0.
  if (table == nullptr || index < 1 || index > table->plaincount + table->namedcount) return 0;
  if (index <= table->plaincount) {
    const zlegendplain& e = table->plain[index - 1];
    *code = e.code;
    *pointage = e.pointage;
    *matters = pointagematters(table, e.code) ? 1 : 0;
    return 1;
  }
  const zlegendnamed& e = table->named[index - table->plaincount - 1];
  std::memcpy(name, e.name, kLegendNameSize);
  *source = e.source;
  *code = e.code;
  char var[40];
  std::snprintf(var, sizeof var, "TYPES.TP%d.RCOST", e.code - 40);
  getrealvarbyname(e.source, var, cost);
  std::snprintf(var, sizeof var, "TYPES.TP%d.RULHT", e.code - 40);
  getrealvarbyname(e.source, var, height);
  return 1;
}

bool legendlength(int how, int index, int mode, float* result) {
  *result = 0.0f;
  int code = 0, matters = 0, pointage = 0;
  char name[kLegendNameSize];
  zdoc_tag* source = nullptr;
  float cost = 0, height = 0;
  if (legendentry(index, mode, &code, &matters, name, &source, &pointage, &cost, &height) == 0)
    return false;
  // legendentry leaves source null for a plain entry, so a set source marks a named one.
  const bool named = source != nullptr;
  if (how == 2 && !named) {
    setmsg("UIDVAL");
    return true;
  }
  zdoc_tag* doc = getcurdoc();
  double total = 0.0;
  visitrules(doc, mode, [&](const zlegendkey& key, float length) {
    // Named entries match by name whatever their code; plain ones match by code, and by pointage
    // only when the table holds that code more than once.
    if (named ? key.named && std::strcmp(key.name, name) == 0
              : !key.named && key.code == code && (matters == 0 || key.pointage == pointage))
      total += length;
  });
  // With a sum of 20, a unitscale of 10 and a cost of 3, how 1 gives 2 and how 2 gives 6.
  total /= doc->unitscale;
  *result = static_cast<float>(how == 2 ? total * cost : total);
  return true;
}

bool legendname(int index, int mode, char* text) {
  int code = 0, matters = 0, pointage = 0;
  zdoc_tag* source = nullptr;
  float cost = 0, height = 0;
  text[0] = '\0';
  if (legendentry(index, mode, &code, &matters, text, &source, &pointage, &cost, &height) == 0) {
    setmsg("UIDVAL");
    return false;
  }
  if (source != nullptr) return true;
  const char* standard = code >= 0 && code < kLineTypeNames ? getlinetypename(code) : nullptr;
  if (standard != nullptr)
    std::snprintf(text, kLegendNameSize, "%s", standard);
  else
    std::snprintf(text, kLegendNameSize, "type %d", code);
  if (matters != 0) {
    const char* word = getguilabel(kLabelPointage);
    const size_t n = std::strlen(text);
    // Pointage 255 is shown as 1.5. The suffix starts at n and its limit shrinks by n, which keeps
    // it inside the caller's kLegendNameSize + 16 bytes.
    if (pointage == 255)
      std::snprintf(text + n, kLegendNameSize + 16 - n, " %s 1.5", word != nullptr ? word : "");
    else
      std::snprintf(text + n, kLegendNameSize + 16 - n, " %s %d", word != nullptr ? word : "", pointage);
  }
  return true;
}
