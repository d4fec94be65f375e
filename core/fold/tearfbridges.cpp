/*
 * Edits chains of fold-line and outline items in place, working from their rule codes and from
 * distances between points. The tear-fold lines among a design's extra groups decide which items
 * inserttearfbridges splits. tidyedgechain and snapfacetocutsegs remove small or doubled items and
 * move the neighbouring ends so that they meet. The marking functions just record whether a fold's
 * line mixes rules. Removed items are unlinked before they are freed, since idelitemlist_impl
 * takes a whole list.
 */
#include "core/fold/tearfbridges.h"

#include <cmath>

#include "core/fold/conversion3d.h"
#include "core/fold/extralines.h"
#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kAgree = 0.005f;
// Bounds the walks along linked lists, so that a list linked into a ring still ends the loop.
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

// Compares each axis separately, so points 0.004 apart in both x and y agree although their
// distance is about 0.0057.
bool agree(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kAgree && std::fabs(a.y - b.y) < kAgree; }

// The first item stands for the whole group; the rules of the items after it are not looked at.
bool tearfgroup(const zitemgroup* g) {
  const zitem* t = g->items;
  if (t == nullptr) return false;
  const int r = rulecode(t);
  return (r == 4 || r == 9) && extraclass(t) == 4;
}

bool nearanytearf(const zfolddesign* design, zcoord_tag m) {
  for (const zitemgroup* g = design->extragroups; g != nullptr; g = g->next) {
    if (!tearfgroup(g)) continue;
    zcoord_tag q{};
    if (nearestitem(g->items, m, &q, nullptr) != nullptr && std::hypot(q.x - m.x, q.y - m.y) <= 0.02f) return true;
  }
  return false;
}

zcoord_tag midof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

// The point at the distance along the one item.
zcoord_tag along(zitem* item, float d) {
  zitem* next = item->next;
  // The item is cut off from its chain during the call, so that the distance is measured on this
  // item alone, and linked back afterwards.
  item->next = nullptr;
  zcoord_tag p{};
  pointalongchain(item, d, &p);
  item->next = next;
  return p;
}

// The cosine of the angle between the two start directions: below zero when they differ by more
// than 90 degrees, -1 for 10 and 190 degrees.
float startdirectiondot(const zitem* a, const zitem* b) {
  const float x = itemstartangle(a), y = itemstartangle(b);
  return std::cos(x) * std::cos(y) + std::sin(x) * std::sin(y);
}

int countitems(const zitem* l) {
  int n = 0;
  for (; l != nullptr && n < kMaxWalk; l = l->next) ++n;
  return n;
}

}  // namespace

bool ontearfgroup(const zfolddesign* design, const zitem* item) {
  if (design == nullptr || item == nullptr) return false;
  return nearanytearf(design, midof(item));
}

bool allontearfgroups(const zfolddesign* design, const zitem* list) {
  int on = 0, other = 0;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    const int r = rulecode(i);
    if ((r == 4 || r == 9) && ontearfgroup(design, i)) ++on;
    else ++other;
  }
  // An empty list gives false.
  return on > 0 && other == 0;
}

void inserttearfbridges(const zfolddesign* design, zitem* list) {
  int n = 0;
  for (zitem* i = list; i != nullptr && n++ < kMaxWalk; i = i->next) {
    const int r = rulecode(i);
    if (i->type != ITEM_LINE || (r != 4 && r != 9)) continue;
    const float length = itemlength(i);
    if (!(length > 5.0f) || !ontearfgroup(design, i)) continue;
    // Both points are measured, and both copies made, before any end is moved; afterwards the item
    // no longer has its full length.
    const zcoord_tag p1 = along(i, (length - 0.5f) * 0.5f), p2 = along(i, (length + 0.5f) * 0.5f);
    zitem* bridge = icopyitem_impl(i);
    zitem* last = icopyitem_impl(i);
    last->next = i->next;
    bridge->next = last;
    i->next = bridge;
    setitemend(1, &p1, i);
    setitemend(2, &p1, bridge);
    setitemend(1, &p2, bridge);
    setitemend(2, &p2, last);
    ashdr(bridge)->typecode = 105;
    // Continues after the new parts. Otherwise a last part still longer than 5 could be split
    // again.
    i = last;
  }
}

// Three passes in order: merge doubled items, remove notches, then turn paired bridges into cuts.
// The head may be replaced in the first pass, which is why the chain is passed by address. The
// result reports the notch pass alone.
bool tidyedgechain(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return false;
  // Items that double back over their neighbour.
  zitem** link = chain;
  int guard = 0;
  while (*link != nullptr && (*link)->next != nullptr && guard++ < kMaxWalk) {
    zitem* a = *link;
    zitem* b = a->next;
    const bool alonger = itemlength(a) > itemlength(b);
    zcoord_tag q{};
    float pos = 0, dist = 1e10f;
    // The shorter item is tested against the longer: the start of a on b, or the end of b on a.
    // The distance starts at 1e10, so it counts as no match unless the projection sets it.
    if (!alonger) projpointitem(startof(a), b, &q, &pos, &dist);
    else projpointitem(endof(b), a, &q, &pos, &dist);
    if (!(std::fabs(dist) < kAgree)) {
      link = &a->next;
      continue;
    }
    if (alonger) {
      // With a from (0,0) to (10,0) and b from (10,0) back to (7,0), a is shortened to end at
      // (7,0) and b goes.
      const zcoord_tag e = endof(b);
      setitemend(1, &e, a);
      a->next = b->next;
      b->next = nullptr;
      idelitemlist_impl(&b);
      if (a->next == nullptr) break;
      link = &a->next;
    } else {
      // Here b takes over the start of a, so the item before still meets it. The link is not
      // advanced, and b is next tested against its own neighbour.
      const zcoord_tag s = startof(a);
      setitemend(2, &s, b);
      *link = b;
      a->next = nullptr;
      idelitemlist_impl(&a);
    }
  }
  bool notched = false;
  if (countitems(*chain) > 6) {
    zitem* before = *chain;
    guard = 0;
    while (before != nullptr && before->next != nullptr && guard++ < kMaxWalk) {
      zitem* x = before->next;
      zitem* y = x->next;
      zitem* z = y != nullptr ? y->next : nullptr;
      if (z == nullptr) break;
      const bool bridged = rulecode(x) == 102 || rulecode(x) == 105 || rulecode(z) == 102 || rulecode(z) == 105;
      // The three items return to where they began, so taking them out leaves no gap between the
      // item before and the one after. before stays put, because another notch may now follow it.
      if (bridged && agree(startof(x), endof(z))) {
        before->next = z->next;
        z->next = nullptr;
        idelitemlist_impl(&x);
        notched = true;
        continue;
      }
      before = x;
    }
  }
  if (countitems(*chain) > 3) {
    guard = 0;
    for (zitem* i = *chain; i != nullptr && i->next != nullptr && guard++ < kMaxWalk; i = i->next) {
      // In a run of three, the first two become rule 1 and the third keeps 105, as its neighbour
      // has already changed.
      if (rulecode(i) == 105 && rulecode(i->next) == 105) {
        ashdr(i)->typecode = 1;
        ashdr(i->next)->typecode = 1;
      }
    }
  }
  return notched;
}

zfoldface* snapfacetocutsegs(const zfolddesign* design, zfoldface* face) {
  if (design == nullptr || face == nullptr) return face;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface != face && f->secondface != face) continue;
    bool cuts = false;
    for (const zitem* i = f->items; i != nullptr && !cuts; i = i->next) cuts = rulecode(i) == 103;
    if (!cuts || face->outlineitems == nullptr) continue;
    zitem* t = nullptr;
    zitem* copy = icopyitemlist_impl(f->items, &t);
    zcoord_tag half{};
    pointalongchain(copy, listlength(copy) * 0.5f, &half);
    zitem* mine = nearestitem(copy, half, nullptr, nullptr);
    zitem* edge = nearestitem(face->outlineitems, half, nullptr, nullptr);
    // The copy is turned to run the same way as the outline, so that the end of one of its items,
    // and the rule before that point, mean the same on both. The fold's own line is not changed.
    if (mine != nullptr && edge != nullptr && startdirectiondot(mine, edge) < 0) reverseitemlist(&copy);
    int guard = 0;
    for (zitem* e = copy; e != nullptr && e->next != nullptr && guard++ < kMaxWalk; e = e->next) {
      const zitem* g = e->next;
      if (rulecode(e) == rulecode(g) || (rulecode(e) != 103 && rulecode(g) != 103)) continue;
      const zcoord_tag p = endof(e);
      zitem* o = nearestitem(face->outlineitems, p, nullptr, nullptr);
      // The first and last outline items are left alone: removal needs a neighbour on each side in
      // the list, and the face's head pointer stays as it is.
      if (o == nullptr || !(itemlength(o) < 0.045f) || o == face->outlineitems || o->next == nullptr) continue;
      zitem* h = face->outlineitems;
      while (h->next != o) h = h->next;
      zitem* n = o->next;
      h->next = n;
      o->next = nullptr;
      idelitemlist_impl(&o);
      // Both neighbours are pulled to the point where the fold changes rule, which closes the gap
      // left by the removed item. The one before takes the fold's rule on that side.
      setitemend(1, &p, h);
      setitemend(2, &p, n);
      ashdr(h)->typecode = static_cast<int16_t>(rulecode(e));
    }
    idelitemlist_impl(&copy);
  }
  return face;
}

void fitfacefolds(const zfolddesign* design, zfoldface* face) { snapfacetocutsegs(design, face); }

// The step from the last item back to the first is not tested, so an open chain can have no gaps.
bool chainhasgaps(const zitem* chain) {
  int n = 0;
  for (const zitem* i = chain; i != nullptr && i->next != nullptr && n++ < kMaxWalk; i = i->next) {
    const zcoord_tag a = endof(i), b = startof(i->next);
    if (std::hypot(a.x - b.x, a.y - b.y) > 0.01f) return true;
  }
  return false;
}

// Sets the mark but never clears it. Neighbours alone are compared: rules 4, 4, 103 mark the fold,
// while 4, 0, 103 do not, since both rules of a pair must be positive.
void markmixedfold(zfold* f) {
  int n = 0;
  for (const zitem* i = f->items; i != nullptr && i->next != nullptr && n++ < kMaxWalk; i = i->next) {
    const int a = rulecode(i), b = rulecode(i->next);
    if (a > 0 && b > 0 && a != b) {
      f->mixed = 1;
      break;
    }
  }
}

void markmixedfolds(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) markmixedfold(f);
}

// The conversion's name for the same marking.
void markmixedrulefolds(zfolddesign* design) { markmixedfolds(design); }
