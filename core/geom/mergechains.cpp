#include "core/geom/mergechains.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/arcsplit.h"
#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kStraightTrial = 0.2f;

// What the pair tests read of a bridge record, without expanding it.
struct zbridgesum {
  int kind = 0;
  int count = 0;
  int marks = 0;
  bool varying = false;
  float width = 0.0f;
  bool any = false;   // a record, or the kind byte 4
};

zbridgesum bridgesum(const zlineitem* l) {
  zbridgesum s;
  if (const zbridgedata* b = l->bridge) {
    s.kind = b->kind;
    s.count = b->count;
    s.marks = b->nickcount;
    s.varying = b->varying != 0;
    s.width = b->width;
    s.any = true;
  } else if (l->bridgekind == 4) {
    s.kind = 4;
    s.any = true;
  }
  return s;
}

bool isstraight(const zgeomline& g) { return g.radius <= 0.0f; }

zcoord_tag startof(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag endof(const zgeomline& g) { return {g.endx, g.endy}; }

// Unit direction of travel where the line passes p (p on it); false when it
// has none (a line of zero length, a point at the centre of an arc).
bool tangentat(const zgeomline& g, zcoord_tag p, zcoord_tag* t) {
  double x = 0.0, y = 0.0;
  if (isstraight(g)) {
    x = static_cast<double>(g.endx) - g.startx;
    y = static_cast<double>(g.endy) - g.starty;
  } else {
    const double rx = static_cast<double>(p.x) - g.centrex;
    const double ry = static_cast<double>(p.y) - g.centrey;
    x = -ry;
    y = rx;
    if (g.sweep < 0.0f) x = -x, y = -y;
  }
  const double len = std::sqrt(x * x + y * y);
  if (!(len > 0.0)) return false;
  t->x = static_cast<float>(x / len);
  t->y = static_cast<float>(y / len);
  return true;
}

float offline(zcoord_tag p, const zgeomline& g) {
  zcoord_tag on{};
  float pos = 0.0f, sd = 0.0f;
  iprojpoint_impl(p, &g, &on, &pos, &sd);
  return std::fabs(sd);
}

zcoord_tag halfway(const zgeomline& g) {
  zcoord_tag m{};
  ipointonline_impl(&g, g.length * 0.5f, &m);
  return m;
}

void straightline(zcoord_tag a, zcoord_tag b, zgeomline* g) {
  *g = zgeomline{};
  g->radius = -1.0f;
  g->startx = a.x;
  g->starty = a.y;
  g->endx = b.x;
  g->endy = b.y;
  g->length = pointdistance(a, b);
}

// Whether the arc through the three points is the straight line from s to
// e (the first case of arc3points, tested without its angle).
bool straightthrough(zcoord_tag s, zcoord_tag m, zcoord_tag e) {
  zcoord_tag u1{}, u2{};
  float d1 = 0.0f, d2 = 0.0f;
  unitvecdist(s, m, &u1, &d1);
  unitvecdist(m, e, &u2, &d2);
  if (d1 < GEOMTOL || d2 < GEOMTOL) return true;
  return std::fabs(icross_prod_impl(u1, u2)) < ANGTOL && (dotprod(u1, u2) > 0.0f || !samepoint(s, e));
}

// The continuation test on the two unmerged lines.
bool continues(const zgeomline& gp, const zgeomline& gn, const zbridgesum& bp, const zbridgesum& bn,
               int mode, float tol) {
  if ((bp.count > 1 && bp.varying) || (bn.count > 1 && bn.varying)) return false;
  zcoord_tag t1{}, t2{};
  if (!tangentat(gp, endof(gp), &t1) || !tangentat(gn, endof(gp), &t2)) return false;
  if (!(dotprod(t1, t2) > 0.3f)) return false;
  const float shorter = std::min(gp.length, gn.length);
  if (shorter > tol && mode != 2 && mode != 3 && !(std::fabs(icross_prod_impl(t1, t2)) < 0.1f)) return false;
  return true;
}

// The line or arc that stands for both of two items of at least 0.005;
// false when they do not fit it. *code gets the longer item's code.
bool fitpair(const zlineitem* p, const zlineitem* n, int mode, float tol, zgeomline* cand,
             int16_t* code) {
  const zgeomline& gp = p->geom;
  const zgeomline& gn = n->geom;
  if (isstraight(gp) && isstraight(gn) && mode != 2 && mode != 3) {
    if (gp.length >= gn.length) {
      if (!(offline(endof(gn), gp) < tol) || !(offline(halfway(gn), gp) < tol)) return false;
    } else if (!(offline(startof(gp), gn) < tol) || !(offline(halfway(gp), gn) < tol)) {
      return false;
    }
    straightline(startof(gp), endof(gn), cand);
    return true;
  }
  const float half = (gp.length + gn.length) * 0.5f;
  zcoord_tag m{};
  if (gp.length >= gn.length) {
    ipointonline_impl(&gp, half, &m);
    *code = p->typecode;
  } else {
    ipointonline_impl(&gn, half - gp.length, &m);
    *code = n->typecode;
  }
  const zcoord_tag s = startof(gp), e = endof(gn);
  *cand = zgeomline{};
  if (straightthrough(s, m, e)) straightline(s, e, cand);
  else arc3points(&s, &m, &e, cand);
  if (cand->radius > 0.0f && samepoint(s, e)) {
    cand->sweep = gp.sweep < 0.0f ? -TWOPI_F : TWOPI_F;
    cand->length = TWOPI_F * cand->radius;
  }
  const bool arc = cand->radius > 0.0f;
  const float t = arc && (mode == 2 || mode == 3 || mode == 4) ? 1.5f * tol / (std::fabs(cand->sweep) + 1.5f)
                                                                 : tol;
  if (mode >= 1 && mode <= 3 && arc && std::fabs(cand->sweep) < kStraightTrial) {
    zgeomline chord{};
    straightline(s, e, &chord);
    if (offline(m, chord) < t) *cand = chord;
  }
  if (!(offline(halfway(gp), *cand) < t) || !(offline(halfway(gn), *cand) < t)) return false;
  if ((mode == 2 || mode == 3) && !(offline(endof(gp), *cand) < t)) return false;
  return true;
}

// Bridges of the merged item from those of p (before it took the merged
// geometry, gp) and n.
void combinebridges(zlineitem* p, const zlineitem* n, const zgeomline& gp, const zgeomline& gn,
                    bool pshort, bool nshort) {
  static zbridgedata pr, nr, c;
  copybridgedata(p->bridgekind, p->bridge, &pr);
  copybridgedata(n->bridgekind, n->bridge, &nr);
  c = pshort ? nr : pr;
  const zbridgedata& other = pshort ? pr : nr;
  if (c.kind == 4 && other.kind != 4) c.kind = 0;
  const bool positions = (pr.kind == 2 || pr.kind == 3 || nr.kind == 2 || nr.kind == 3) && !pshort && !nshort;
  const bool counts = positions || c.kind == 0 || c.kind == 1;
  if (c.count == 0 && nr.count > 0) {
    c.style = nr.style;
    if (nr.style >= 30) c.nickwidth = nr.nickwidth;
  }
  const int first = std::max(0, std::min<int>(pr.count, kMaxBridges));
  const int second = std::max(0, std::min<int>(nr.count, kMaxBridges - first));
  if (positions) {
    zcoord_tag a{}, b{};
    int k = 0;
    for (int i = 1; i <= first; ++i) c.centres[k++] = getbridgepoints(&gp, &pr, i, &a, &b, false);
    for (int i = 1; i <= second; ++i) c.centres[k++] = getbridgepoints(&gn, &nr, i, &a, &b, false) + gp.length;
    c.count = static_cast<int16_t>(k);
    c.kind = 3;
  }
  if (counts) {
    if (!positions) c.count = static_cast<int16_t>(first + second);
    c.width = std::max(pr.width, nr.width);
    if (c.kind == 0 || c.kind == 1) c.kind = 1;
    c.varying = 0;
  }
  // A short first item took n's record: n's marks are in it already.
  if (!pshort && nr.nickcount > 0) {
    auto fill = [](zbridgedata& r) {
      if (r.varying != 0) return;
      for (int i = 0; i < r.nickcount && i < kMaxNicks; ++i) r.nickwidths[i] = r.nickwidth;
    };
    fill(c);
    fill(nr);
    const int have = std::max(0, std::min<int>(c.nickcount, kMaxNicks));
    const int add = std::max(0, std::min<int>(nr.nickcount, kMaxNicks - have));
    c.nickwidth = nr.nickwidth;
    for (int i = 0; i < add; ++i) {
      c.nickcentres[have + i] = nr.nickcentres[i] + gp.length;
      c.nickwidths[have + i] = nr.nickwidths[i];
    }
    c.nickcount = static_cast<int16_t>(have + add);
    c.varying = 0;
  }
  setitembridges(&c, p);
  p->bridgekind = static_cast<uint8_t>(p->bridge != nullptr ? c.kind : 0);
}

// Merges p and its next when they continue one another; true when merged.
bool trymerge(zitem* pi, int mode, float tol) {
  zitem* ni = pi->next;
  // The items of a long chain lie anywhere in memory: the one after next is
  // fetched while this pair is looked at.
  if (ni->next != nullptr) __builtin_prefetch(ni->next);
  if (pi->type != ITEM_LINE || ni->type != ITEM_LINE) return false;
  zlineitem* p = asline(pi);
  zlineitem* n = asline(ni);
  const zgeomline gp = p->geom;
  const zgeomline gn = n->geom;
  const zbridgesum bp = bridgesum(p), bn = bridgesum(n);
  if ((mode < 1 || mode == 5) && (bp.count > 0 || bn.count > 0)) return false;
  if (!samepoint(endof(gp), startof(gn))) return false;
  const bool pshort = gp.length < GEOMTOL;
  const bool nshort = !pshort && gn.length < GEOMTOL;
  zgeomline cand{};
  int16_t code = p->typecode;
  if (pshort) {
    cand = gn;
    cand.startx = gp.startx;
    cand.starty = gp.starty;
  } else if (nshort) {
    cand = gp;
    cand.endx = gn.endx;
    cand.endy = gn.endy;
  } else {
    if (mode != 2 && (p->typecode != n->typecode || p->pointage != n->pointage)) return false;
    if (mode == 5 && (gp.length > 0.5f || gn.length > 0.5f)) return false;
    if (mode == 4 && p->bridgeset != n->bridgeset) return false;
    if (bp.width > 0.0f && bn.width > 0.0f && std::fabs(bp.width - bn.width) > GEOMTOL) return false;
  }
  if (!continues(gp, gn, bp, bn, mode, tol)) return false;
  if (!pshort && !nshort && !fitpair(p, n, mode, tol, &cand, &code)) return false;
  if (pshort || nshort) calcgeomlength(&cand);
  p->geom = cand;
  p->next = n->next;
  if (pshort) {
    // The short first item is absorbed into its neighbour: the merged item
    // is the neighbour's rule.
    p->typecode = n->typecode;
    p->pointage = n->pointage;
    p->bridgeset = n->bridgeset;
  } else if (mode == 2 || mode == 3) {
    p->typecode = code;
  }
  if (bp.any || bn.any) combinebridges(p, n, gp, gn, pshort, nshort);
  n->next = nullptr;
  ideleteitem_impl(&ni);
  return true;
}

void copylinecontents(zitem* into, zitem* from) {
  zlineitem* f = asline(from);
  zitem* keep = into->next;
  setitembridges(nullptr, into);
  *asline(into) = *f;
  into->next = keep;
  f->bridge = nullptr;
}

}  // namespace

void mergechain(zitem* first, int mode, float tol) {
  zitem* p = first;
  while (p != nullptr && p->next != nullptr) {
    if (!trymerge(p, mode, tol)) p = p->next;
  }
}

void mergechainflag(zitem* first, float tol, bool withbridges) { mergechain(first, withbridges ? 1 : 0, tol); }

void mergeandclose(zitem** list, float tol, int mode) {
  zitem* tail = nullptr;
  zitem* work = icopyitemlist_impl(*list, &tail);
  mergechain(work, mode, tol);
  flattenarcs(work);
  if (work != nullptr && work->next != nullptr) {
    zitem* last = nullptr;
    lastitem(work, &last);
    zcoord_tag start{}, end{};
    itemstartpt(work, &start);
    itemendpt(last, &end);
    if (pointdistance(start, end) < tol) {
      setitemend(1, &start, last);
      if (!msgok()) {
        idelitemlist_impl(&work);
        return;
      }
      zitem* a = icopyitem_impl(last);
      a->next = icopyitem_impl(work);
      mergechain(a, mode, tol);
      if (a->next == nullptr) {
        zitem* slot = last;
        delitemfromlist(&work, &slot);
        slot = work;
        delitemfromlist(&work, &slot);
        a->next = work;
        work = a;
      } else {
        idelitemlist_impl(&a);
      }
    }
  }
  idelitemlist_impl(list);
  *list = work;
}

void mergechainboth(zitem* first, float tol) {
  if (first == nullptr || first->next == nullptr) return;
  // The forward copy is merged as it grows in one pass over the input; the
  // backward copy likewise in one pass from the input's end, its items
  // turned round (so the backward result read from its end runs forwards).
  zitem* forward = nullptr;
  zitem* p = nullptr;
  std::vector<zitem*> input;
  for (zitem* i = first; i != nullptr; i = i->next) {
    if (i->next != nullptr) __builtin_prefetch(i->next);
    input.push_back(i);
    zitem* c = icopyitem_impl(i);
    if (p == nullptr) {
      forward = p = c;
    } else {
      p->next = c;
      if (!trymerge(p, 1, tol)) p = c;
    }
  }
  std::vector<zitem*> back;
  for (size_t k = input.size(); k-- > 0;) {
    if (k >= 8) __builtin_prefetch(input[k - 8]);
    zitem* r = icopyitem_impl(input[k]);
    reverseitem(r);
    if (back.empty()) {
      back.push_back(r);
      continue;
    }
    back.back()->next = r;
    if (!trymerge(back.back(), 1, tol)) back.push_back(r);
  }
  auto backend = [](const zitem* i) {
    zcoord_tag q{};
    itemstartpt(i, &q);
    return q;
  };

  // Where the two disagree, the forward result takes the input's items.
  size_t cursor = 0;
  zitem** alink = &forward;
  size_t b = back.size();
  while (*alink != nullptr && b > 0) {
    zitem* a = *alink;
    if (a->next != nullptr) __builtin_prefetch(a->next);
    if (sameitem(a, back[b - 1])) {
      alink = &a->next;
      --b;
      continue;
    }
    zitem* ea = a;
    size_t eb = b - 1;
    float la = itemlength(a), lb = itemlength(back[eb]);
    bool agreed = false;
    for (;;) {
      zcoord_tag pa{};
      itemendpt(ea, &pa);
      if (samepoint(pa, backend(back[eb]))) {
        agreed = true;
        break;
      }
      if (la <= lb) {
        if (ea->next == nullptr) break;
        ea = ea->next;
        la += itemlength(ea);
      } else {
        if (eb == 0) break;
        --eb;
        lb += itemlength(back[eb]);
      }
    }
    // The input items from the one starting where the run starts to the one
    // ending where it ends, looked for from where the last run ended.
    size_t s = input.size(), e = input.size();
    if (agreed) {
      zcoord_tag from{}, to{};
      itemstartpt(a, &from);
      itemendpt(ea, &to);
      for (size_t k = cursor; k < input.size() && s == input.size(); ++k) {
        zcoord_tag q{};
        itemstartpt(input[k], &q);
        if (samepoint(q, from)) s = k;
      }
      for (size_t k = s; k < input.size() && e == input.size(); ++k) {
        zcoord_tag q{};
        itemendpt(input[k], &q);
        if (samepoint(q, to)) e = k;
      }
    }
    if (e == input.size()) {
      alink = &a->next;
      --b;
      continue;
    }
    zitem* after = ea->next;
    ea->next = nullptr;
    idelitemlist_impl(alink);
    zitem* runtail = nullptr;
    for (size_t k = s; k <= e; ++k) appenditemtail(icopyitem_impl(input[k]), alink, &runtail);
    runtail->next = after;
    alink = &runtail->next;
    b = eb;
    cursor = e + 1;
  }
  // Freed through the pointers at hand, each a little ahead of its use.
  for (size_t k = 0; k < back.size(); ++k) {
    if (k + 8 < back.size()) __builtin_prefetch(back[k + 8]);
    back[k]->next = nullptr;
    ideleteitem_impl(&back[k]);
  }

  // The input's first record takes the result's first item.
  for (size_t k = 1; k < input.size(); ++k) {
    if (k + 8 < input.size()) __builtin_prefetch(input[k + 8]);
    ideleteitem_impl(&input[k]);
  }
  first->next = nullptr;
  if (forward->type == ITEM_LINE && first->type == ITEM_LINE) copylinecontents(first, forward);
  first->next = forward->next;
  forward->next = nullptr;
  ideleteitem_impl(&forward);
}

void flattenmergechain(zitem* first, float tol) {
  for (zitem* i = first; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline& g = asline(i)->geom;
    if (!(g.radius > 0.0f)) continue;
    const float l = g.length, r = g.radius;
    if (l * l / (8.0f * r) < 5e-6f * r + tol + GEOMTOL && std::fabs(g.sweep) < PI_F) {
      g.radius = -1.0f;
      g.sweep = 0.0f;
      g.length = pointdistance({g.startx, g.starty}, {g.endx, g.endy});
    }
  }
  mergechain(first, 1, tol);
}
