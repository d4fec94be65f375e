// The loop finishing and final assembly of the counter mode: each combined
// loop is cut back around the channels and crease ends, its plain stretches
// short-cut where that is safe, the channel runs put in, and the kept loops
// merged by orientation and collected with their channel stretches into the
// counter-plate outline.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/arcsplit.h"
#include "core/geom/intersect.h"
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
#include "core/style/ruleitems.h"

namespace {

// Serves both as the coincidence tolerance for points and as the shortest length that counts:
// stretches below it are treated as nothing throughout.
constexpr float kSame = 0.005f;
constexpr int kMaxTries = 64;

zcoord_tag startof(const zitem* it) { return zcoord_tag{asline(it)->geom.startx, asline(it)->geom.starty}; }
zcoord_tag endof(const zitem* it) { return zcoord_tag{asline(it)->geom.endx, asline(it)->geom.endy}; }
// The differences and the root are taken in double and rounded to float once, at the end.
float dist(zcoord_tag a, zcoord_tag b) { return static_cast<float>(std::hypot(double(a.x) - b.x, double(a.y) - b.y)); }
// Tested axis by axis, so it is a little wider than dist at the corners: points 0.004 apart in
// both x and y are the same here, although dist gives about 0.0057, which is more than kSame.
bool samexy(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }
int16_t typeof_(const zitem* it) { return asline(it)->typecode; }
float lengthof(const zitem* it) { return asline(it)->geom.length; }

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

float listlen(const zitem* list) {
  float s = 0;
  for (; list != nullptr; list = list->next) s += lengthof(list);
  return s;
}

// Unit normal to the right of the direction of travel. A negative radius marks a straight item:
// one from (0,0) to (10,0) gives (0,-1), and one without length gives (0,0). On an arc the radial
// direction points right when the sweep is positive and is turned round otherwise.
zcoord_tag rightnormalat(const zitem* it, bool atstart) {
  const zgeomline& g = asline(it)->geom;
  if (g.radius < 0) {
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    return l > 0 ? zcoord_tag{(g.endy - g.starty) / l, (g.startx - g.endx) / l} : zcoord_tag{0, 0};
  }
  const zcoord_tag p = atstart ? startof(it) : endof(it);
  zcoord_tag n{(p.x - g.centrex) / g.radius, (p.y - g.centrey) / g.radius};
  if (g.sweep <= 0) n = zcoord_tag{-n.x, -n.y};
  return n;
}

// Rewrites the geometry in place and leaves type, marks and links alone. The points come by value,
// so they may be read from the very item that is being rewritten.
void makestraight(zitem* it, zcoord_tag a, zcoord_tag b) { makegeomline(&a, &b, &asline(it)->geom); }

// Gives the item the marks of an ordinary plain piece and drops its bridges; its geometry and its
// place in the list stay.
void plainpiece(zitem* it) {
  asline(it)->typecode = 103;
  asline(it)->pointage = 4;
  asline(it)->bridgeset = 0;
  setitembridges(nullptr, it);
}

// A single unlinked item that takes its attributes from the given one and its geometry from the
// circle. The caller has to free it.
zitem* fullcircle(const zitem* from, zcoord_tag c, float r) {
  zitem* it = icopyitem_impl(from);
  it->next = nullptr;
  setitembridges(nullptr, it);
  circlegeomline(&asline(it)->geom, c.x, c.y, r);
  return it;
}

// Clips a throwaway copy and measures what is left, so neither the item nor the chain it hangs in
// is touched.
float clippedlength(const zitem* loop, bool keepinside, const zitem* item) {
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  clipitemsbyloops(loop, nullptr, keepinside, false, 0, false, &copy);
  const float l = listlen(copy);
  idelitemlist_impl(&copy);
  return l;
}

// The tree is built over copies, so the list may be relinked, edited or freed while the tree is
// still being asked. An empty list gives a null tree.
zitemtree* treeofcopy(const zitem* list) {
  zitem* copy = icopyitemlist_impl(list, nullptr);
  zitemtree* tree = nullptr;
  if (copy != nullptr) treeadditems(nullptr, copy, 0, &tree);
  return tree;
}

// How much of a straight shortcut lies on the kept side of the closed loop
// (its items and a tree over copies of them: inside, or outside when
// keepinside is false), and whether a kept piece touches neither end of the
// shortcut.
float keptlength(const zitem* shortcut, const zitem* loop, zitemtree* tree, bool keepinside, bool* stray) {
  const zgeomline& g = asline(shortcut)->geom;
  const zsize_tag box = lineitembox(shortcut);
  // Positions along the shortcut at which it may change sides: its two ends and every crossing
  // with the loop. Sorted, neighbouring positions bound pieces lying wholly on one side, so
  // testing one midpoint decides a piece. With length 10, crossings at 3 and 7 and the middle
  // piece kept, the result is 4 and stray is set, because that piece touches neither end.
  std::vector<float> at{0.0f, g.length};
  for (const zitem* it = loop; it != nullptr; it = it->next) {
    if (!boxesmeet(lineitembox(it), box, 0.01f)) continue;
    int16_t count = 0;
    zcoord_tag p1{0, 0}, p2{0, 0};
    iintersect_impl(&g, &asline(it)->geom, &count, &p1, &p2);
    for (int k = 0; k < count && k < 2; ++k) {
      const zcoord_tag p = k == 0 ? p1 : p2;
      // The distance from the start serves as the position along the shortcut because the shortcut
      // is straight.
      at.push_back(dist(p, zcoord_tag{g.startx, g.starty}));
    }
  }
  std::sort(at.begin(), at.end());
  float inside = 0;
  *stray = false;
  for (size_t k = 0; k + 1 < at.size(); ++k) {
    const float a = at[k], b = at[k + 1];
    // A sliver between two nearly equal crossings has its midpoint practically on the loop, where
    // the side test says nothing useful.
    if (b - a < kSame) continue;
    zcoord_tag m{0, 0};
    ipointonline_impl(&g, (a + b) / 2, &m);
    // Only the result 1 counts as inside. When the outside is kept, a midpoint reported as lying
    // on the loop therefore counts as kept.
    if ((pointinlooptest(m, tree, kSame) == 1) != keepinside) continue;
    inside += b - a;
    if (a > kSame && b < g.length - kSame) *stray = true;
  }
  return inside;
}

// Where the shortcut crosses a neighbouring piece inside both, the corner
// between them is cut off there: the piece before ends and the shortcut
// starts at the crossing (likewise at the shortcut's end with the piece
// after).
void trimshortcutends(float reach, zitem* before, zitem* shortcut, zitem* after) {
  for (int side = 0; side < 2; ++side) {
    zitem* other = side == 0 ? before : after;
    // In a loop that has shrunk to the shortcut alone the neighbour is the shortcut itself, which
    // must not be trimmed against itself.
    if (other == nullptr || other == shortcut || other->type != ITEM_LINE) continue;
    zgeomline& sg = asline(shortcut)->geom;
    zgeomline& og = asline(other)->geom;
    const zcoord_tag joint = side == 0 ? zcoord_tag{sg.startx, sg.starty} : zcoord_tag{sg.endx, sg.endy};
    int16_t count = 0;
    zcoord_tag p1{0, 0}, p2{0, 0};
    intwithin(&sg, &og, reach, &count, &p1, &p2);
    bool found = false;
    zcoord_tag best{0, 0};
    float bestdist = 0;
    for (int k = 0; k < count && k < 2; ++k) {
      const zcoord_tag p = k == 0 ? p1 : p2;
      // The joint the two pieces share is itself a meeting point and would cut off nothing.
      if (samexy(p, joint)) continue;
      zcoord_tag foot{0, 0};
      float pos = 0, sd = 0, opos = 0, osd = 0;
      iprojpoint_impl(p, &sg, &foot, &pos, &sd);
      iprojpoint_impl(p, &og, &foot, &opos, &osd);
      // The crossing search works with a reach, so a point is taken only when it really lies on
      // both pieces, and then only when it is more than kSame away from all four ends. Neither
      // piece can shrink to nothing that way.
      if (std::fabs(sd) > kSame || std::fabs(osd) > kSame) continue;
      if (!(pos > kSame && pos < sg.length - kSame && opos > kSame && opos < og.length - kSame)) continue;
      const float dj = dist(p, joint);
      // Of two crossings the one nearer to the joint wins, which removes the smaller corner.
      if (!found || dj < bestdist) {
        found = true;
        best = p;
        bestdist = dj;
      }
    }
    if (!found) continue;
    if (side == 0) {
      // Selector 1 moves the end of a geometry and 2 its start. The length is not kept up by that
      // call, so it has to be recalculated.
      setgeomlineend(1, &best, &og);
      calcgeomlength(&og);
      makestraight(shortcut, best, zcoord_tag{sg.endx, sg.endy});
    } else {
      setgeomlineend(2, &best, &og);
      calcgeomlength(&og);
      makestraight(shortcut, zcoord_tag{sg.startx, sg.starty}, best);
    }
  }
}

}  // namespace

// Works in three stages: the loop is clipped around notches and crease ends, runs of type 103
// between the clipped places are replaced by a straight, arched or detoured shortcut, and the
// guards met on the way are bridged. The loop may be empty after clipping, in which case only the
// clean-up remains. The head pointer changes, so callers must not hold on to the old one.
void finishcounterloop(const zcountertune& t, zitemtree* source, zitem** loop) {
  if (*loop == nullptr) return;
  const float c = t.cutoffset, r = t.creaseoffset;
  flattenarcs(*loop);
  // The loop as it was before clipping, against which shortcuts are judged. The copy is turned
  // counter-clockwise when needed while the loop itself keeps its direction; positive remembers
  // that direction for choosing the kept side and for the guards.
  zitem* kept = icopyitemlist_impl(*loop, nullptr);
  const bool positive = calcchainarea(kept) > 0;
  if (!positive) reverseitemlist(&kept);
  zitemtree* kepttree = treeofcopy(kept);
  // Guards that a shortcut runs into, bridged once the walk over the runs is
  // done (the bridge rebuilds the whole loop); each with the straight
  // shortcut that reached it.
  std::vector<std::pair<zitem*, zholesec*>> bridges;
  {
    std::vector<zitem*> owned;
    for (const zcreaseloop* e = t.creaseloops; e != nullptr; e = e->next)
      if (zitem* notch = notchedoutline(t, e->crease)) owned.push_back(notch);
    for (const zitem* ce = t.creaseends; ce != nullptr; ce = ce->next) {
      if (ce->type != ITEM_LINE) continue;
      const zgeomline& g = asline(ce)->geom;
      // A negative radius adds nothing: half width 2 gives a circle of 2 for radius -1 and of 2.5
      // for radius 0.5.
      owned.push_back(fullcircle(ce, zcoord_tag{g.centrex, g.centrey}, t.halfwidth + std::max(0.0f, g.radius)));
    }
    const std::vector<const zitem*> loops(owned.begin(), owned.end());
    clipbymanyloops(loops, false, true, 82, loop);
    for (zitem* l : owned) idelitemlist_impl(&l);
  }
  // Starting the list on a piece of type 82 keeps a plain run from being split between the list's
  // end and its beginning. Relabelling short runs can change the types, hence the second rotation.
  // Without any such piece no shortcut is tried.
  if (*loop != nullptr && rotatetotype(loop, 82)) {
    relabelshortruns(*loop, 82, c / 2);
    rotatetotype(loop, 82);
    halvelongarcs(*loop, 0.3f, std::max(0.2f * c, 1e-6f));  // a zero offset still splits by sweep
    // prev is the last item already settled and it the first one still to be looked at. Whatever
    // replaces a run must leave both consistent, because the list is relinked through prev.
    for (zitem* prev = nullptr, *it = *loop; it != nullptr;) {
      if (typeof_(it) != 103) {
        prev = it;
        it = it->next;
        continue;
      }
      // The run spans first to last, and after is the item following it, null at the end of the
      // list.
      zitem* first = it;
      zitem* last = it;
      while (last->next != nullptr && typeof_(last->next) == 103) last = last->next;
      zitem* after = last->next;
      const zcoord_tag a = startof(first);
      zcoord_tag b = endof(last);
      // A run whose ends coincide has no usable chord.
      bool accept = dist(a, b) > kSame;
      zgeomline chord{};
      makegeomline(&a, &b, &chord);
      // Only a run that lies wholly to the left of its shortcut is replaced.
      auto whollyleft = [&](const zitem* upto) {
        // Only the starts of the pieces are measured against the chord; halving the long arcs
        // beforehand gives arcs more such starts.
        for (const zitem* p = first; p != upto; p = p->next) {
          zcoord_tag foot{0, 0};
          float pos = 0, sd = 0;
          iprojpoint_impl(startof(p), &chord, &foot, &pos, &sd);
          if (sd < -kSame) return false;
        }
        return true;
      };
      if (accept && !whollyleft(after)) {
        // The run is narrowed to the part from its start to the piece start
        // lying farthest to the left of the shortcut (inside its length).
        zitem* apex = nullptr;
        zitem* beforeapex = nullptr;
        float most = kSame;
        // Stops before the run's last item because each step looks at the start of the next one; p
        // is thus the new last item if its successor turns out to be the apex.
        for (zitem* p = first; p->next != after; p = p->next) {
          zcoord_tag foot{0, 0};
          float pos = 0, sd = 0;
          iprojpoint_impl(startof(p->next), &chord, &foot, &pos, &sd);
          if (pos > kSame && pos < chord.length - kSame && sd > most) {
            most = sd;
            apex = p->next;
            beforeapex = p;
          }
        }
        // The narrowed run has to pass the same test against its new chord. If it is accepted, the
        // part from the apex on is not lost: after now points there, so the walk takes it up as
        // the next run.
        accept = false;
        if (apex != nullptr) {
          last = beforeapex;
          after = apex;
          b = startof(apex);
          makegeomline(&a, &b, &chord);
          accept = dist(a, b) > kSame && whollyleft(after);
        }
      }
      zitem* shortcut = nullptr;
      if (accept) {
        shortcut = icopyitem_impl(first);
        shortcut->next = nullptr;
        makestraight(shortcut, a, b);
        bool stray = false;
        // The shortcut must keep out of the loop's own side: a run to its left
        // bounds the region it crosses, which lies outside a counter-clockwise
        // loop and inside a clockwise one.
        const float clipped = keptlength(shortcut, kept, kepttree, positive, &stray);
        // A kept part is tolerated when it reaches an end of the shortcut and makes up no more
        // than half of it. With a chord of 10, 4 at the start passes, 5.1 there fails, and any
        // counted part in the middle fails through stray.
        if (clipped > 0.5f * chord.length || stray) accept = false;
        const zsize_tag sbox = lineitembox(shortcut);
        std::vector<const zcreaseloop*> near;
        creaseloopsnear(t, sbox, 2 * t.halfwidth + t.creaseoffset, &near);
        for (const zcreaseloop* e : near) {
          if (!accept) break;
          if (e->zonetree == nullptr || !boxesmeet(e->zonetree->extent, sbox, 0.01f)) continue;
          // The length outside the zone must be practically the whole chord. Losing more than
          // kSame means that the shortcut enters the crease's zone.
          if (clippedlength(e->zone, false, shortcut) < chord.length - kSame) accept = false;
        }
      }
      if (!accept) {
        ideleteitem_impl(&shortcut);
        prev = last;
        it = after;
        continue;
      }
      // The shortcut replaces the run.
      last->next = nullptr;
      // The run is detached but not yet freed: it still bounds the region that the circles, the
      // arc and the guards are tested against.
      zitem* run = first;
      shortcut->next = after;
      if (prev == nullptr) {
        *loop = shortcut;
      } else {
        prev->next = shortcut;
      }
      // The loop is cyclic although the list is not, so the neighbour of the first item is the
      // last one and the other way round.
      trimshortcutends(r, prev != nullptr ? prev : lastof(*loop), shortcut,
                       after != nullptr ? after : (*loop != shortcut ? *loop : nullptr));
      // a2 and b2 are the ends after trimming, a and b those of the original run; they differ
      // where a corner was cut off.
      const zcoord_tag a2 = startof(shortcut), b2 = endof(shortcut);
      const float cutlength = lengthof(shortcut);
      // The run and the (possibly trimmed) shortcut back make a closed loop:
      // the region that the shortcut takes into the outline.
      zitem* closed = icopyitemlist_impl(run, nullptr);
      // Adds a straight filler only where trimming has moved an end. The order of the parts closes
      // the ring: the run from a to b, b to b2, the shortcut backwards from b2 to a2, and a2 to a.
      auto link = [&](zcoord_tag from, zcoord_tag to) {
        if (samexy(from, to)) return;
        zitem* piece = icopyitem_impl(shortcut);
        piece->next = nullptr;
        makestraight(piece, from, to);
        appenditem(&closed, piece);
      };
      link(b, b2);
      zitem* back = icopyitem_impl(shortcut);
      back->next = nullptr;
      reverselineitem(back);
      appenditem(&closed, back);
      link(a2, a);
      zitemtree* closedtree = treeofcopy(closed);
      // Taken before the shortcut is bent or detoured, because the bridging later needs it
      // straight.
      zitem* chordcopy = icopyitem_impl(shortcut);
      chordcopy->next = nullptr;
      // Crease ends whose centres the shortcut would take in are gone round.
      std::vector<zcirclerec> circles;
      for (const zitem* ce = t.creaseends; ce != nullptr && closedtree != nullptr; ce = ce->next) {
        if (ce->type != ITEM_LINE) continue;
        const zgeomline& g = asline(ce)->geom;
        const zcoord_tag cc{g.centrex, g.centrey};
        if (pointinlooptest(cc, closedtree, kSame) == 1)
          circles.push_back(zcirclerec{cc, t.halfwidth + std::max(0.0f, g.radius)});
      }
      // Going round crease ends takes precedence over the arc, and may turn the shortcut into
      // several items linked before after. Cuts shorter than 1.4 times the cut offset stay
      // straight.
      if (!circles.empty()) {
        detouraroundpoints(shortcut, circles.data(), static_cast<int>(circles.size()));
      } else if (cutlength >= 1.4f * c) {
        // Starts with the largest bulge allowed and flattens it step by step until the arc stays
        // within the region. With length 10, addoffset 2 and r 1 it tries 2, 1.95, 1.9 and so on.
        // If no try succeeds, the straight shortcut stands.
        float d = std::min(0.35f * cutlength, t.addoffset);
        for (int k = 0; k < kMaxTries && d > kSame; ++k) {
          const zcoord_tag m{(a2.x + b2.x) / 2, (a2.y + b2.y) / 2};
          const zcoord_tag u{(b2.x - a2.x) / cutlength, (b2.y - a2.y) / cutlength};
          // The point d to the left of the chord's middle, the side on which the replaced run
          // lies. From (0,0) to (10,0) with d = 2 it is (5,2).
          const zcoord_tag pm{m.x - d * u.y, m.y + d * u.x};
          zgeomline arc{};
          arc3points(&a2, &pm, &b2, &arc);
          zitem* test = icopyitem_impl(shortcut);
          test->next = nullptr;
          asline(test)->geom = arc;
          // What of the arc leaves the region between the shortcut and the
          // replaced run is lost.
          const float lost = clippedlength(closed, false, test);
          ideleteitem_impl(&test);
          // A little loss, up to a tenth of the crease offset, is accepted; the first and
          // therefore most curved arc that meets this is used.
          if (lost <= 0.1f * r) {
            asline(shortcut)->geom = arc;
            break;
          }
          if (0.05f * r > d) {
            d = 0;
            break;
          }
          d -= 0.05f * r;
        }
      }
      // A guard outside the region taken in that the new pieces run into is
      // bridged. Guards belong to counter-clockwise loops only, and the
      // bridge leaves the loop counter-clockwise.
      if (positive && source != nullptr && closedtree != nullptr) {
        for (zholesec* g = t.guardloops; g != nullptr; g = g->next) {
          if (g->depth != 0 || g->items == nullptr) continue;
          bool queued = false;
          // A guard is bridged at most once per loop, with the first shortcut that reached it.
          for (const auto& q : bridges) queued = queued || q.second == g;
          if (queued) continue;
          bool enclosed = true;
          // Judged by the starts of the guard's items alone; a guard with every start inside the
          // region has been taken in whole and needs no bridge.
          for (const zitem* gi = g->items; gi != nullptr && enclosed; gi = gi->next)
            enclosed = pointinlooptest(startof(gi), closedtree, kSame) == 1;
          if (enclosed) continue;
          zitem* pieces = nullptr;
          // Only the new pieces are copied, since the detour may have made more than one and the
          // clipping consumes what it is given.
          for (const zitem* p = shortcut; p != nullptr && p != after; p = p->next) {
            zitem* cp = icopyitem_impl(p);
            cp->next = nullptr;
            appenditem(&pieces, cp);
          }
          clipitemsbyloops(g->items, nullptr, true, false, 0, false, &pieces);
          const bool touches = listlen(pieces) > kSame;
          idelitemlist_impl(&pieces);
          if (!touches) continue;
          zitem* z = icopyitem_impl(chordcopy);
          z->next = nullptr;
          // The queue owns the straight copy from here on; it is freed after the bridging.
          bridges.emplace_back(z, g);
        }
      }
      ideleteitem_impl(&chordcopy);
      ideletetree_impl(&closedtree);
      idelitemlist_impl(&closed);
      idelitemlist_impl(&run);
      // The replacement may be several items long, so its last one is searched for: the list's
      // tail when nothing follows, otherwise the item linked to after. Resuming behind it keeps
      // the new pieces from being treated as a run again.
      prev = lastof(shortcut);
      if (prev->next != after) prev = shortcut;
      while (prev->next != after && prev->next != nullptr) prev = prev->next;
      it = after;
    }
  }
  for (auto& q : bridges) {
    // Depth and loop are looked at afresh for each entry, since each bridge works on the loop that
    // the one before it left behind.
    if (q.second->depth == 0 && *loop != nullptr) guardbridge(t, source, q.first, q.second, loop);
    ideleteitem_impl(&q.first);
  }
  // Everything except channel pieces becomes plain again, which also removes the type 82 marks
  // used above.
  for (zitem* it = *loop; it != nullptr; it = it->next)
    if (typeof_(it) != 102) plainpiece(it);
  idelitemlist_impl(&kept);
  ideletetree_impl(&kepttree);
}

namespace {

// Tells whether a point on the arc's circle lies within its sweep, by turning the angle from the
// arc's start into the sweep's direction. For a start at 0 and a sweep of -90 degrees, a point at
// -10 stays -10 and is on the arc, while one at +10 becomes -350 and is not.
bool onarc(const zgeomline& g, zcoord_tag p) {
  const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  double a = std::atan2(p.y - g.centrey, p.x - g.centrex) - a0;
  if (g.sweep >= 0) {
    while (a < 0) a += 2 * M_PI;
    while (a >= 2 * M_PI) a -= 2 * M_PI;
    return a <= g.sweep;
  }
  while (a > 0) a -= 2 * M_PI;
  while (a <= -2 * M_PI) a += 2 * M_PI;
  return a >= g.sweep;
}

// Crossings of the ray from p towards +x with the tree's items.
void raycount(const zitemtree* n, zcoord_tag p, int* count) {
  if (n == nullptr) return;
  // A box above, below or wholly to the left of the point cannot be met by the ray, so its whole
  // branch is skipped.
  if (n->extent.ymin > p.y || n->extent.ymax < p.y || n->extent.xmax < p.x) return;
  if (n->kind == TREE_LEAF) {
    if (n->item == nullptr || n->item->type != ITEM_LINE) return;
    const zgeomline& g = asline(n->item)->geom;
    if (g.radius < 0) {
      // An end exactly at the ray's height counts as not above it. A corner passed through is thus
      // counted once and a corner merely touched zero or two times, which keeps the parity right.
      // Level items are not counted either, so the division below cannot be by zero.
      if ((g.starty > p.y) != (g.endy > p.y)) {
        const float x = g.startx + (p.y - g.starty) * (g.endx - g.startx) / (g.endy - g.starty);
        if (x > p.x) ++*count;
      }
      return;
    }
    const float dy = p.y - g.centrey;
    // A ray that just touches the top or bottom of the circle does not change sides and is not
    // counted.
    if (std::fabs(dy) >= g.radius) return;
    const float dx = std::sqrt(g.radius * g.radius - dy * dy);
    for (float x : {g.centrex - dx, g.centrex + dx})
      if (x > p.x && onarc(g, zcoord_tag{x, p.y})) ++*count;
    return;
  }
  if (n->kind == TREE_INCLUDE) return;
  raycount(n->left, p, count);
  raycount(n->right, p, count);
}

// Collects, unsorted, the distances from the start of g at which it meets the tree's items.
// Branches whose box misses that of the probe are skipped.
void crossingsalong(const zitemtree* n, const zgeomline& g, const zsize_tag& box, std::vector<float>* at) {
  if (n == nullptr) return;
  if (n->extent.xmin > box.xmax || n->extent.xmax < box.xmin || n->extent.ymin > box.ymax || n->extent.ymax < box.ymin)
    return;
  if (n->kind == TREE_LEAF) {
    if (n->item == nullptr || n->item->type != ITEM_LINE) return;
    int16_t count = 0;
    zcoord_tag p1{0, 0}, p2{0, 0};
    iintersect_impl(&g, &asline(n->item)->geom, &count, &p1, &p2);
    for (int k = 0; k < count && k < 2; ++k) at->push_back(dist(k == 0 ? p1 : p2, zcoord_tag{g.startx, g.starty}));
    return;
  }
  if (n->kind == TREE_INCLUDE) return;
  crossingsalong(n->left, g, box, at);
  crossingsalong(n->right, g, box, at);
}

// The length of the straight probe lying outside the tree's closed loops;
// the tree is only read.
float outsidelength(zitemtree* tree, zcoord_tag a, zcoord_tag b) {
  // Without a tree there is nothing to lie outside of, and the answer is 0 rather than the full
  // length.
  if (tree == nullptr) return 0;
  zgeomline g{};
  makegeomline(&a, &b, &g);
  const zsize_tag box{std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
  std::vector<float> at{0.0f, g.length};
  crossingsalong(tree, g, box, &at);
  std::sort(at.begin(), at.end());
  float out = 0;
  for (size_t k = 0; k + 1 < at.size(); ++k) {
    if (at[k + 1] - at[k] < kSame) continue;
    zcoord_tag m{0, 0};
    ipointonline_impl(&g, (at[k] + at[k + 1]) / 2, &m);
    int count = 0;
    raycount(tree, m, &count);
    // An even number of crossings means outside. On a probe of length 10 that leaves the loop at
    // 4, the midpoint 2 gives an odd count and 7 an even one, so 6 is returned.
    if (count % 2 == 0) out += at[k + 1] - at[k];
  }
  return out;
}

}  // namespace

namespace {

zcoord_tag unitv(zcoord_tag v) {
  const float l = std::hypot(v.x, v.y);
  return l > 1e-9f ? zcoord_tag{v.x / l, v.y / l} : zcoord_tag{0, 0};
}

// The right normal turned a quarter to the left is the direction of travel, for straight items and
// for arcs of either sense.
zcoord_tag tangentat(const zitem* it, bool atstart) {
  const zcoord_tag n = rightnormalat(it, atstart);
  return zcoord_tag{-n.y, n.x};
}

// The entries of the plain stretches that follow channel pieces shaped:
// a stretch that wanders past the channel's end is short-cut to where it
// leaves, the shortcut kept inside the cut outline or turned square to the
// channel, and its joint with the rest rounded.
void shapechannelentries(const zcountertune& t, zitemtree* guard, int side, zitem* loop) {
  const float v = t.halfwidth, c = t.cutoffset;
  for (zitem* k = loop; k != nullptr && k->next != nullptr; k = k->next) {
    if (typeof_(k) != 102 || typeof_(k->next) == 102) continue;
    zitem* first = k->next;
    std::vector<zitem*> st;
    // A stretch ends at the next channel piece or at the end of the list. The loop must therefore
    // start on a channel piece, or a stretch running across the list's end would be seen as two.
    for (zitem* it = first; it != nullptr && typeof_(it) != 102; it = it->next) st.push_back(it);
    if (st.size() < 2) continue;
    const zcoord_tag s0 = startof(first), s1 = endof(st.back());
    const float bl = dist(s0, s1);
    float cl = 0;
    for (const zitem* it : st) cl += lengthof(it);
    // The direction in which the channel leaves and the point where it does; both decide what lies
    // beyond or behind its end.
    const zcoord_tag kd = tangentat(k, false), ke = endof(k);
    const float back = std::min(0.4f * bl, 0.25f * c);
    // Indices into the stretch: lastdetour is the last piece ending close to the start again,
    // detourafter the same but after a candidate had been found, candidate the piece starting past
    // the channel's end, and nearback a looser form of lastdetour. -1 means none.
    int lastdetour = -1, candidate = -1, detourafter = -1, nearback = -1;
    float walked = 0;
    bool stop = false;
    for (size_t i = 0; i < st.size(); ++i) {
      if (dist(endof(st[i]), s0) <= back) {
        lastdetour = static_cast<int>(i);
        if (candidate >= 0) detourafter = static_cast<int>(i);
      }
      if (dist(endof(st[i]), s0) <= 0.25f * bl) nearback = static_cast<int>(i);
      // walked is the length before piece i. In a stretch of length 10 the first candidate may be
      // found while walked is below 7, but a later piece replaces it only below 5. One that lies
      // beyond by more than 0.8 of the half width ends the search.
      if (!stop && walked < 0.7f * cl && (candidate < 0 || walked < 0.5f * cl)) {
        const zcoord_tag p = startof(st[i]);
        const float beyond = (p.x - ke.x) * kd.x + (p.y - ke.y) * kd.y;
        if (beyond > 0) {
          candidate = static_cast<int>(i);
          if (beyond > 0.8f * v) stop = true;
        }
      }
      walked += lengthof(st[i]);
    }
    // The index of the first piece to stay; those before it are replaced. Coming back to the start
    // after a candidate weighs most, then the candidate itself, then any return to the start, and
    // failing all that only the first piece is replaced.
    int cut = -1;
    if (detourafter >= 0 && lastdetour + 1 < static_cast<int>(st.size())) {
      cut = lastdetour + 1;
    } else if (candidate >= 0) {
      cut = candidate;
    } else if (lastdetour >= 0 && lastdetour + 1 < static_cast<int>(st.size())) {
      cut = lastdetour + 1;
    } else {
      cut = 1;
    }
    if (cut <= 0 || cut >= static_cast<int>(st.size())) continue;
    zitem* cutitem = st[static_cast<size_t>(cut)];
    zcoord_tag end = startof(cutitem);
    bool turned = false;
    // The probe runs to the end of the piece that stays, not to its start, so it also covers the
    // way the outline takes next.
    const float out = outsidelength(guard, s0, endof(cutitem));
    const float len = dist(s0, end);
    if (out > kSame && guard != nullptr) {
      // The shortcut leaves the cut outline and is aimed along the channel instead, with a
      // sideways share of 0.35. With length 10 along +x it goes to (10,3.5) from the origin for
      // side 0 and to (10,-3.5) for side 1, since the second pass sees the loop reversed.
      const float sgn = side == 0 ? 1.0f : -1.0f;
      end = zcoord_tag{s0.x + len * kd.x - sgn * 0.35f * len * kd.y, s0.y + len * kd.y + sgn * 0.35f * len * kd.x};
      // The target lies behind the channel's end, so the shortcut is set square to the channel, on
      // the side to which the outline goes on, and made at least half a cut offset long.
      turned = true;
    } else if ((end.x - s0.x) * kd.x + (end.y - s0.y) * kd.y < 0) {
      const zcoord_tag nx = cutitem->next != nullptr ? endof(cutitem) : end;
      const float cross = kd.x * (nx.y - s0.y) - kd.y * (nx.x - s0.x);
      const zcoord_tag sq = cross >= 0 ? zcoord_tag{-kd.y, kd.x} : zcoord_tag{kd.y, -kd.x};
      const float l = std::max(len, 0.5f * c);
      end = zcoord_tag{s0.x + l * sq.x, s0.y + l * sq.y};
      turned = true;
      if (candidate < 0 && nearback > cut) cut = nearback + 1 < static_cast<int>(st.size()) ? nearback + 1 : cut;
      cutitem = st[static_cast<size_t>(cut)];
    }
    // The first item becomes the shortcut; the items up to the cut go.
    zitem* gone = first->next;
    // The pieces between the shortcut and the cut are unlinked as one chain before they are freed,
    // so that the chain's last link does not drag the rest of the loop along.
    if (gone != cutitem) {
      zitem* it = gone;
      while (it->next != cutitem) it = it->next;
      it->next = nullptr;
      idelitemlist_impl(&gone);
    }
    first->next = cutitem;
    makestraight(first, s0, end);
    makestraight(cutitem, end, endof(cutitem));
    // The joint between the shortcut and the item after it.
    const float d = std::min(lengthof(first), lengthof(cutitem));
    if (!(d > kSame)) continue;
    const zcoord_tag j = end;
    const zcoord_tag u1 = unitv(zcoord_tag{j.x - s0.x, j.y - s0.y});
    const zcoord_tag u2 = unitv(zcoord_tag{endof(cutitem).x - j.x, endof(cutitem).y - j.y});
    const zcoord_tag t1{j.x - d * u1.x, j.y - d * u1.y}, t2{j.x + d * u2.x, j.y + d * u2.y};
    const float theta = static_cast<float>(std::atan2(u1.x * u2.y - u1.y * u2.x, u1.x * u2.x + u1.y * u2.y));
    // An arc touching both sides at distance d from the corner has the radius d / tan(theta / 2):
    // a right-angled turn with d = 2 gives 2. For an almost straight passage a huge value stands
    // in for the division.
    const float radius = std::fabs(theta) > 1e-4f ? d * std::fabs(1 / std::tan(theta / 2)) : 1e10f;
    // A turned shortcut is rounded at any radius; otherwise only a bend of at least 0.1 with a
    // radius of at least 1.5 half widths is rounded, and the rest gets a straight bevel.
    const bool arc = turned || (std::fabs(theta) >= 0.1f && radius >= 1.5f * v);
    const bool firstshorter = lengthof(first) <= lengthof(cutitem);
    zitem* joint = firstshorter ? first : cutitem;
    if (firstshorter) {
      // The shortcut is the joint piece; it starts at s0 = t1 already.
      makestraight(cutitem, t2, endof(cutitem));
    } else {
      makestraight(first, s0, t1);
    }
    zgeomline& g = asline(joint)->geom;
    if (arc && std::fabs(theta) > 1e-3f) {
      // The centre lies on the side of the turn: left of the shortcut for a positive theta, right
      // for a negative one.
      const zcoord_tag n1 = theta > 0 ? zcoord_tag{-u1.y, u1.x} : zcoord_tag{u1.y, -u1.x};
      const zcoord_tag centre{t1.x + radius * n1.x, t1.y + radius * n1.y};
      g.startx = t1.x;
      g.starty = t1.y;
      g.endx = t2.x;
      g.endy = t2.y;
      g.centrex = centre.x;
      g.centrey = centre.y;
      g.radius = radius;
      g.sweep = theta;
      g.length = std::fabs(theta) * radius;
      fixarccentre(&g);
    } else {
      makegeomline(&t1, &t2, &g);
    }
    // Two items of equal length leave nothing of the longer one.
    if (firstshorter && lengthof(cutitem) < kSame) {
      first->next = cutitem->next;
      cutitem->next = nullptr;
      ideleteitem_impl(&cutitem);
    } else if (!firstshorter && lengthof(first) < kSame) {
      // The joint was built in cutitem here, so the channel piece is linked straight to it and the
      // emptied shortcut goes.
      k->next = cutitem;
      first->next = nullptr;
      ideleteitem_impl(&first);
    }
  }
}

}  // namespace

// Replaces marked channel stretches of the loop by the runs that fit them, then splits the plain
// pieces and shapes both ends of each plain stretch. The runs are copied and stay with the caller.
// A loop without plain pieces is either left as it is or, when relabelling has made it all
// channel, freed and set to null.
void insertcounterruns(const zcountertune& t, zitemtree* guard, zcounterrun* runs, zitem** loop) {
  if (*loop == nullptr || !rotatetotype(loop, 103)) return;
  relabelshortruns(*loop, 102, 0.9f * t.taperallow);
  spreadrunmark(*loop);
  bool onlychannel = true;
  for (const zitem* it = *loop; it != nullptr; it = it->next)
    if (typeof_(it) != 102) onlychannel = false;
  if (onlychannel) {
    idelitemlist_impl(loop);
    return;
  }
  // The farthest a run's ends may lie from those of a stretch. Half width 2, cut offset 4 and
  // peroff 5 give max(12, 5.5) = 12.
  const float reach = std::max(5 * t.halfwidth + 0.5f * t.cutoffset, 1.1f * t.peroff);
  std::vector<zitem*> ring;
  for (zitem* it = *loop; it != nullptr; it = it->next) ring.push_back(it);
  // The stretches of pointage-3 channel items, as index ranges of the ring.
  struct zspan {
    size_t from, to;  // [from, to]
  };
  std::vector<zspan> spans;
  const size_t n = ring.size();
  // Both marks are required: channel pieces with another pointage do not belong to a stretch that
  // can be replaced.
  auto marked = [&](size_t k) { return typeof_(ring[k]) == 102 && asline(ring[k])->pointage == 3; };
  for (size_t k = 0; k < n; ++k) {
    if (!marked(k) || (k > 0 && marked(k - 1))) continue;
    size_t e = k;
    while (e + 1 < n && marked(e + 1)) ++e;
    spans.push_back(zspan{k, e});
  }
  // Without a stretch to replace or a run to put there the loop is still
  // split and its channel entries shaped.
  if (runs == nullptr) spans.clear();
  std::vector<uint8_t> used(spans.size(), 0);
  struct zplace {
    size_t first, last;  // spans replaced
    const zcounterrun* run;
    int kind;
  };
  std::vector<zplace> places;
  // A run must start near the start of this stretch and may end near the end of this one, the next
  // or the one after that; kind says how many stretches it covers.
  for (size_t s = 0; s < spans.size(); ++s) {
    if (used[s]) continue;
    const zcoord_tag p = startof(ring[spans[s].from]);
    const zcoord_tag e1 = endof(ring[spans[s].to]);
    // The indices wrap round. With fewer than three stretches the later ends fall back on e1, and
    // the comparison below then rules those kinds out.
    const size_t s2 = (s + 1) % spans.size(), s3 = (s + 2) % spans.size();
    const zcoord_tag e2 = endof(ring[spans[s2].to]);
    const zcoord_tag e3 = spans.size() > 2 ? endof(ring[spans[s3].to]) : e1;
    const zcounterrun* best = nullptr;
    int bestkind = 0;
    float bestscore = 1e30f;
    for (const zcounterrun* r = runs; r != nullptr; r = r->next) {
      if (r->first == nullptr || dist(startof(r->first), p) > reach) continue;
      const float lr = listlen(r->items);
      const zcoord_tag x = startof(r->lastrev);
      const float m1 = dist(x, e1);
      // Covering more stretches is favoured by a share of the run's length: with a length of 20,
      // an end 5 from the second stretch scores 5 - 4 = 1 and beats one 3 from the first.
      const float m2 = samexy(e2, e1) ? 1e10f : dist(x, e2) - 0.2f * lr;
      const float m3 = samexy(e3, e1) ? 1e10f : dist(x, e3) - 0.4f * lr;
      int kind = 1;
      float m = m1;
      if (m2 < m) {
        kind = 2;
        m = m2;
      }
      if (m3 < m1 && m3 < m2) {
        kind = 3;
        m = m3;
      }
      if (!(m < reach)) continue;
      const float score = m + dist(startof(r->first), p);
      if (score < bestscore) {
        bestscore = score;
        best = r;
        bestkind = kind;
      }
    }
    if (best == nullptr) continue;
    // No more stretches can be covered than there are. The loop below also stops at a stretch
    // already used or wrapped round to the front, so the replaced ranges are ascending and do not
    // overlap.
    const size_t extra = std::min<size_t>(static_cast<size_t>(bestkind - 1), spans.size() - 1);
    size_t lastspan = s;
    for (size_t k = 1; k <= extra; ++k) {
      const size_t q = (s + k) % spans.size();
      if (used[q] || q < s) break;
      lastspan = q;
    }
    for (size_t k = s; k <= lastspan; ++k) used[k] = 1;
    places.push_back(zplace{spans[s].from, spans[lastspan].to, best, bestkind});
  }
  // Rebuild the ring with the runs in place of their stretches.
  zitem* out = nullptr;
  zitem* outtail = nullptr;
  // Everything from the first to the last index of a place goes, including plain pieces between
  // the stretches it covers.
  std::vector<uint8_t> drop(n, 0);
  std::vector<const zplace*> at(n, nullptr);
  for (const zplace& pl : places) {
    for (size_t k = pl.first; k <= pl.last; ++k) drop[k] = 1;
    // Points into places, which must not grow from here on.
    at[pl.first] = &pl;
  }
  for (size_t k = 0; k < n; ++k) {
    ring[k]->next = nullptr;
    if (at[k] != nullptr) {
      const zplace& pl = *at[k];
      // Copied rather than moved, because the same run may be chosen for more than one stretch.
      zitem* copy = icopyitemlist_impl(pl.run->items, nullptr);
      for (zitem* it = copy; it != nullptr; it = it->next) {
        asline(it)->typecode = 102;
        asline(it)->pointage = 3;
      }
      const zcoord_tag s = startof(copy), e = endof(lastof(copy));
      // Where the plain piece before the run will end and the one after it will start.
      zcoord_tag sp{0, 0}, ep{0, 0};
      // A hairpin that replaces one stretch leaves its gaps on its chord.
      const bool chordgaps = pl.run->hairpin != 0 && pl.kind == 1;
      // With a chord of 20 and peroff 3 the gaps end at 3 and 17; a chord of 6 or less has no room
      // for two gaps, and both meet in its middle.
      if (chordgaps && dist(s, e) <= 2 * t.peroff) {
        sp = ep = zcoord_tag{(s.x + e.x) / 2, (s.y + e.y) / 2};
      } else if (chordgaps) {
        const float l = dist(s, e);
        const zcoord_tag u{(e.x - s.x) / l, (e.y - s.y) / l};
        sp = zcoord_tag{s.x + t.peroff * u.x, s.y + t.peroff * u.y};
        ep = zcoord_tag{e.x - t.peroff * u.x, e.y - t.peroff * u.y};
      } else {
        // Otherwise each gap is set off at peroff along the right normal of the run's own end.
        const zcoord_tag ns = rightnormalat(copy, true), ne = rightnormalat(lastof(copy), false);
        sp = zcoord_tag{s.x + t.peroff * ns.x, s.y + t.peroff * ns.y};
        ep = zcoord_tag{e.x + t.peroff * ne.x, e.y + t.peroff * ne.y};
      }
      const size_t prevk = (pl.first + n - 1) % n, nextk = (pl.last + 1) % n;
      // A dropped neighbour must not be touched: it may already have been freed earlier in this
      // loop. One that stays becomes a straight piece up to the gap.
      if (!drop[prevk]) makestraight(ring[prevk], startof(ring[prevk]), sp);
      if (outtail == nullptr) {
        out = copy;
      } else {
        outtail->next = copy;
      }
      outtail = lastof(copy);
      if (!drop[nextk]) makestraight(ring[nextk], ep, endof(ring[nextk]));
    }
    if (drop[k]) {
      zitem* gone = ring[k];
      ideleteitem_impl(&gone);
      continue;
    }
    appenditemtail(ring[k], &out, &outtail);
  }
  *loop = out;
  for (zitem* it = *loop; it != nullptr; it = it->next) asline(it)->itemnum = 0;
  splitlong103(*loop, 0.5f * t.cutoffset);
  splitlong103(*loop, 0.25f * t.cutoffset);
  // Shaping handles the plain stretch behind a channel piece, so the loop is reversed to reach the
  // stretches' other ends. The last reversal stands outside the condition, which restores the
  // direction in any case.
  if (rotatetotype(loop, 102)) {
    shapechannelentries(t, guard, 0, *loop);
    reverseitemlist(loop);
    if (rotatetotype(loop, 102)) shapechannelentries(t, guard, 1, *loop);
    reverseitemlist(loop);
  }
}

// Joins the zones of all crease loops into one list of outlines, owned by the caller; null when
// there is no zone.
zitem* makecreaseguards(const zcountertune& t) {
  zloopentry* entries = nullptr;
  zloopentry** tail = &entries;
  for (const zcreaseloop* e = t.creaseloops; e != nullptr; e = e->next) {
    zitem* copy = icopyitemlist_impl(e->zone, nullptr);
    if (copy == nullptr) continue;
    const zgeomline& g = asline(e->crease)->geom;
    if (g.radius < 0) {
      const double dx = g.endx - g.startx, dy = g.endy - g.starty;
      // A crease without length has no direction and is taken as upright.
      double a = std::hypot(dx, dy) < 1e-6 ? M_PI / 2 : std::atan2(dy, dx);
      if (a < 0) a += 2 * M_PI;
      double d = a - t.grainangle;
      while (d > M_PI) d -= 2 * M_PI;
      while (d <= -M_PI) d += 2 * M_PI;
      // Folds the difference to between 0 and a quarter turn, since a crease has no sense of
      // direction: 3.0 against a grain of 0.1 gives 2.9 and then about 0.24. Creases closer to the
      // grain than wgal get their zone offset by -0.03.
      d = std::fabs(d);
      if (d > M_PI / 2) d = M_PI - d;
      if (d < t.wgal) {
        zitem* shrunk = nullptr;
        offsetloops(0, 0, -0.03f, copy, &shrunk);
        // When the offset leaves nothing, the zone is used unchanged.
        if (shrunk != nullptr) {
          idelitemlist_impl(&copy);
          copy = shrunk;
        }
      }
    }
    *tail = new zloopentry{copy, nullptr, nullptr};
    tail = &(*tail)->next;
  }
  if (entries == nullptr) return nullptr;
  zholesec* combined = nullptr;
  int16_t count = 0;
  unionloops(entries, false, true, false, false, false, &combined, &count);
  zitem* out = nullptr;
  while (combined != nullptr) {
    zholesec* rec = combined;
    combined = rec->next;
    rec->next = nullptr;
    // The result may be held in a tree instead of a list; its items are taken out before the tree
    // is released.
    if (rec->tree != nullptr) {
      zitem* items = nullptr;
      gettreeitems(rec->tree, &items);
      releasetree(&rec->tree);
      rec->items = items;
    }
    iappitemlist_impl(rec->items, &out);
    // The items now belong to the output and must not go with the record.
    rec->items = nullptr;
    freeloop(&rec);
  }
  return out;
}

namespace {

// True as soon as one start, middle or end of the chain is not outside, so partly inside or merely
// touching is enough. An empty chain gives false.
bool chaininsideloops(const zitem* chain, zitemtree* tree) {
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (pointinlooptest(startof(it), tree, kSame) != 2) return true;
    zcoord_tag m{0, 0};
    igetmidpt_impl(it, &m);
    if (pointinlooptest(m, tree, kSame) != 2) return true;
    if (it->next == nullptr) return pointinlooptest(endof(it), tree, kSame) != 2;
  }
  return false;
}

// Closes the gaps between plain and channel pieces by stretching the channel piece, which becomes
// straight, to the plain one. With peroff 3 a gap of 2 is closed and one of 4 stays. The pair of
// last and first item is included.
void snapchannelgaps(const zcountertune& t, zitem* loop) {
  std::vector<zitem*> ring;
  for (zitem* it = loop; it != nullptr; it = it->next) ring.push_back(it);
  const size_t n = ring.size();
  for (size_t k = 0; k < n && n > 1; ++k) {
    zitem* a = ring[k];
    zitem* b = ring[(k + 1) % n];
    const float gap = dist(endof(a), startof(b));
    if (gap < kSame || gap > t.peroff + kSame) continue;
    if (typeof_(a) == 103 && typeof_(b) == 102) makestraight(b, endof(a), endof(b));
    else if (typeof_(a) == 102 && typeof_(b) == 103) makestraight(a, startof(a), startof(b));
  }
}

// Owns its items until linkchannelgaps has filled the gaps and frees them.
struct zchain {
  zitem* items;
  zcoord_tag start, end;
};

void keepchain(zitem* chain, std::vector<zchain>* out) {
  if (chain == nullptr) return;
  const zcoord_tag s = startof(chain), e = endof(lastof(chain));
  // Takes over the chain and drops one that nearly closes on itself, as it cannot span a gap: with
  // length 40, ends 4 or less apart are too close.
  if (dist(s, e) <= 0.1f * listlen(chain)) {
    idelitemlist_impl(&chain);
    return;
  }
  for (zitem* it = chain; it != nullptr; it = it->next) plainpiece(it);
  out->insert(out->begin(), zchain{chain, s, e});
}

// Moves channel stretches from the loop into the result and closes the gaps they leave with pieces
// of the guard outlines. With nocreaseends set nothing is moved, and the channel pieces simply
// become plain.
void linkchannelgaps(const zcountertune& t, const zitem* guards, int mode, zitem** loop, zitem** result) {
  if (t.nocreaseends != 0) {
    for (zitem* it = *loop; it != nullptr; it = it->next) plainpiece(it);
    return;
  }
  std::vector<zchain> chains;
  {
    // The guards are clipped by a copy with its gaps closed, since a clipping loop has to be
    // closed; the loop itself keeps its gaps.
    zitem* snapped = icopyitemlist_impl(*loop, nullptr);
    snapchannelgaps(t, snapped);
    zitem* pieces = icopyitemlist_impl(guards, nullptr);
    clipitemsbyloops(snapped, nullptr, mode == 1, false, 0, false, &pieces);
    idelitemlist_impl(&snapped);
    while (pieces != nullptr) {
      zitem* head = pieces;
      zitem* tail = head;
      while (tail->next != nullptr && samexy(endof(tail), startof(tail->next))) tail = tail->next;
      pieces = tail->next;
      tail->next = nullptr;
      keepchain(head, &chains);
    }
  }
  // The largest sum of the two end distances at which a chain still fits: half width 2 and peroff
  // 1 give 3.6.
  const float limit = std::max(1.8f * t.halfwidth, 2.1f * t.peroff);
  zitem* longest = nullptr;
  zitem* out = nullptr;
  zitem* outtail = nullptr;
  zitem* restail = lastof(*result);
  zitem* rest = *loop;
  *loop = nullptr;
  std::vector<zitem*> items;
  for (zitem* it = rest; it != nullptr; it = it->next) items.push_back(it);
  const size_t n = items.size();
  for (size_t k = 0; k < n;) {
    const bool channel = typeof_(items[k]) == 102;
    size_t e = k;
    while (e + 1 < n && (typeof_(items[e + 1]) == 102) == channel) ++e;
    // A channel stretch whose last item has pointage 2 stays in the loop along with the plain
    // ones.
    const bool take = channel && asline(items[e])->pointage != 2;
    if (!take) {
      for (size_t q = k; q <= e; ++q) {
        items[q]->next = nullptr;
        appenditemtail(items[q], &out, &outtail);
      }
      k = e + 1;
      continue;
    }
    // The gap's ends are those of the neighbouring stretches, taken round the loop's end where
    // needed. Moving items has changed only their links, so their geometry can still be read.
    const zcoord_tag before = k > 0 ? endof(items[k - 1]) : endof(items[n - 1]);
    const zcoord_tag after = e + 1 < n ? startof(items[e + 1]) : startof(items[0]);
    for (size_t q = k; q <= e; ++q) {
      items[q]->next = nullptr;
      appenditemtail(items[q], result, &restail);
    }
    if (!samexy(before, after)) {
      // The guard outlines may run either way round: a chain fits in the
      // sense that brings its ends to the gap's ends.
      const zchain* best = nullptr;
      bool flip = false;
      float score = 1e30f;
      for (const zchain& c : chains) {
        const float s = dist(before, c.start) + dist(after, c.end);
        const float r = dist(before, c.end) + dist(after, c.start);
        if (s < score) {
          score = s;
          best = &c;
          flip = false;
        }
        if (r < score) {
          score = r;
          best = &c;
          flip = true;
        }
      }
      // Without a chain that fits, the gap stays open. The chain is copied because it may fit
      // another gap as well.
      if (best != nullptr && score < limit) {
        zitem* copy = icopyitemlist_impl(best->items, nullptr);
        if (flip) reverseitemlist(&copy);
        zgeomline& g0 = asline(copy)->geom;
        // The chain ends only near the gap, so its outer ends are moved exactly onto the
        // neighbours to make the outline continuous.
        setgeomlineend(2, &before, &g0);
        calcgeomlength(&g0);
        zgeomline& g1 = asline(lastof(copy))->geom;
        setgeomlineend(1, &after, &g1);
        calcgeomlength(&g1);
        for (zitem* it = copy; it != nullptr; it = it->next) {
          zgeomline& g = asline(it)->geom;
          // An arc of more than three quarters of a turn is replaced by its chord: a sweep of 5 is
          // over the limit of about 4.71.
          if (std::fabs(g.sweep) > 1.5f * 3.14159265f) makestraight(it, startof(it), endof(it));
          if (longest == nullptr || lengthof(it) > lengthof(longest)) longest = it;
        }
        for (zitem* it = copy; it != nullptr;) {
          zitem* next = it->next;
          it->next = nullptr;
          appenditemtail(it, &out, &outtail);
          it = next;
        }
      }
    }
    k = e + 1;
  }
  for (zchain& c : chains) idelitemlist_impl(&c.items);
  *loop = out;
  if (longest != nullptr && *loop != nullptr) splitatmidstart(longest, loop);
}

}  // namespace

// Consumes all loops of both vectors: negatives are merged into a positive or freed, positives are
// moved to the result or freed, and both vectors end up empty. The tabs pass into the result too,
// while creases and guards are only copied.
void assemblecounteroutline(const zcountertune& t, const zitem* creases, zitemtree* cuts, zitemtree* guard,
                            const zitem* guards, std::vector<zitem*>* negatives, std::vector<zitem*>* positives,
                            zitem* tabs, zitem** result) {
  // For negatives 1 means reached by a longer negative. For positives 0 is untouched, 1 is reached
  // by a longer negative and to be dropped, and 2 is merged with a negative.
  std::vector<int> negmark(negatives->size(), 0), posmark(positives->size(), 0);
  for (size_t a = 0; a < negatives->size(); ++a) {
    zitem* la = (*negatives)[a];
    if (la == nullptr) continue;
    // The total length decides which loop can take in the other, so of two loops only the longer
    // one marks, and equal ones leave each other alone.
    const float len = listlen(la);
    zitemtree* tree = treeofcopy(la);
    for (size_t b = 0; b < negatives->size(); ++b)
      if (b != a && (*negatives)[b] != nullptr && listlen((*negatives)[b]) < len && chaininsideloops((*negatives)[b], tree))
        negmark[b] = 1;
    for (size_t b = 0; b < positives->size(); ++b)
      if (listlen((*positives)[b]) < len && chaininsideloops((*positives)[b], tree)) posmark[b] = 1;
    ideletetree_impl(&tree);
  }
  for (size_t a = 0; a < negatives->size(); ++a) {
    zitem*& la = (*negatives)[a];
    if (la == nullptr) continue;
    if (negmark[a] != 0 || positives->empty()) {
      idelitemlist_impl(&la);
      continue;
    }
    for (size_t b = 0; b < positives->size(); ++b) {
      if (posmark[b] == 1) continue;
      zitem* copy = icopyitemlist_impl(la, nullptr);
      clipitemsbyloops((*positives)[b], nullptr, true, false, 0, false, &copy);
      const float kept = listlen(copy);
      idelitemlist_impl(&copy);
      // This positive holds nothing of the negative, so the next one is tried. The first that
      // holds some settles the matter, whether or not a merge follows.
      if (kept <= 0) continue;
      // Only a negative that crosses the positive's boundary is merged; one lying wholly inside is
      // freed without effect. It is reversed first to run in the same sense as the positive.
      if (kept < listlen(la) - kSame) {
        reverseitemlist(&la);
        zholesec* merged = nullptr;
        zitem* bcopy = icopyitemlist_impl((*positives)[b], nullptr);
        combineloops(la, nullptr, bcopy, nullptr, 3, &merged);
        // Only a result of a single loop replaces the positive; otherwise the positive stays as it
        // was and keeps its mark.
        if (merged != nullptr && merged->next == nullptr) {
          zitem* items = merged->items;
          if (merged->tree != nullptr) {
            items = nullptr;
            gettreeitems(merged->tree, &items);
            releasetree(&merged->tree);
          }
          // The items live on as the new positive, so the record must let go of them before it is
          // cleaned up.
          merged->items = nullptr;
          idelitemlist_impl(&(*positives)[b]);
          (*positives)[b] = items;
          posmark[b] = 2;
        }
        CleanUpHoleSecStruct_impl(&merged);
      }
      break;
    }
    idelitemlist_impl(&la);
  }
  negatives->clear();
  if (guards != nullptr || t.nocreaseends != 0) {
    for (size_t b = 0; b < positives->size(); ++b) {
      if ((*positives)[b] == nullptr) continue;
      // Smoothing comes before the gaps are linked, because linking takes the channel pieces out
      // of the loop.
      if (posmark[b] == 2) smoothcounterloop(t, cuts, guard, &(*positives)[b]);
      linkchannelgaps(t, guards, 0, &(*positives)[b], result);
    }
  }
  iappitemlist_impl(tabs, result);
  for (size_t b = 0; b < positives->size(); ++b) {
    zitem*& l = (*positives)[b];
    if (l == nullptr) continue;
    bool keep = posmark[b] != 1;
    // An untouched loop is kept only if some part of a crease lies inside it; a merged one is kept
    // without that test.
    if (keep && posmark[b] == 0) {
      zitem* copy = icopyitemlist_impl(creases, nullptr);
      clipitemsbyloops(l, nullptr, true, false, 0, false, &copy);
      keep = copy != nullptr;
      idelitemlist_impl(&copy);
    }
    if (keep) {
      iappitemlist_impl(l, result);
      // The result owns the items now; clearing the entry keeps the vector from holding a second
      // reference.
      l = nullptr;
    } else {
      idelitemlist_impl(&l);
    }
  }
  positives->clear();
}
