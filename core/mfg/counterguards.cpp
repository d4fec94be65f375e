// Counter guard loops: extra outline items that lie in a stretch of a
// source loop outside every crease zone get a guard outline, which the
// finished counter loop is then bridged around.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/countertune.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

// Lengths and distances up to about this count as zero: a shorter vector has no direction, and two
// points closer than this are one point.
constexpr float kSame = 0.005f;

zcoord_tag startof(const zitem* it) { return zcoord_tag{asline(it)->geom.startx, asline(it)->geom.starty}; }
zcoord_tag endof(const zitem* it) { return zcoord_tag{asline(it)->geom.endx, asline(it)->geom.endy}; }
float dist(zcoord_tag a, zcoord_tag b) { return static_cast<float>(std::hypot(double(a.x) - b.x, double(a.y) - b.y)); }
// A vector no longer than kSame gives (0, 0) instead of a division by almost nothing, so callers
// must expect a zero direction.
zcoord_tag unit(zcoord_tag v) {
  const float l = std::hypot(v.x, v.y);
  return l > kSame ? zcoord_tag{v.x / l, v.y / l} : zcoord_tag{0, 0};
}

// Copies an item for its attributes, such as its typecode, and gives the copy new end points. The
// successor and the bridges are dropped because they belong to the source's place and length. The
// caller owns the result.
zitem* straight(const zitem* from, zcoord_tag a, zcoord_tag b) {
  zitem* c = icopyitem_impl(from);
  c->next = nullptr;
  setitembridges(nullptr, c);
  makegeomline(&a, &b, &asline(c)->geom);
  return c;
}

zitem* lastof(zitem* l) {
  while (l != nullptr && l->next != nullptr) l = l->next;
  return l;
}

// The position and the signed distance refer to the line through the item. The position can lie
// below 0 or beyond the length, and callers test for that themselves.
void project(zcoord_tag p, const zitem* it, float* pos, float* sd) {
  zcoord_tag foot{0, 0};
  iprojpoint_impl(p, &asline(it)->geom, &foot, pos, sd);
}

// Collects line items in tree order, without going into includes. The pointers still belong to the
// tree, so the list is good only while the tree stays unchanged.
void leaves(zitemtree* n, std::vector<const zitem*>* out) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr && n->item->type == ITEM_LINE) out->push_back(n->item);
    return;
  }
  if (n->kind == TREE_INCLUDE) return;
  leaves(n->left, out);
  leaves(n->right, out);
}

// The nearest item of the section lying alongside the chain.
const zitem* nearestalongside(const zcountertune& t, zitemtree* section, const zitem* chain, float* best) {
  // Both ends of a chain item must lie within this distance of the section item's line, so an item
  // that merely crosses it at a steep angle drops out.
  const float r = 1.4f * t.creaseoffset;
  *best = 1e10f;
  const zitem* found = nullptr;
  std::vector<const zitem*> items;
  leaves(section, &items);
  for (const zitem* c = chain; c != nullptr; c = c->next)
    for (const zitem* f : items) {
      float ps = 0, ds = 0, pe = 0, de = 0;
      project(startof(c), f, &ps, &ds);
      project(endof(c), f, &pe, &de);
      // For items running the same way this is an overlap test: on a section item of length 10,
      // positions -2 to 3 pass and 12 to 15 fail. With no match, best stays 1e10 and the result is
      // null.
      if (!(std::fabs(ds) < r && std::fabs(de) < r && ps < asline(f)->geom.length && pe > 0)) continue;
      const float d = std::min(std::fabs(ds), std::fabs(de));
      if (d < *best) {
        *best = d;
        found = f;
      }
    }
  return found;
}

// A relief notch at the end of e, which joins n.
void cornerrelief(const zcountertune& t, const zitem* probe, zitemtree* neartest, bool ignorenear, zitem* e, const zitem* n) {
  // The notch is cut into the chain by moving the end of e out to a tip and leading new items back
  // to p, so the chain stays connected and n is untouched.
  const float r = 1.4f * t.creaseoffset;
  const zcoord_tag p = endof(e);
  bool isnear = false;
  zcoord_tag q{0, 0};
  if (!ignorenear) {
    const float d = nearestintree(neartest, p, r, &q);
    isnear = d < r;
  }
  // u1 prolongs n backwards beyond the corner and u2 points back along e. Their mix sends the
  // notch out past the corner, leaning a little towards e.
  const zcoord_tag u1 = unit(zcoord_tag{p.x - endof(n).x, p.y - endof(n).y});
  const zcoord_tag u2 = unit(zcoord_tag{startof(e).x - p.x, startof(e).y - p.y});
  zcoord_tag dir = unit(zcoord_tag{u1.x + 0.25f * u2.x, u1.y + 0.25f * u2.y});
  if (dir.x == 0 && dir.y == 0) return;
  float l = 2 * t.taperallow;
  if (isnear) {
    const float c = dist(p, q);
    const zcoord_tag ev = unit(zcoord_tag{q.x - p.x, q.y - p.y});
    // Near a crease the length starts out practically unlimited; the turn or the cap below, and
    // then the clipping by the probe, bring it down.
    l = 100 * t.creaseoffset;
    const float ed = ev.x * dir.x + ev.y * dir.y;
    if (ed > 1e-5f) {
      const float cross = ev.x * dir.y - ev.y * dir.x;
      // A direction well off the line to the nearest crease point is turned square to that line,
      // on the side it already leaned to, so the notch runs past the crease instead of at it.
      if (std::fabs(cross) > 0.5f) {
        const zcoord_tag perp = cross > 0 ? zcoord_tag{-ev.y, ev.x} : zcoord_tag{ev.y, -ev.x};
        dir = unit(zcoord_tag{0.25f * ev.x + perp.x, 0.25f * ev.y + perp.y});
      } else {
        // Heading almost straight for the crease, the notch may use up only 15% of the gap: with c
        // = 2 and ed = 1 the length is 0.3.
        l = std::min(0.15f * c / ed, 100 * t.creaseoffset);
      }
    }
  }
  if (!(l > kSame)) return;
  zitem* ray = straight(e, p, zcoord_tag{p.x + l * dir.x, p.y + l * dir.y});
  // The ray is cut back to what lies inside the probe loop, and the length of its first piece
  // limits the notch. Away from a crease only 0.4 of that is used, so a piece of 1 gives a notch
  // of 0.4.
  clipitemsbyloops(probe, nullptr, true, false, 0, false, &ray);
  if (ray == nullptr) return;
  l = asline(ray)->geom.length * (isnear ? 1.0f : 0.4f);
  idelitemlist_impl(&ray);
  if (!(l > 0)) return;
  const float s = 1.2f * t.taperallow;
  zcoord_tag sp = p;
  // A long notch near a crease starts a little beyond the corner, at sp, and is shortened by the
  // same amount. The chain then needs a third item from sp back to p.
  if (isnear && l > s + kSame) {
    sp = zcoord_tag{p.x + s * u1.x, p.y + s * u1.y};
    l -= s;
  }
  const zcoord_tag x{sp.x + l * dir.x, sp.y + l * dir.y};
  const zcoord_tag es = startof(e);
  makegeomline(&es, &x, &asline(e)->geom);
  zitem* back = straight(e, x, sp);
  // The new item takes over the successor of e before e is linked to it; the other way round the
  // rest of the chain would be lost.
  back->next = e->next;
  e->next = back;
  if (dist(sp, p) > kSame) {
    zitem* last = straight(e, sp, p);
    last->next = back->next;
    back->next = last;
  }
}

}  // namespace

// Works on each run of items between those of type 102. The run is closed by a chord into a probe
// loop, the extra outline items reaching into it are gathered, and one guard outline built from
// them goes into t.guardloops. The loop itself is only rotated here, so that a run is not split
// over the end of the list.
void makeguardloops(zcountertune& t, zitemtree* creaseside, zitem** loop) {
  if (!rotatetotype(loop, 102)) return;
  std::vector<zitem*> ring;
  for (zitem* it = *loop; it != nullptr; it = it->next) ring.push_back(it);
  for (size_t k = 0; k < ring.size();) {
    if (asline(ring[k])->typecode == 102) {
      ++k;
      continue;
    }
    size_t e = k;
    while (e + 1 < ring.size() && asline(ring[e + 1])->typecode != 102) ++e;
    const size_t first = k, last = e;
    // Set before any of the exits below, so that each of them goes on behind this run. Types 102,
    // 103, 103, 102 give first = 1, last = 2 and k = 3. A run of one item is skipped because its
    // chord would enclose nothing.
    k = e + 1;
    if (last == first) continue;
    // The chord leads from the end of the run back to its start, which closes the run. A corner on
    // its negative side rules the run out.
    zitem* chord = straight(ring[first], endof(ring[last]), startof(ring[first]));
    asline(chord)->typecode = 80;
    bool qualifies = true;
    for (size_t q = first + 1; q <= last && qualifies; ++q) {
      float pos = 0, sd = 0;
      project(startof(ring[q]), chord, &pos, &sd);
      if (sd < 0) qualifies = false;
    }
    if (!qualifies) {
      ideleteitem_impl(&chord);
      continue;
    }
    // The probe takes over the chord, so freeing the probe list later frees the chord too.
    zitem* probe = chord;
    for (size_t q = first; q <= last; ++q) {
      zitem* c = icopyitem_impl(ring[q]);
      c->next = nullptr;
      appenditem(&probe, c);
    }
    std::vector<zitem*> taken;
    for (zitem* x = t.extraoutline; x != nullptr; x = x->next) {
      if (x->type != ITEM_LINE || asline(x)->typecode == 0) continue;
      zitem* c = icopyitem_impl(x);
      c->next = nullptr;
      // The clipping is only a test on a copy: an item with any part inside the probe is taken at
      // its full length.
      clipitemsbyloops(probe, nullptr, true, false, 0, false, &c);
      if (c == nullptr) continue;
      idelitemlist_impl(&c);
      zitem* fresh = icopyitem_impl(x);
      fresh->next = nullptr;
      setitembridges(nullptr, fresh);
      taken.push_back(fresh);
      // Typecode 0 marks the item as taken, so later runs pass over it and addthinloops drops it.
      // The copy is made first because it must keep the real typecode.
      asline(x)->typecode = 0;
    }
    if (taken.empty()) {
      idelitemlist_impl(&probe);
      continue;
    }
    // Counted before the merging below, so two members that melt into one still get the notched
    // outline further down.
    const size_t members = taken.size();
    zitem* m = *std::max_element(taken.begin(), taken.end(), [](const zitem* a, const zitem* b) {
      return asline(a)->geom.length < asline(b)->geom.length;
    });
    // The longest member serves as a fixed axis. It has to be a copy, since the members themselves
    // are reversed, stretched and deleted while they are measured against it.
    zitem* ref = icopyitem_impl(m);
    ref->next = nullptr;
    for (zitem* x : taken) {
      float ps = 0, pe = 0, sd = 0;
      project(startof(x), ref, &ps, &sd);
      project(endof(x), ref, &pe, &sd);
      if (pe < ps) reverselineitem(x);
    }
    const float tol = 0.2f * t.taperallow + kSame;
    auto offsetof_ = [&](const zitem* x) {
      float pos = 0, sd = 0;
      project(startof(x), ref, &pos, &sd);
      return sd;
    };
    // Sorts the members by their offset from the axis and merges neighbours of nearly equal
    // offset. A merge can bring new neighbours together, so passes repeat until nothing changes,
    // with a cap that ends the loop in any case.
    for (int pass = 0; pass < 1000; ++pass) {
      bool changed = false;
      for (size_t i = 0; i + 1 < taken.size(); ++i) {
        const float dp = offsetof_(taken[i]), dq = offsetof_(taken[i + 1]);
        if (dp > dq + tol) {
          std::swap(taken[i], taken[i + 1]);
          changed = true;
        } else if (std::fabs(dp - dq) <= tol) {
          zitem* p = taken[i];
          zitem* q = taken[i + 1];
          float ps = 0, pe = 0, qs = 0, qe = 0, sd = 0;
          project(startof(p), ref, &ps, &sd);
          project(endof(p), ref, &pe, &sd);
          project(startof(q), ref, &qs, &sd);
          project(endof(q), ref, &qe, &sd);
          // The merged item reaches from the earlier start to the later end, bridging any gap: 0
          // to 3 and 8 to 10 become 0 to 10.
          zcoord_tag ns = qs < ps ? startof(q) : startof(p), ne = qe > pe ? endof(q) : endof(p);
          makegeomline(&ns, &ne, &asline(p)->geom);
          ideleteitem_impl(&taken[i + 1]);
          taken.erase(taken.begin() + static_cast<long>(i) + 1);
          changed = true;
        }
      }
      if (!changed) break;
    }
    ideleteitem_impl(&ref);
    // The thin guard outline: forward over the members, then back.
    zitem* a = nullptr;
    // Later items are drawn from the current end of the chain to the member's end, which keeps it
    // connected. Members a-b and c-d give a-b, b-d going forward and d-c, c-a coming back, a
    // closed outline. A single member gives just a line out and back.
    auto build = [&](const std::vector<zitem*>& list) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (i == 0) {
          zitem* c = icopyitem_impl(list[0]);
          c->next = nullptr;
          appenditem(&a, c);
        } else {
          appenditem(&a, straight(list[i], endof(lastof(a)), endof(list[i])));
        }
      }
    };
    build(taken);
    std::vector<zitem*> back;
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
      zitem* c = icopyitem_impl(*it);
      c->next = nullptr;
      reverselineitem(c);
      back.push_back(c);
    }
    const size_t forward = taken.size();
    build(back);
    bool nearflag = false;
    // Only typecodes from 4 up can count as near: with gasson 0 at once, with gasson 1 not at all,
    // otherwise when a crease item lies alongside closer than gasmin.
    if (asline(back.front())->typecode >= 4) {
      if (t.gasson == 0) {
        nearflag = true;
      } else if (t.gasson != 1) {
        float d = 1e10f;
        nearestalongside(t, creaseside, a, &d);
        nearflag = d < t.gasmin;
      }
    }
    if (members > 1 || nearflag) {
      zitem* fwd = a;
      zitem* bwd = a;
      // The start of the backward half has to be found before the first relief, which inserts
      // items behind fwd and would upset the count.
      for (size_t i = 0; i < forward && bwd->next != nullptr; ++i) bwd = bwd->next;
      cornerrelief(t, probe, creaseside, nearflag, fwd, fwd->next != nullptr ? fwd->next : a);
      cornerrelief(t, probe, creaseside, nearflag, bwd, bwd->next != nullptr ? bwd->next : a);
      // Reversed, the item before the backward half leads the other half.
      zitem* pred = a;
      while (pred->next != nullptr && pred->next != bwd) pred = pred->next;
      // A relief works on the end of an item. Reversing the chain turns the remaining starts into
      // ends, and the second reversal restores the direction.
      reverseitemlist(&a);
      cornerrelief(t, probe, creaseside, nearflag, a, a->next != nullptr ? a->next : a);
      if (pred != a && pred->next != nullptr) cornerrelief(t, probe, creaseside, nearflag, pred, pred->next);
      reverseitemlist(&a);
    } else {
      float d = 1e10f;
      const zitem* f = nearestalongside(t, creaseside, a, &d);
      if (f == nullptr) {
        idelitemlist_impl(&a);
      } else {
        zitem* x = taken.front();
        zcoord_tag foot{0, 0};
        float pos = 0, dd = 0;
        projpointitem(endof(x), f, &foot, &pos, &dd);
        // Points from the crease to the item, so the box below grows by cutoffset on the side away
        // from the crease.
        const zcoord_tag u = unit(zcoord_tag{endof(x).x - foot.x, endof(x).y - foot.y});
        idelitemlist_impl(&a);
        const float c = t.cutoffset;
        const zcoord_tag xs = startof(x), xe = endof(x);
        const zcoord_tag e1{xe.x + c * u.x, xe.y + c * u.y}, s1{xs.x + c * u.x, xs.y + c * u.y};
        zitem* fx = icopyitem_impl(x);
        fx->next = nullptr;
        a = fx;
        appenditem(&a, straight(x, xe, e1));
        appenditem(&a, straight(x, e1, s1));
        appenditem(&a, straight(x, s1, xs));
        // Sides without length are taken out. If the item lies right on the crease, u is zero, the
        // two short sides vanish and a line out and back remains.
        for (zitem** slot = &a; *slot != nullptr;) {
          if (asline(*slot)->geom.length < kSame) {
            zitem* gone = *slot;
            *slot = gone->next;
            gone->next = nullptr;
            ideleteitem_impl(&gone);
          } else {
            slot = &(*slot)->next;
          }
        }
      }
    }
    for (zitem* x : taken) ideleteitem_impl(&x);
    for (zitem* x : back) ideleteitem_impl(&x);
    idelitemlist_impl(&probe);
    if (a != nullptr) {
      mergechain(a, 0, kSame);
      zholesec* g = nullptr;
      newloop(&g);
      g->items = a;
      g->stroke = static_cast<int16_t>(nearflag ? 1 : 0);  // near a crease
      g->depth = 0;                                        // not used yet
      // The record owns the chain and goes to the front of the list, so guards are later applied
      // in the reverse of the order they were made in.
      g->next = t.guardloops;
      t.guardloops = g;
    }
  }
}

// Empties t.extraoutline: marked items are freed, and each other item becomes a loop of two items,
// out and back, at the end of the list. It has to run after makeguardloops, which reads and marks
// the same items.
void addthinloops(zcountertune& t, zholesec** loops) {
  zholesec** tail = loops;
  while (*tail != nullptr) tail = &(*tail)->next;
  while (t.extraoutline != nullptr) {
    zitem* x = t.extraoutline;
    t.extraoutline = x->next;
    x->next = nullptr;
    if (x->type != ITEM_LINE || asline(x)->typecode == 0) {
      ideleteitem_impl(&x);
      continue;
    }
    zitem* back = icopyitem_impl(x);
    back->next = nullptr;
    reverselineitem(back);
    x->next = back;
    zholesec* rec = nullptr;
    newloop(&rec);
    rec->items = x;
    *tail = rec;
    tail = &rec->next;
  }
}

namespace {

void treeitems(zitemtree* n, std::vector<const zitem*>* out) { leaves(n, out); }

}  // namespace

// Leads the loop round one guard. False means that no source item was found near, with loop and
// guard unchanged. True means the guard is used up, even when growing it left no outline and the
// loop stayed as it was.
bool guardbridge(const zcountertune& t, zitemtree* source, const zitem* shortcut, zholesec* guard, zitem** loop,
                 float* replaced) {
  if (replaced != nullptr) *replaced = 0;
  const float w = t.halfwidth, r = t.creaseoffset, c = t.cutoffset;
  // How deep the strip beside the shortcut is searched: a halfwidth of 0.5 and a creaseoffset of 1
  // give 3. A source item must have both ends inside that depth and overlap the shortcut
  // lengthwise, whichever way it runs.
  const float reach = 4 * w + r;
  const zgeomline& z = asline(shortcut)->geom;
  std::vector<const zitem*> items;
  treeitems(source, &items);
  float found = 1e30f;
  for (const zitem* x : items) {
    float ps = 0, ds = 0, pe = 0, de = 0;
    project(startof(x), shortcut, &ps, &ds);
    project(endof(x), shortcut, &pe, &de);
    // The inner side of the shortcut is its right (the loop runs
    // counter-clockwise).
    ds = -ds;
    de = -de;
    if (!(ds > 0 && de > 0 && ds <= reach && de <= reach)) continue;
    if (std::max(ps, pe) < 0 || std::min(ps, pe) > z.length) continue;
    for (const zitem* g = guard->items; g != nullptr; g = g->next) {
      zcoord_tag m{0, 0};
      igetmidpt_impl(g, &m);
      // Distances are taken from the starts and midpoints of the guard's items; in a closed
      // outline the starts cover the ends as well.
      for (zcoord_tag q : {startof(g), m}) {
        zcoord_tag foot{0, 0};
        float pos = 0, d = 1e10f;
        if (projpointitem(q, x, &foot, &pos, &d)) found = std::min(found, d);
      }
    }
  }
  if (!(found < 1e29f)) return false;
  guard->depth = 1;
  zitem* copy = icopyitemlist_impl(guard->items, nullptr);
  float b = 0;
  if (guard->stroke != 0) {
    // The growth follows the smallest gap a between guard and source without a jump. With c = 2
    // and spacing 1, k2 is 2 and l is 5: a gap of 1 gives 0.5, 2 gives 1, 4 gives 1.8, and from 5
    // on it stays at 2.2.
    const float k2 = 2 * t.spacing, l = 1.5f * c + k2;
    b = 0.6f * c + t.spacing;
    float a = 1e10f;
    for (const zitem* it = copy; it != nullptr; it = it->next) a = std::min(a, nearestintree(source, startof(it), l, nullptr));
    if (a < k2) {
      b = a / 2;
    } else if (a < l) {
      b = 0.4f * (a - k2) + t.spacing;
    }
  } else {
    // Grows by a share of the gap left after the half width. A result of kSame or less, negative
    // ones included, leaves the guard at its own size.
    b = (found - w) * t.comfac;
  }
  if (b > kSame) {
    zitem* grown = nullptr;
    offsetloops(0, 1, b, copy, &grown);
    idelitemlist_impl(&copy);
    copy = grown;
  }
  if (copy == nullptr) return true;
  // Guard and loop must run the same way round before they are combined.
  if (calcchainarea(copy) < 0) reverseitemlist(&copy);
  // The loop goes round the grown guard: what of the loop lies inside it
  // gives way to the guard's outline.
  if (replaced != nullptr) {
    zitem* stretch = icopyitemlist_impl(*loop, nullptr);
    // Measured on a copy and before the combination, which uses up the loop's own items.
    clipitemsbyloops(copy, nullptr, true, false, 0, false, &stretch);
    for (const zitem* it = stretch; it != nullptr; it = it->next) *replaced += asline(it)->geom.length;
    idelitemlist_impl(&stretch);
  }
  zholesec* result = nullptr;
  zitem* taken = *loop;
  *loop = nullptr;
  combineloops(copy, nullptr, taken, nullptr, 2, &result);
  idelitemlist_impl(&copy);
  zholesec* best = nullptr;
  for (zholesec* rr = result; rr != nullptr; rr = rr->next) {
    if (rr->tree != nullptr) {
      zitem* its = nullptr;
      gettreeitems(rr->tree, &its);
      releasetree(&rr->tree);
      rr->items = its;
    }
    // Combining can yield several loops. The one with the largest area, whatever its sense,
    // becomes the new loop, and the rest are freed with the result list.
    if (best == nullptr || std::fabs(calcchainarea(rr->items)) > std::fabs(calcchainarea(best->items))) best = rr;
  }
  if (best != nullptr) {
    *loop = best->items;
    // Detached so that the cleanup below does not free the items now held by the loop.
    best->items = nullptr;
    if (calcchainarea(*loop) < 0) reverseitemlist(loop);
    for (zitem* it = *loop; it != nullptr; it = it->next)
      if (asline(it)->typecode != 102) {
        // Pieces that came from the guard still carry its typecode and bridges. Everything but the
        // 102 items is brought to one type, with no bridges left.
        asline(it)->typecode = 103;
        asline(it)->pointage = 4;
        asline(it)->bridgeset = 0;
        setitembridges(nullptr, it);
      }
  }
  CleanUpHoleSecStruct_impl(&result);
  return true;
}

// Applies the guards not used yet, one after another, each to the loop as the previous one left
// it. The walk stops if a combination leaves no loop.
void applyguardloops(const zcountertune& t, zitemtree* source, zitem** loop) {
  for (zholesec* g = t.guardloops; g != nullptr && *loop != nullptr; g = g->next) {
    if (g->depth != 0 || g->items == nullptr) continue;
    // The loop's pieces inside the guard bound the stretch to replace.
    zitem* inside = icopyitemlist_impl(*loop, nullptr);
    clipitemsbyloops(g->items, nullptr, true, false, 0, false, &inside);
    if (inside == nullptr) continue;
    // The connector runs from the end of the inside stretch back to its start, against the loop.
    // That puts the loop's inner side on its right, where guardbridge searches.
    const zcoord_tag a = endof(lastof(inside)), b = startof(inside);
    idelitemlist_impl(&inside);
    // When both points coincide the connector would have no direction to measure sides from, so
    // the guard is passed over.
    if (dist(a, b) < kSame) continue;
    zitem* connector = straight(*loop, a, b);
    guardbridge(t, source, connector, g, loop);
    ideleteitem_impl(&connector);
  }
}
