#include "3d/edit/loopregions.h"

#include <cmath>
#include <utility>

#include "core/fold/chaincleanup.h"
#include "core/fold/extralines.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/simplifychain.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/lang/message.h"

namespace {

constexpr float kJoin = 0.005f;

void makeccw(zitem** items) {
  if (calcchainarea(*items) < 0.0f) reverseitemlist(items);
}

float distance(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// An item ending short of the next one's start by less than the join
// tolerance is drawn onto it.
void closegaps(zitem* items) {
  for (zitem* i = items; i != nullptr && i->next != nullptr; i = i->next) {
    zcoord_tag s{}, e{}, ns{}, ne{};
    itemends(i, &s, &e);
    itemends(i->next, &ns, &ne);
    const float gap = distance(e, ns);
    if (gap > 0.0f && gap < kJoin) setitemend(1, &ns, i);
  }
}

// The union of the items with one loop: the loops it gives (none when the
// union failed).
zholesec* unite(const zitem* items, const zholesec* loop) {
  zholesec* result = nullptr;
  zitem* copy = icopyitemlist_impl(loop->items, nullptr);
  const bool quiet = msgok();
  combineloops(const_cast<zitem*>(items), nullptr, copy, nullptr, 3, &result);
  if (quiet) clearmsg();
  return result;
}

void appendloops(zholesec* more, zholesec** list) {
  zholesec** end = list;
  while (*end != nullptr) end = &(*end)->next;
  *end = more;
}

// The items united in turn with every loop of the list the test accepts;
// those loops leave the list, the union goes on its end. The items are
// consumed either way.
template <class Accept>
int uniteinto(zitem** items, zholesec** list, Accept accept) {
  zitem* acc = *items;
  *items = nullptr;
  makeccw(&acc);
  for (zholesec** link = list; *link != nullptr;) {
    zholesec* loop = *link;
    if (loop->items == nullptr || !accept(acc, loop)) {
      link = &loop->next;
      continue;
    }
    zholesec* joined = unite(acc, loop);
    // A union that falls apart did not join: the loop stays as it was.
    if (joined == nullptr || joined->next != nullptr || joined->items == nullptr) {
      deletelooplist(&joined);
      link = &loop->next;
      continue;
    }
    idelitemlist_impl(&acc);
    acc = joined->items;
    joined->items = nullptr;
    deletelooplist(&joined);
    *link = loop->next;
    loop->next = nullptr;
    deletelooplist(&loop);
  }
  if (acc == nullptr) return 0;
  closegaps(acc);
  zholesec* rec = nullptr;
  newloop(&rec);
  rec->items = acc;
  appendloops(rec, list);
  return 1;
}

// Whether any item end of the chain lies on the loop.
bool touches(const zitem* chain, const zholesec* loop) {
  for (const zitem* c = chain; c != nullptr; c = c->next) {
    zcoord_tag ends[2];
    itemends(c, &ends[0], &ends[1]);
    for (const zcoord_tag& p : ends)
      for (const zitem* l = loop->items; l != nullptr; l = l->next)
        if (l->type == ITEM_LINE && nearestonitem(l, p, nullptr, nullptr) <= kJoin) return true;
  }
  return false;
}

}  // namespace

int mergeholes(zitem** items, zholesec** holes) {
  if (items == nullptr || *items == nullptr || holes == nullptr) return 0;
  if (*holes == nullptr) {
    idelitemlist_impl(items);
    return 0;
  }
  zcoord_tag middle{};
  igetmidpt_impl(longestitem(*items), &middle);
  for (zholesec* h = *holes; h != nullptr; h = h->next) makeccw(&h->items);
  return uniteinto(items, holes, [&](const zitem*, zholesec* hole) {
    zitem* copy = icopyitemlist_impl(hole->items, nullptr);
    zitemtree* tree = nullptr;
    buildlooptree(&copy, &tree);
    const int16_t where = tree != nullptr ? pointinloop(&middle, tree, kJoin) : 3;
    releasetree(&tree);
    idelitemlist_impl(&copy);
    return where <= 1;
  });
}

int mergeloopsinto(zitem** items, zholesec** loops) {
  if (items == nullptr || *items == nullptr || loops == nullptr) return 0;
  return uniteinto(items, loops, [](const zitem*, const zholesec*) { return true; });
}

bool addregionboundary(const float a[2], const float b[2], const float direction[2], float h, zholesec** region) {
  if (a == nullptr || b == nullptr || direction == nullptr || region == nullptr) return false;
  const float dl = std::hypot(direction[0], direction[1]);
  const float ab[2] = {b[0] - a[0], b[1] - a[1]};
  const float len = std::hypot(ab[0], ab[1]);
  if (!(dl > 1e-6f) || !(len > 1e-6f) || !std::isfinite(h)) return false;
  const float d[2] = {direction[0] / dl, direction[1] / dl};
  const float n[2] = {-d[1], d[0]};
  const float e = std::fabs(d[0] * ab[1] - d[1] * ab[0]) - 0.4f;
  if (!(e > 0.0f)) return false;
  const float half = 0.6f * h + 1.0f;
  const float c[2] = {(a[0] + b[0]) * 0.5f - n[0] * e * 0.5f, (a[1] + b[1]) * 0.5f - n[1] * e * 0.5f};
  float corner[4][2];
  const float sd[4] = {-1, 1, 1, -1}, sn[4] = {-1, -1, 1, 1};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 2; ++i) corner[k][i] = c[i] + d[i] * half * sd[k] + n[i] * e * 0.5f * sn[k];
  zitem* rect = nullptr;
  for (int k = 0; k < 4; ++k)
    appenditem(&rect, newlinexy(corner[k][0], corner[k][1], corner[(k + 1) % 4][0], corner[(k + 1) % 4][1]));
  return mergeloopsinto(&rect, region) > 0;
}

bool addchainboundary(const zitem* chain, float width, zholesec** region, const zholesec* touch) {
  if (chain == nullptr || region == nullptr || !std::isfinite(width) || width == 0.0f) return false;
  if (!(listlength(chain) > std::fabs(width) * 0.5f + 4.0f)) return false;
  bool touching = false;
  for (const zholesec* l = touch != nullptr ? touch : *region; l != nullptr && !touching; l = l->next)
    touching = touches(chain, l);
  if (!touching) return false;
  const bool quiet = msgok();
  zitem* side = offsetchaincopy(width, 1, 0, chain);
  if (quiet) clearmsg();
  if (side == nullptr) return false;
  // The band: along the chain, across to the offset's end, back along the
  // offset and across to the start.
  zitem* band = icopyitemlist_impl(chain, nullptr);
  zcoord_tag s0{}, e0{}, s1{}, e1{};
  chainends(band, &s0, &e0);
  chainends(side, &s1, &e1);
  reverseitemlist(&side);
  appenditem(&band, newlinexy(e0.x, e0.y, e1.x, e1.y));
  iappitemlist_impl(side, &band);
  appenditem(&band, newlinexy(s1.x, s1.y, s0.x, s0.y));
  return mergeloopsinto(&band, region) > 0;
}

bool addedgeboundaries(const zitem* edges, float width, zholesec** region, const zholesec* touch) {
  bool added = false;
  const zitem* first = edges;
  while (first != nullptr) {
    // The chain runs on while each item starts where the one before ends.
    const zitem* last = first;
    for (;;) {
      if (last->next == nullptr) break;
      zcoord_tag s{}, e{}, ns{}, ne{};
      itemends(last, &s, &e);
      itemends(last->next, &ns, &ne);
      if (distance(e, ns) > kJoin) break;
      last = last->next;
    }
    zitem* chain = nullptr;
    for (const zitem* i = first;; i = i->next) {
      appenditem(&chain, icopyitem_impl(i));
      if (i == last) break;
    }
    added = addchainboundary(chain, width, region, touch) || added;
    idelitemlist_impl(&chain);
    first = last->next;
  }
  return added;
}

void simplifyregion(float merge, float smallest, zholesec** region) {
  if (region == nullptr || *region == nullptr) return;
  const float least = smallest * smallest;
  for (zholesec* l = *region; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    // A thin loop can fold flat when merged: it keeps its items then.
    zitem* tidy = icopyitemlist_impl(l->items, nullptr);
    simplifychain(tidy, merge);
    const float was = calcchainarea(l->items), now = calcchainarea(tidy);
    if (std::fabs(now) >= 0.5f * std::fabs(was) && (now < 0.0f) == (was < 0.0f)) std::swap(l->items, tidy);
    idelitemlist_impl(&tidy);
  }
  // Slivers left between bands hold no position worth keeping, but a
  // region of slivers only is kept whole rather than lost.
  bool anykept = false;
  for (const zholesec* l = *region; l != nullptr && !anykept; l = l->next)
    anykept = l->items != nullptr && std::fabs(calcchainarea(l->items)) >= least;
  if (!anykept) return;
  for (zholesec** at = region; *at != nullptr;) {
    zholesec* l = *at;
    if (l->items != nullptr && std::fabs(calcchainarea(l->items)) >= least) {
      at = &l->next;
      continue;
    }
    *at = l->next;
    l->next = nullptr;
    deletelooplist(&l);
  }
}
