/*
 * Joins and lengthens chains of items where their ends meet. One entry point works on a list in
 * three steps: it merges groups that run on into one another, looks in a pool for paths between
 * ends still apart, and takes over pool groups that end on the list at both ends. Another carries
 * chain ends on along a straight branch of a chain they touch, cutting that chain up. Groups are
 * refreshed after their items change, since later searches rely on their extents and ends.
 */
#include "core/fold/chainjunctions.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/fold/itemgroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kAgree = 0.005f;

bool agree(zcoord_tag a, zcoord_tag b) {
  return std::fabs(a.x - b.x) < kAgree && std::fabs(a.y - b.y) < kAgree;
}

// Unit direction from the point to the point one unit along the chain,
// inwards from the nearer half.
zcoord_tag leavingdirection(zitem* chain, zcoord_tag point) {
  float length = listlength(chain);
  float s = 0.0f;
  // The zero vector stands for no direction. Its cosine with anything is 0, so chainscontinue is
  // false for a limit of 0 or more.
  zcoord_tag unit{0, 0};
  if (nearestitem(chain, point, nullptr, &s) == nullptr) return unit;
  zcoord_tag a{};
  // The step goes towards the middle of the chain: on a chain of length 10, a point at position 10
  // is compared with the one at 9.
  if (pointalongchain(chain, s < length * 0.5f ? s + 1.0f : s - 1.0f, &a) == nullptr) return unit;
  float d = 0.0f;
  unitvecdist(point, a, &unit, &d);
  return unit;
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

float starttangentdot(zcoord_tag d, const zitem* part) {
  // A missing branch scores 0 and so counts as not straight in extendend.
  if (part == nullptr) return 0.0f;
  zcoord_tag t{};
  itemtangentat(part, 0, &t);
  return d.x * t.x + d.y * t.y;
}

zitemgroup* lastgroupholding(zitemgroup* others, zcoord_tag e) {
  zitemgroup* found = nullptr;
  for (zitemgroup* g = others; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const zsize_tag& x = g->extent;
    // The extent, widened by the tolerance, rules out distant groups before the costlier search
    // along the items.
    if (!(x.xmin - kAgree <= e.x && e.x <= x.xmax + kAgree && x.ymin - kAgree <= e.y && e.y <= x.ymax + kAgree))
      continue;
    zcoord_tag q{};
    if (nearestitem(g->items, e, &q, nullptr) != nullptr && agree(q, e)) found = g;
  }
  return found;
}

void setruleclass(zitem* item, const zitem* like) {
  if (item->type < ITEM_LINE || item->type > ITEM_FILEWIN || like->type < ITEM_LINE || like->type > ITEM_FILEWIN)
    return;
  static_cast<zitemhdr*>(item)->typecode = static_cast<const zitemhdr*>(like)->typecode;
  if (item->type == ITEM_LINE && like->type == ITEM_LINE)
    static_cast<zlineitem*>(item)->pointage = static_cast<const zlineitem*>(like)->pointage;
}

void extendend(zitemgroup* p, bool atstart, zitemgroup** others) {
  zitem* enditem = atstart ? p->items : lastof(p->items);
  zcoord_tag e{}, d{};
  zcoord_tag s0{}, e0{};
  chainends(enditem, &s0, &e0);
  if (atstart) {
    e = s0;
    itemtangentat(enditem, 0, &d);
    // The tangent at the start points into the chain, so it is turned round to point out of it, as
    // at the other end.
    d = zcoord_tag{-d.x, -d.y};
  } else {
    zcoord_tag ls{}, le{};
    chainends(lastof(p->items), &ls, &le);
    e = le;
    itemtangentat(enditem, 1, &d);
  }
  zitemgroup* g = lastgroupholding(*others, e);
  if (g == nullptr || g == p) return;
  zitem* t = nullptr;
  // The trial split is made on a copy, so g is unchanged if the extension is refused below.
  zitem* copy = icopyitemlist_impl(g->items, &t);
  float s = 0.0f;
  nearestitem(copy, e, nullptr, &s);
  float length = listlength(copy);
  zitem* first = nullptr;
  zitem* second = nullptr;
  // A touch within 0.5 of an end counts as at that end, and the whole chain is then the only
  // branch.
  if (0.5f < s && s < length - 0.5f) {
    float fraction = 0.0f;
    zcoord_tag point{};
    zitem* at = nearestchainitem(copy, e, &fraction, &point);
    if (at != nullptr) splitchainatitem(copy, point, fraction, at, &first, &second);
    idelitemlist_impl(&copy);
    if (first == nullptr || second == nullptr) {
      idelitemlist_impl(&first);
      idelitemlist_impl(&second);
      return;
    }
    // Reversing the first part makes both branches start at e, so their start tangents can be
    // compared with d.
    reverseitemlist(&first);
  } else {
    first = copy;
    if (s > length * 0.5f) reverseitemlist(&first);
  }
  double d1 = starttangentdot(d, first), d2 = starttangentdot(d, second);
  zitem* h = first;
  zitem* k = second;
  double dh = d1, dk = d2;
  if (d2 > d1) {
    h = second;
    k = first;
    dh = d2;
    dk = d1;
  }
  // One branch must run on within about 18 degrees (cosine 0.95) and the other must not; with two
  // straight branches the choice would be ambiguous.
  if (!(dh > 0.95 && dk < 0.95)) {
    idelitemlist_impl(&first);
    idelitemlist_impl(&second);
    return;
  }
  zitem* moved = icopyitem_impl(h);
  moved->next = nullptr;
  setruleclass(moved, enditem);
  if (atstart) {
    reverseitem(moved);
    moved->next = p->items;
    p->items = moved;
  } else {
    iappitemlist_impl(moved, &p->items);
  }
  refreshgroup(p);
  zitem* rest = h->next;
  h->next = nullptr;
  // The item stays in g as well as being copied to p. Turned round it runs up to e, where k
  // starts, so g remains one connected chain; the items beyond it become a group of their own.
  reverseitem(h);
  h->next = k;
  idelitemlist_impl(&g->items);
  g->items = h;
  refreshgroup(g);
  if (rest != nullptr) {
    zitemgroup* n = allocitemgroup();
    n->items = rest;
    refreshgroup(n);
    appenditemgroup(n, others);
  }
}

}  // namespace

bool chainscontinue(zitem* p, zitem* q, float limit, zcoord_tag point) {
  zcoord_tag u = leavingdirection(p, point), v = leavingdirection(q, point);
  // Chains running straight through the point leave it in opposite directions, with cosine -1. A
  // limit of 0.5 allows a bend of up to 60 degrees.
  return u.x * v.x + u.y * v.y < -limit;
}

void connectopenchains(zitemgroup** pool, zitemgroup** list) {
  std::vector<zitem*> lists;
  for (zitemgroup* g = *list; g != nullptr; g = g->next) lists.push_back(g->items);
  // Taken before merging, so that the bridging step can ask whether the list's chains already link
  // two ends.
  zitemgroup* copies = groupsfromlists(lists.data(), static_cast<int>(lists.size()));
  for (zitemgroup* g = *list; g != nullptr; g = g->next) refreshgroup(g);

  // Merging: each merge takes one group off the list, so the walk ends.
  for (zitemgroup* v = *list; v != nullptr;) {
    zcoord_tag vs{}, ve{};
    if (!groupends(v, &vs, &ve)) {
      v = v->next;
      continue;
    }
    int agreeing = 0;
    bool laststart = false;
    zitemgroup* b = nullptr;
    for (zitemgroup* o = *list; o != nullptr; o = o->next) {
      zcoord_tag os{}, oe{};
      if (o == v || !groupends(o, &os, &oe)) continue;
      if (agree(os, ve)) {
        ++agreeing;
        b = o;
        laststart = true;
      }
      // An end meeting an end counts towards the junction but prevents the merge, because b's
      // items are appended without being reversed.
      if (agree(oe, ve)) {
        ++agreeing;
        laststart = false;
      }
    }
    if (agreeing == 1 && laststart && b != nullptr && chainscontinue(v->items, b->items, 0.5f, ve)) {
      iappitemlist_impl(b->items, &v->items);
      // The items now belong to v; clearing the pointer keeps them from being freed with b.
      b->items = nullptr;
      unlinkitemgroup(b, list);
      freeitemgroup(&b);
      refreshgroup(v);
      // v is not advanced, so its new end is tested for a further merge.
      continue;
    }
    v = v->next;
  }

  // Bridging.
  zitemgroup* bridges = nullptr;
  for (zitemgroup* f = *list; f != nullptr; f = f->next) {
    zcoord_tag fs{}, fe{};
    if (!groupends(f, &fs, &fe)) continue;
    for (zitemgroup* g = f->next; g != nullptr; g = g->next) {
      zcoord_tag gs{}, ge{};
      if (!groupends(g, &gs, &ge)) continue;
      float dss = pointdistance(fs, gs), dse = pointdistance(fs, ge);
      float des = pointdistance(fe, gs), dee = pointdistance(fe, ge);
      float m1 = std::fmin(dss, dse), m2 = std::fmin(des, dee);
      zcoord_tag from{}, to{};
      float gap = 0.0f;
      // The closest pair of ends is used, and a tie goes to the end of f.
      if (m2 <= m1) {
        from = fe;
        to = dee <= des ? ge : gs;
        gap = m2;
      } else {
        from = fs;
        to = dse <= dss ? ge : gs;
        gap = m1;
      }
      if (gap <= kAgree) continue;
      zitem* path = findgrouppath(&copies, from, to);
      if (path != nullptr) {
        idelitemlist_impl(&path);
        continue;
      }
      path = findgrouppath(pool, from, to);
      if (path == nullptr) continue;
      zitemgroup* bridge = allocitemgroup();
      bridge->items = path;
      refreshgroup(bridge);
      // Bridges are collected apart and joined to the list last, so they are neither paired with
      // other groups nor counted as ends for adoption.
      appenditemgroup(bridge, &bridges);
    }
  }

  // Adoption.
  auto meetsanend = [&](zcoord_tag p) {
    for (zitemgroup* g = *list; g != nullptr; g = g->next) {
      zcoord_tag s{}, e{};
      if (groupends(g, &s, &e) && (agree(s, p) || agree(e, p))) return true;
    }
    return false;
  };
  for (zitemgroup* c = *pool; c != nullptr;) {
    // The successor is saved first because moving c to the other list changes its link.
    zitemgroup* next = c->next;
    zcoord_tag s{}, e{};
    if (groupends(c, &s, &e) && meetsanend(s) && meetsanend(e)) {
      unlinkitemgroup(c, pool);
      appenditemgroup(c, list);
    }
    c = next;
  }
  freeitemgroups(copies);
  if (bridges != nullptr) appenditemgroup(bridges, list);
}

void extendatjunctions(zitemgroup* chains, zitemgroup** others) {
  for (zitemgroup* p = chains; p != nullptr; p = p->next) {
    if (p->items == nullptr) continue;
    extendend(p, true, others);
    extendend(p, false, others);
  }
}
