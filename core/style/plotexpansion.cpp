// The plot-style conversion of one special rule: the plain geometry that a
// plot draws in its place, made by the special-rule expansion over the rule
// type table of the design the rule comes from.
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/plotconvert.h"
#include "core/style/specialrules.h"

zitem* expandspecialruleforplot(zdoc_tag* doc, zdoc_tag* source, float /*length*/, const zitem* item) {
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return nullptr;
  const int16_t code = static_cast<const zitemhdr*>(item)->typecode;
  if (code < 41 || code > 79) return nullptr;
  zdoc_tag* rules = source != nullptr ? source : doc;
  if (rules == nullptr) return nullptr;
  zitem* list = icopyitem_impl(item);
  if (list == nullptr) return nullptr;
  list->next = nullptr;
  bool changed = false;
  zitem* last = nullptr;
  expandspecialrule(rules, nullptr, kExpandFull, false, &list, &changed, false, nullptr, &last);
  if (!changed || !msgok()) {
    // A rule that the table does not expand draws as itself: nothing is
    // added for it.
    idelitemlist_impl(&list);
    return nullptr;
  }
  return list;
}
