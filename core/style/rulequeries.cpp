/*
 * Answers questions about rule codes from the document's rule table and rewrites codes in item
 * lists. The code lookups take the generic type out of the record and keep no pointer to it,
 * because a missed code rebuilds the table and sends its records back to the pool. The list
 * functions overwrite codes in place, so the special code can't be read from the items afterwards.
 * The land check walks the table itself and measures the lines that a search hands out.
 */
#include "core/style/rulequeries.h"

#include <cmath>
#include <cstdio>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/style/ruletypes.h"

namespace {

bool isrule(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }

int16_t baseof(zdoc_tag* doc, int code) {
  const zruletype* r = doc != nullptr ? findruletype(doc, code) : nullptr;
  return r != nullptr ? r->gentype : 1;
}

}  // namespace

int16_t igetgenerictype_impl(zdoc_tag* doc, const zitem* item) {
  if (item == nullptr || !isrule(item)) return 0;
  return generictypeofcode(doc, static_cast<const zitemhdr*>(item)->typecode);
}

int16_t generictypeofcode(zdoc_tag* doc, int code) {
  if (!isspecialcode(code)) return static_cast<int16_t>(code);
  const zruletype* r = doc != nullptr ? findruletype(doc, code) : nullptr;
  return r != nullptr ? r->gentype : 0;
}

bool iscreasegeneric(int generic) {
  switch (generic) {
    case 2: case 5: case 6: case 15: case 223: case 224: case 253: case 254: case 255:
      return true;
    default:
      return false;
  }
}

bool iisCreaseType_impl(zdoc_tag* doc, int code) { return iscreasegeneric(generictypeofcode(doc, code)); }

void setspecialrulebasetype(zdoc_tag* doc, zitem* list) {
  if (list == nullptr || list->type < ITEM_LINE || !isspecialcode(ashdr(list)->typecode)) return;
  // Looked up once, before the loop overwrites the first item's code. Items with ordinary codes
  // take this base too.
  const int16_t base = baseof(doc, ashdr(list)->typecode);
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type >= ITEM_LINE) ashdr(i)->typecode = base;
}

void setitemsgenerictype(zdoc_tag* doc, zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type < ITEM_LINE || !isspecialcode(ashdr(i)->typecode)) continue;
    ashdr(i)->typecode = baseof(doc, ashdr(i)->typecode);
  }
}

zitem* itembefore(zitem* list, const zitem* item) {
  // A null item matches the end of the chain, so the last item is returned then.
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->next == item) return i;
  return nullptr;
}

bool findambiguousland(zdoc_tag* doc, char* name, int namesize) {
  if (namesize > 0) name[0] = '\0';
  if (doc == nullptr) return false;
  if (doc->ruletypes == nullptr) loadruletypes(doc);
  for (const zruletype* r = doc->ruletypes; r != nullptr; r = r->next) {
    if (r->kind != RKIND_PLAIN || rulelanend(r) != 0 || !(r->land > 0.0f)) continue;
    const float c = rulecut(r), g = rulegap(r), h = c + g, d = r->land;
    if (!(h > 0.0f)) continue;
    zsearch* s = nullptr;
    startnearsearch(&doc->workenv, nullptr, 0.005f, nullptr, 0, nullptr, 1, &s);
    zitem* item = nullptr;
    bool found = false;
    while (s != nullptr && !found) {
      nextnearitem(&s, &item);
      if (item == nullptr) break;
      if (item->type == ITEM_LINE && ashdr(item)->typecode == r->code) {
        const float e = asline(item)->geom.length;
        // n cuts and n - 1 gaps are centred on the line, and p is the land left at each end. With
        // cut 10, gap 5, land 3 and length 60.996, the 0.005 tolerance lifts n to 4 and p is
        // 2.998, just short of the land, so the rule is reported. At length 61, p is exactly 3 and
        // it is not.
        const float n = std::trunc((e - 2.0f * d - c + 0.005f) / h) + 1.0f;
        const float p = (e - h * n + g) / 2.0f;
        found = d > p && d - 0.005f <= p;
      }
      ideleteitem_impl(&item);
    }
    endsearch(&s);
    if (found) {
      if (namesize > 0) std::snprintf(name, static_cast<size_t>(namesize), "%s", r->name);
      return true;
    }
  }
  return false;
}
