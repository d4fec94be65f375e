/*
 * Walks a closed outline as a ring with a window of four items r, p, q, s. Where the two middle
 * ones are short and the outer two long and of the kinds the mode asks for, p and q are deleted
 * and r and s are made to meet in one point. The walk then goes on from s until it has come round
 * or no more than five items are left.
 */
#include "core/fold/outlinejogs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

int16_t rulecode(const zitem* i) { return i->type == ITEM_LINE ? asline(i)->typecode : -1; }

zcoord_tag startof(const zitem* i) {
  zcoord_tag p{};
  itemstartpt(i, &p);
  return p;
}

zcoord_tag endof(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}

}  // namespace

int removeoutlinejogs(float caliper, int mode, zitem** outline) {
  std::vector<zitem*> items;
  for (zitem* i = *outline; i != nullptr; i = i->next) items.push_back(i);
  if (items.size() <= 5) return 0;
  const bool m0 = mode == 0;
  // For mode 0 the short limit follows the caliper: 1 gives 1.655, while 0.3 gives 0.5 and is
  // raised to 0.7.
  const float c = m0 ? std::max(1.65f * caliper + 0.005f, 0.7f) : 0.5f;
  const float longer = m0 ? 0.1f : 3.0f;
  const float tol = m0 ? 0.082f : 0.5f;
  const float gaplimit = m0 ? 0.025f : 0.5f;
  bool changed = false;
  size_t k = 0;
  bool wrapped = false;
  while (items.size() > 5 && !wrapped && k < items.size()) {
    const size_t n = items.size();
    zitem* r = items[k];
    zitem* p = items[(k + 1) % n];
    zitem* q = items[(k + 2) % n];
    zitem* s = items[(k + 3) % n];
    bool ok = r->type == ITEM_LINE && s->type == ITEM_LINE;
    if (ok) {
      ok = m0 ? ((rulecode(r) == 1) != (rulecode(s) == 1)) : (rulecode(r) == 14 && rulecode(s) == 14);
    }
    ok = ok && itemlength(p) < c && itemlength(q) < c && itemlength(r) > longer && itemlength(s) > longer;
    zcoord_tag meet{};
    if (ok) {
      int16_t count = 0;
      zcoord_tag p1{}, p2{};
      intwithin(&asline(r)->geom, &asline(s)->geom, tol, &count, &p1, &p2);
      if (count <= 0) {
        ok = pointdistance(endof(r), startof(s)) < gaplimit;
        // Two drawn edges that do not cross meet in the middle of their gap.
        const zcoord_tag re = endof(r), ss = startof(s);
        // In mode 0 the rule-1 item is the one moved, to the near end of the other item.
        meet = m0 ? (rulecode(r) == 1 ? ss : re) : zcoord_tag{(re.x + ss.x) * 0.5f, (re.y + ss.y) * 0.5f};
      } else {
        meet = p1;
        ok = pointdistance(meet, endof(p)) < 0.025f || pointdistance(meet, endof(r)) < 0.025f ||
             pointdistance(meet, endof(q)) < 0.025f;
      }
    }
    if (!ok || !std::isfinite(meet.x) || !std::isfinite(meet.y)) {
      ++k;
      continue;
    }
    setitemend(1, &meet, r);
    setitemend(2, &meet, s);
    for (zitem* gone : {p, q}) {
      unlinkitem(gone, outline);
      ideleteitem_impl(&gone);
    }
    items.clear();
    for (zitem* i = *outline; i != nullptr; i = i->next) items.push_back(i);
    changed = true;
    // Go on with s as the next r; stop once the walk has come round.
    const auto at = std::find(items.begin(), items.end(), s) - items.begin();
    // With ten items and k = 2, s was at 5 and is now at 3, so the walk goes on; with k = 8, s was
    // at 1 and is now at 0, which ends it.
    if (static_cast<size_t>(at) <= k) wrapped = true;
    k = static_cast<size_t>(at);
  }
  return changed ? 1 : 0;
}
