// Plot regions: y-monotonic pieces, box clipping and clip groups.
#include "core/mfg/plotregions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/exchange/plotclip.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/ruleitems.h"

namespace {

// Distances under this count as nothing: it decides when two ends join, when two heights are equal
// and which short items go.
constexpr float kTol = 0.005f;
// Angles at which a circle's tangent lies level, its top and bottom. The last two are the first
// two a full turn on, for arcs that run past 2 pi.
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kFiveHalfPi = 7.853982f;
constexpr float kSevenHalfPi = 10.995575f;

bool iscurve(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

int16_t itemrule(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

zcoord_tag endpoint(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[3];
  const zgeomline& g = asline(i)->geom;
  return {g.endx, g.endy};
}

zcoord_tag beginpoint(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[0];
  const zgeomline& g = asline(i)->geom;
  return {g.startx, g.starty};
}

zitem* endrecord() {
  zitem* e = nullptr;
  allocitem(&e, ITEM_SECEND);
  e->next = nullptr;
  return e;
}

zcoord_tag tangentat(const zitem* i, float t) {
  zcurveseg seg;
  itemgeom(i, &seg);
  zcurvepoint p{};
  curvepointtan(&seg, t, &p);
  return {p.tx, p.ty};
}

// Signed area by the shoelace sum over 16 chords an item, positive for a counterclockwise loop. No
// closing chord is added, so the items must close on themselves.
float looparea(const std::vector<zitem*>& loop) {
  double a = 0;
  for (zitem* i : loop) {
    zcurveseg seg;
    itemgeom(i, &seg);
    // Sampled: the pieces are monotonic, a few samples follow them closely.
    zcoord_tag prev;
    curvepoint(&seg, 0, &prev);
    for (int k = 1; k <= 16; ++k) {
      zcoord_tag p;
      curvepoint(&seg, k / 16.0f, &p);
      a += static_cast<double>(prev.x) * p.y - static_cast<double>(p.x) * prev.y;
      prev = p;
    }
  }
  return static_cast<float>(a / 2);
}

float looplength(const std::vector<zitem*>& loop) {
  float l = 0;
  for (zitem* i : loop) l += itemlength(i);
  return l;
}

// x where a y-monotonic item passes height y, when it does.
bool crossat(const zitem* i, float y, float* x) {
  zcurveseg seg;
  itemgeom(i, &seg);
  zcoord_tag a, b;
  curvepoint(&seg, 0, &a);
  curvepoint(&seg, 1, &b);
  // A product of zero passes, so an item that merely touches the height with one end still counts
  // as crossing it.
  if ((a.y - y) * (b.y - y) > 0) return false;
  // A level item has no single crossing; cutregion then takes the larger x of its two ends.
  if (std::fabs(b.y - a.y) < 1e-9f) return false;
  float lo = 0, hi = 1;
  const bool up = b.y > a.y;
  for (int k = 0; k < 40; ++k) {
    const float m = (lo + hi) / 2;
    zcoord_tag p;
    curvepoint(&seg, m, &p);
    // Works for both directions: on a rising item a midpoint below y moves lo up, on a falling one
    // a midpoint at or above y does.
    if ((p.y < y) == up) {
      lo = m;
    } else {
      hi = m;
    }
  }
  zcoord_tag p;
  curvepoint(&seg, (lo + hi) / 2, &p);
  *x = p.x;
  return true;
}

// Splits a y-monotonic item where it passes height y: the item keeps the
// part before, the returned copy the part after.
zitem* splitaty(zitem* i, float y, zcoord_tag at) {
  zcurveseg seg;
  itemgeom(i, &seg);
  float lo = 0, hi = 1;
  zcoord_tag a, b;
  curvepoint(&seg, 0, &a);
  curvepoint(&seg, 1, &b);
  const bool up = b.y > a.y;
  for (int k = 0; k < 40; ++k) {
    const float m = (lo + hi) / 2;
    zcoord_tag p;
    curvepoint(&seg, m, &p);
    if ((p.y < y) == up) {
      lo = m;
    } else {
      hi = m;
    }
  }
  const float t = (lo + hi) / 2;
  // The copy is taken while i is still whole; i is cut down to its first part just below.
  zitem* second = icopyitem_impl(i);
  second->next = nullptr;
  curvetoitem(&seg, i, 0, t);
  curvetoitem(&seg, second, t, 1);
  // Both pieces meet at the crossing found.
  if (i->type == ITEM_LINE) {
    // The bisection stops at a float parameter, so both ends are set to the very point the cut
    // lines use; otherwise the new loops could show tiny gaps at the crossing.
    asline(i)->geom.endx = at.x;
    asline(i)->geom.endy = at.y;
    asline(second)->geom.startx = at.x;
    asline(second)->geom.starty = at.y;
  } else {
    asbezier(i)->p[3] = at;
    asbezier(second)->p[0] = at;
  }
  return second;
}

// A straight item with type code 0. cutregion reads that code through itemrule and puts an extra
// direction test on such lines, which sets them apart from the region's own items, marked 14.
zitem* cutline(zcoord_tag from, zcoord_tag to) {
  zlineitem* l = newlinexy(from.x, from.y, to.x, to.y);
  l->typecode = 0;
  l->pointage = 0;
  l->bridgeset = 0;
  l->geom.radius = -1;
  return l;
}

// Holds plain pointers: copying a group shares its header and items, and dropping one frees
// nothing. Whoever takes a group off a list must pass its items on or delete them.
struct zgroup {
  zitem* header = nullptr;
  std::vector<zitem*> items;
};

void freeitems(std::vector<zitem*>* v) {
  for (zitem*& i : *v) {
    i->next = nullptr;
    ideleteitem_impl(&i);
  }
  v->clear();
}

// One cut of a region at its first turning point; false when none is cut.
bool cutregion(const std::vector<zitem*>& r, std::vector<zitem*>* a, std::vector<zitem*>* b) {
  // r is taken as a closed loop, its last item joined to its first. On false nothing has changed;
  // on true the items have been shared out between a and b, one of them possibly split, and r no
  // longer describes a region.
  const size_t n = r.size();
  if (n < 2) return false;
  float minx = 1e30f;
  for (zitem* i : r) {
    minx = std::min({minx, beginpoint(i).x, endpoint(i).x});
  }
  for (size_t j = 0; j < n; ++j) {
    zitem* h = r[j];
    zitem* m = r[(j + 1) % n];
    const zcoord_tag p = endpoint(h);
    const zcoord_tag t1 = tangentat(h, 1), t2 = tangentat(m, 0);
    // Passes over a clear left turn: heading right (1, 0) and then up (0, 1) gives 1*1 - 0*0 = 1.
    // Straight joints and right turns go on to the tests below.
    if (!(t1.x * t2.y - t1.y * t2.x < 0.2f)) continue;
    // A cut line ending at the joint counts only when it runs left, and one starting there only
    // when it runs right.
    if (itemrule(h) <= 0 && !(t1.x < 0)) continue;
    if (itemrule(m) <= 0 && !(t2.x > 0)) continue;
    const bool rises = beginpoint(h).y <= p.y - kTol;
    const float mend = endpoint(m).y;
    // On a counterclockwise loop the region lies to the left of travel. A top passed heading right
    // therefore has region above it, and a bottom passed heading left has region below it: there a
    // level line can meet the region in more than one stretch.
    const bool turn = rises ? (mend < p.y + kTol && t1.x + t2.x > -1e-5f) : (mend > p.y + kTol && t1.x + t2.x < 1e-5f);
    if (!turn) continue;
    // The nearest item to the left of the joint on a horizontal cut.
    float bestx = -1e30f;
    size_t hit = n;
    for (size_t k = 0; k < n; ++k) {
      if (k == j || k == (j + 1) % n) continue;
      zitem* c = r[k];
      const zcoord_tag cs = beginpoint(c), ce = endpoint(c);
      // Only items running down through the joint's height, within the tolerance, can be hit. On a
      // counterclockwise loop these are left-hand edges, which bound the region to the left of the
      // joint.
      if (!(cs.y > p.y - kTol && ce.y < p.y + kTol)) continue;
      float x;
      if (!crossat(c, p.y, &x)) x = std::max(cs.x, ce.x);
      if (x <= p.x - kTol && x > bestx && x >= minx - kTol) {
        bestx = x;
        hit = k;
      }
    }
    if (hit == n) continue;
    const zcoord_tag at{bestx, p.y};
    zitem* c = r[hit];
    std::vector<zitem*> loop(r.begin(), r.end());
    size_t hk = hit;
    zitem* after = nullptr;
    // Splitting is needed only when the crossing lies inside c. At an end of c the loop already
    // has a joint there, and a split would leave a piece of almost no length.
    if (!(std::fabs(beginpoint(c).x - at.x) < kTol && std::fabs(beginpoint(c).y - at.y) < kTol) &&
        !(std::fabs(endpoint(c).x - at.x) < kTol && std::fabs(endpoint(c).y - at.y) < kTol)) {
      after = splitaty(c, p.y, at);
      loop.insert(loop.begin() + static_cast<long>(hk) + 1, after);
      // The inserted piece shifts later items up by one. With hk 2 and j 5 the new piece sits at 3
      // and h moves to 6, while hk still names the item that ends at the crossing.
      if (j > hk) ++j;
    } else if (std::fabs(beginpoint(c).x - at.x) < kTol && std::fabs(beginpoint(c).y - at.y) < kTol) {
      // The crossing is the start of c: the piece before it ends there.
      hk = (hk + loop.size() - 1) % loop.size();
    }
    const size_t nn = loop.size();
    // a: joint -> cut -> crossing, then on from the item after the crossing to h.
    a->push_back(cutline(p, at));
    // The two walks share out the loop without overlap. With 8 items, hk 2 and j 5, a takes 3, 4,
    // 5 and b takes 6, 7, 0, 1, 2. The test comes after the push, so the last item is included.
    for (size_t k = (hk + 1) % nn;; k = (k + 1) % nn) {
      a->push_back(loop[k]);
      if (k == j) break;
    }
    // b: crossing -> cut back -> joint, then on from m to the item ending at the crossing.
    b->push_back(cutline(at, p));
    for (size_t k = (j + 1) % nn;; k = (k + 1) % nn) {
      b->push_back(loop[k]);
      if (k == hk) break;
    }
    return true;
  }
  return false;
}

}  // namespace

// Keeps the parameters in ascending order: 0.7, 0.2, 0 and 1 end up as 0, 0.2, 0.7, 1. A value
// outside 0 to 1, or a seventh one, is ignored; equal values are both kept.
void addsplitparam(zsplitparams* params, float t) {
  if (t < 0 || t > 1 || params->count >= 6) return;
  int k = 0;
  while (k < params->count && params->t[k] < t) ++k;
  for (int i = params->count; i > k; --i) params->t[i] = params->t[i - 1];
  params->t[k] = t;
  ++params->count;
}

// Cuts the arc at its tops and bottoms. The arc itself becomes the first piece and the others are
// linked in behind it in order of travel; the result is the number of cuts, so 0 means the arc is
// untouched.
int splitarcymono(zitem* arc) {
  if (arc == nullptr || arc->type != ITEM_LINE) return 0;
  zgeomline& g = asline(arc)->geom;
  if (!(g.radius > 0)) return 0;
  const zcoord_tag c{g.centrex, g.centrey};
  // Measured from the actual start point, so the cut points lie on the circle through it; the
  // piece lengths use the stored radius instead.
  const float R = std::hypot(g.startx - c.x, g.starty - c.y);
  float a0 = R < 1e-6f ? kHalfPi : static_cast<float>(std::atan2(g.starty - c.y, g.startx - c.x));
  // With the start brought into 0 to 2 pi, the cuts that can occur form a short fixed list. A full
  // circle from 0 has a1 = 6.28 and is cut at 1.57 and 4.71, giving three pieces.
  if (a0 < 0) a0 += 6.2831853f;
  const float a1 = a0 + g.sweep;
  std::vector<float> cuts;
  if (g.sweep > 0) {
    if (a1 > kHalfPi) {
      if (a0 < kHalfPi) cuts.push_back(kHalfPi);
      if (a1 > kThreeHalfPi) {
        if (a0 < kThreeHalfPi) cuts.push_back(kThreeHalfPi);
        // No test on a0 here: it is at most about 2 pi, so it lies before both of these angles.
        if (a1 > kFiveHalfPi) cuts.push_back(kFiveHalfPi);
        if (a1 > kSevenHalfPi) cuts.push_back(kSevenHalfPi);
      }
    }
  } else {
    if (a1 < kThreeHalfPi) {
      if (a0 > kThreeHalfPi) cuts.push_back(kThreeHalfPi);
      if (a1 < kHalfPi) {
        if (a0 > kHalfPi) cuts.push_back(kHalfPi);
        // A clockwise arc from 0 with sweep -3.14 passes the two outer tests and is cut here, at
        // -1.57.
        if (a1 < -kHalfPi) cuts.push_back(-kHalfPi);
        if (a1 < -kThreeHalfPi) cuts.push_back(-kThreeHalfPi);
      }
    }
  }
  if (cuts.empty()) return 0;
  // The end is saved because the first pass overwrites it; the last piece gets it back exactly
  // instead of a recomputed point.
  const zcoord_tag last{g.endx, g.endy};
  const float r = g.radius;
  zitem* cur = arc;
  float from = a0;
  for (size_t k = 0; k <= cuts.size(); ++k) {
    const float to = k < cuts.size() ? cuts[k] : a1;
    zgeomline& pg = asline(cur)->geom;
    pg.endx = k < cuts.size() ? c.x + R * std::cos(to) : last.x;
    pg.endy = k < cuts.size() ? c.y + R * std::sin(to) : last.y;
    pg.sweep = to - from;
    pg.length = std::fabs(pg.sweep) * r;
    if (k < cuts.size()) {
      // The copy is made once cur is finished. Its end, sweep and length are still those of cur
      // until the next pass sets them.
      zitem* next = icopyitem_impl(cur);
      zgeomline& ng = asline(next)->geom;
      ng.startx = pg.endx;
      ng.starty = pg.endy;
      next->next = cur->next;
      cur->next = next;
      cur = next;
      from = to;
    }
  }
  return static_cast<int>(cuts.size());
}

// Cuts the curve where its height turns. With y(t) = a t^3 + b t^2 + e t + y0, the turns are the
// roots of 3a t^2 + 2b t + e. The result is the number of pieces added behind the item.
int splitbezierymono(zitem* bezier) {
  if (bezier == nullptr || bezier->type != ITEM_BEZIER) return 0;
  const zcoord_tag* P = asbezier(bezier)->p;
  const double e = 3.0 * (P[1].y - P[0].y);
  const double b = 3.0 * (P[2].y - P[1].y) - e;
  const double a = P[3].y - P[0].y - e - b;
  zsplitparams params{};
  if (std::fabs(a) < 1e-8) {
    if (!(std::fabs(b) > 1e-8)) return 0;
    // With no cubic term one root is left. Control heights 0, 1, 1, 0 give e = 3, b = -3, a = 0
    // and t = 3 / 6 = 0.5.
    addsplitparam(&params, static_cast<float>(e / (-2.0 * b)));
  } else {
    const double D = b * b - 3.0 * a * e;
    // No real root, or a double one, means the height never reverses.
    if (!(D > 0)) return 0;
    addsplitparam(&params, static_cast<float>((std::sqrt(D) - b) / (3.0 * a)));
    addsplitparam(&params, static_cast<float>((-b - std::sqrt(D)) / (3.0 * a)));
  }
  if (params.count == 0) return 0;
  addsplitparam(&params, 0);
  addsplitparam(&params, 1);
  zcurveseg seg;
  itemgeom(bezier, &seg);
  // Merges parameters whose points nearly coincide, so that no tiny piece is made. The lower one
  // goes and the scan restarts, since its neighbours have changed.
  for (bool again = true; again;) {
    again = false;
    for (int k = 0; k + 1 < params.count; ++k) {
      zcoord_tag p, q;
      curvepoint(&seg, params.t[k], &p);
      curvepoint(&seg, params.t[k + 1], &q);
      if (std::hypot(p.x - q.x, p.y - q.y) < kTol) {
        for (int i = k; i + 1 < params.count; ++i) params.t[i] = params.t[i + 1];
        --params.count;
        again = true;
        break;
      }
    }
  }
  if (params.count <= 1) return 0;
  params.t[params.count - 1] = 1;
  zitem* cur = bezier;
  zitem* follow = bezier->next;
  for (int k = 1; k + 1 < params.count; ++k) {
    zitem* next = icopyitem_impl(bezier);
    curvetoitem(&seg, next, params.t[k], params.t[k + 1]);
    next->next = follow;
    cur->next = next;
    cur = next;
  }
  // The item itself is cut down last, because the passes above copy it.
  curvetoitem(&seg, bezier, params.t[0], params.t[1]);
  return params.count - 2;
}

// The follower is fetched before a split, so new pieces are not visited again. Counts the items
// that were split, not the pieces added.
int splitcurvesymono(zitem* list) {
  int split = 0;
  for (zitem* i = list; i != nullptr;) {
    zitem* follow = i->next;
    int added = 0;
    if (i->type == ITEM_LINE && asline(i)->geom.radius > 0) {
      added = splitarcymono(i);
    } else if (i->type == ITEM_BEZIER) {
      added = splitbezierymono(i);
    }
    if (added > 0) ++split;
    i = follow;
  }
  return split;
}

// Takes over the whole list: records are sorted into groups, a stack of groups is cut until
// cutregion finds nothing more, and the results are written back as section, items, end record.
// Section records are reused or copied, end records made anew.
void monotoneregions(zitem** list) {
  if (list == nullptr) return;
  // Into groups, each one connected run.
  std::vector<zgroup> groups;
  zgroup cur;
  bool open = false;
  for (zitem* i = *list; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (i->type == ITEM_SECTION) {
      // A section that starts while another is open closes that one; if it had no items, just its
      // header is deleted.
      if (open && !cur.items.empty()) groups.push_back(cur);
      else if (open && cur.header != nullptr) ideleteitem_impl(&cur.header);
      cur = zgroup{};
      cur.header = i;
      open = true;
    } else if (i->type == ITEM_SECEND) {
      ideleteitem_impl(&i);
      if (open) groups.push_back(cur);
      cur = zgroup{};
      open = false;
    } else if (iscurve(i)) {
      // A positive code marks the region's own edges, so that cutregion can tell them from its cut
      // lines, which carry 0.
      static_cast<zitemhdr*>(i)->typecode = 14;
      if (!open) {
        cur = zgroup{};
        cur.header = newsectionitem();
        open = true;
      }
      if (!cur.items.empty()) {
        const zcoord_tag e = endpoint(cur.items.back()), s = beginpoint(i);
        // A gap in x or y starts a new group under a copy of the header, since cutregion needs
        // connected items.
        if (std::fabs(e.x - s.x) >= kTol || std::fabs(e.y - s.y) >= kTol) {
          groups.push_back(cur);
          zitem* h = icopyitem_impl(cur.header);
          h->next = nullptr;
          cur = zgroup{};
          cur.header = h;
        }
      }
      cur.items.push_back(i);
    } else {
      if (open) {
        // Other items are carried along only until their group is first worked on, where they are
        // freed.
        cur.items.push_back(i);
      } else {
        ideleteitem_impl(&i);
      }
    }
    i = next;
  }
  if (open) groups.push_back(cur);
  // Each group cut until every region is monotonic in y.
  std::vector<zgroup> done;
  std::vector<zgroup> work(groups.begin(), groups.end());
  int guard = 0;
  // The count bounds the work if cutting does not settle; groups still waiting are then passed on
  // as they are.
  while (!work.empty() && guard++ < 100000) {
    zgroup g = work.back();
    work.pop_back();
    // y-monotonic pieces, short ones dropped.
    zitem* chain = nullptr;
    zitem* tail = nullptr;
    std::vector<zitem*> other;
    for (zitem* i : g.items) {
      i->next = nullptr;
      if (iscurve(i)) {
        appenditemtail(i, &chain, &tail);
      } else {
        other.push_back(i);
      }
    }
    // Runs again on the halves of each cut. Items already monotonic stay whole, and short pieces
    // left by a cut are removed before the next search.
    splitcurvesymono(chain);
    int removed = 0;
    deleteshortitems(&chain, &removed, kTol);
    g.items.clear();
    for (zitem* i = chain; i != nullptr;) {
      zitem* n = i->next;
      i->next = nullptr;
      g.items.push_back(i);
      i = n;
    }
    freeitems(&other);
    std::vector<zitem*> a, b;
    if (!cutregion(g.items, &a, &b)) {
      done.push_back(g);
      continue;
    }
    // Drops slivers by comparing area with outline length. A strip 10 by 0.008 has area 0.08
    // against a limit of 0.005 * 20.016 = 0.1 and goes; at 10 by 0.02 the area is 0.2 and it
    // stays.
    const bool keepa = !(std::fabs(looparea(a)) < kTol * looplength(a));
    const bool keepb = !(std::fabs(looparea(b)) < kTol * looplength(b));
    zgroup ga{g.header, {}}, gb{nullptr, {}};
    if (keepa) ga.items = a;
    if (keepb) {
      // The header has to be copied here, as the original goes with a and is deleted below when a
      // is dropped.
      gb.header = icopyitem_impl(g.header);
      gb.header->next = nullptr;
      gb.items = b;
    }
    // The items of a region that goes are freed with it; the first cut line
    // belongs to a, the second to b.
    if (!keepa) {
      std::vector<zitem*> only{a.front()};
      freeitems(&only);
      if (!keepb) {
        for (size_t k = 1; k < a.size(); ++k) {
          a[k]->next = nullptr;
          ideleteitem_impl(&a[k]);
        }
      }
    }
    if (!keepb) {
      std::vector<zitem*> only{b.front()};
      freeitems(&only);
      if (!keepa) {
        for (size_t k = 1; k < b.size(); ++k) {
          b[k]->next = nullptr;
          ideleteitem_impl(&b[k]);
        }
      }
    }
    if (keepa) {
      work.push_back(ga);
    } else {
      ideleteitem_impl(&ga.header);
    }
    if (keepb) work.push_back(gb);
  }
  for (zgroup& g : work) done.push_back(g);
  // Back into one list, each region bracketed.
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zgroup& g : done) {
    if (g.header == nullptr) g.header = newsectionitem();
    g.header->next = nullptr;
    appenditemtail(g.header, &head, &tail);
    for (zitem* i : g.items) {
      i->next = nullptr;
      appenditemtail(i, &head, &tail);
    }
    appenditemtail(endrecord(), &head, &tail);
  }
  *list = head;
}

// Replaces the list by what combining it with the box rectangle yields. The resulting loops are
// strung together in one list, with no section or end records added between them.
void clipitemstobox(const zsize_tag* box, zitem** list) {
  if (box == nullptr || list == nullptr) return;
  zitem* rect = makerectitems(box->xmin, box->ymin, box->xmax, box->ymax, 14);
  zholesec* loops = nullptr;
  // The caller's list is handed over here and its pointer cleared afterwards; of the two inputs
  // only the rectangle is freed in this method.
  combineloops(rect, nullptr, *list, nullptr, 0, &loops);
  idelitemlist_impl(&rect);
  *list = nullptr;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zitem* items = l->items;
    if (l->tree != nullptr) {
      // The tree owns the items: copies are taken and the tree goes with the record.
      zitem* last = nullptr;
      items = icopyitemlist_impl(l->items, &last);
    } else {
      // Without a tree the items themselves move to the result, so the record must let go of them
      // before the records are freed below.
      l->items = nullptr;
    }
    for (zitem* i = items; i != nullptr;) {
      zitem* n = i->next;
      i->next = nullptr;
      appenditemtail(i, &head, &tail);
      i = n;
    }
  }
  ikillhseclist_impl(&loops);
  *list = head;
}

// Builds one bracketed group, headed by type code 1001, and hands it to clipplotgroups. The body
// is a copy of the items or the box outline; without the chosen source the group is just its
// header and end record.
void makeclipgroup(void* plotcontext, bool useitems, const zitem* items, const zsize_tag* box, int* outcount,
                   zitem** groups) {
  if (outcount != nullptr) *outcount = 0;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zitem* header = newsectionitem();
  static_cast<zitemhdr*>(header)->typecode = 1001;
  header->next = nullptr;
  appenditemtail(header, &head, &tail);
  zitem* body = nullptr;
  if (useitems) {
    zitem* last = nullptr;
    if (items != nullptr) body = icopyitemlist_impl(items, &last);
  } else if (box != nullptr) {
    body = makerectitems(box->xmin, box->ymin, box->xmax, box->ymax, 14);
  }
  for (zitem* i = body; i != nullptr;) {
    zitem* n = i->next;
    i->next = nullptr;
    appenditemtail(i, &head, &tail);
    i = n;
  }
  appenditemtail(endrecord(), &head, &tail);
  if (groups != nullptr) {
    // The caller's former list is freed only now, after the items were copied, so items may point
    // into that list.
    idelitemlist_impl(groups);
    *groups = head;
    clipplotgroups(plotcontext, outcount, groups);
  } else {
    zitem* g = head;
    clipplotgroups(plotcontext, outcount, &g);
  }
}
