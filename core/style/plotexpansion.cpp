// The plot-style conversion of one special rule: the plain geometry that a
// plot draws in its place, made by the special-rule expansion over the rule
// type table of the design the rule comes from.
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/plotconvert.h"
#include "core/style/specialrules.h"
#include "core/model/work.h"
#include "plot/rulelabels.h"

namespace {

// The special-rule pieces of a list as their plain geometry, piece by piece
// (the pieces a label cut apart are runs of their own); whether any changed.
bool expandpieces(zdoc_tag* rules, zitem** list) {
  zitem* out = nullptr;
  bool any = false;
  while (*list != nullptr) {
    zitem* piece = *list;
    *list = piece->next;
    piece->next = nullptr;
    bool changed = false;
    zitem* last = nullptr;
    expandspecialrule(rules, nullptr, kExpandFull, false, &piece, &changed, false, nullptr, &last);
    if (!msgok()) {
      idelitemlist_impl(&piece);
      idelitemlist_impl(list);
      idelitemlist_impl(&out);
      return false;
    }
    any = any || changed;
    iappitemlist_impl(piece, &out);
  }
  *list = out;
  return any;
}

}  // namespace

zitem* expandspecialruleforplot(zdoc_tag* doc, zdoc_tag* source, float length, const zitem* item) {
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return nullptr;
  const int16_t code = static_cast<const zitemhdr*>(item)->typecode;
  if (code < 41 || code > 79) return nullptr;
  zdoc_tag* rules = source != nullptr ? source : doc;
  if (rules == nullptr) return nullptr;
  zitem* list = icopyitem_impl(item);
  if (list == nullptr) return nullptr;
  list->next = nullptr;
  // A labelled rule type writes its label along the rule, at the size asked
  // (the rule label settings' size when none is), the rule cut under it.
  const float size = length > 0.005f ? length : coresettings != nullptr ? coresettings->rulelabelsize : 0.0f;
  zitem* labels = applymfgtypelabel(doc != nullptr ? doc : rules, rules, size, &list);
  clearmsg();
  const bool changed = expandpieces(rules, &list);
  if (!msgok() || (!changed && labels == nullptr)) {
    // A rule that the table does not expand and that has no label draws as
    // itself: nothing is added for it.
    clearmsg();
    idelitemlist_impl(&list);
    idelitemlist_impl(&labels);
    return nullptr;
  }
  iappitemlist_impl(labels, &list);
  return list;
}
