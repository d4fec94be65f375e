// The group sections that enclose an item, chosen by the level a selection
// asks for, and the items of such a group as one selection.
#include "core/geom/transform.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// An appearance style code s: 0 or less colours fill and stroke, 10 or more
// marks a fill, a value not a multiple of 10 a stroke.
bool fills(int s) { return s <= 0 || s >= 10; }
bool strokes(int s) { return s <= 0 || s % 10 != 0; }

}  // namespace

zitemtree* groupatlevel(zitemtree* node, int level, int* classcode, int* flag) {
  *classcode = 0;
  *flag = 0;
  for (zitemtree* n = node; n != nullptr && n->header != nullptr; n = n->header->parentnode) {
    const int c = n->header->classcode;
    if (c < 900 || c > 1999) continue;
    const int s = n->header->stroke;
    if (level == 3 && !fills(s)) continue;
    if (level == 4 && !strokes(s)) continue;
    *classcode = c;
    *flag = 1;
    return n;
  }
  return nullptr;
}

void groupitems(const zenviron* env, int number, zitem** chain) {
  *chain = nullptr;
  if (env == nullptr || env->node == nullptr) return;
  zsearch* state = nullptr;
  startnearsearch(env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &state);
  zitem* tail = nullptr;
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) {
      ideleteitem_impl(&item);
      continue;
    }
    item->next = nullptr;
    ashdr(item)->itemnum = static_cast<uint16_t>(number);
    appenditemtail(item, chain, &tail);
  }
}
