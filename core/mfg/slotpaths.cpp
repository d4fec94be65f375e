// Slot outlines and zigzag passes around a rule chain, and the centre marker
// of a loop too small to be burned as an outline.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemintersect.h"
#include "core/geom/projections.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/offsets.h"
#include "core/model/itemextent.h"

using namespace laserpath;

namespace {

// Type code by which markselfapproaches labels its zero-length cut lines and slotoutlinesplit
// finds them again.
constexpr int kCutMarker = 98;
// A slot many times wider than the beam still gets all its passes; this
// bound only keeps a damaged width from exhausting memory.
constexpr int kMaxPasses = 10000;

// Number of shrinking steps tried by the latest loopcentremarker call. It is shared by the whole
// process and reset on each call, so it must be read before the next one.
int gshrinks = 0;

// Leaves the given chain untouched and returns a new one the caller must free, or null when the
// offset fails. The pending code is cleared either way, because callers judge the result by the
// chain alone.
zitem* offsetcopy(const zitem* chain, float d) {
  zitem* c = copychain(chain);
  if (offsetchain(d, 1, 0, &c) != 0) freechain(&c);
  clearpending();
  return c;
}

// Both ends of the side lie at H from the chain's ends.
bool goodside(const zitem* side, const zitem* chain, float h) {
  // A clean parallel side starts and ends exactly h away from the chain; one that was trimmed or
  // has collapsed does not. A negative h, from a slot narrower than the beam, fails here too, as a
  // distance can't be negative.
  if (side == nullptr) return false;
  const float a = dist(chainstart(chain), chainstart(side));
  const float b = dist(chainend(chain), chainend(side));
  return std::fabs(a - h) < kTol && std::fabs(b - h) < kTol;
}

// Stands in for a side that could not be made: the centre for an arc, the midpoint for a straight
// line.
zcoord_tag centreofitem(const zitem* item) {
  const zlineitem* l = asline(item);
  if (l->geom.radius > 0) return {l->geom.centrex, l->geom.centrey};
  zcoord_tag m{};
  igetmidpt_impl(item, &m);
  return m;
}

// Smallest distance between two items (ends projected both ways, crossings).
float itemgap(const zitem* a, const zitem* b) {
  int16_t n = 0;
  intentry e[kMaxIntEntries];
  intitems(a, b, kTol, &n, e);
  if (n > 0) return 0.0f;
  // Each item is sampled at its start, end and midpoint against the other. A point with no
  // projection onto the other item falls back to the distance to that item's ends.
  float best = 1e30f;
  auto probe = [&](const zitem* from, const zitem* onto) {
    zcoord_tag pts[3] = {startof(from), endof(from), {}};
    igetmidpt_impl(from, &pts[2]);
    for (const zcoord_tag& p : pts) {
      zcoord_tag near{};
      float pos = 0, d = 0;
      if (projpointitem(p, onto, &near, &pos, &d)) best = std::min(best, std::fabs(d));
      else best = std::min(best, std::min(dist(p, startof(onto)), dist(p, endof(onto))));
    }
  };
  probe(a, b);
  probe(b, a);
  return best;
}

// Whether item j comes back near item i: a point of j lies within the
// distance of i while the chain between the two points is longer than
// that gap by more than the distance. Consecutive short items of a
// straight or gently curved run lie close to each other only as far as the
// chain between them is long, and are not cut.
bool comesback(const zitem* a, const zitem* b, float between, float distance) {
  const float la = asline(a)->geom.length;
  for (int side = 0; side < 2; ++side) {
    // side 0: points of the later item b against a; side 1: points of a
    // against b.
    const zitem* from = side == 0 ? b : a;
    const zitem* onto = side == 0 ? a : b;
    const float lf = asline(from)->geom.length;
    zcoord_tag pts[3] = {startof(from), {}, endof(from)};
    igetmidpt_impl(from, &pts[1]);
    const float along[3] = {0.0f, lf / 2, lf};
    for (int k = 0; k < 3; ++k) {
      zcoord_tag near{};
      float pos = 0, d = 0;
      if (!projpointitem(pts[k], onto, &near, &pos, &d)) continue;
      const float gap = dist(pts[k], near);
      if (!(gap < distance)) continue;
      // The chain length runs from the point on the earlier item to the point on the later one.
      // Take two antiparallel lines of length 10, 1 apart, joined by a line of 1, with distance 2:
      // the corner of b gives 0 + 1 + 0 = 1, which is not above 1 + 2, but its midpoint gives 5 +
      // 1 + 5 = 11, so the chain does come back.
      const float chain = side == 0 ? (la - pos) + between + along[k] : (la - along[k]) + between + pos;
      if (chain > gap + distance + kTol) return true;
    }
  }
  return false;
}

}  // namespace

int lastmarkershrinks() { return gshrinks; }

// Builds the path on which a beam of the given width burns a slot of width slotw around the chain.
// The result is a new chain owned by the caller; the input is only read. Null comes back for an
// empty chain, a non-finite measure, or when no side can be made.
zitem* slotoutline(int fill, int closedpart, float beam, float slotw, float overlap, const zitem* chain) {
  if (chain == nullptr || !finite(beam) || !finite(slotw) || !finite(overlap)) return nullptr;
  // The beam's centre stays half a beam inside the slot's edge: slot 1.0 and beam 0.3 give h =
  // 0.35.
  const float h = (slotw - beam) / 2.0f;
  zitem* minus = offsetcopy(chain, -h);
  zitem* plus = offsetcopy(chain, h);
  if (closedpart) {
    // For a closed part the longer offset is returned alone, and fill has no effect. A missing
    // side counts as -1, so the other wins, and with both missing the result is null.
    const float lm = minus ? listlength(minus) : -1.0f;
    const float lp = plus ? listlength(plus) : -1.0f;
    if (lp >= lm) {
      freechain(&minus);
      return plus;
    }
    freechain(&plus);
    return minus;
  }
  const bool goodminus = goodside(minus, chain, h);
  const bool goodplus = goodside(plus, chain, h);
  if (!goodminus) freechain(&minus);
  if (!goodplus) freechain(&plus);
  // When a chain of several items lacks a good side, each item gets its own outline. The copy's
  // next link is cut, so the nested call sees a single item and can't come back to this branch.
  if (chain->next != nullptr && !(goodminus && goodplus)) {
    freechain(&minus);
    freechain(&plus);
    zitem* result = nullptr;
    for (const zitem* it = chain; it != nullptr; it = it->next) {
      zitem* one = icopyitem_impl(it);
      one->next = nullptr;
      append(&result, slotoutline(fill, 0, beam, slotw, overlap, one));
      ideleteitem_impl(&one);
    }
    return result;
  }
  if (fill && goodminus && goodplus) {
    int n = 1;
    if (!(beam < kTol)) {
      // Adding 0.999 rounds the pass count up. Slot 1.0, beam 0.3 and overlap 0.1 give 0.9 /
      // 0.2025 + 0.999 = 5.44, so 5 passes at offsets 0.35, 0.175, 0, -0.175 and -0.35. With n = 1
      // the loop is skipped, so n - 1 never divides by zero.
      const float den = beam - overlap + 0.0025f;
      const double q = den > 0.0f ? (slotw - overlap) / den + 0.999 : 1.0;
      n = std::isfinite(q) ? static_cast<int>(std::clamp(q, 1.0, static_cast<double>(kMaxPasses))) : 1;
    }
    freechain(&minus);
    zitem* result = plus;
    for (int k = 1; k < n; ++k) {
      zitem* pass = offsetcopy(chain, h - static_cast<float>(k) * (slotw - beam) / static_cast<float>(n - 1));
      if (pass == nullptr) continue;
      // Odd passes run backwards, so each begins at the end where the previous one stopped and the
      // joining line stays short.
      if (k % 2 == 1) reverseitemlist(&pass);
      append(&result, straightcopy(pass, chainend(result), chainstart(pass)));
      append(&result, pass);
    }
    return result;
  }
  if (minus == nullptr && plus == nullptr) return nullptr;
  // With the minus side reversed, the ring runs along plus, across to minus, back along it and
  // across to the start. A missing side is replaced by the centre point, so both caps meet there
  // and the outline becomes a wedge.
  if (minus != nullptr) reverseitemlist(&minus);
  const zcoord_tag c = centreofitem(chain);
  const zcoord_tag m1 = minus ? chainstart(minus) : c, m2 = minus ? chainend(minus) : c;
  const zcoord_tag p1 = plus ? chainstart(plus) : c, p2 = plus ? chainend(plus) : c;
  zitem* capa = straightcopy(chain, m2, p1);
  zitem* capb = straightcopy(chain, p2, m1);
  zitem* result = nullptr;
  if (plus != nullptr) {
    append(&result, plus);
    append(&result, capb);
    append(&result, minus);
    append(&result, capa);
  } else {
    append(&result, minus);
    append(&result, capa);
    append(&result, capb);
  }
  return result;
}

// Inserts cut lines into the caller's chain where it passes close to itself, and returns how many.
// The first item stays first, since a cut is always placed after some item.
int markselfapproaches(zitem** chain, float distance) {
  if (chain == nullptr || *chain == nullptr || !(distance > 0.0f)) return 0;
  std::vector<zitem*> items;
  for (zitem* i = *chain; i != nullptr; i = i->next) items.push_back(i);
  const size_t n = items.size();
  std::vector<zsize_tag> boxes(n);
  for (size_t i = 0; i < n; ++i) {
    // The extent is taken over a list, so the item is detached for the call and linked back at
    // once.
    zitem* keep = items[i]->next;
    items[i]->next = nullptr;
    itemlistextent(items[i], &boxes[i]);
    items[i]->next = keep;
  }
  // Lengths 10, 1, 10 give 0, 10, 11, 21, so the chain between items 0 and 2 is upto[2] - upto[1]
  // = 1.
  std::vector<double> upto(n + 1, 0.0);  // chain length before item k
  for (size_t k = 0; k < n; ++k) upto[k + 1] = upto[k] + (isline(items[k]) ? asline(items[k])->geom.length : 0.0f);
  std::vector<char> cutbefore(n + 1, 0);
  int marks = 0;
  // Pairs are found by a sweep over the items' left edges, so that a long
  // chain does not compare every pair.
  std::vector<size_t> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].xmin < boxes[b].xmin; });
  for (size_t oi = 0; oi < n; ++oi) {
    const size_t a = order[oi];
    for (size_t oj = oi + 1; oj < n && boxes[order[oj]].xmin - distance <= boxes[a].xmax; ++oj) {
      const size_t b = order[oj];
      const size_t i = std::min(a, b), j = std::max(a, b);
      // Neighbours share an end and would be at distance 0, so at least one item must lie between
      // the two.
      if (j < i + 2) continue;
      const zsize_tag& p = boxes[i];
      const zsize_tag& q = boxes[j];
      if (p.ymin - distance > q.ymax || q.ymin - distance > p.ymax) continue;
      if (!isline(items[i]) || !isline(items[j]) || !(itemgap(items[i], items[j]) < distance)) continue;
      const float between = static_cast<float>(upto[j] - upto[i + 1]);
      if (!comesback(items[i], items[j], between, distance)) continue;
      // The cut falls midway and always parts the pair: items 2 and 7 give m = 5, leaving 2 to 4
      // on one side and 5 to 7 on the other. Several pairs may pick the same place, which is
      // counted once.
      const size_t m = (i + j + 1) / 2;
      if (!cutbefore[m]) {
        cutbefore[m] = 1;
        ++marks;
      }
    }
  }
  for (size_t m = n; m-- > 1;) {
    if (!cutbefore[m]) continue;
    zitem* marker = straightcopy(items[m - 1], endof(items[m - 1]), endof(items[m - 1]));
    asline(marker)->typecode = kCutMarker;
    marker->next = items[m - 1]->next;
    items[m - 1]->next = marker;
  }
  return marks;
}

// Works like slotoutline, but first cuts an open chain wherever it returns to within a beam's
// width of itself, and outlines the pieces one by one. The caller's chain is taken apart meanwhile
// and is whole again, without markers, on return.
zitem* slotoutlinesplit(int fill, int closedpart, float beam, float slotw, float overlap, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return nullptr;
  if (closedpart) return slotoutline(fill, closedpart, beam, slotw, overlap, *chain);
  if (markselfapproaches(chain, beam) == 0) return slotoutline(fill, 0, beam, slotw, overlap, *chain);
  // Cut at the markers, slot each piece, then relink the pieces without them.
  std::vector<zitem*> pieces;
  zitem* cur = *chain;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  while (cur != nullptr) {
    zitem* next = cur->next;
    cur->next = nullptr;
    // The length test keeps a real rule that happens to carry the same type code from being
    // deleted as a marker.
    if (codeof(cur) == kCutMarker && isline(cur) && asline(cur)->geom.length <= kTol) {
      ideleteitem_impl(&cur);
      if (head != nullptr) pieces.push_back(head);
      head = tail = nullptr;
    } else {
      appenditemtail(cur, &head, &tail);
    }
    cur = next;
  }
  if (head != nullptr) pieces.push_back(head);
  zitem* result = nullptr;
  for (zitem* p : pieces) append(&result, slotoutline(fill, 0, beam, slotw, overlap, p));
  *chain = nullptr;
  // slotoutline only read the pieces, so they can be linked back in their old order; the caller
  // still owns them.
  for (zitem* p : pieces) append(chain, p);
  return result;
}

// Looks across the loop from the middle of its longest item and takes the point halfway to the
// farthest crossing. An anticlockwise 4 by 2 rectangle at the origin gives the middle (2,0), the
// crossing (2,2) and the point (2,1).
void loopinnerpoint(const zitem* loop, zcoord_tag* point) {
  *point = {0, 0};
  const zitem* longest = nullptr;
  float best = -1.0f;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const float l = asline(i)->geom.length;
    if (l > best) {
      best = l;
      longest = i;
    }
  }
  zcoord_tag hit{};
  bool found = false;
  if (longest != nullptr) {
    const zgeomline& g = asline(longest)->geom;
    zcoord_tag mid{};
    igetmidpt_impl(longest, &mid);
    zcoord_tag dir{};
    // A straight line uses its left normal, which points inward when the loop runs anticlockwise:
    // (0,0) to (4,0) gives (0,1). An arc looks towards its centre, or away from it when the sweep
    // is negative.
    if (g.radius > 0) {
      const float dx = g.centrex - mid.x, dy = g.centrey - mid.y;
      const float len = std::hypot(dx, dy);
      if (len > 0) dir = {dx / len, dy / len};
      if (g.sweep < 0) dir = {-dir.x, -dir.y};
    } else if (g.length > 0) {
      dir = {-(g.endy - g.starty) / g.length, (g.endx - g.startx) / g.length};
    }
    // The test line is 10 units long, so only crossings within that reach are found.
    const zcoord_tag far{mid.x + 10.0f * dir.x, mid.y + 10.0f * dir.y};
    zlineitem* test = newlineitem(&mid, &far);
    float farthest = -1.0f;
    for (const zitem* i = loop; i != nullptr; i = i->next) {
      if (!isline(i)) continue;
      int16_t n = 0;
      intentry e[kMaxIntEntries];
      intitems(test, i, kTol, &n, e);
      for (int k = 0; k < n; ++k) {
        const float pos = dist(mid, {e[k].x, e[k].y});
        if (pos > farthest) {
          farthest = pos;
          hit = {e[k].x, e[k].y};
          found = true;
        }
      }
    }
    zitem* t = test;
    ideleteitem_impl(&t);
    if (found) {
      *point = {(mid.x + hit.x) / 2.0f, (mid.y + hit.y) / 2.0f};
      return;
    }
  }
  // With no crossing found, the centre of the loop's extent serves instead; an empty loop keeps
  // (0,0).
  if (loop != nullptr) {
    zsize_tag box{};
    itemlistextent(loop, &box);
    *point = {(box.xmin + box.xmax) / 2.0f, (box.ymin + box.ymax) / 2.0f};
  }
}

// Shrinks a copy of the loop in halving steps, then places a zero-length line at an inner point of
// what is left. Distance 1 tries 0.5, 0.25, 0.125 and 0.0625, four steps, and stops once the next
// would be 0.05 or less. One step is tried even for distance 0.
zitem* loopcentremarker(const zitem* loop, float distance) {
  gshrinks = 0;
  if (loop == nullptr) return nullptr;
  const float d = std::fabs(distance);
  zitem* cur = copychain(loop);
  float step = finite(d) ? d / 2.0f : 0.0f;
  do {
    ++gshrinks;
    zitem* off = copychain(cur);
    offsetclosedchain(-step, 0, &off);
    clearpending();
    // A step that makes the loop vanish is dropped, and the next, half as large, starts from the
    // last loop that survived.
    if (off != nullptr) {
      freechain(&cur);
      cur = off;
    }
    step /= 2.0f;
  } while (step > 0.05f);
  zcoord_tag p{};
  loopinnerpoint(cur, &p);
  freechain(&cur);
  zitem* marker = straightcopy(loop, p, p);
  asline(marker)->geom.length = 0.0f;
  return marker;
}
