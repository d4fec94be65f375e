/*
 * Judges whether two runs of items flow into each other, and takes stray or kinked items out of
 * chains. The joining test looks only at the end tangents and the gap, and changes neither run.
 * The two clean-up functions edit their chains in place, so an item pointer held from before a
 * call may no longer belong to the chain. Tangents are unit vectors, so their dot products are
 * cosines of the turn.
 */
#include "core/fold/foldjoints.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/geom/arcs.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kTwentyDegrees = 0.3490658f;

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

zcoord_tag unitof(float x, float y) {
  const float l = std::hypot(x, y);
  return l > 1e-9f ? zcoord_tag{x / l, y / l} : zcoord_tag{0.0f, 0.0f};
}

zcoord_tag tangentat(const zitem* i, bool atend) {
  if (i->type == ITEM_LINE) {
    const zgeomline* g = &asline(i)->geom;
    zcoord_tag p = atend ? zcoord_tag{g->endx, g->endy} : zcoord_tag{g->startx, g->starty};
    zcoord_tag t{};
    itangentvec_impl(g, &p, &t);
    return t;
  }
  const zcoord_tag* p = asbezier(i)->p;
  return atend ? unitof(p[3].x - p[2].x, p[3].y - p[2].y) : unitof(p[1].x - p[0].x, p[1].y - p[0].y);
}

float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

float signedangle(zcoord_tag from, zcoord_tag to) {
  return std::atan2(from.x * to.y - from.y * to.x, from.x * to.x + from.y * to.y);
}

int16_t rulecode(const zitem* i) {
  return i != nullptr && i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN ? static_cast<const zitemhdr*>(i)->typecode
                                                                            : 0;
}

// Distance of a point from the infinite line of a straight item, or from
// the circle of an arc.
float offline(const zitem* i, zcoord_tag p) {
  // A curve counts as no distance off, so trimchainends keeps an end item whose neighbour is one.
  if (i->type != ITEM_LINE) return 0.0f;
  const zgeomline& g = asline(i)->geom;
  if (g.radius > 0.0f) return std::fabs(pointdistance(p, {g.centrex, g.centrey}) - g.radius);
  const zcoord_tag u = unitof(g.endx - g.startx, g.endy - g.starty);
  return std::fabs((p.x - g.startx) * u.y - (p.y - g.starty) * u.x);
}

zcoord_tag middleof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

}  // namespace

bool bridgechains(const zitem* chain, const zitem* item, zgeomline* joint) {
  if (chain == nullptr || item == nullptr || joint == nullptr) return false;
  const zitem* last = chain;
  while (last->next != nullptr) last = last->next;
  const zcoord_tag P = endof(last), Q = startof(item);
  const zcoord_tag tA = tangentat(last, true), tB = tangentat(item, false);
  const float g = pointdistance(P, Q);
  makegeomline(&P, &Q, joint);
  // Over so short a gap its direction means little, so only the tangents count: 0.95 is a turn of
  // about 18 degrees.
  if (g < 0.1f) return dot(tA, tB) > 0.95f;
  const zcoord_tag u = g < 0.005f ? zcoord_tag{0, 0} : zcoord_tag{(Q.x - P.x) / g, (Q.y - P.y) / g};
  // An arc leaves and meets its chord at equal angles, so a and b must nearly agree as well as be
  // small.
  const float a = signedangle(tA, u), b = signedangle(u, tB);
  if (!(std::fabs(a) < kTwentyDegrees && std::fabs(b) < kTwentyDegrees && std::fabs(a - b) < 0.14f)) return false;
  const float c = g / 2.0f;
  // Height of the arc at mid-gap, for the mean of the two angles: g 10 with a and b both 0.2 gives
  // c 5 and w about 0.5.
  const float w = c * std::sin((a + b) / 4.0f) / std::cos((a + b) / 4.0f);
  const zcoord_tag apex{P.x + c * u.x - w * u.y, P.y + c * u.y + w * u.x};
  zgeomline arc = *joint;
  arc3points(&P, &apex, &Q, &arc);
  // A flatter arc than this stays a straight line: at length 10 the height must reach 0.05.
  if (!(std::fabs(w) < 0.015f || std::fabs(w) < 0.005f * arc.length)) *joint = arc;
  return true;
}

void trimchainends(zitem** chain) {
  auto cutend = [](const zitem* i) { return (rulecode(i) == 1 || rulecode(i) == 261) && itemlength(i) < 0.5f; };
  zitem* first = *chain;
  // The differing rule keeps runs of cuts whole, and a neighbour must exist, so a lone item is
  // never dropped.
  if (first != nullptr && first->next != nullptr && rulecode(first->next) != rulecode(first) && cutend(first) &&
      offline(first->next, startof(first)) > 0.01f)
    delfirstitem(chain);
  // Looked up after the first drop, since the chain may be down to one item, which then stays.
  zitem* prev = nullptr;
  zitem* last = *chain;
  while (last != nullptr && last->next != nullptr) {
    prev = last;
    last = last->next;
  }
  if (prev != nullptr && rulecode(prev) != rulecode(last) && cutend(last) && offline(prev, endof(last)) > 0.01f)
    dellastitem(chain);
}

void dropfoldkinks(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    std::vector<zitem*> items;
    for (zitem* i = f->items; i != nullptr; i = i->next) items.push_back(i);
    std::vector<bool> mark(items.size(), false);
    for (size_t k = 0; k + 1 < items.size(); ++k) {
      zitem* p = items[k];
      zitem* q = items[k + 1];
      if (!(dot(tangentat(p, true), tangentat(q, false)) < 0.7f)) continue;
      const float a = itemlength(p), b = itemlength(q);
      // Lengths 1 and 10 give min(3, 4), so the 1 is marked; 4 and 20 give min(12, 8), over 5, and
      // both stay.
      if (std::min(3.0f * a, 0.4f * b) <= 5.0f && 3.0f * a <= b) mark[a < b ? k : k + 1] = true;
    }
    // Every marked item but the first of the chain is taken out; its
    // neighbours meet at its middle (its end when it is the last item).
    for (size_t k = items.size(); k-- > 1;) {
      // Running backwards keeps the lower indexes right after each erase, and stopping at 1 means
      // there is a neighbour before.
      if (!mark[k]) continue;
      zitem* it = items[k];
      const bool islast = it->next == nullptr;
      // Worked out now because the item is freed before its neighbours are moved.
      const zcoord_tag j = islast ? endof(it) : middleof(it);
      zitem* before = items[k - 1];
      zitem* after = it->next;
      before->next = after;
      it->next = nullptr;
      ideleteitem_impl(&it);
      items.erase(items.begin() + static_cast<long>(k));
      mark.erase(mark.begin() + static_cast<long>(k));
      setitemend(1, &j, before);
      if (after != nullptr) setitemend(2, &j, after);
    }
  }
}
