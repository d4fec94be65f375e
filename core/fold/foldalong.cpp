/*
 * Replaces the stretches of a chain that run along fold lines by copies of the fold items, so that
 * chain and folds share the same geometry there. cutoutlinealongfolds finds the items lying on the
 * chain, turns the chain to each item's direction and cuts the stretch out. cutoffloops then takes
 * the loops out of that stretch, and reinsertloops links them back behind the copy. The chain is
 * edited in place, so each later item and fold is tested against the result of the earlier ones.
 */
#include "core/fold/foldalong.h"

#include <cmath>

#include "core/fold/extralines.h"
#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kAgree = 0.005f;
// Bounds the list walks, so that a chain linked back on itself cannot hang them.
constexpr int kMaxWalk = 1000000;

int rulecode(const zitem* i) { return ashdr(const_cast<zitem*>(i))->typecode; }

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
zcoord_tag chainstart(const zitem* l) {
  zcoord_tag s{}, e{};
  chainends(l, &s, &e);
  return s;
}
zcoord_tag chainend(const zitem* l) {
  zcoord_tag s{}, e{};
  chainends(l, &s, &e);
  return e;
}
bool agree(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kAgree && std::fabs(a.y - b.y) < kAgree; }
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

zcoord_tag midof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

bool onchain(zitem* chain, zcoord_tag p) {
  zcoord_tag q{};
  return chain != nullptr && nearestitem(chain, p, &q, nullptr) != nullptr && agree(q, p);
}

zcoord_tag tangentstart(const zitem* i) {
  const float a = itemstartangle(i);
  return {std::cos(a), std::sin(a)};
}
zcoord_tag tangentend(const zitem* i) {
  if (i->type != ITEM_LINE) return tangentstart(i);
  const float a = ifinishang_impl(&asline(i)->geom);
  return {std::cos(a), std::sin(a)};
}
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

// The item is unlinked during the call so that the distance is measured on it alone; the link is
// put back after.
zcoord_tag along(zitem* item, float d) {
  zitem* next = item->next;
  item->next = nullptr;
  zcoord_tag p{};
  pointalongchain(item, d, &p);
  item->next = next;
  return p;
}

zitem* lastof(zitem* l) {
  zitem* t = nullptr;
  lastitem(l, &t);
  return t;
}

void freeloops(zholesec** loops) {
  while (*loops != nullptr) {
    zholesec* r = *loops;
    *loops = r->next;
    r->next = nullptr;
    idelitemlist_impl(&r->items);
    freeloop(&r);
  }
}

}  // namespace

// The crossing kept is the last one met in chain order, not the farthest along the item. The
// margin of 0.005 at both ends keeps either part from being empty. The item itself becomes the
// first part, so a caller walking the list meets the second part next.
bool splitatcrossing(const zitem* chain, zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return false;
  const float length = itemlength(item);
  bool found = false;
  zcoord_tag at{};
  int n = 0;
  for (const zitem* v = chain; v != nullptr && n++ < kMaxWalk; v = v->next) {
    if (v->type != ITEM_LINE) continue;
    int16_t count = 0;
    zcoord_tag p[2]{};
    iintersect_impl(&asline(item)->geom, &asline(v)->geom, &count, &p[0], &p[1]);
    for (int k = 0; k < count && k < 2; ++k) {
      zcoord_tag q{};
      float pos = 0, d = 0;
      projpointitem(p[k], item, &q, &pos, &d);
      if (pos > kAgree && pos < length - kAgree) {
        at = p[k];
        found = true;
      }
    }
  }
  if (!found) return false;
  zitem* copy = icopyitem_impl(item);
  copy->next = item->next;
  item->next = copy;
  setitemend(1, &at, item);
  setitemend(2, &at, copy);
  calcitemlength(item);
  calcitemlength(copy);
  return true;
}

zholesec* cutoffloops(zitem* chain, bool keep99, bool records) {
  zholesec* out = nullptr;
  zholesec** tail = &out;
  zitem* a = chain;
  int n = 0;
  while (a != nullptr && a->next != nullptr && n++ < kMaxWalk) {
    const zcoord_tag ae = endof(a);
    zitem* q = nullptr;
    float walked = 0;
    int m = 0;
    // The walk goes on past the first return, so q is the last item that comes back and the
    // longest loop is taken.
    for (zitem* i = a->next; i != nullptr && m++ < kMaxWalk; i = i->next) {
      walked += itemlength(i);
      if (walked > 0.2f && dist(endof(i), ae) <= 0.035f) q = i;
    }
    bool taken = q != nullptr && (keep99 || rulecode(q) != 99);
    zitem* s = taken ? q->next : nullptr;
    // A dot above 0.92 allows a turn of about 23 degrees. A loop that ends the chain has no
    // following item and skips this test.
    if (taken && s != nullptr && !(dot(tangentend(a), tangentstart(s)) > 0.92f)) taken = false;
    if (!taken) {
      a = a->next;
      continue;
    }
    zitem* loop = a->next;
    q->next = nullptr;
    a->next = s;
    // A 1 by 1 square has area 1 against a bound of 0.04 and is kept; a strip 10 by 0.01 has 0.1
    // against about 0.2 and is freed, even without records.
    if (std::fabs(calcchainarea(loop)) < 0.01f * listlength(loop)) {
      idelitemlist_impl(&loop);
    } else if (records) {
      zholesec* r = allocholesec();
      r->items = loop;
      *tail = r;
      tail = &r->next;
    } else {
      a->next = loop;
      q->next = s;
    }
    // The walk resumes behind the loop, so loops nested in it are not looked for.
    a = s;
  }
  return out;
}

void reinsertloops(zholesec* loops, bool adjust, zitem* chain) {
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    if (r->items == nullptr) continue;
    const zcoord_tag ls = chainstart(r->items), le = chainend(r->items);
    const float g = dist(ls, le);
    zitem* best = nullptr;
    float bestd = 1e10f;
    int n = 0;
    for (zitem* i = chain; i != nullptr && n++ < kMaxWalk; i = i->next) {
      const float d = dist(endof(i), ls);
      if (d < 0.02f && d < bestd) {
        bestd = d;
        best = i;
      }
    }
    // A loop that finds no place keeps its items in its record, for the caller to free.
    if (best == nullptr) continue;
    zitem* next = best->next;
    zitem* loop = r->items;
    r->items = nullptr;
    zitem* last = lastof(loop);
    best->next = loop;
    last->next = next;
    if (next == nullptr || !adjust) continue;
    zcoord_tag j1 = ls, j2 = le;
    // A closed loop's ends coincide, so the joints are spread: after an item 10 long the loop
    // starts at 9.985, and it ends 0.015 into the next item.
    if (g < kAgree) {
      j1 = along(best, itemlength(best) - 0.015f);
      j2 = along(next, 0.015f);
    }
    setitemend(1, &j1, best);
    setitemend(2, &j1, loop);
    setitemend(1, &j2, last);
    setitemend(2, &j2, next);
  }
}

void cutoutlinealongfolds(const zfolddesign* design, bool useextras, zitem** chain) {
  if (design == nullptr || chain == nullptr || *chain == nullptr) return;
  zitem* extras = nullptr;
  if (useextras)
    for (const zitemgroup* g = design->extragroups; g != nullptr; g = g->next)
      if (g->items != nullptr && rulecode(g->items) == 0) {
        zitem* t = nullptr;
        iappitemlist_impl(icopyitemlist_impl(g->items, &t), &extras);
      }
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    zitem*& v = *chain;
    if (v == nullptr) break;
    // The chain's extent (an arc of more than a half turn bulges past its
    // ends and middle), widened by the agreement distance.
    zsize_tag box{};
    itemlistextent(v, &box);
    // A straight chain along an axis has an extent of no height, which the strict test below would
    // reject. Widened, a chain at y = 5 spans 4.995 to 5.005 and meets a fold at y = 5.
    box = {box.xmin - kAgree, box.xmax + kAgree, box.ymin - kAgree, box.ymax + kAgree};
    const float fx0 = std::fmin(f->start[0], f->end[0]), fx1 = std::fmax(f->start[0], f->end[0]);
    const float fy0 = std::fmin(f->start[1], f->end[1]), fy1 = std::fmax(f->start[1], f->end[1]);
    if (!(fx1 > box.xmin && box.xmax > fx0 && fy1 > box.ymin && box.ymax > fy0)) continue;
    bool lastdone = false;
    int m = 0;
    for (zitem* item = f->items; item != nullptr && m++ < kMaxWalk; item = item->next) {
      lastdone = false;
      if (extras != nullptr) {
        zcoord_tag q{};
        const zcoord_tag mid = midof(item);
        if (nearestitem(extras, mid, &q, nullptr) != nullptr && dist(q, mid) <= 0.01f) continue;
      }
      const bool b = onchain(v, startof(item));
      bool e = onchain(v, endof(item));
      // The split changes the design's own fold items. If the start lies on the chain, the
      // shortened item now ends on it too and goes on; if only the end does, this part is skipped
      // and the second part, next in the walk, starts at the crossing.
      if (b != e && useextras && splitatcrossing(v, item)) e = onchain(v, endof(item));
      // The midpoint is asked as well, since a chain can pass through both ends and still take
      // another way between them.
      if (!(b && e) || !onchain(v, midof(item))) continue;
      const bool closed = agree(chainstart(v), chainend(v));
      zitem* near = nearestitem(v, midof(item), nullptr, nullptr);
      const bool reversed = near != nullptr && dot(tangentstart(item), tangentstart(near)) < 0;
      if (reversed) reverseitemlist(&v);
      zitem* before = nullptr;
      zitem* after = nullptr;
      if (closed) {
        splitchainatpoint(startof(item), &v);
        after = v;
        v = nullptr;
      } else {
        splitchainnear(v, startof(item), &before, &after);
        idelitemlist_impl(&v);
        // An item starting where the open chain starts leaves only one piece, which is the part to
        // cut further.
        if (after == nullptr) {
          after = before;
          before = nullptr;
        }
      }
      zitem* middle = nullptr;
      zitem* rest = nullptr;
      splitchainnear(after, endof(item), &middle, &rest);
      idelitemlist_impl(&after);
      zholesec* loops = nullptr;
      if (middle != nullptr) {
        // cutoffloops looks only behind an item, so a zero-length one at the fold item's end goes
        // in front to bring the stretch's first item into the search. A plain straight stretch
        // then comes back to that point as one loop without area and is freed.
        zitem* zero = icopyitem_impl(middle);
        const zcoord_tag ie = endof(item);
        if (zero->type == ITEM_LINE) {
          zgeomline& g = asline(zero)->geom;
          g.startx = g.endx = ie.x;
          g.starty = g.endy = ie.y;
          g.length = 0;
          g.radius = -1;
        }
        zero->next = middle;
        middle = zero;
        loops = cutoffloops(middle, true, true);
        idelitemlist_impl(&middle);
      }
      zitem* copy = icopyitem_impl(item);
      copy->next = rest;
      v = before;
      iappitemlist_impl(copy, &v);
      // The search starts at the copy, so loops cannot land in front of it; those left unplaced
      // are freed next.
      reinsertloops(loops, false, copy);
      freeloops(&loops);
      for (zitem* i = v; i != nullptr; i = i->next) {
        const int c = extraclass(i);
        if (c != 3 && c != 6) setextraclass(i, 0);
      }
      if (reversed) reverseitemlist(&v);
      lastdone = true;
    }
    // Unlike the turn undone above, this one stays: the chain may leave here running the way of
    // the fold's first item, not the way it came in.
    if (lastdone && f->items != nullptr && onchain(v, chainstart(f->items)) && onchain(v, chainend(f->items))) {
      zitem* near = nearestitem(v, midof(f->items), nullptr, nullptr);
      if (near != nullptr && dot(tangentstart(f->items), tangentstart(near)) < 0) reverseitemlist(&v);
    }
  }
  idelitemlist_impl(&extras);
}
