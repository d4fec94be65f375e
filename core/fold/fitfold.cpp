// Fitting face outlines to fold lines: between a fold's two ends the
// outlines, loops and domain outlines of its two faces follow the fold line
// and carry its rule types.
#include <algorithm>
#include <cmath>

#include "core/fold/facebends.h"
#include "core/fold/facedomains.h"
#include "core/fold/fitfold.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

// Null in gives null out, so an empty list needs its own check before the result is used.
zitem* lastof(zitem* l) {
  while (l != nullptr && l->next != nullptr) l = l->next;
  return l;
}

int16_t codeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }
void setcode(zitem* it, int16_t c) { static_cast<zitemhdr*>(it)->typecode = c; }

// Tested on each axis separately, so two points up to about 0.007 apart on the diagonal still
// count as the same.
bool within(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }

zcoord_tag startof(const zitem* it) {
  zcoord_tag s{0, 0}, e{0, 0};
  itemendpts(it, &s, &e);
  return s;
}
zcoord_tag endof(const zitem* it) {
  zcoord_tag s{0, 0}, e{0, 0};
  itemendpts(it, &s, &e);
  return e;
}

// Straight lines and arcs share ITEM_LINE; a negative radius marks the straight ones.
bool isstraight(const zitem* it) { return it->type == ITEM_LINE && asline(it)->geom.radius < 0; }

// A curve other than a line or arc gives its tangent at the parameter.
zcoord_tag direction(const zitem* it, zcoord_tag at, float param = 0.5f) {
  if (it->type != ITEM_LINE) {
    zcurveseg seg{};
    itemgeom(it, &seg);
    zcurvepoint cp{};
    curvepointtan(&seg, param, &cp);
    return {cp.tx, cp.ty};
  }
  const zgeomline& g = asline(it)->geom;
  if (g.radius < 0) {
    zcoord_tag u{0, 0};
    float d = 0;
    unitvecdist({g.startx, g.starty}, {g.endx, g.endy}, &u, &d);
    return u;
  }
  // An arc's tangent is the radius to the point turned a quarter to the left, then flipped for a
  // negative sweep. With centre (0,0), radius 2 and the point (2,0) it is (0,1), or (0,-1) when
  // the sweep is negative.
  const float rx = at.x - g.centrex, ry = at.y - g.centrey;
  const float r = std::fmax(g.radius, 1e-6f);
  zcoord_tag t{-ry / r, rx / r};
  if (g.sweep < 0) t = {-t.x, -t.y};
  return t;
}

// The distance from the point to the list, 1e10 when there is no nearest item, so that the
// callers' "close enough" tests fail by themselves. In that case q and pos are left unwritten,
// which is why callers set them beforehand. The position is compared with list lengths, so it
// counts along the whole list.
float projdist(zitem* list, zcoord_tag p, zcoord_tag* q, float* pos) {
  zcoord_tag n{0, 0};
  float at = 0;
  if (nearestitem(list, p, &n, &at) == nullptr) return 1e10f;
  if (q != nullptr) *q = n;
  if (pos != nullptr) *pos = at;
  return pointdistance(p, n);
}

void dropshort(zitem** list, float length) {
  for (zitem** s = list; *s != nullptr;) {
    // An item goes only while the list still has another one, so a list that had items is never
    // emptied: of lengths 0.001, 0.002 and 0.003 against 0.007 the last stays. After a removal s
    // stays put, as it already points at the link to the following item.
    if (itemlength(*s) < length && (*list)->next != nullptr) {
      zitem* gone = *s;
      *s = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
    } else {
      s = &(*s)->next;
    }
  }
}

}  // namespace

// Treats the list as a closed loop, the last item being followed by the first. The end of the
// earlier item is moved onto the start of the later one; gaps of tol or more stay open. The
// shortest items are dropped first, so that the gaps they leave are seen by the same pass.
void closeoutlinegapsat(zitem** list, float tol) {
  dropshort(list, 0.007f);
  for (zitem* it = *list; it != nullptr; it = it->next) {
    zitem* nx = it->next != nullptr ? it->next : *list;
    const zcoord_tag e = endof(it), s = startof(nx);
    const float g = pointdistance(e, s);
    if (g > 0 && g < tol) setitemend(1, &s, it);
  }
}

namespace {

void appendto(zitem** to, zitem* list) {
  if (list == nullptr) return;
  if (*to == nullptr) *to = list;
  else lastof(*to)->next = list;
}

// Appended with its start moved onto the end so far.
void appendjoined(zitem** to, zitem* list) {
  if (list == nullptr) return;
  if (*to != nullptr) {
    const zcoord_tag e = endof(lastof(*to));
    setitemend(2, &e, list);
  }
  appendto(to, list);
}

// The two parts are separate from the chain: fitoutlinetofold deletes the chain afterwards and
// goes on using them. Both are null when no item of the chain is found near the point.
void splitat(const zitem* chain, zcoord_tag p, zitem** before, zitem** after) {
  float f = 0;
  zcoord_tag q{0, 0};
  const zitem* it = nearestchainitem(const_cast<zitem*>(chain), p, &f, &q);
  *before = *after = nullptr;
  if (it == nullptr) return;
  splitchainatitem(chain, q, f, it, before, after);
}

}  // namespace

// Bridges each gap between successive items with a straight line that takes the rule type of the
// item before it. The fold is an open chain, so its last item is not joined to its first.
void closefoldgaps(zfold* f) {
  for (zitem* it = f->items; it != nullptr && it->next != nullptr; it = it->next) {
    const zcoord_tag e = endof(it), s = startof(it->next);
    if (within(e, s)) continue;
    zlineitem* l = newlineitem(&e, &s);
    l->typecode = codeof(it);
    l->next = it->next;
    it->next = l;
    // Steps onto the new line, so the loop goes on with the item that followed the gap.
    it = l;
  }
}

// A short item of type 1 or 261 whose neighbour leads back to where it began. The length limit
// grows with the caliper but has a floor: a caliper of 0.1 counts as 0.2 and gives 0.32, one of
// 0.5 gives 0.8.
bool isshortspike(zitem* list, const zitem* o, float caliper) {
  const float c = std::fmax(caliper, 0.2f);
  if (!(itemlength(o) < 1.6f * c) || (codeof(o) != 1 && codeof(o) != 261)) return false;
  const zitem* after = o->next != nullptr ? o->next : list;
  // The last item stands before the first, as the list is a closed loop; the search below replaces
  // it for any other position.
  const zitem* before = lastof(list);
  for (const zitem* it = list; it != nullptr; it = it->next)
    if (it->next == o) before = it;
  return pointdistance(startof(o), endof(after)) < 0.025f || pointdistance(startof(before), endof(o)) < 0.025f;
}

// Removes places where the outline doubles back on itself, in two passes: pairs of short items
// that go out and return the same way, then straight runs that overshoot along their own line.
// Returns whether anything was changed.
bool tidyoutline(zitem** list) {
  bool changed = false;
  bool pair = false;
  for (zitem* r = *list; r != nullptr && r->next != nullptr; r = r->next) {
    zitem* n = r->next;
    zcoord_tag mr{0, 0}, mn{0, 0};
    igetmidpt_impl(r, &mr);
    igetmidpt_impl(n, &mn);
    // Equal midpoints tell a there-and-back pair from two different curves that merely share their
    // ends.
    if (within(startof(r), endof(n)) && within(mr, mn) && itemlength(r) < 1) {
      const zcoord_tag s = startof(r);
      // Both items shrink to the common point, so the pair has no length left and dropshort takes
      // it out without opening a gap.
      setitemend(1, &s, r);
      setitemend(2, &s, n);
      pair = true;
    }
  }
  if (pair) {
    dropshort(list, 0.005f);
    changed = true;
  }
  for (zitem* p = *list; p != nullptr; p = p->next) {
    if (!isstraight(p) || itemlength(p) <= 0.005f || codeof(p) == 99) continue;
    const zgeomline& g = asline(p)->geom;
    zitem* q = nullptr;
    float gmax = g.length, longest = 0, qpos = 0;
    for (zitem* x = p->next; x != nullptr && isstraight(x) && codeof(x) != 99; x = x->next) {
      zcoord_tag nq{0, 0};
      float pos = 0, sd = 0;
      iprojpoint_impl(endof(x), &g, &nq, &pos, &sd);
      // The run ends at the first item whose end leaves the line of p; q is then the last one
      // still on it.
      if (!(std::fabs(sd) < 0.005f)) break;
      q = x;
      qpos = pos;
      gmax = std::fmax(gmax, pos);
      longest = std::fmax(longest, itemlength(x));
    }
    // Something was overshot only if the run reached further than where it ends. With p from 0 to
    // 10 and a next line back to 8, gmax is 10 and qpos 8, so p is cut to 8. A run that just goes
    // on to 14 has both at 14 and keeps its items.
    if (q == nullptr || !(gmax > qpos)) continue;
    const zcoord_tag qe = endof(q);
    zitem* rest = q->next;
    q->next = nullptr;
    zitem* run = p->next;
    idelitemlist_impl(&run);
    p->next = rest;
    setitemend(1, &qe, p);
    const zcoord_tag ns = startof(rest != nullptr ? rest : *list);
    const float gap = pointdistance(qe, ns);
    // A gap that remains after the run is bridged by a copy of p, which carries p's type, as long
    // as the gap is in proportion to the items removed.
    if (gap > 0.005f && gap < 1.3f * longest) {
      zitem* c = icopyitem_impl(p);
      setitemend(2, &qe, c);
      setitemend(1, &ns, c);
      c->next = rest;
      p->next = c;
    }
    changed = true;
  }
  if (changed) dropshort(list, 0.005f);
  return changed;
}

// Tells whether the fold is a single straight item lying on one outline item of both faces, each
// at least as long as the fold to within 0.005. Such a fold needs no new geometry in the outline,
// only its type and the split points.
bool issimplefoldonoutline(const zfold* f) {
  const int nitems = countlist(f->items), ndrawn = countlist(f->drawnline);
  if (nitems != 1 || ndrawn > 3 || f->sideloops[0] != nullptr || f->sideloops[1] != nullptr) return false;
  if (!isstraight(f->items)) return false;
  if (f->firstface == nullptr || f->secondface == nullptr) return false;
  zcoord_tag m{0, 0};
  igetmidpt_impl(f->items, &m);
  for (zfoldface* face : {f->firstface, f->secondface}) {
    zcoord_tag q{0, 0};
    zitem* o = nearestitem(face->outlineitems, m, &q, nullptr);
    if (o == nullptr || pointdistance(m, q) >= 0.005f || !(itemlength(o) > itemlength(f->items) - 0.005f)) return false;
  }
  return true;
}

// Gives the outline item under the fold the fold's type and divides it at the vertices of the
// drawn line. The checks come before the first change, so on false the list is untouched and the
// caller can go on with the general way.
bool splitunderfold(zfold* f, zitem** list) {
  zitem* fi = longestitem(f->items);
  if (fi == nullptr) return false;
  zcoord_tag m{0, 0}, q{0, 0};
  igetmidpt_impl(fi, &m);
  zitem* o = nearestitem(*list, m, &q, nullptr);
  if (o == nullptr || pointdistance(m, q) >= 0.005f || !isstraight(fi)) return false;
  if (!(itemlength(o) > itemlength(fi) - 0.005f)) return false;
  // Set before the splitting, so the pieces copied from this item carry the type too.
  setcode(o, codeof(fi));
  if (f->drawnline == nullptr) return true;
  zitem* copy = icopyitemlist_impl(f->drawnline, nullptr);
  const zcoord_tag dt = direction(copy, startof(copy), 0.0f), ot = direction(o, startof(o), 0.0f);
  // The vertices must come in the order of the outline item, since after each split the search
  // goes on in the rest only.
  if (dt.x * ot.x + dt.y * ot.y < 0) reverseitemlist(&copy);
  for (zitem* it = copy; it != nullptr; it = it->next)
    for (zcoord_tag p : {startof(it), endof(it)}) {
      if (o->type != ITEM_LINE) break;
      zcoord_tag n{0, 0};
      float pos = 0, sd = 0;
      iprojpoint_impl(p, &asline(o)->geom, &n, &pos, &sd);
      if (pos > 0.005f && pos < itemlength(o) - 0.005f) {
        zitem* rest = icopyitem_impl(o);
        setitemend(1, &n, o);
        setitemend(2, &n, rest);
        rest->next = o->next;
        o->next = rest;
        o = rest;
      }
    }
  idelitemlist_impl(&copy);
  return true;
}

// A copy of the part of the chain between the two points, owned by the caller. It runs in the
// chain's own direction whichever point is given first: positions 7 and 2 are swapped and give the
// part from 2 to 7. A caller that needs the other direction has to reverse it.
zitem* chainbetween(const zitem* chain, zcoord_tag a, zcoord_tag b) {
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  if (copy == nullptr) return nullptr;
  float pa = 0, pb = 0;
  zcoord_tag qa{0, 0}, qb{0, 0};
  projdist(copy, a, &qa, &pa);
  projdist(copy, b, &qb, &pb);
  if (pb < pa) {
    std::swap(pa, pb);
    std::swap(qa, qb);
  }
  const float total = listlength(copy);
  // The far end is cut first, which leaves the near cut's place untouched. Cuts within 0.005 of an
  // end are skipped, so no sliver is made.
  if (pb < total - 0.005f) {
    zitem* after = cutchainatpoint(qb, &copy);
    idelitemlist_impl(&after);
  }
  if (pa > 0.005f && copy != nullptr) {
    zitem* after = cutchainatpoint(qa, &copy);
    idelitemlist_impl(&copy);
    copy = after;
  }
  return copy;
}

// Settles the items of type 0 in the stretch taken from the fold, one run of neighbours at a time.
// A run spanned by a side loop takes the type of the item after it; another run is replaced by
// what the outline had there before, or removed if nothing is found.
void retypefoldruns(zfold* f, zitem* before, zitem** list) {
  zitem** slot = list;
  while (*slot != nullptr) {
    if (codeof(*slot) != 0) {
      slot = &(*slot)->next;
      continue;
    }
    zitem* first = *slot;
    zitem* last = first;
    while (last->next != nullptr && codeof(last->next) == 0) last = last->next;
    zitem* s = last->next;
    const zcoord_tag rs = startof(first), re = endof(last);
    bool spanned = false;
    for (zholesec* side : f->sideloops)
      for (zholesec* l = side; l != nullptr; l = l->next) {
        if (l->items == nullptr) continue;
        const zcoord_tag ls = startof(l->items), le = endof(lastof(l->items));
        auto near = [](zcoord_tag p, zcoord_tag a, zcoord_tag b) {
          return pointdistance(p, a) < 0.03f || pointdistance(p, b) < 0.03f;
        };
        if (near(ls, rs, re) && near(le, rs, re)) spanned = true;
      }
    if (spanned) {
      // A run at the end of the list looks to the first item instead. If the whole list is one
      // run, that item is itself of type 0 and the type stays 0.
      const int16_t c = codeof(s != nullptr ? s : *list);
      for (zitem* it = first; it != s; it = it->next) setcode(it, c);
      slot = &last->next;
      continue;
    }
    zitem* part = before != nullptr ? outlinebetween(before, rs, re) : nullptr;
    // Detached from the following items, so that deleting the run stops at its last item.
    last->next = nullptr;
    idelitemlist_impl(&first);
    if (part == nullptr) {
      *slot = s;
      continue;
    }
    *slot = part;
    zitem* pl = lastof(part);
    pl->next = s;
    // Goes on behind the inserted part: its items may be of type 0 as well and would otherwise be
    // replaced again and again.
    slot = &pl->next;
  }
}

void extendchainends(float x, zitem* q) {
  if (q == nullptr) return;
  zitem* last = lastof(q);
  if (within(startof(q), endof(last))) return;
  if (q->type == ITEM_LINE) {
    zcoord_tag p{0, 0};
    ipointonline_impl(&asline(q)->geom, -x, &p);
    if (last == q) {
      zcoord_tag e{0, 0};
      ipointonline_impl(&asline(q)->geom, itemlength(q) + x, &e);
      setitemend(2, &p, q);
      setitemend(1, &e, q);
      return;
    }
    setitemend(2, &p, q);
  }
  if (last->type == ITEM_LINE) {
    zcoord_tag e{0, 0};
    ipointonline_impl(&asline(last)->geom, itemlength(last) + x, &e);
    setitemend(1, &e, last);
  }
}

// Closes the joints of a loop by moving the weaker item's end. A fold type wins over another type;
// between two of the same kind the longer one stays, and at equal length the later one. A loop of
// one item is left as it is.
void closeloopgapsbyrule(zitem* list) {
  for (zitem* q = list; q != nullptr; q = q->next) {
    zitem* r = q->next != nullptr ? q->next : list;
    if (r == q) return;
    const zcoord_tag e = endof(q), s = startof(r);
    if (within(e, s)) continue;
    const bool fq = isfoldtype(codeof(q)) != 0, fr = isfoldtype(codeof(r)) != 0;
    const bool qstronger = fq != fr ? fq : itemlength(q) > itemlength(r);
    if (qstronger) setitemend(2, &e, r);
    else setitemend(1, &s, q);
  }
}

// Shortens the fold's items to the part inside the outline and returns whether it did; on false
// they are unchanged. Clipping is tried first, then the outline's own vertices on the fold. With
// mode set, too great a loss is refused.
bool trimfoldtooutline(zitem* outline, zfold* f, float reach, bool mode) {
  if (f->items == nullptr) return false;
  const float fl = listlength(f->items);
  zitem* k = icopyitemlist_impl(f->items, nullptr);
  clipitemsbyloops(outline, 1, &k);
  zcoord_tag t0{0, 0}, t1{0, 0};
  bool passed = false;
  // A clipped result whose ends meet has no usable extent. With mode, a fold of 30 and a reach of
  // 12 must keep more than 18.
  if (k != nullptr && !within(startof(k), endof(lastof(k))) && (!mode || listlength(k) > fl - reach)) {
    t0 = startof(k);
    t1 = endof(lastof(k));
    passed = true;
  }
  idelitemlist_impl(&k);
  if (!passed) {
    zitem* copy = icopyitemlist_impl(f->items, nullptr);
    float lo = 1e10f, hi = -1e10f;
    for (const zitem* it = outline; it != nullptr; it = it->next) {
      zcoord_tag q{0, 0};
      float pos = 0;
      if (projdist(copy, startof(it), &q, &pos) < 0.01f) {
        if (pos < lo) {
          lo = pos;
          t0 = q;
        }
        if (pos > hi) {
          hi = pos;
          t1 = q;
        }
      }
    }
    const float cl = listlength(copy);
    idelitemlist_impl(&copy);
    // The span between the outermost vertices must also exceed half the fold in this mode: a
    // length of 20 with a reach of 12 needs more than 10, not 8.
    if (hi > lo) passed = mode ? hi - lo > std::fmax(cl * 0.5f, cl - reach) : hi - lo > 1;
  }
  if (!passed) return false;
  zitem* middle = chainbetween(f->items, t0, t1);
  if (middle == nullptr) return false;
  idelitemlist_impl(&f->items);
  f->items = middle;
  return true;
}

// Puts part of the drawn line into the outline when the fold's ends lie far from it. The first and
// last drawn vertices touching the outline bound the exchange, and they must be more than 10 apart
// along the drawn line. With touches at 3, 8 and 20, the part from 3 to 20 is used.
void splicefoldline(zfold* f, zitem** list) {
  if (f->drawnline == nullptr) return;
  float walked = 0, least = -1, most = -1;
  zcoord_tag o1{0, 0}, o2{0, 0}, v1{0, 0}, v2{0, 0};
  auto visit = [&](zcoord_tag v) {
    zcoord_tag q{0, 0};
    if (projdist(*list, v, &q, nullptr) < 0.005f) {
      if (least < 0) {
        least = walked;
        o1 = q;
        v1 = v;
      }
      most = walked;
      o2 = q;
      v2 = v;
    }
  };
  visit(startof(f->drawnline));
  for (const zitem* it = f->drawnline; it != nullptr; it = it->next) {
    walked += itemlength(it);
    visit(endof(it));
  }
  if (least < 0 || most - least <= 10) return;
  zcoord_tag half{0, 0};
  pointalongchain(f->drawnline, (least + most) / 2, &half);
  zitem* di = nearestitem(f->drawnline, half, nullptr, nullptr);
  zitem* li = nearestitem(*list, half, nullptr, nullptr);
  zitem* middle = chainbetween(f->drawnline, v1, v2);
  if (middle == nullptr || di == nullptr || li == nullptr) {
    idelitemlist_impl(&middle);
    return;
  }
  const zcoord_tag td = direction(di, startof(di), 0.0f), tl = direction(li, startof(li), 0.0f);
  // The directions are compared halfway along the exchanged part. If they oppose, both the drawn
  // part and the order of the cut points are turned, since the second cut is made in what follows
  // the first.
  if (td.x * tl.x + td.y * tl.y < 0) {
    std::swap(o1, o2);
    reverseitemlist(&middle);
  }
  zitem* head = *list;
  zitem* after1 = cutchainatpoint(o1, &head);
  zitem* before = head;
  zitem* tail = after1 != nullptr ? cutchainatpoint(o2, &after1) : nullptr;
  // After the second cut this holds just the old stretch between the two points, which the drawn
  // part replaces.
  idelitemlist_impl(&after1);
  zitem* out = nullptr;
  appendjoined(&out, before);
  appendjoined(&out, middle);
  appendjoined(&out, tail);
  *list = out;
}

// Copies rule types between fold and outline without moving geometry, where the items lie within
// 0.07 and run parallel in either sense. Both passes are needed: a fold item over three outline
// items reaches just the one nearest its midpoint in the first, and the second asks from each
// outline item's own midpoint. Short spikes keep their type.
void transferfoldtypes(zfold* f, zitem* list, float caliper) {
  auto parallel = [](const zitem* a, zcoord_tag pa, const zitem* b, zcoord_tag pb) {
    const zcoord_tag u = direction(a, pa), v = direction(b, pb);
    return std::fabs(u.x * v.y - u.y * v.x) < 0.001f;
  };
  for (zitem* fi = f->items; fi != nullptr; fi = fi->next) {
    zcoord_tag m{0, 0}, q{0, 0};
    igetmidpt_impl(fi, &m);
    zitem* o = nearestitem(list, m, &q, nullptr);
    if (o == nullptr || !(pointdistance(m, q) < 0.07f) || !isfoldtype(codeof(fi)) || isshortspike(list, o, caliper))
      continue;
    if (parallel(fi, m, o, q)) setcode(o, codeof(fi));
  }
  for (zitem* o = list; o != nullptr; o = o->next) {
    if (isshortspike(list, o, caliper)) continue;
    zcoord_tag m{0, 0}, q{0, 0};
    igetmidpt_impl(o, &m);
    zitem* fi = nearestitem(f->items, m, &q, nullptr);
    if (fi == nullptr || !(pointdistance(m, q) < 0.07f)) continue;
    if (parallel(fi, q, o, m)) setcode(o, codeof(fi));
  }
}

// Replaces the stretch of a closed outline between the fold's ends by the fold line itself. It
// finds the ends on the outline in outline order, splits there into before, between and after, and
// joins the fold's part in place of the middle. It may also shorten the fold's items, and later
// calls for the same fold then work with the shorter ones.
void fitoutlinetofold(zfold* f, bool simple, zitem** list) {
  tidyoutline(list);
  if (*list == nullptr || f->items == nullptr) return;
  const float fl = listlength(f->items);
  // The splits below treat the loop as an open chain, so its start is moved to the vertex farthest
  // from the fold to keep the fold's stretch from running across it.
  if (projdist(f->items, startof(*list), nullptr, nullptr) < 10) {
    zitem* far = nullptr;
    float best = -1;
    for (zitem* it = *list; it != nullptr; it = it->next) {
      const float d = projdist(f->items, startof(it), nullptr, nullptr);
      if (d > best) {
        best = d;
        far = it;
      }
    }
    makefirstitem(far, list);
  }
  bool against = false;
  for (const zitem* it = f->items; it != nullptr; it = it->next) {
    const float l = itemlength(it);
    if (!(l > 0.025f) || it->type != ITEM_LINE) continue;
    zcoord_tag p55{0, 0}, p60{0, 0};
    ipointonline_impl(&asline(it)->geom, 0.55f * l, &p55);
    ipointonline_impl(&asline(it)->geom, 0.60f * l, &p60);
    float a55 = 0, a60 = 0;
    const float d55 = projdist(*list, p55, nullptr, &a55), d60 = projdist(*list, p60, nullptr, &a60);
    if (!(d55 < 0.1f && d60 < 0.1f && d55 < l / 10 && d60 < l / 10)) continue;
    const float d = a60 - a55;
    against = d < 0;
    // Two points 5% of the item apart should be about that far apart on the outline. For an item
    // of 40 that is 2, with a limit of 3.5; positions 199 and 1 differ by 198, so the list's start
    // lies between them and the sign means the opposite.
    if (std::fabs(d) > (0.6f - 0.55f) * l + 1.5f) against = !against;
    break;
  }
  zcoord_tag ea = against ? endof(lastof(f->items)) : startof(f->items);
  zcoord_tag eb = against ? startof(f->items) : endof(lastof(f->items));
  zcoord_tag a{0, 0}, b{0, 0};
  float pa = 0, pb = 0;
  float da = projdist(*list, ea, &a, &pa), db = projdist(*list, eb, &b, &pb);
  if ((da > 0.05f && da < 12) || (db > 0.05f && db < 12)) {
    if (trimfoldtooutline(*list, f, 12, true)) {
      zcoord_tag s = startof(f->items), e = endof(lastof(f->items));
      float ps = 0, pe = 0;
      projdist(*list, s, nullptr, &ps);
      projdist(*list, e, nullptr, &pe);
      // Trimming may leave the ends in the other order along the outline, so they are swapped to
      // match the order found before.
      if ((ps <= pe) != (pa <= pb)) std::swap(s, e);
      ea = s;
      eb = e;
      da = projdist(*list, ea, &a, &pa);
      db = projdist(*list, eb, &b, &pb);
    }
  } else if (da > 0.1f || db > 0.1f) {
    // Getting here with an end off the outline means it is at least 12 away, too far for trimming.
    splicefoldline(f, list);
    return;
  }
  if (da > 0.1f || db > 0.1f) return;
  if (simple && splitunderfold(f, list)) return;
  if (da < 0.01f) splitchainatpoint(a, list);
  // Kept whole, since retypefoldruns takes the former items from it once the stretch has been
  // replaced.
  zitem* before = icopyitemlist_impl(*list, nullptr);
  zitem *h = nullptr, *t = nullptr;
  splitat(*list, a, &h, &t);
  if (t == nullptr) {
    t = h;
    h = nullptr;
  }
  zitem *m = nullptr, *e = nullptr;
  if (t != nullptr) splitat(t, b, &m, &e);
  idelitemlist_impl(&t);
  // No part after b, yet the outline is longer than the part before plus the fold: then m is the
  // remainder and not the fold's stretch. With an outline of 100, 20 before and a fold of 30, the
  // 80 in m is kept.
  if (e == nullptr && listlength(*list) - 0.01f > listlength(h) + fl) {
    e = m;
    m = nullptr;
  }
  idelitemlist_impl(&m);
  zitem* r = chainbetween(f->drawnline != nullptr ? f->drawnline : f->items, a, b);
  // chainbetween follows the fold's direction, so the part is turned to start at a, where the part
  // before it ends.
  if (r != nullptr && pointdistance(endof(lastof(r)), a) < pointdistance(startof(r), a)) reverseitemlist(&r);
  for (zitem* it = r; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) asline(it)->pointage = 0;
  retypefoldruns(f, before, &r);
  idelitemlist_impl(&before);
  idelitemlist_impl(list);
  zitem* out = nullptr;
  appendjoined(&out, h);
  appendjoined(&out, r);
  appendjoined(&out, e);
  *list = out;
}

// Fits both faces of the fold: the outline first, then the loops, then the outlines of the bend's
// domains. Both outlines are copied before either is fitted, and the faces' dependent data is
// renewed from the result.
void fitfoldoutlines(zdoc_tag* doc, zfolddesign* design, zfold* f) {
  closefoldgaps(f);
  // Must be asked while the faces still have their outline items, which the first loop below
  // deletes.
  const bool s = issimplefoldonoutline(f);
  zfoldface* faces[2] = {f->firstface, f->secondface};
  zitem* copies[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    zfoldface* face = faces[i];
    // A fold within a single face is handled once; the second copy stays null and the next loop
    // passes over it.
    if (face == nullptr || (i == 1 && face == faces[0])) continue;
    if (face->outlineitems != nullptr) closeloopgaps(face->outlineitems);
    copies[i] = icopyitemlist_impl(face->savedoutline != nullptr ? face->savedoutline : face->outlineitems, nullptr);
    tidyoutline(&copies[i]);
    // The section holds copies of the outline items; the face owns its own.
    if (face->outlinesection != nullptr) freetreenode(face->outlinesection);
    idelitemlist_impl(&face->outlineitems);
  }
  for (int i = 0; i < 2; ++i) {
    zfoldface* face = faces[i];
    if (face == nullptr || copies[i] == nullptr) continue;
    // With the flag set the geometry stays and just the rule types are taken over.
    if (f->outlineflag != 0) transferfoldtypes(f, copies[i], design->caliper());
    else fitoutlinetofold(f, s, &copies[i]);
    closeoutlinegapsat(&copies[i], 0.01f);
    for (zholesec* l = face->loops; l != nullptr; l = l->next) {
      // The items are taken out of the tree and the tree released, so the fitting works on a plain
      // list and no tree with the former shape remains.
      if (l->tree != nullptr) {
        zitem* its = nullptr;
        gettreeitems(l->tree, &its);
        releasetree(&l->tree);
        l->items = its;
      }
      fitoutlinetofold(f, s, &l->items);
    }
    if (dropemptyloops(&face->loops)) sharefaceloops(doc, design, face);
    for (zitem* it = copies[i]; it != nullptr; it = it->next)
      if (codeof(it) == 0) setcode(it, 1);
    face->outlineitems = copies[i];
    closeoutlinegapsat(&face->outlineitems, 0.01f);
    if (face->outlinesection != nullptr)
      insertitems(getcurdoc(), icopyitemlist_impl(face->outlineitems, nullptr), face->outlinesection, 29900);
    // The saved outline is preferred as the source above, so it has to follow the fitted one or
    // the next fitting would start from the former shape.
    if (face->savedoutline != nullptr) {
      idelitemlist_impl(&face->savedoutline);
      face->savedoutline = icopyitemlist_impl(face->outlineitems, nullptr);
    }
    propagatefaceoutline(doc, design, face);
    if (zfacebend* t = face->facebend)
      for (int k = 0; k < t->ndomains; ++k) {
        zfolddomain& d = t->domains[k];
        if (d.strip == nullptr) continue;
        // The tree holds copies of the outline's items, so it is deleted and built again from the
        // fitted outline.
        if (d.tree != nullptr) ideletetree_impl(&d.tree);
        fitoutlinetofold(f, s, &d.outline);
        if (d.outline != nullptr) treeadditems(getcurdoc(), icopyitemlist_impl(d.outline, nullptr), 0, &d.tree);
      }
  }
}
