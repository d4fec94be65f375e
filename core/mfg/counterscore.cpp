// Tool 3 score paths of the CC4 stage: the cut pieces within the channel of a
// crease that ends on them, chained into runs, given the crease met at each
// end, and shaped so that the tool meets or crosses the crease cleanly.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/mfg/countercut.h"
#include "core/mfg/followpath.h"
#include "core/mfg/tablefilters.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTol = 0.005f;

// Brings an angle into (-pi, pi].
double reduce(double a) {
  while (a > kPi) a -= 2 * kPi;
  while (a <= -kPi) a += 2 * kPi;
  return a;
}
// Into (0, 2 pi]: what is left at 0 counts as a full turn.
double positive(double a) {
  // A quarter turn backwards, -pi / 2, becomes 3 pi / 2, and 0 becomes 2 pi. The slack of 1e-5
  // keeps rounding noise around 0 from landing at the small end of the range.
  a = reduce(a);
  if (a < 1e-5) a += 2 * kPi;
  return a;
}
double direction(zcoord_tag a, zcoord_tag b) { return std::atan2(b.y - a.y, b.x - a.x); }

zgeomline& geom(zitem* i) { return asline(i)->geom; }
const zgeomline& geom(const zitem* i) { return asline(i)->geom; }

// The part of a line or arc between two distances along it.
zgeomline subgeom(const zgeomline& g, float s0, float s1) {
  zgeomline r = g;
  zcoord_tag a, b;
  ipointonline_impl(&g, s0, &a);
  ipointonline_impl(&g, s1, &b);
  r.startx = a.x;
  r.starty = a.y;
  r.endx = b.x;
  r.endy = b.y;
  if (g.radius > 0.0f && g.length > 0.0f) {
    r.sweep = g.sweep * (s1 - s0) / g.length;
    r.length = std::fabs(r.sweep) * g.radius;
  } else {
    r.length = ccdist(a, b);
  }
  return r;
}

// The item ends at distance s; a copy after it takes the rest.
void splitat(zitem* item, float s) {
  // Taken by value, because the item's geometry is overwritten before the second part is cut from
  // it.
  const zgeomline g = geom(item);
  zitem* rest = icopyitem_impl(item);
  geom(item) = subgeom(g, 0.0f, s);
  geom(rest) = subgeom(g, s, g.length);
  rest->next = item->next;
  item->next = rest;
}

// Turns the travel direction round. Centre, radius and length stay valid, while the sweep has to
// change sign with the ends.
void reverse(zgeomline& g) {
  std::swap(g.startx, g.endx);
  std::swap(g.starty, g.endy);
  g.sweep = -g.sweep;
}

// The distance is returned without its side. The position may lie before 0 or past the length, so
// callers check it against the range they accept.
void project(zcoord_tag p, const zgeomline& g, float* pos, float* dist) {
  zcoord_tag n;
  float sd = 0;
  iprojpoint_impl(p, &g, &n, pos, &sd);
  *dist = std::fabs(sd);
}

void refreshends(zscorepath* p) {
  if (p->chain == nullptr) return;
  const zitem* last = p->chain;
  while (last->next != nullptr) last = last->next;
  p->chainstart = ccstart(geom(p->chain));
  p->chainend = ccend(geom(last));
}

// Falls back to 0.0127 when there are no settings or the gap set there is not positive.
float followtolerance() { return coresettings != nullptr && coresettings->followgap > 0.0f ? coresettings->followgap : 0.0127f; }

void halvesteeparcs(zitem* chain) {
  for (zitem* i = chain; i != nullptr; i = i->next) {
    const zgeomline& g = geom(i);
    if (g.radius > 0.1f && std::fabs(g.sweep) > kPi / 4) {
      splitat(i, g.length * 0.5f);
      // Skips the second half, so an arc is halved once: 120 degrees gives two arcs of 60, which
      // are not divided further.
      i = i->next;
    }
  }
}

// The crease ends sorted by x, for the near tests of the chain items.
struct zcreaseindex {
  std::vector<const zitem*> creases;
  std::vector<std::pair<float, int>> ends;
};

zcreaseindex indexcreases(const zitem* list) {
  zcreaseindex x;
  for (const zitem* k = list; k != nullptr; k = k->next) {
    const int i = static_cast<int>(x.creases.size());
    x.creases.push_back(k);
    x.ends.emplace_back(geom(k).startx, i);
    x.ends.emplace_back(geom(k).endx, i);
  }
  std::sort(x.ends.begin(), x.ends.end());
  return x;
}

// The creases with an end near the item, in their order.
void nearcreases(const zcreaseindex& x, const zgeomline& g, float w, std::vector<int>* out) {
  out->clear();
  float x0 = std::fmin(g.startx, g.endx), x1 = std::fmax(g.startx, g.endx);
  float y0 = std::fmin(g.starty, g.endy), y1 = std::fmax(g.starty, g.endy);
  // An arc is covered by the box of its full circle, which is larger than needed but cannot miss a
  // bulge.
  if (g.radius > 0.0f) {
    x0 = std::fmin(x0, g.centrex - g.radius), x1 = std::fmax(x1, g.centrex + g.radius);
    y0 = std::fmin(y0, g.centrey - g.radius), y1 = std::fmax(y1, g.centrey + g.radius);
  }
  // The exact test accepts a crease end up to w past the end of a line and up to w beside it,
  // about 1.42 w away at most, so a margin of 2 w loses none.
  const float grow = 2.0f * w + kTol;
  // With bounds that are not finite the search by x would mean nothing, so all creases are
  // offered.
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(grow)) {
    for (int i = 0; i < static_cast<int>(x.creases.size()); ++i) out->push_back(i);
    return;
  }
  // The index -1 sorts before the real ones, so an end lying exactly on the lower bound is
  // included.
  auto it = std::lower_bound(x.ends.begin(), x.ends.end(), std::pair<float, int>{x0 - grow, -1});
  for (; it != x.ends.end() && it->first <= x1 + grow; ++it) {
    const zgeomline& k = geom(x.creases[static_cast<size_t>(it->second)]);
    const bool neary = (k.starty >= y0 - grow && k.starty <= y1 + grow) || (k.endy >= y0 - grow && k.endy <= y1 + grow);
    if (neary) out->push_back(it->second);
  }
  // A crease with both ends near was added twice, and in order of x. Sorting restores the list
  // order, on which ties between creases in findscorecorners depend.
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

// Picks the creases met at the path's start and end.
bool findscorecorners(const zcountercutdata* d, const zcreaseindex& index, int mode, zscorepath* p) {
  const float w = d->channelwidth;
  // The chain itself is changed here: items are merged and then wide arcs halved, before pointers
  // into it are kept.
  mergechain(p->chain, 0, kTol);
  halvesteeparcs(p->chain);
  p->startcrease = p->endcrease = nullptr;
  p->shaped = 1;
  double beststart = 2 * kPi, bestend = 0;
  bool found = false, along = true;
  const zgeomline& first = geom(p->chain);
  // Points backwards along the first item. In mode 1 creases are ranked by their clockwise angle
  // from here, the smallest giving the start crease and the largest the end crease.
  const double a0 = direction(ccend(first), ccstart(first));
  int handled = 0;
  std::vector<int> nearby;
  for (const zitem* it = p->chain; it != nullptr; it = it->next) {
    const zgeomline& g = geom(it);
    ++handled;
    nearcreases(index, g, w, &nearby);
    for (int ki : nearby) {
      const zitem* k = index.creases[static_cast<size_t>(ki)];
      const zgeomline& kg = geom(k);
      zcoord_tag nearp = ccstart(kg), farp = ccend(kg);
      uint8_t swapped = 0;
      float pos = 0, dist = 0;
      project(nearp, g, &pos, &dist);
      // The crease's start is tried first and its end only if that fails, so with both ends near,
      // the start counts as the near one.
      if (!(pos > -w && pos < g.length + w && dist < w)) {
        std::swap(nearp, farp);
        swapped = 1;
        project(nearp, g, &pos, &dist);
        if (!(pos > -w && pos < g.length + w && dist < w)) continue;
      }
      // In mode 0 the angle is the same for all creases, so the last one met becomes both start
      // and end crease.
      double gk = kPi;
      if (mode == 1) {
        const zgeomline& bg = it->next != nullptr ? geom(it->next) : g;
        // The clockwise angle to the path's onward direction limits which creases count. For a
        // path along +x, a0 is 180 degrees and d1 is 180: a crease going up has 90 and is taken,
        // one going down has 270 and is skipped.
        double d1 = positive(a0 - iatang_impl(&bg));
        if (handled > 2 && d1 < kPi / 2 && positive(a0 - direction(ccend(first), ccend(g))) > 3 * kPi / 2)
          d1 += 2 * kPi;
        gk = positive(a0 - direction(nearp, farp));
        if (gk >= d1) continue;
      }
      // A second crease makes the path too complex for shapescoreend, so it is left unshaped.
      if (p->startcrease != nullptr && p->startcrease != k) p->shaped = 0;
      if (gk <= beststart) {
        p->startcrease = k;
        p->startnear = nearp;
        p->startfar = farp;
        p->startswapped = swapped;
        p->source = it;
        beststart = gk;
        found = true;
      }
      if (gk >= bestend) {
        p->endcrease = k;
        p->endnear = nearp;
        p->endfar = farp;
        p->endswapped = swapped;
        bestend = gk;
      }
      if (mode == 0) {
        float fp = 0, fd = 0;
        project(farp, g, &fp, &fd);
        // A far end off the item shows that the crease does not lie along the path, which rules
        // out the straight flag.
        if (fd > kTol) along = false;
      }
    }
  }
  if (found) {
    if (geom(p->startcrease).radius > 0.0f) p->shaped = 0;
    p->straight = along && mode == 0 && p->shaped;
  }
  return found;
}

// The source item that carries the piece.
const zitem* findtouchingcrease(const zgeomline& piece, const zitem* source) {
  for (const zitem* s = source; s != nullptr; s = s->next) {
    if (s->type != ITEM_LINE) continue;
    const zgeomline& g = geom(s);
    bool on = true;
    for (zcoord_tag e : {ccstart(piece), ccend(piece)}) {
      float pos = 0, dist = 0;
      project(e, g, &pos, &dist);
      on = on && dist < kTol && pos > -kTol && pos < g.length + kTol;
    }
    if (on) return s;
  }
  return nullptr;
}

void splitattouch(zcoord_tag n, zitem* chain) {
  for (zitem* i = chain; i != nullptr; i = i->next) {
    float pos = 0, dist = 0;
    project(n, geom(i), &pos, &dist);
    // The touch has to lie inside the item, so no part without length is made. The second part,
    // visited next, starts at the touch and is not split again.
    if (dist < 0.79375f && pos > kTol && pos < geom(i).length - kTol) splitat(i, pos);
  }
}

// Rebuilds the chain by a walk through its items from a to b.
zitem* followpieces(zdoc_tag* doc, zitem* items, zcoord_tag a, zcoord_tag b) {
  int16_t n = 0;
  // The items are numbered from 1 in list order before the tree is built from them.
  for (zitem* i = items; i != nullptr; i = i->next) asline(i)->itemnum = static_cast<uint16_t>(++n);
  zitemtree* tree = treefromnumbered(doc, items);
  if (tree == nullptr) return nullptr;
  zenviron env;
  initenviron(doc, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zcoord_tag s = a, e = b;
  // The walk sets out in the straight direction from a to b. A null result tells the caller that
  // no chain was found.
  zitem* chain = followpath(env, &all, &s, static_cast<float>(direction(a, b)), &e, 2, 0, followtolerance());
  clearmsg();
  ideletetree_impl(&tree);
  return chain;
}

// Rebuilds the chain so that it reaches about w to both sides of the start crease. Points are
// measured in the crease's own frame: alongof from its near end towards the far end, across to its
// left. A crease without length gives no frame, and the chain stays as it is.
void shapescoreend(zdoc_tag* doc, const zcountercutdata* d, zscorepath* p, int mode) {
  const float w = d->channelwidth;
  zcoord_tag nn = p->startnear;
  const float tl = ccdist(p->startnear, p->startfar);
  if (tl < kTol) return;
  const zcoord_tag t{(p->startfar.x - nn.x) / tl, (p->startfar.y - nn.y) / tl};
  const zcoord_tag nv{-t.y, t.x};
  // When the start and end creases meet the path more than w apart, the chain is split at the
  // touch and otherwise kept.
  const bool islong = ccdist(p->startnear, p->endnear) > w;
  splitattouch(nn, p->chain);
  // Counted after the split, since a path that was one item and got split must not pass for a
  // single one below.
  const int before = [&] {
    int c = 0;
    for (const zitem* i = p->chain; i != nullptr; i = i->next) ++c;
    return c;
  }();
  auto across = [&](zcoord_tag q) { return (q.x - nn.x) * nv.x + (q.y - nn.y) * nv.y; };
  auto alongof = [&](zcoord_tag q) { return (q.x - nn.x) * t.x + (q.y - nn.y) * t.y; };
  bool touched = false;
  float maxa = -1e11f, mina = 1e11f;
  zcoord_tag maxp{}, minp{};
  if (!islong) {
    zitem** slot = &p->chain;
    while (*slot != nullptr) {
      zgeomline& g = geom(*slot);
      bool keep = true;
      // An item lying on the crease line itself is removed, but it is remembered that there was
      // one.
      if (std::fabs(across(ccstart(g))) < kTol && std::fabs(across(ccend(g))) < kTol) {
        keep = false;
        touched = true;
      } else {
        // Items are turned to start at the end farther from the crease line.
        if (std::fabs(across(ccstart(g))) < std::fabs(across(ccend(g)))) reverse(g);
        bool counted = false;
        for (zcoord_tag e : {ccstart(g), ccend(g)}) {
          const float a = across(e);
          // An item stays if one of its ends lies off the crease line and beyond the near end, on
          // the side where the crease is.
          if (alongof(e) > kTol && std::fabs(a) > kTol) {
            counted = true;
            if (a > maxa) maxa = a, maxp = e;
            if (a < mina) mina = a, minp = e;
          }
        }
        keep = counted;
      }
      if (keep) {
        slot = &(*slot)->next;
      } else {
        zitem* gone = *slot;
        *slot = gone->next;
        gone->next = nullptr;
        ideleteitem_impl(&gone);
      }
    }
  }
  if (p->chain != nullptr) {
    if (islong) return;
    bool front = false, back = false;
    // With w = 10 and the highest point at 3, a line from 10 down to 3 is put in front. From 8 on,
    // the chain reaches far enough by itself.
    if (maxa > -1e10f && maxa < 0.8f * w) {
      zitem* f = ccline({maxp.x + nv.x * (w - maxa), maxp.y + nv.y * (w - maxa)}, maxp, 40, 3);
      f->next = p->chain;
      p->chain = f;
      front = true;
    }
    // The mirror image at the low side. With items on the high side only, say the lowest point at
    // 2, the line runs from 2 to -10 and so crosses the crease.
    if (mina < 1e10f && mina > -0.8f * w) {
      zitem* tail = p->chain;
      while (tail->next != nullptr) tail = tail->next;
      tail->next = ccline(minp, {minp.x - nv.x * (w + mina), minp.y - nv.y * (w + mina)}, 40, 3);
      back = true;
    }
    // Removing items on the crease may have left a gap between the two sides, so the chain is
    // walked anew from its start to minp. The tail line is taken off for this and put back
    // afterwards.
    if (front && back && touched) {
      zitem* last = p->chain;
      zitem* prev = nullptr;
      while (last->next != nullptr) prev = last, last = last->next;
      if (prev != nullptr) {
        prev->next = nullptr;
        zitem* items = nullptr;
        zitem* itail = nullptr;
        // The walk gets copies, because the chain has to survive if no way through is found.
        for (const zitem* i = p->chain; i != nullptr; i = i->next) {
          zitem* c = icopyitem_impl(i);
          c->next = nullptr;
          appenditemtail(c, &items, &itail);
        }
        zitem* chain = followpieces(doc, items, ccstart(geom(p->chain)), minp);
        if (chain != nullptr) {
          idelitemlist_impl(&p->chain);
          p->chain = chain;
        }
        // Without a way through, the chain stays as it was shaped.
        zitem* tail = p->chain;
        while (tail->next != nullptr) tail = tail->next;
        tail->next = last;
      }
    }
    if (p->chain != nullptr) return;
  }
  // A single item that lay along the crease gives a crossing shifted 0.635 to the right of the
  // crease.
  if (mode == 0 && touched && before == 1) {
    p->straight = 1;
    nn = {nn.x - 0.635f * nv.x, nn.y - 0.635f * nv.y};
  }
  idelitemlist_impl(&p->chain);
  // With nothing usable left, the path becomes a straight line square across the near end: for a
  // crease along +x from (0,0) and w = 1, from (0,1) to (0,-1).
  p->chain = ccline({nn.x + w * nv.x, nn.y + w * nv.y}, {nn.x - w * nv.x, nn.y - w * nv.y}, 40, 3);
}

// Inserts a straight line from the end of previous to the start of item. Both have to be in their
// final place, since their ends are read here.
void bridgescoreitems(zitem* item, zitem* previous) {
  zitem* b = icopyitem_impl(previous);
  zgeomline& g = geom(b);
  g.startx = geom(previous).endx;
  g.starty = geom(previous).endy;
  g.endx = geom(item).startx;
  g.endy = geom(item).starty;
  g.radius = -1.0f;
  g.sweep = 0.0f;
  g.length = ccdist(ccstart(g), ccend(g));
  b->next = previous->next;
  previous->next = b;
}

void straighten(zgeomline& g) {
  g.radius = -1.0f;
  g.sweep = 0.0f;
  g.length = ccdist(ccstart(g), ccend(g));
}

zcoord_tag unitchord(const zgeomline& g) {
  const float l = ccdist(ccstart(g), ccend(g));
  // A closed or empty item gives the zero vector, whose product with any direction is 0, so
  // closescoregap does not take it for a fold.
  if (l < 1e-9f) return {0, 0};
  return {(g.endx - g.startx) / l, (g.endy - g.starty) / l};
}

// Sets folded when the first and last items run back against each other, within about 18 degrees
// and less than 0.1 apart sideways. trimscoreends splits the ends beforehand, so that a middle
// piece stands alone and can be dropped here.
void closescoregap(zscorepath* p) {
  p->folded = 0;
  zitem* f = p->chain;
  zitem* l = f;
  int n = 1;
  while (l->next != nullptr) l = l->next, ++n;
  const zcoord_tag df = unitchord(geom(f)), dl = unitchord(geom(l));
  const zcoord_tag fe = ccend(geom(f)), ls = ccstart(geom(l));
  const float off = std::fabs((ls.x - fe.x) * df.y - (ls.y - fe.y) * df.x);
  if (df.x * dl.x + df.y * dl.y < -0.95f && off < 0.1f) p->folded = 1;
  if (n <= 2) return;
  if (n == 3) {
    zitem* mid = f->next;
    f->next = l;
    mid->next = nullptr;
    ideleteitem_impl(&mid);
    // The shorter of the two items is stretched to meet the other, which changes direction least
    // on the longer one.
    if (geom(f).length < geom(l).length) {
      geom(f).endx = geom(l).startx;
      geom(f).endy = geom(l).starty;
      straighten(geom(f));
    } else {
      geom(l).startx = geom(f).endx;
      geom(l).starty = geom(f).endy;
      straighten(geom(l));
    }
    return;
  }
  // With more than three items the ends do not adjoin, so the fold is not treated as one.
  p->folded = 0;
}

double angle0to2pi(double a) {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

void trimscoreends(const zcountercutdata* d, zscorepath* p) {
  if (p->chain == nullptr) return;
  const float cw = d->meanchannelwidth;
  float pos = 0, dist = 0;
  // Both splits come before closescoregap, which counts the items, and before the angles, which
  // are measured on the outermost ones.
  project(p->startnear, geom(p->chain), &pos, &dist);
  // Split so that the first item ends, and the last starts, on a crease.
  if (dist < kTol && pos > kTol && pos < geom(p->chain).length - kTol) splitat(p->chain, pos);
  zitem* prev = nullptr;
  zitem* last = p->chain;
  while (last->next != nullptr) prev = last, last = last->next;
  project(p->endnear, geom(last), &pos, &dist);
  if (dist < kTol && pos > kTol && pos < geom(last).length - kTol) splitat(last, pos);
  closescoregap(p);
  zitem* f = p->chain;
  prev = nullptr;
  last = p->chain;
  while (last->next != nullptr) prev = last, last = last->next;
  const double a1 = angle0to2pi(direction(ccend(geom(f)), ccstart(geom(f))) - direction(p->startnear, p->startfar));
  const double a2 = angle0to2pi(iatang_impl(&geom(last)) - direction(p->endnear, p->endfar));
  // Both legs of a fold standing more than about 80 degrees off their creases are spread into a
  // slot. With cw = 3 each moves 0.865 sideways, in opposite directions, and their inner ends
  // reach 0.865 further before a bridge joins them.
  if (p->folded && a1 > 1.396256 && a2 > 1.396256 && d->tool3offset == 0.0f) {
    const float h = cw / 2 - 0.635f;
    const zcoord_tag dv = unitchord(geom(f));
    const zcoord_tag m{-dv.y, dv.x};
    zgeomline& fg = geom(f);
    fg.startx += h * m.x, fg.starty += h * m.y, fg.endx += h * m.x + h * dv.x, fg.endy += h * m.y + h * dv.y;
    straighten(fg);
    if (last != f) {
      zgeomline& lg = geom(last);
      lg.startx += -h * m.x + h * dv.x, lg.starty += -h * m.y + h * dv.y, lg.endx -= h * m.x, lg.endy -= h * m.y;
      straighten(lg);
      bridgescoreitems(last, prev);
    }
  } else {
    auto sameat = [](zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; };
    // A single item moves at both ends; there is nothing to bridge to.
    if (a1 > 0.959926 && a1 < 1.483522 && !p->folded && sameat(ccend(geom(f)), p->startnear)) {
      const double r = direction(p->startnear, p->startfar) + kPi / 2;
      geom(f).endx += static_cast<float>(cw / 2 * std::cos(r));
      geom(f).endy += static_cast<float>(cw / 2 * std::sin(r));
      straighten(geom(f));
      if (f->next != nullptr) bridgescoreitems(f->next, f);
    }
    if (a2 > 0.959926 && a2 < 1.483522 && !p->folded && sameat(ccstart(geom(last)), p->endnear)) {
      const double r = direction(p->endnear, p->endfar) - kPi / 2;
      geom(last).startx += static_cast<float>(cw / 2 * std::cos(r));
      geom(last).starty += static_cast<float>(cw / 2 * std::sin(r));
      straighten(geom(last));
      if (last != f) {
        // The item before the last is looked up again, because a bridge added above may have taken
        // that place.
        zitem* before = p->chain;
        while (before->next != last) before = before->next;
        bridgescoreitems(last, before);
      }
    }
  }
  mergechain(p->chain, 0, kTol);
}

}  // namespace

zgeomline ccsubgeom(const zgeomline& g, float s0, float s1) { return subgeom(g, s0, s1); }

int scorepathcount(const zscorepath* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

void freescorepaths(zscorepath** list) {
  // The address of the first path is kept to notice a list that closes on itself. The loop stops
  // there, as going on would delete the first path twice.
  zscorepath* first = *list;
  zscorepath* p = first;
  while (p != nullptr) {
    zscorepath* next = p->next;
    idelitemlist_impl(&p->chain);
    delete p;
    if (next == first) {
      outline("Internal error - DELSCOREENDS");
      break;
    }
    p = next;
  }
  *list = nullptr;
}

// Copies the source lines, clips them to the crease channels, chains the pieces into paths, gives
// each its creases and shapes it. The source list is not changed, and the caller owns the result.
// Null means that no piece or no path was left.
zscorepath* buildscorepaths(zdoc_tag* doc, zcountercutdata* d, int mode, const zitem* source) {
  const float gaptol = mode == 0 ? 0.79375f : 1.5875f;
  zcreasechannelset* channels = newcreasechannels(d->channelwidth);
  for (const zitem* k = d->creases; k != nullptr; k = k->next) addcreasechannel(channels, k);
  zitem* pieces = nullptr;
  zitem* tail = nullptr;
  for (const zitem* s = source; s != nullptr; s = s->next) {
    if (s->type != ITEM_LINE) continue;
    zitem* c = icopyitem_impl(s);
    c->next = nullptr;
    appenditemtail(c, &pieces, &tail);
  }
  clippathstochannels(channels, 1, &pieces);
  freecreasechannels(&channels);
  if (pieces == nullptr) return nullptr;
  // A ring of pieces starts after a gap.
  int n = 0;
  for (zitem* i = pieces; i != nullptr; i = i->next) ++n;
  // Moves leading pieces to the back while first and last still join, so that no path is cut at
  // the arbitrary start of the list. The limit of n turns ends the loop on a ring without gaps.
  for (int turn = 0; turn < n && pieces->next != nullptr; ++turn) {
    zitem* last = pieces;
    while (last->next != nullptr) last = last->next;
    if (ccdist(ccstart(geom(pieces)), ccend(geom(last))) >= 0.79375f) break;
    zitem* f = pieces;
    pieces = f->next;
    f->next = nullptr;
    last->next = f;
  }
  setlisttype(pieces, 3, 40, true);
  resetlistbridges(doc, pieces);
  // Runs of pieces become paths; small gaps are closed.
  zscorepath* head = nullptr;
  zscorepath** slot = &head;
  zscorepath* cur = nullptr;
  zitem* ctail = nullptr;
  while (pieces != nullptr) {
    zitem* pc = pieces;
    pieces = pc->next;
    pc->next = nullptr;
    // The first piece has no path before it, and the huge gap makes it start one. In mode 0 a gap
    // of 0.5 is bridged and one of 1 starts a new path; mode 1 bridges both.
    const float gap = cur != nullptr ? ccdist(cur->chainend, ccstart(geom(pc))) : 1e30f;
    if (gap > gaptol) {
      cur = new zscorepath;
      *slot = cur;
      slot = &cur->next;
      ctail = nullptr;
      cur->chainstart = ccstart(geom(pc));
    } else if (gap > kTol) {
      zitem* b = icopyitem_impl(pc);
      b->next = nullptr;
      zgeomline& g = geom(b);
      g.startx = cur->chainend.x;
      g.starty = cur->chainend.y;
      g.endx = geom(pc).startx;
      g.endy = geom(pc).starty;
      straighten(g);
      appenditemtail(b, &cur->chain, &ctail);
    }
    appenditemtail(pc, &cur->chain, &ctail);
    cur->chainend = ccend(geom(pc));
  }
  // Paths that meet no crease are no score paths.
  const zcreaseindex index = indexcreases(d->creases);
  for (zscorepath** s = &head; *s != nullptr;) {
    zscorepath* p = *s;
    if (!findscorecorners(d, index, mode, p)) {
      *s = p->next;
      idelitemlist_impl(&p->chain);
      delete p;
      continue;
    }
    // The source so far points into the path's own chain, which shaping may delete. It is
    // exchanged here for the matching item of the source list.
    p->source = findtouchingcrease(geom(p->source), source);
    refreshends(p);
    s = &p->next;
  }
  if (mode == 1 && head != nullptr) {
    std::vector<zscorepath*> ring;
    for (zscorepath* p = head; p != nullptr; p = p->next) ring.push_back(p);
    const size_t n = ring.size();
    for (size_t k = 0; k < n; ++k) {
      // The paths are compared as a ring, so the first follows the last. Two that come closer than
      // 3.5 tool widths are both left unshaped.
      zscorepath* a = ring[(k + n - 1) % n];
      zscorepath* b = ring[k];
      if (ccdist(a->chainend, b->chainstart) < 3.5f * d->tool4width) a->shaped = b->shaped = 0;
    }
  }
  for (zscorepath* p = head; p != nullptr; p = p->next) {
    if (p->shaped) shapescoreend(doc, d, p, mode);
    setlisttype(p->chain, 3, 40, true);
    resetlistbridges(doc, p->chain);
    mergechain(p->chain, 0, kTol);
    if (mode == 1) trimscoreends(d, p);
    // Shaping, merging and trimming can all move the ends, so they are read from the chain last.
    refreshends(p);
  }
  return head;
}
