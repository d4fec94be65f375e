// The flat inner outline of a face mesh after the edge folds: split where it
// touches itself (two insets narrowed until they met), or tidied when it
// stays in one part.
#include <cmath>

#include "core/fold/chaincleanup.h"
#include "core/fold/facemeshbuild.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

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
  zitem* whole = icopyitemlist_impl(*inner, nullptr);
  zitem* second = splitintotwoloops(inner);
  if (second != nullptr) {
    // The loops come back in no set sense of turn: each runs again the way
    // the whole ran along it, so a lobe the insets turned inside out keeps
    // its negative area.
    followwhole(whole, inner);
    followwhole(whole, &second);
    if (std::fabs(calcchainarea(second)) > std::fabs(calcchainarea(*inner))) std::swap(second, *inner);
  }
  idelitemlist_impl(&whole);
  return second;
}

void tidyinneroutline(zitem** inner) {
  if (inner == nullptr || *inner == nullptr) return;
  // Items that have shrunk to nothing go, as long as a ring is left.
  for (zitem** slot = inner; *slot != nullptr && countitems(*inner) > 3;) {
    zitem* it = *slot;
    if (itemlength(it) < kSame) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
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
}
