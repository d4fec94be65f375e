// Rubber splits: a slot of the split width straight across a piece, lined
// up with the nicks and middles of the die rule beside it, cutting the
// piece in two on every congruent copy and at the mirrored place of a
// symmetric piece.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbersections.h"
#include "core/model/item.h"
#include "core/model/nearitem.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/style/rulequeries.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubberjoins.h"
#include "mfg/rubber/rubberstrips.h"
#include "mfg/rubber/rubbertree.h"

using laserpath::codeof;
using laserpath::copychain;
using laserpath::dist;
using laserpath::endof;
using laserpath::freechain;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;
constexpr float kLeastReach = 12.0f;
constexpr int kSplit = 221;

zcoord_tag unitof(zcoord_tag v) {
  const float l = std::hypot(v.x, v.y);
  return l > 0 ? zcoord_tag{v.x / l, v.y / l} : zcoord_tag{0, 0};
}
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
zcoord_tag along(zcoord_tag p, zcoord_tag v, float s) { return {p.x + s * v.x, p.y + s * v.y}; }

// The distance along the chain from its start to the point nearest p.
float chainposition(const zitem* chain, zcoord_tag p) {
  // Every item adds its length to at, but only ITEM_LINE items are projected on. The strict
  // comparison keeps the earlier item on an exact tie, so the joint where a closed chain begins
  // reads as 0 and not as the full length.
  float at = 0, best = 1e30f, result = 0;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    zcoord_tag f{};
    float pos = 0, d = 0;
    if (it->type == ITEM_LINE && projpointitem(p, it, &f, &pos, &d) && std::fabs(d) < best) {
      best = std::fabs(d);
      result = at + pos;
    }
    at += itemlength(it);
  }
  return result;
}

zcoord_tag footon(const zitem* it, zcoord_tag p) {
  zcoord_tag f = p;
  float pos = 0, d = 0;
  projpointitem(p, it, &f, &pos, &d);
  return f;
}

// The straight segment from P - a v to P + D v against the outline: P moves
// onto the crossing nearest its own place, the far point is the next
// crossing beyond it.
const zitem* castAcrossPiece(const zitem* items, zcoord_tag v, float reach, float back, zcoord_tag* point,
                             zcoord_tag* far) {
  // s is measured from a, so the point itself stands at s = back. With back = 3 and crossings at
  // 2.5, 20 and 21, the point moves to 2.5; the far end must then lie beyond 2.6 and beyond 2.5 +
  // 0.5 + 0.005, and 20 is taken. The point may have moved even when null is returned.
  const zcoord_tag a = along(*point, v, -back), b = along(*point, v, reach);
  zgeomline ray{};
  makegeomline(&a, &b, &ray);
  ray.radius = -1;
  calcgeomlength(&ray);
  struct hit {
    float s;
    zcoord_tag x;
    const zitem* item;
  };
  std::vector<hit> hits;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    int16_t n = 0;
    zcoord_tag x1{}, x2{};
    iintersect_impl(&ray, &asline(it)->geom, &n, &x1, &x2);
    for (int k = 0; k < n; ++k) {
      const zcoord_tag x = k == 0 ? x1 : x2;
      hits.push_back({dot({x.x - a.x, x.y - a.y}, v), x, it});
    }
  }
  clearmsg();
  // The near side is looked for up to back behind the point and as much ahead of it. With no
  // crossing there, the point stays put and its own place counts as the near side.
  float nears = back;
  float best = 1e30f;
  for (const hit& h : hits)
    if (std::fabs(h.s - back) < best && h.s < back + back + kTol) {
      best = std::fabs(h.s - back);
      nears = h.s;
      *point = h.x;
    }
  const float moved = best < 1e30f ? best : 0.0f;
  // The point on a vertex: the neighbouring item's end there, met a hair
  // further along, is still the near side.
  for (const hit& h : hits)
    if (h.s > nears && dist(h.x, *point) <= kTol &&
        (dist(startof(h.item), *point) <= kTol || dist(endof(h.item), *point) <= kTol))
      nears = h.s;
  const zitem* found = nullptr;
  best = 1e30f;
  for (const hit& h : hits)
    if (h.s > nears + 0.1f && h.s > nears + moved + kTol && h.s < best) {
      best = h.s;
      *far = h.x;
      found = h.item;
    }
  return found;
}

// The nearest nick or middle of the die rule near the point, within 1.8 d
// of the outline point, moves that point there.
bool snapSplitToDie(zdoc_tag* doc, float d, zcoord_tag p, zcoord_tag* p0) {
  zitem* rules = getDieRuleItems(doc);
  clearmsg();
  const zitem* rule = nullptr;
  float bestd = d;
  for (const zitem* it = rules; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const int g = generictypeofcode(doc, codeof(it));
    if (g != 1 && g != 13 && g != 93 && g != 94 && g != 96) continue;
    const float dd = iperplinedist_impl(p, it);
    if (dd < bestd) {
      bestd = dd;
      rule = it;
    }
  }
  clearmsg();
  const float radius = 1.8f * d;
  bool moved = false;
  if (rule != nullptr) {
    zcoord_tag target = *p0;
    float best = radius;
    // Within the radius, and strictly nearer than an earlier candidate.
    auto consider = [&](zcoord_tag c) {
      const float dc = dist(c, *p0);
      // The first candidate may lie exactly on the radius, later ones must be strictly nearer, so
      // on a tie the one tried earlier wins. Distances are taken from *p0, which is why the result
      // waits in target and *p0 is written only at the end.
      if (moved ? dc < best : dc <= best) {
        best = dc;
        target = c;
        moved = true;
      }
    };
    zcoord_tag m{};
    igetmidpt_impl(rule, &m);
    consider(m);
    // A circle's middle is where it starts again: its quarters serve.
    if (!moved && isfullcircle(rule)) {
      const float len = itemlength(rule);
      for (float f : {0.25f, 0.75f}) {
        zitem* head = nullptr;
        zitem* tail = nullptr;
        if (laserpath::splititemat(rule, f * len, &head, &tail)) consider(endof(head));
        freechain(&head);
        freechain(&tail);
      }
    }
    zbridgedata rec{};
    if (igetbridgedata_impl(rule, &rec) == 1)
      for (int b = 1; b <= rec.count; ++b) {
        zcoord_tag s{}, e{};
        getbridgepoints(&asline(rule)->geom, &rec, b, &s, &e, false);
        consider({(s.x + e.x) / 2, (s.y + e.y) / 2});
      }
    clearmsg();
    // Where the rule crosses the construction line of the rubber layer
    // nearest the point.
    zconline guide{};
    bool guided = false;
    float guidedist = 1e30f;
    if (zitemtree* layer = rubbertree::rubber(doc))
      foreachsectionentry(layer, [&](zitemtree* n) {
        if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_CONLINE) return;
        const zconline c = conlineofitem(static_cast<const zconitem*>(n->item));
        // The squared distance is enough, as it is only compared with others of its kind.
        const float dd = conlinedistsq(&c, p);
        if (dd < guidedist) {
          guidedist = dd;
          guide = c;
          guided = true;
        }
      });
    if (guided) {
      zgeomline g{};
      icongeomline_impl(&guide, &g);
      int16_t count = 0;
      zcoord_tag x1{}, x2{};
      intwithin(&asline(rule)->geom, &g, kTol, &count, &x1, &x2);
      if (count >= 1) consider(x1);
      if (count >= 2) consider(x2);
      clearmsg();
    }
    // Near an end of the rule, where another rule of those types ends
    // too: the joint between the two.
    const float limit = std::max(d, kLeastReach);
    for (const zcoord_tag end : {startof(rule), endof(rule)}) {
      if (moved || dist(p, end) > limit) continue;
      for (const zitem* it = rules; it != nullptr && !moved; it = it->next) {
        if (it == rule || it->type != ITEM_LINE) continue;
        const int g = generictypeofcode(doc, codeof(it));
        if (g != 1 && g != 13 && g != 93 && g != 94 && g != 96) continue;
        // A rule already joined at that end is no partner: its far end
        // would pull the split off the joint.
        if (laserpath::same(startof(it), end) || laserpath::same(endof(it), end)) continue;
        for (const zcoord_tag other : {startof(it), endof(it)}) {
          if (dist(p, other) > dist(p, end) + 2 * d) continue;
          const zcoord_tag mid{(end.x + other.x) / 2, (end.y + other.y) / 2};
          if (dist(mid, p) <= radius) {
            target = mid;
            moved = true;
            break;
          }
        }
      }
    }
    clearmsg();
    if (moved) *p0 = target;
  }
  freechain(&rules);
  return moved;
}

float cross(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }

// The point near a convex corner of the outline: the corner and the unit
// direction from it to the opposite vertex (the nearest item start ahead
// of it, little to the side, reached without crossing the outline).
bool convexcornersplit(const zitem* o, zcoord_tag p, float d, zcoord_tag* corner, zcoord_tag* dir) {
  zcoord_tag pp{};
  const zitem* j = nearestrubberline(o, p, &pp);
  if (j == nullptr || dist(p, pp) > d) return false;
  const bool atend = dist(pp, endof(j)) <= dist(pp, startof(j));
  const zcoord_tag c = atend ? endof(j) : startof(j);
  if (dist(pp, c) > d) return false;
  const zitem* first = atend ? j : nullptr;
  const zitem* second = atend ? nullptr : j;
  for (const zitem* it = o; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE || it == j) continue;
    if (atend && second == nullptr && laserpath::same(startof(it), c)) second = it;
    if (!atend && first == nullptr && laserpath::same(endof(it), c)) first = it;
  }
  if (first == nullptr || second == nullptr) return false;
  const zcoord_tag d1 = rubbertangentat(first, c), d2 = rubbertangentat(second, c);
  // On an outline of positive area a left turn is a convex corner. Tangents (1,0) and then (0,1)
  // give a cross product of 1 and u = (-0.71, 0.71), which points into the piece between the two
  // edges; both products with u are then -0.71.
  if (cross(d1, d2) <= 0.1f) return false;
  const zcoord_tag u = unitof({d2.x - d1.x, d2.y - d1.y});
  if (!(cross(u, d1) < -0.1f && cross(u, d2) < -0.1f)) return false;
  float best = 1e30f;
  bool found = false;
  zcoord_tag vertex{};
  for (const zitem* it = o; it != nullptr; it = it->next) {
    const zcoord_tag v = startof(it);
    const zcoord_tag r{v.x - c.x, v.y - c.y};
    // Each vertex scores its distance ahead plus twice its distance to the side. From corner
    // (10,0) of a 10 by 10 square, (0,10) has forward 14.1 and side 0 and is taken; (0,0) has 7.1
    // for both, over the 0.4 share, and is passed over.
    const float forward = dot(r, u), side = std::fabs(cross(u, r));
    if (!(forward > 0.01f && side < 0.4f * forward) || forward + 2 * side >= best) continue;
    best = forward + 2 * side;
    vertex = v;
    found = true;
  }
  // The opposite vertex hidden behind another part of the outline: no
  // diagonal cut.
  if (!found || crossesstrictly(c, vertex, o)) return false;
  *dir = unitof({vertex.x - c.x, vertex.y - c.y});
  *corner = c;
  return true;
}

zitem* splitedge(zcoord_tag a, zcoord_tag b) {
  zitem* l = laserpath::straightcopy(nullptr, a, b);
  static_cast<zitemhdr*>(l)->typecode = kSplit;
  return l;
}

}  // namespace

// Returns the two sides of the slot as linked edges, f1 to s1 and then s2 to f2, with s on the
// near side and f on the far side; cutBySplit depends on that order. The near ends are placed
// first and cast across the piece, and the steps after that may replace them with ends at corners.
// Null means that no split was found. *element is set only when the outline is looked up here, and
// may be set although the result is null.
zitem* getRubberSplitLines(zdoc_tag* doc, float d, int square, float w, const zitem* piece, zcoord_tag p,
                           zitemtree** element) {
  if (element != nullptr) *element = nullptr;
  zitem* o = nullptr;
  if (piece != nullptr) {
    o = copychain(piece);
  } else {
    zitemtree* e = nearestrubberelmt(doc, d, nullptr, nullptr, &p, 1);
    clearmsg();
    if (e == nullptr) return nullptr;
    if (element != nullptr) *element = e;
    o = pieceoutline(e);
  }
  dropDoubleSplits(&o);
  if (o == nullptr) return nullptr;
  // Positive area puts the inside on the left of each item. The normal n below and the convex
  // corner test both rely on it.
  if (calcchainarea(o) < 0) reverseitemlist(&o);
  if (piece != nullptr) {
    // A given outline is split only from within it.
    zitemtree* tree = nullptr;
    treeadditems(nullptr, copychain(o), 1, &tree);
    const bool outside = tree == nullptr || pointinloop(&p, tree, kTol) == 2;
    ideletetree_impl(&tree);
    clearmsg();
    if (outside) {
      freechain(&o);
      return nullptr;
    }
  }
  zsize_tag extent{};
  itemlistextent(o, &extent);
  zcoord_tag p0{};
  const zitem* item = nearestrubberline(o, p, &p0);
  zitem* result = nullptr;
  if (item != nullptr) {
    zcoord_tag r = p;
    zcoord_tag snapped = p0;
    const bool snap = doc != nullptr && snapSplitToDie(doc, d, p, &snapped);
    if (snap) {
      r = snapped;
      // Found again because the snapped point may lie off the outline or beside another item. p0
      // becomes its foot on the outline, while r keeps the snapped place that the split is centred
      // on.
      item = nearestrubberline(o, r, &p0);
    }
    const zcoord_tag t0 = rubbertangentat(item, p0);
    zcoord_tag n{-t0.y, t0.x};
    // Width plus height of the box is no less than its diagonal, so a ray from a point of the
    // outline gets past the far side. The cast below is a trial: its two points are dropped, and
    // only whether it meets a far side counts.
    const float reach = (extent.xmax - extent.xmin) + (extent.ymax - extent.ymin);
    zcoord_tag start = p0, far{};
    if (castAcrossPiece(o, n, reach, kTol, &start, &far) != nullptr) {
      // A square split takes the stronger axis of the normal: (0.6, -0.8) becomes (0, -1). With
      // equal shares x wins.
      if (square != 0) n = std::fabs(n.x) >= std::fabs(n.y) ? zcoord_tag{n.x > 0 ? 1.0f : -1.0f, 0}
                                                            : zcoord_tag{0, n.y > 0 ? 1.0f : -1.0f};
      const zcoord_tag t{n.y, -n.x};
      zcoord_tag s1 = p0, s2 = p0;
      // t points the way the outline runs, so s1 comes half a width after r and s2 half a width
      // before it: r at x = 10 on a level bottom edge with w = 3 gives 11.5 and 8.5. On an arc the
      // foot misses the wanted place, so each pass steps by what is still missing; a straight edge
      // along t is done after one pass.
      for (int k = 0; k < 7; ++k) {
        s1 = footon(item, along(s1, t, w / 2 - dot({s1.x - r.x, s1.y - r.y}, t)));
        s2 = footon(item, along(s2, t, -w / 2 - dot({s2.x - r.x, s2.y - r.y}, t)));
      }
      zcoord_tag f1{}, f2{};
      const zitem* far1 = castAcrossPiece(o, n, reach, w, &s1, &f1);
      const zitem* far2 = far1 != nullptr ? castAcrossPiece(o, n, reach, w, &s2, &f2) : nullptr;
      // A corner of the far side just beside the split: the split lines up
      // with it.
      bool cornered = false;
      const zcoord_tag is = startof(item), ie = endof(item);
      if (far2 != nullptr && !snap && dist(s2, is) >= d && dist(s1, ie) >= d && !isfullcircle(far2)) {
        for (const zcoord_tag e : {startof(far2), endof(far2)}) {
          const float sideways = std::fabs(dot({e.x - s2.x, e.y - s2.y}, t));
          // The corner may lie at most d to the side and at most 2.5 d from s2: with d = 5 that is
          // 5 and 12.5. A corner less than kTol to the side is already in line and needs no move.
          if (cornered || std::max(sideways, 0.4f * dist(e, s2)) > d || sideways < kTol) continue;
          zcoord_tag a = s2, b{};
          for (int k = 0; k < 7; ++k) a = footon(item, along(a, t, dot({e.x - a.x, e.y - a.y}, t)));
          b = a;
          for (int k = 0; k < 7; ++k) b = footon(item, along(b, t, w - dot({b.x - a.x, b.y - a.y}, t)));
          zcoord_tag g1{};
          // The other side of the slot must also meet a far side. Working on a, b and nb leaves s1
          // and s2 as they were when this corner is refused.
          zcoord_tag nb = b;
          if (castAcrossPiece(o, n, reach, w, &nb, &g1) == nullptr) continue;
          s2 = a;
          f2 = e;
          s1 = nb;
          f1 = g1;
          cornered = true;
        }
      }
      // A click at a convex corner: the split runs from the corner across
      // to the opposite vertex.
      if (far2 != nullptr && !cornered) {
        zcoord_tag q{}, c1{}, c2{};
        zcoord_tag u{};
        if (convexcornersplit(o, p, d, &q, &u)) {
          // tu stands to u as t stands to n, so c1 and c2 fall on the same sides as s1 and s2.
          // They start level with the corner, off the outline, and castAcrossPiece brings them
          // onto it if it crosses within w.
          const zcoord_tag tu{u.y, -u.x};
          c1 = along(q, tu, w / 2);
          c2 = along(q, tu, -w / 2);
          zcoord_tag g1{}, g2{};
          if (castAcrossPiece(o, u, reach, w, &c1, &g1) != nullptr && castAcrossPiece(o, u, reach, w, &c2, &g2) != nullptr) {
            s1 = c1;
            s2 = c2;
            f1 = g1;
            f2 = g2;
            cornered = true;
          }
        }
      }
      // Near ends close to a corner of the near item where the outline
      // turns along the split: the split moves onto the corner.
      if (far2 != nullptr && !snap && !cornered && (dist(s2, is) < d || dist(s1, ie) < d)) {
        auto corner = [&](zcoord_tag c) {
          for (const zitem* it = o; it != nullptr; it = it->next) {
            if (it == item || it->type != ITEM_LINE) continue;
            // A dot product below 0.3 means that the neighbouring item stands at more than about
            // 72 degrees to t, so it runs nearly along the split.
            if (laserpath::same(startof(it), c) && std::fabs(dot(rubbertangentat(it, startof(it)), t)) < 0.3f) return true;
            if (laserpath::same(endof(it), c) && std::fabs(dot(rubbertangentat(it, endof(it)), t)) < 0.3f) return true;
          }
          return false;
        };
        const float ds = dist(s2, is), de = dist(s1, ie);
        const bool atstart = ds < d && corner(is), atend = de < d && corner(ie);
        if (atstart || atend) {
          // With both corners in reach the nearer one wins. From the start corner the other side
          // of the slot lies w further on, from the end corner w back, hence the sign of step.
          // Both far ends are stale after the move and are cast again.
          const bool start = atstart && (!atend || ds <= de);
          zcoord_tag& onc = start ? s2 : s1;
          zcoord_tag& other = start ? s1 : s2;
          onc = start ? is : ie;
          const float step = start ? w : -w;
          other = onc;
          for (int k = 0; k < 7; ++k) other = footon(item, along(other, t, step - dot({other.x - onc.x, other.y - onc.y}, t)));
          far1 = castAcrossPiece(o, n, reach, w, &s1, &f1);
          far2 = far1 != nullptr ? castAcrossPiece(o, n, reach, w, &s2, &f2) : nullptr;
        }
      }
      // Far ends far apart along the outline: the farther one goes to the
      // nearest item start.
      if (far2 != nullptr && !isfullcircle(far1) && !isfullcircle(far2)) {
        const float a1 = chainposition(o, f1), a2 = chainposition(o, f2), total = listlength(o);
        const float along12 = std::fabs(a1 - a2);
        // The shorter way round counts: on an outline of 100, positions 5 and 95 are 10 apart.
        // With w = 3 the limit is 31. Of the two sides, the one with the longer edge has its far
        // end moved.
        if (std::min(along12, total - along12) > 10 * w + 1) {
          const bool first = dist(f1, s1) >= dist(f2, s2);
          zcoord_tag& f = first ? f1 : f2;
          float best = 1e30f;
          zcoord_tag to = f;
          for (const zitem* it = o; it != nullptr; it = it->next)
            if (dist(startof(it), f) < best) {
              best = dist(startof(it), f);
              to = startof(it);
            }
          f = to;
          // Going on round the outline from the first near end, the first
          // far end comes before the second.
          const float from = chainposition(o, s1);
          // Positions wrap at total: with from = 90 and total = 100, a point at 10 is 20 ahead.
          // Far ends in the wrong order would make the two sides of the slot cross each other.
          auto ahead = [&](zcoord_tag q) {
            const float a = chainposition(o, q) - from;
            return a < 0 ? a + total : a;
          };
          if (ahead(f1) > ahead(f2)) std::swap(f1, f2);
        }
      }
      if (far2 != nullptr) {
        result = splitedge(f1, s1);
        result->next = splitedge(s2, f2);
      }
    }
  }
  freechain(&o);
  return result;
}

zitemgroup* cutBySplit(const zitem* split, const zitem* outline) {
  if (split == nullptr || split->next == nullptr || outline == nullptr) return nullptr;
  const zcoord_tag f1 = startof(split), s1 = endof(split), s2 = startof(split->next), f2 = endof(split->next);
  // The slot reaches a hair beyond the outline at both ends.
  const zcoord_tag u1 = unitof({f1.x - s1.x, f1.y - s1.y}), u2 = unitof({f2.x - s2.x, f2.y - s2.y});
  const float out = 0.05f;
  // Near ends (11.5,0) and (8.5,0) with far ends at y = 20 give corners at y = -0.05 and 20.05, so
  // the slot's short ends do not fall on the outline itself. The order s1, f1, f2, s2 goes once
  // round the slot.
  const zcoord_tag pts[4] = {along(s1, u1, -out), along(f1, u1, out), along(f2, u2, out), along(s2, u2, -out)};
  zitem* slot = nullptr;
  for (int k = 0; k < 4; ++k) laserpath::append(&slot, splitedge(pts[k], pts[(k + 1) % 4]));
  if (calcchainarea(slot) < 0) reverseitemlist(&slot);
  zitem* o = copychain(outline);
  dropDoubleSplits(&o);
  for (zitem** s = &o; *s != nullptr;) {
    if (codeof(*s) == 99) {
      zitem* doomed = *s;
      *s = doomed->next;
      doomed->next = nullptr;
      ideleteitem_impl(&doomed);
    } else {
      s = &(*s)->next;
    }
  }
  zholesec* loops = nullptr;
  // The slot is freed here only when no outline is left to combine it with; the outline copy is
  // freed below in either case.
  if (o != nullptr) combineloops(o, nullptr, slot, nullptr, 1, &loops);
  else freechain(&slot);
  clearmsg();
  freechain(&o);
  // The pieces are those beside the two edges; what the slot leaves
  // between its near ends and the outline (a corner cut off) goes.
  const zcoord_tag m1{(f1.x + s1.x) / 2, (f1.y + s1.y) / 2}, m2{(f2.x + s2.x) / 2, (f2.y + s2.y) / 2};
  zitemgroup* pieces = nullptr;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zitem* flat = l->items;
    if (l->tree != nullptr) gettreeitems(l->tree, &flat);
    if (flat == nullptr || std::fabs(calcchainarea(flat)) < kTol) continue;
    if (idistfromlines_impl(m1, flat) > 0.1f && idistfromlines_impl(m2, flat) > 0.1f) continue;
    appenditemgroup(newrubberpiece(copychain(flat), 0), &pieces);
  }
  deletelooplist(&loops);
  return pieces;
}

// At most one node goes for each placement. It is unlinked only after the walk has ended, so that
// the walk does not step on a freed node. Where the parent is not the type section itself, the
// entries are taken as groups and their members compared; an entry with fewer than two members is
// compared as a piece.
void deleteCongruentCopies(const zitemgroup* placements, zitemtree* parent, zitemtree* typesection,
                           const zitem* items) {
  if (typesection == nullptr || items == nullptr) return;
  const float near = 0.85f;
  for (const zitemgroup* g = placements; g != nullptr; g = g->next) {
    zitem* moved = copychain(items);
    itransitemlist_impl(&g->transform, moved);
    zsize_tag x{};
    itemlistextent(moved, &x);
    auto matches = [&](zitemtree* e) {
      // The lower left corners of the two boxes are compared first, within 0.85, so that the
      // outline is copied and compared only for likely nodes.
      if (std::fabs(e->extent.xmin - x.xmin) > near || std::fabs(e->extent.ymin - x.ymin) > near) return false;
      zitem* own = pieceoutline(e);
      const bool same = samechain(own, moved);
      freechain(&own);
      return same;
    };
    zitemtree* doomed = nullptr;
    foreachsectionentry(typesection, [&](zitemtree* e) {
      if (doomed != nullptr || e->header == nullptr) return;
      if (parent == typesection || parent == nullptr) {
        if (matches(e)) doomed = e;
        return;
      }
      // A group section of the type: the member in the copy's place.
      if (!(x.xmin >= e->extent.xmin - near && x.xmax <= e->extent.xmax + near && x.ymin >= e->extent.ymin - near &&
            x.ymax <= e->extent.ymax + near))
        return;
      int members = 0;
      foreachsectionentry(e, [&](zitemtree* m) {
        if (m->header != nullptr) ++members;
      });
      if (members < 2) {
        if (matches(e)) doomed = e;
        return;
      }
      foreachsectionentry(e, [&](zitemtree* m) {
        if (doomed == nullptr && m->header != nullptr && matches(m)) doomed = m;
      });
    });
    freechain(&moved);
    if (doomed != nullptr) {
      unlinktreenode(doomed);
      ideletetree_impl(&doomed);
    }
  }
  clearmsg();
}

// Builds a tree of the outline once and one for each group in turn. The boxes are compared before
// the trees, and the first crossing ends the loop. A null outline or an empty list of groups gives
// false.
bool crossesAnyGroup(const zitem* outline, const zitemgroup* groups) {
  if (outline == nullptr) return false;
  zitem* o = copychain(outline);
  mergechainflag(o, 0.01f, false);
  zitemtree* to = nullptr;
  treeadditems(nullptr, o, 1, &to);
  bool crossed = false;
  for (const zitemgroup* g = groups; g != nullptr && !crossed && to != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zitem* c = copychain(g->items);
    mergechainflag(c, 0.01f, false);
    zitemtree* tg = nullptr;
    treeadditems(nullptr, c, 1, &tg);
    crossed = tg != nullptr && boxesoverlap(&to->extent, &tg->extent, 0.0f) && treesintersect(to, tg);
    ideletetree_impl(&tg);
  }
  ideletetree_impl(&to);
  clearmsg();
  return crossed;
}

zitem* dragRubberSplit(zdoc_tag* doc, float distance, int square, float width, zcoord_tag* point) {
  if (doc == nullptr || point == nullptr) return nullptr;
  return getRubberSplitLines(doc, distance, square, width, nullptr, *point, nullptr);
}

// made grows as the pieces are placed, and a piece that crosses one already in it is dropped, so
// where placements overlap the earlier one wins. The area is tested after the transform because a
// mirroring placement turns the outline's direction round.
void placesplitpieces(const zitemgroup* copies, const zitemgroup* pieces, const zitem* splits, const zitem* seps,
                 zitemgroup** made) {
  for (const zitemgroup* c = copies; c != nullptr; c = c->next) {
    for (const zitemgroup* g = pieces; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      zitem* moved = copychain(g->items);
      itransitemlist_impl(&c->transform, moved);
      mergechainflag(moved, 0.01f, false);
      if (calcchainarea(moved) < 0) reverseitemlist(&moved);
      zitem* ms = copychain(splits);
      zitem* mp = copychain(seps);
      if (ms != nullptr) itransitemlist_impl(&c->transform, ms);
      if (mp != nullptr) itransitemlist_impl(&c->transform, mp);
      restoreSplitsAndSeparators(&moved, ms, mp);
      freechain(&ms);
      freechain(&mp);
      if (crossesAnyGroup(moved, *made)) {
        freechain(&moved);
        continue;
      }
      appenditemgroup(newrubberpiece(moved, g->uservals[0]), made);
    }
  }
}

int makeRubberSplit(zdoc_tag* doc, zview_tag* view, int congruent, float distance, int square, float width,
                    zcoord_tag* point) {
  if (doc == nullptr || point == nullptr) return 0;
  zitemtree* e = nullptr;
  zitem* l = getRubberSplitLines(doc, distance, square, width, nullptr, *point, &e);
  if (l == nullptr || e == nullptr) {
    freechain(&l);
    return 0;
  }
  zitem* splits = nullptr;
  zitem* seps = nullptr;
  getSplitsAndSeparators(e, &splits, &seps);
  ztransform_tag mirror{};
  const bool symmetric = isMirrorSymmetric(congruent, e, &mirror);
  zitem* outline = pieceoutline(e);
  zitemgroup* pieces = cutBySplit(l, outline);
  freechain(&outline);
  if (symmetric && pieces != nullptr) {
    zcoord_tag q{}, pm{};
    transpoint(startof(l).x, startof(l).y, &mirror, &q);
    transpoint(point->x, point->y, &mirror, &pm);
    // Keeps a click near the mirror line from making two splits that run into each other: with
    // width 3 and distance 5 the click must be at least 16 from its mirror image.
    if (dist(*point, pm) >= 2 * (width + distance)) {
      zitem* lm = copychain(l);
      itransitemlist_impl(&mirror, lm);
      reverseitemlist(&lm);
      for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
        // q is the mirror image of the split's first far end. It should fall on the outline of the
        // part that the mirrored split has to cut, so other parts are passed over.
        if (g->items == nullptr || idistfromlines_impl(q, g->items) > 0.01f) continue;
        zitemgroup* more = cutBySplit(lm, g->items);
        if (more != nullptr) {
          // The part that was cut again stays in the list without items, and placesplitpieces
          // skips such groups. The break below ends the walk once the part at q has been dealt
          // with, so the newly appended parts are not cut again.
          freechain(&g->items);
          appenditemgroup(more, &pieces);
        }
        break;
      }
      freechain(&lm);
    }
  }
  zitemtree* section = rubbertypesectionof(e);
  const int k = rubbertypeofelement(e) - 1;
  // The last check before the edit is opened: from beginrubberedit on there is no early return, so
  // its matching endrubberedit is reached.
  if (pieces == nullptr || section == nullptr || k < 0) {
    freeitemgroups(pieces);
    freechain(&splits);
    freechain(&seps);
    freechain(&l);
    return 0;
  }
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) g->uservals[0] = static_cast<int16_t>(k);
  zitemgroup* copies = congruentrubberelements(doc, congruent, e);
  clearmsg();
  // The outline, parent and section are read before the deletion, since e itself may be among the
  // deleted nodes. It is not used after that.
  zitem* items = pieceoutline(e);
  zitemtree* parent = e->header != nullptr ? e->header->parentnode : nullptr;
  beginrubberedit(doc, view);
  saverubbertypes(doc, k);
  deleteCongruentCopies(copies, parent, section, items);
  zitemgroup* made = nullptr;
  placesplitpieces(copies, pieces, splits, seps, &made);
  storerubberpieces(doc, made, k);
  endrubberedit();
  clearmsg();
  freeitemgroups(made);
  freeitemgroups(copies);
  freeitemgroups(pieces);
  freechain(&items);
  freechain(&splits);
  freechain(&seps);
  freechain(&l);
  return 1;
}
