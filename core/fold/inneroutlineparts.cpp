// The flat inner outline of a face mesh after the edge folds: split where it
// touches itself (two insets narrowed until they met), or tidied when it
// stays in one part.
#include <cmath>

#include "core/fold/chaincleanup.h"
#include "core/fold/facemeshbuild.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

constexpr float kSame = 0.005f;

int countitems(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

zcoord_tag endpoint(const zitem* item) {
  zcoord_tag p{0, 0};
  itemendpt(item, &p);
  return p;
}

// The loop reversed when its longest item runs against the stretch of the
// whole ring it was cut from.
void followwhole(zitem* whole, zitem** loop) {
  if (*loop == nullptr) return;
  const zitem* longest = *loop;
  for (const zitem* it = *loop; it != nullptr; it = it->next)
    if (itemlength(it) > itemlength(longest)) longest = it;
  if (longest == nullptr) return;
  const zcoord_tag a = itemstartpoint(longest), b = endpoint(longest);
  const zcoord_tag m{(a.x + b.x) / 2, (a.y + b.y) / 2};
  zcoord_tag q = m;
  const zitem* from = nearestitem(whole, m, &q, nullptr);
  if (from == nullptr) return;
  const zcoord_tag c = itemstartpoint(from), d = endpoint(from);
  if ((b.x - a.x) * (d.x - c.x) + (b.y - a.y) * (d.y - c.y) < 0.0f) reverseitemlist(loop);
}

}  // namespace

zitem* splitinneroutline(zitem** inner) {
  if (inner == nullptr || *inner == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  zholesec* loops = loopsatowncrossings(*inner, &tree);
  if (tree == nullptr) return nullptr;
  // The loops come back in no set sense of turn: each runs again the way
  // the whole ran along it. Lobes the insets turned inside out then turn
  // against the whole and go, as do slivers.
  const bool ccw = !(calcchainarea(*inner) < 0.0f);
  zitem* first = nullptr;
  zitem* second = nullptr;
  float a1 = 0.0f, a2 = 0.0f;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zitem* part = icopyitemlist_impl(l->items, nullptr);
    if (part == nullptr) continue;
    followwhole(*inner, &part);
    const float a = calcchainarea(part);
    if ((a > 0.0f) != ccw || !(std::fabs(a) >= 0.015f * listlength(part))) {
      idelitemlist_impl(&part);
      continue;
    }
    if (std::fabs(a) > a1) {
      idelitemlist_impl(&second);
      second = first, a2 = a1;
      first = part, a1 = std::fabs(a);
    } else if (std::fabs(a) > a2) {
      idelitemlist_impl(&second);
      second = part, a2 = std::fabs(a);
    } else {
      idelitemlist_impl(&part);
    }
  }
  CleanUpHoleSecStruct_impl(&loops);
  if (tree != nullptr) ideletetree_impl(&tree);
  if (second == nullptr) {
    // Still one part: the outline stays as it was.
    idelitemlist_impl(&first);
    return nullptr;
  }
  idelitemlist_impl(inner);
  *inner = first;
  return second;
}

void tidyinneroutline(zitem** inner) {
  if (inner == nullptr || *inner == nullptr) return;
  // Items that have shrunk to nothing go, as long as a ring is left.
  int left = countitems(*inner);
  for (zitem** slot = inner; *slot != nullptr && left > 3;) {
    zitem* it = *slot;
    if (itemlength(it) < kSame) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
      --left;
    } else {
      slot = &it->next;
    }
  }
  // Ends left a hair apart by the offsets meet again.
  for (zitem* a = *inner; a != nullptr; a = a->next) {
    zitem* b = a->next != nullptr ? a->next : *inner;
    if (b == a) break;
    const zcoord_tag e = endpoint(a), s = itemstartpoint(b);
    const float gap = std::hypot(e.x - s.x, e.y - s.y);
    if (gap > 0.0f && gap < kSame) setitemend(2, &e, b);
  }
  // Where an inset cut runs on across a fold line of the outline, the
  // outline is cut back along the fold.
  cutbackalongfolds(inner);
}
