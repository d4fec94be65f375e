/*
 * Collects the lines and Beziers a view shows for given rule types, forms closed loops from them
 * and tests whether an item lies inside one. formholesfromlines works on its own filter, narrowed
 * by setseltypelist, and hands the loops to the caller. lineinsideholes then reads that list and
 * adds missing trees to its records as it goes.
 */
#include "core/mfg/holelines.h"

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/mfg/loops.h"

namespace {

constexpr float kTol = 0.005f;
// The single-precision values just below 0.05 and 0.025.
constexpr float kShortest = 0.049999997f;
constexpr float kInset = 0.024999999f;

}  // namespace

void setseltypelist(zseldata* filter, const char* text) {
  if (filter == nullptr) return;
  // The view's own rule-type restriction, whether by code or by generic
  // type, gives way to the list; the list is read as generic types so that
  // special rules count as the rule they stand for.
  for (zselblock** slot = &filter->blocks; *slot != nullptr; slot = &(*slot)->nextblock) {
    if ((*slot)->kind != SELK_TYPES && (*slot)->kind != SELK_GENTYPES) continue;
    zselblock* old = *slot;
    *slot = old->nextblock;
    // Cut loose first, so that the removal gets this block alone and the rest of the filter stays.
    old->nextblock = nullptr;
    iremselblks_impl(&old);
    break;
  }
  zselblock* block = parserangetext(text, SELK_GENTYPES);
  // If the text gives no block, the old restriction is gone already and no type restriction takes
  // its place.
  if (block == nullptr) return;
  block->nextblock = filter->blocks;
  filter->blocks = block;
}

int formholesfromlines(zdoc_tag* doc, zview_tag* view, const char* types, zholesec** holes) {
  if (holes != nullptr) *holes = nullptr;
  if (doc == nullptr || view == nullptr || holes == nullptr) return -1;
  zseldata filter{};
  iinitseldata_impl(&filter);
  icopyseldata_impl(&view->viewfilter, &filter);
  setseltypelist(&filter, types);
  zsearch* s = nullptr;
  startnearsearch(&doc->workenv, nullptr, kTol, &filter, 0, &identitytrans, 1, &s);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    // The items found belong to this function: the useful ones are chained, the others deleted.
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      item->next = nullptr;
      appenditemtail(item, &head, &tail);
    } else {
      ideleteitem_impl(&item);
    }
  }
  idelseldata_impl(&filter);
  // Finding nothing is no error: the result is 1 with an empty list.
  if (head == nullptr) return 1;
  zitemtree* tree = nullptr;
  treeadditemscur(head, 0, &tree);
  zitem* gaps = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  int16_t count = 0, stroke = 0;
  formloops(3, kTol, &tree, &gaps, &gross, &net, &open, holes, &count, &stroke);
  // The loops are the result; the gaps and the working tree end here.
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  return 1;
}

bool lineinsideholes(zholesec* holes, const zitem* item) {
  if (holes == nullptr || item == nullptr) return false;
  const float length = itemlength(item);
  if (!(length > kShortest)) return false;
  zcurveseg seg{};
  itemgeom(item, &seg);
  zcoord_tag a{}, b{};
  // A length above 0.05 keeps the first point ahead of the second: a length of 0.1 gives
  // parameters 0.25 and 0.75.
  curvepoint(&seg, kInset / length, &a);
  curvepoint(&seg, 1.0f - kInset / length, &b);
  bool inside = false;
  for (zholesec* h = holes; h != nullptr; h = h->next) {
    if (h->items == nullptr) continue;
    if (h->tree == nullptr) buildlooptree(&h->items, &h->tree);
    if (h->tree == nullptr) continue;
    // Both points must lie in the same hole; one in each of two holes does not count.
    if (pointinloop(&a, h->tree, kTol) == 1 && pointinloop(&b, h->tree, kTol) == 1) inside = true;
  }
  return inside;
}
