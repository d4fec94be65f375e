// Grouping of the closed loops drawn with the cut-out rules: each loop with
// the loops nested inside it travels as one set.
#include <algorithm>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/loops.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

using namespace laserpath;

namespace {

constexpr int kGapCode = 99;
constexpr int kSizeOnly = 215;

// Only these two codes start a run of loops. Codes 102 to 113 are also taken off the list, but
// just to be put back at its end.
bool cutoutcode(int c) { return c == 100 || c == 101; }
bool companioncode(int c) { return c >= 102 && c <= 113; }

void retypegaps(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (codeof(i) == kGapCode) ashdr(i)->typecode = kSizeOnly;
}

// All four comparisons are strict, so a loop that shares an edge position with the other, or has
// the same extent, is not inside it, and two loops can never each contain the other.
bool strictlyinside(const zsize_tag& in, const zsize_tag& out) {
  return in.xmin > out.xmin && in.xmax < out.xmax && in.ymin > out.ymin && in.ymax < out.ymax;
}

}  // namespace

// Takes the cut-out items off *list and forms closed loops from them. Returns 1 once at least one
// loop has closed, nested or not, and 0 otherwise. The list keeps the other items, then any
// remainder that does not close, then the companions. The loops go to the caller through
// loopitems, or are freed when that is null.
int groupcutoutloops(zitem** list, zitem** loopitems) {
  if (loopitems != nullptr) *loopitems = nullptr;
  if (list == nullptr) return 0;
  zitem* run = nullptr;
  zitem* runtail = nullptr;
  zitem* companions = nullptr;
  zitem* companiontail = nullptr;
  zitem* keep = nullptr;
  zitem* keeptail = nullptr;
  zitem* lastgathered = nullptr;
  for (zitem* it = *list; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    const bool geometric = it->type == ITEM_LINE || it->type == ITEM_BEZIER;
    const int code = codeof(it);
    // A gap joins the run only when it directly follows a gathered item and starts where that one
    // ends; any other item in between resets lastgathered. In 100, 99, 100 drawn end to end the
    // gap goes along as 215, while a 99 after a 102 stays in the list unchanged.
    if (geometric && code == kGapCode && lastgathered != nullptr && runtail == lastgathered &&
        same(startof(it), endof(lastgathered))) {
      ashdr(it)->typecode = kSizeOnly;
      appenditemtail(it, &run, &runtail);
      lastgathered = it;
    } else if (geometric && cutoutcode(code)) {
      appenditemtail(it, &run, &runtail);
      lastgathered = it;
    } else if (geometric && companioncode(code)) {
      appenditemtail(it, &companions, &companiontail);
      lastgathered = nullptr;
    } else {
      appenditemtail(it, &keep, &keeptail);
      lastgathered = nullptr;
    }
    it = next;
  }
  *list = keep;
  int result = 0;
  zholesec* loops = nullptr;
  zholesec* looptail = nullptr;
  if (run != nullptr) {
    expandbeziers(nullptr, &run);
    clearpending();
    while (run != nullptr) {
      const zcoord_tag s = startof(run);
      zitem* close = nullptr;
      // The first item that ends at the start of the run closes the loop: the four lines of a
      // square make one record, and the search starts again at the fifth item.
      for (zitem* i = run; i != nullptr; i = i->next)
        if (same(endof(i), s)) {
          close = i;
          break;
        }
      if (close == nullptr) {
        append(list, run);
        run = nullptr;
        break;
      }
      zitem* rest = close->next;
      close->next = nullptr;
      zholesec* rec = nullptr;
      newloop(&rec);
      rec->items = run;
      buildlooptree(&rec->items, &rec->tree);
      if (looptail == nullptr) loops = rec;
      else looptail->next = rec;
      looptail = rec;
      result = 1;
      run = rest;
    }
  }
  // Nesting. Candidates are looked up by their extents' left edges, so that
  // a sheet of many loops does not compare every pair.
  std::vector<zholesec*> order;
  std::vector<zsize_tag> extents;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    // Until the final relinking, depth holds the loop's position in drawing order, which is also
    // its index into order, extents, taken and grouped.
    l->depth = static_cast<int32_t>(order.size());
    order.push_back(l);
    zsize_tag e{};
    loopextent(l, &e);
    extents.push_back(e);
  }
  std::vector<int> byleft(order.size());
  for (size_t k = 0; k < byleft.size(); ++k) byleft[k] = static_cast<int>(k);
  std::stable_sort(byleft.begin(), byleft.end(), [&](int a, int b) { return extents[a].xmin < extents[b].xmin; });
  std::vector<char> taken(order.size(), 0);
  // A loop that already gathered its holes has no tree of its own any more,
  // but it still lies inside a later, larger loop: the whole set joins that
  // loop, so a nest groups the same whichever loop was drawn first.
  std::vector<char> grouped(order.size(), 0);
  for (size_t li = 0; li < order.size(); ++li) {
    zholesec* l = order[li];
    if (taken[li] || l->tree == nullptr) continue;
    const zsize_tag& le = extents[li];
    // The upper bound skips equal left edges, which the strict test would refuse anyway. For an
    // outer loop from 0 to 50 and left edges 0, 10, 40 and 60, the scan looks at 10 and 40 only.
    auto first = std::upper_bound(byleft.begin(), byleft.end(), le.xmin,
                                  [&](float x, int k) { return x < extents[k].xmin; });
    zholesec* aside = nullptr;
    zholesec* asidetail = nullptr;
    for (auto it = first; it != byleft.end() && extents[*it].xmin < le.xmax; ++it) {
      const size_t mi = static_cast<size_t>(*it);
      if (mi == li || taken[mi]) continue;
      zholesec* rec = order[mi];
      // With A inside B inside C drawn in that order, B takes A first, and C then takes B through
      // the grouped flag. Drawn in reverse, C takes both at once.
      bool take = (rec->tree != nullptr || grouped[mi]) && strictlyinside(extents[mi], le);
      for (const zitem* i = rec->items; take && i != nullptr; i = i->next)
        if (pointinlooptest(startof(i), l->tree, kTol) != 1) take = false;
      if (!take) continue;
      taken[mi] = 1;
      rec->next = nullptr;
      if (asidetail == nullptr) aside = rec;
      else asidetail->next = rec;
      asidetail = rec;
    }
    if (aside == nullptr) continue;
    grouped[li] = 1;
    // The set-aside records keep their list order.
    std::vector<zholesec*> ordered;
    for (zholesec* r = aside; r != nullptr; r = r->next) ordered.push_back(r);
    // Candidates were found by left edge, so the position kept in depth is what restores drawing
    // order.
    std::sort(ordered.begin(), ordered.end(), [](const zholesec* a, const zholesec* b) { return a->depth < b->depth; });
    for (size_t k = 0; k < ordered.size(); ++k) ordered[k]->next = k + 1 < ordered.size() ? ordered[k + 1] : nullptr;
    aside = ordered.front();
    releasetree(&l->tree);
    zitem* all = l->items;
    l->items = nullptr;
    append(&all, loopstoitems(aside));
    zitemtree* tree = nullptr;
    treeadditems(nullptr, all, 1, &tree);
    zitem* gapitems = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    zholesec* formed = nullptr;
    int16_t count = 0, stroke = 0;
    formloops(0, kTol, &tree, &gapitems, &gross, &net, &open, &formed, &count, &stroke);
    clearpending();
    zitem* items = formed != nullptr ? loopstoitems(formed) : nullptr;
    // When no loop was formed the items are copied out of the tree, because the tree is deleted
    // next.
    if (items == nullptr && tree != nullptr) {
      gettreeitems(tree, &items);
      items = copychain(items);
    }
    ideletetree_impl(&tree);
    // The gap items are appended before the retyping, so that it reaches them too.
    append(&items, gapitems);
    retypegaps(items);
    l->items = items;
  }
  loops = nullptr;
  looptail = nullptr;
  for (size_t k = 0; k < order.size(); ++k) {
    // A taken loop's items already travel in the set of the loop around it.
    if (taken[k]) continue;
    order[k]->next = nullptr;
    order[k]->depth = 0;
    if (looptail == nullptr) loops = order[k];
    else looptail->next = order[k];
    looptail = order[k];
  }
  zitem* out = loops != nullptr ? loopstoitems(loops) : nullptr;
  if (loopitems != nullptr) *loopitems = out;
  else freechain(&out);
  append(list, companions);
  return result;
}
