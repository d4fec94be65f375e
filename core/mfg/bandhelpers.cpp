/*
 * Repairs, joins and filters chains of items: gaps are closed, loose items are grouped into
 * chains, small loops and long items are dropped, small arcs are flattened. closechaingaps does
 * the gap work, and closeloopgaps and closeandfollow build on it. Chains are edited in place
 * through the caller's pointer, and dropped items are freed, so item pointers kept from before a
 * call may no longer be valid. linkitemchains differs: it uses up its list and answers with groups
 * of copies.
 */
#include "core/mfg/bandhelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kTol = 0.005f;

bool straight(const zitem* i) { return i != nullptr && i->type == ITEM_LINE && asline(i)->geom.radius < 0; }

zcoord_tag startof(const zitem* i) {
  zcoord_tag p;
  itemstartpt(i, &p);
  return p;
}
zcoord_tag endof(const zitem* i) {
  zcoord_tag p;
  itemendpt(i, &p);
  return p;
}
// The tolerance holds on each axis by itself: points 0.004 apart in both x and y meet, though
// their distance is about 0.0057.
bool meet(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }

// The crossing of the infinite lines of two straight items.
bool linecross(const zitem* a, const zitem* b, zcoord_tag* x) {
  const zgeomline& g = asline(a)->geom;
  const zgeomline& h = asline(b)->geom;
  const float rx = g.endx - g.startx, ry = g.endy - g.starty, sx = h.endx - h.startx, sy = h.endy - h.starty;
  const float den = rx * sy - ry * sx;
  // den is the cross product of the two directions. The limit grows with both lengths, so it tests
  // the angle and not the size; a line of no length makes both sides 0 and is caught by the second
  // test.
  if (std::fabs(den) < 1e-9f * std::hypot(rx, ry) * std::hypot(sx, sy) || den == 0) return false;
  // t is measured along the first line and may lie outside 0 to 1. For (0,0)-(2,0) and
  // (3,1)-(3,2), den is 2 and t is 1.5, so the crossing is (3, 0).
  const float t = ((h.startx - g.startx) * sy - (h.starty - g.starty) * sx) / den;
  *x = {g.startx + t * rx, g.starty + t * ry};
  return std::isfinite(x->x) && std::isfinite(x->y);
}

// The item must be a line item. Its stored length is renewed with each moved end, as later steps
// decide by length.
void setend(zitem* i, zcoord_tag p) {
  asline(i)->geom.endx = p.x;
  asline(i)->geom.endy = p.y;
  calcitemlength(i);
}
void setstart(zitem* i, zcoord_tag p) {
  asline(i)->geom.startx = p.x;
  asline(i)->geom.starty = p.y;
  calcitemlength(i);
}

// The point runs with (not against) the item's direction from its start.
bool forwardof(const zitem* i, zcoord_tag p) {
  const zgeomline& g = asline(i)->geom;
  return (p.x - g.startx) * (g.endx - g.startx) + (p.y - g.starty) * (g.endy - g.starty) > 0;
}
// The same test from the other end: true while a start moved to the point would leave the item
// running in its old direction.
bool backwardof(const zitem* i, zcoord_tag p) {
  const zgeomline& g = asline(i)->geom;
  return (g.endx - p.x) * (g.endx - g.startx) + (g.endy - p.y) * (g.endy - g.starty) > 0;
}

// The new item copies the attributes of its model, which must be a line item, and belongs to the
// caller, who links it in.
zitem* connector(const zitem* like, zcoord_tag a, zcoord_tag b) {
  zitem* c = icopyitem_impl(like);
  c->next = nullptr;
  zlineitem* l = asline(c);
  makegeomline(&a, &b, &l->geom);
  if (l->typecode == 93) l->typecode = 1;
  return c;
}

}  // namespace

// Closes each gap by moving straight neighbours to their crossing, or else by a connecting line.
// The result tells only whether a connector was inserted: a gap closed by moving ends alone still
// gives false. With closed set, the last item is also paired with the first.
bool closechaingaps(bool closed, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return false;
  std::vector<zitem*> items;
  for (zitem* i = *chain; i != nullptr; i = i->next) items.push_back(i);
  bool inserted = false;
  std::vector<zitem*> out;
  const size_t n = items.size();
  const size_t pairs = closed ? n : n - 1;
  // Connectors to go after item k.
  std::vector<zitem*> after(n, nullptr);
  for (size_t k = 0; k < pairs; ++k) {
    zitem* a = items[k];
    zitem* b = items[(k + 1) % n];
    // A closed chain of one item pairs it with itself, which is skipped.
    if (a == b || meet(endof(a), startof(b))) continue;
    bool done = false;
    zcoord_tag x;
    if (straight(a) && straight(b) && itemlength(a) >= kTol && itemlength(b) >= kTol && linecross(a, b, &x)) {
      // The crossing lies behind a's start, so trimming would turn a around. Instead the item
      // before a is joined straight to b, and a shrinks to a point there, to be removed as too
      // short further down.
      if (!forwardof(a, x)) {
        zitem* before = items[(k + n - 1) % n];
        zcoord_tag y;
        if ((closed || k > 0) && before != b && straight(before) && linecross(before, b, &y)) {
          setend(before, y);
          setstart(a, y);
          setend(a, y);
          setstart(b, y);
          done = true;
        }
      } else if (!backwardof(b, x)) {
        // The mirrored case: b would be turned around, so a is joined to the item after b, and b
        // shrinks to a point. The next pass then finds b and its follower already meeting.
        zitem* next = items[(k + 2) % n];
        zcoord_tag y;
        if ((closed || k + 2 < n) && next != a && straight(next) && linecross(a, next, &y)) {
          setend(a, y);
          setstart(b, y);
          setend(b, y);
          setstart(next, y);
          done = true;
        }
      } else {
        setend(a, x);
        setstart(b, x);
        done = true;
      }
    }
    // connector needs a line item as its model, so a gap after another kind of item stays open.
    if (!done && a->type == ITEM_LINE) {
      zitem* c = connector(a, endof(a), startof(b));
      c->next = after[k];
      after[k] = c;
      inserted = true;
    }
  }
  for (size_t k = 0; k < n; ++k) {
    out.push_back(items[k]);
    for (zitem* c = after[k]; c != nullptr;) {
      zitem* next = c->next;
      c->next = nullptr;
      out.push_back(c);
      c = next;
    }
  }
  // Items under the tolerance go (a short first one takes over the next
  // item's geometry, which goes instead).
  if (out.size() > 1 && itemlength(out[0]) < kTol && out[1]->type == ITEM_LINE && out[0]->type == ITEM_LINE) {
    asline(out[0])->geom = asline(out[1])->geom;
    ideleteitem_impl(&out[1]);
    out.erase(out.begin() + 1);
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : out) {
    i->next = nullptr;
    // The first item is spared even when short, so the chain never ends up empty.
    if (out.size() > 1 && itemlength(i) < kTol && i != out[0]) {
      ideleteitem_impl(&i);
      continue;
    }
    appenditemtail(i, &head, &tail);
  }
  *chain = head;
  return inserted;
}

// list always points at the link that leads to the current item, so removing the head needs no
// special case. An item of exactly the given length stays.
void droplongitems(zitem** list, float length) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    zitem* i = *list;
    if (itemlength(i) > length) {
      *list = i->next;
      i->next = nullptr;
      ideleteitem_impl(&i);
    } else {
      list = &i->next;
    }
  }
}

// Joins other onto target and closes the ring, with a connector at either joint whose gap reaches
// the tolerance. The items of other then belong to target. An empty target simply becomes other,
// with no closing line.
void bridgeopenends(zitem** target, zitem* other) {
  if (target == nullptr || other == nullptr) return;
  if (*target == nullptr) {
    *target = other;
    return;
  }
  // All four ends are read before anything is appended, because target's end moves with the first
  // connector.
  zcoord_tag ts, te, os, oe;
  chainends(*target, &ts, &te);
  chainends(other, &os, &oe);
  zitem* last = nullptr;
  lastitem(*target, &last);
  if (std::hypot(te.x - os.x, te.y - os.y) >= kTol && last->type == ITEM_LINE) appenditem(target, connector(last, te, os));
  zitem* olast = nullptr;
  lastitem(other, &olast);
  iappitemlist_impl(other, target);
  if (std::hypot(oe.x - ts.x, oe.y - ts.y) >= kTol && olast->type == ITEM_LINE) appenditem(target, connector(olast, oe, ts));
}

// Areas are compared without sign, so a loop's direction does not matter. With areas 100, 12 and 9
// the last one goes. The largest loop stays, and if all areas are 0 nothing is dropped.
void dropsmallloops(zitemgroup** list) {
  if (list == nullptr) return;
  float largest = 0;
  for (zitemgroup* g = *list; g != nullptr; g = g->next) largest = std::max(largest, std::fabs(calcchainarea(g->items)));
  for (zitemgroup** link = list; *link != nullptr;) {
    zitemgroup* g = *link;
    if (std::fabs(calcchainarea(g->items)) < 0.1f * largest) {
      *link = g->next;
      g->next = nullptr;
      idelitemlist_impl(&g->items);
      freeitemgroup(&g);
    } else {
      link = &g->next;
    }
  }
}

// Cuts the chain at its gaps and keeps just one run, the one whose extent has the largest width
// plus height; the others are freed. A run 10 by 0 beats one 4 by 5, and on a tie the earlier run
// stays.
void splitopenruns(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> runs;
  zitem* i = *chain;
  runs.push_back(i);
  while (i->next != nullptr) {
    zitem* next = i->next;
    zcoord_tag e = endof(i), s = startof(next);
    if (std::hypot(e.x - s.x, e.y - s.y) >= kTol) {
      i->next = nullptr;
      runs.push_back(next);
    }
    i = next;
  }
  size_t best = 0;
  // Below any real size, so even a run without extent can be chosen.
  float bestsize = -1;
  for (size_t k = 0; k < runs.size(); ++k) {
    zsize_tag ext;
    itemlistextent(runs[k], &ext);
    const float size = (ext.xmax - ext.xmin) + (ext.ymax - ext.ymin);
    if (size > bestsize) {
      bestsize = size;
      best = k;
    }
  }
  for (size_t k = 0; k < runs.size(); ++k)
    if (k != best) idelitemlist_impl(&runs[k]);
  *chain = runs[best];
}

// Takes over the list and frees it. Lines and beziers are copied into the groups; items of other
// types are lost with the list.
zitemgroup* linkitemchains(zitem* list) {
  std::vector<zitem*> items;
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE || i->type == ITEM_BEZIER) items.push_back(i);
  std::vector<uint8_t> used(items.size(), 0);
  // Finds the one other item that starts (or ends) at p. Two or more candidates give -1 like none
  // at all, so a run stops at a fork. Used items are counted too, so a fork remains one after an
  // arm is taken.
  auto unique = [&](zcoord_tag p, bool starts, size_t self) {
    int found = -1, count = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      if (k == self) continue;
      if (meet(starts ? startof(items[k]) : endof(items[k]), p)) {
        ++count;
        found = static_cast<int>(k);
      }
    }
    return count == 1 ? found : -1;
  };
  zitemgroup* groups = nullptr;
  for (size_t k = 0; k < items.size(); ++k) {
    if (used[k]) continue;
    used[k] = 1;
    std::vector<size_t> run{k};
    for (size_t cur = k;;) {
      // Grows the run forwards from the item's end, then backwards from its start. A closed loop
      // stops the walk when it comes back to a used item.
      const int next = unique(endof(items[cur]), true, cur);
      if (next < 0 || used[next]) break;
      used[next] = 1;
      run.push_back(static_cast<size_t>(next));
      cur = static_cast<size_t>(next);
    }
    for (size_t cur = k;;) {
      const int prev = unique(startof(items[cur]), false, cur);
      if (prev < 0 || used[prev]) break;
      used[prev] = 1;
      run.insert(run.begin(), static_cast<size_t>(prev));
      cur = static_cast<size_t>(prev);
    }
    zitemgroup* g = allocitemgroup();
    zitem* tail = nullptr;
    for (size_t r : run) {
      zitem* c = icopyitem_impl(items[r]);
      c->next = nullptr;
      appenditemtail(c, &g->items, &tail);
    }
    itemlistextent(g->items, &g->extent);
    g->extent.xmin -= kTol;
    g->extent.xmax += kTol;
    g->extent.ymin -= kTol;
    g->extent.ymax += kTol;
    appenditemgroup(g, &groups);
  }
  // Freed only now, since the copies above were made from these items.
  idelitemlist_impl(&list);
  return groups;
}

// Flattens arcs of less than a half turn and a radius under about the limit to their chords. A
// chord shorter than twice the limit is lengthened by cutting back its straight neighbours.
void chordsmallarcs(zitem* chain, float limit) {
  std::vector<zitem*> items;
  for (zitem* i = chain; i != nullptr; i = i->next) items.push_back(i);
  const size_t n = items.size();
  if (n == 0) return;
  const bool closed = meet(startof(items.front()), endof(items.back()));
  for (size_t k = 0; k < n; ++k) {
    zitem* arc = items[k];
    if (arc->type != ITEM_LINE) continue;
    zlineitem* l = asline(arc);
    if (l->geom.radius < 0 || l->geom.sweep <= 0 || l->geom.radius >= limit + kTol || l->geom.sweep >= 3.1415827f)
      continue;
    zcoord_tag a = startof(arc), b = endof(arc);
    // The arc becomes its chord here, and stays so even when a test below skips the lengthening.
    makegeomline(&a, &b, &l->geom);
    const float chord = itemlength(arc);
    if (chord >= 2 * limit) continue;
    zitem* before = k > 0 ? items[k - 1] : (closed ? items[n - 1] : nullptr);
    zitem* after = k + 1 < n ? items[k + 1] : (closed ? items[0] : nullptr);
    if (!straight(before) || !straight(after) || before == arc || after == arc) continue;
    if (itemlength(before) <= kTol || itemlength(after) <= kTol) continue;
    const zgeomline& gb = asline(before)->geom;
    const zgeomline& ga = asline(after)->geom;
    const float lb = itemlength(before), la = itemlength(after);
    const zcoord_tag t1{(gb.endx - gb.startx) / lb, (gb.endy - gb.starty) / lb};
    const zcoord_tag t2{(ga.endx - ga.startx) / la, (ga.endy - ga.starty) / la};
    const float norm = std::hypot(t1.x + t2.x, t1.y + t2.y);
    // The neighbours run almost against each other, so cutting them back would hardly lengthen the
    // chord and the division would blow up.
    if (norm <= 0.01f) continue;
    // Cutting both neighbours by c lengthens the chord by c * norm when it runs along t1 + t2.
    // With limit 1 and a square corner of radius 1, the chord is 1.414, norm 1.414 and cut 0.414,
    // which gives a chord of 2.
    const float cut = (2 * limit - chord) / norm;
    const float cb = std::min(cut, lb), ca = std::min(cut, la);
    // Both points are worked out before either neighbour moves, because gb and ga refer to the
    // live geometry.
    const zcoord_tag nb{gb.endx - t1.x * cb, gb.endy - t1.y * cb};
    const zcoord_tag na{ga.startx + t2.x * ca, ga.starty + t2.y * ca};
    setend(before, nb);
    setstart(after, na);
    makegeomline(&nb, &na, &l->geom);
  }
}

bool closeloopgaps(zitem** chain) { return closechaingaps(true, chain); }

// Clips a copy and compares lengths: losing more than 0.01 counts as crossing. The chain itself is
// left unchanged.
bool chaincrossesloops(const zitem* loops, const zitem* chain) {
  if (loops == nullptr || chain == nullptr) return false;
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  clipitemsbyloops(loops, 1, &copy);
  const bool crosses = listlength(copy) < listlength(chain) - 0.01f;
  idelitemlist_impl(&copy);
  return crosses;
}

// Tries d, then 3 % more, then about 3 % less: for 10 these are 10, 10.3 and 9.682. The last
// distance tried is returned even if every try failed, so success shows in *out alone.
float offsetwithretries(float d, const std::function<zitem*(float)>& offset, zitem** out) {
  *out = nullptr;
  float used = d;
  for (float f : {1.0f, 1.03f, 1.03f * 0.94f}) {
    used = d * f;
    *out = offset(used);
    if (*out != nullptr) break;
  }
  return used;
}

bool closeandfollow(zitemgroup* node) {
  if (node == nullptr || node->items == nullptr) return false;
  zcoord_tag start;
  // Read before the gaps are closed, as closing may move the first item's start.
  itemstartpt(node->items, &start);
  if (!closeloopgaps(&node->items)) return false;
  // The connector may cross the chain: the loop it makes is walked anew,
  // over a copy so that a walk that fails leaves the chain as it was.
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), icopyitemlist_impl(node->items, nullptr), 0, &tree);
  zitem* first = nullptr;
  if (tree != nullptr) {
    zitem* items = nullptr;
    // The walk starts on the tree's copy of the chain's first item.
    zcoord_tag s0, e0, s1, e1;
    itemstartpt(node->items, &s0);
    itemendpt(node->items, &e0);
    gettreeitems(tree, &items);
    // The tree was given copies, so the first item is recognised by its two ends and not by its
    // address.
    for (zitem* i = items; i != nullptr && first == nullptr; i = i->next) {
      itemstartpt(i, &s1);
      itemendpt(i, &e1);
      if (std::fabs(s0.x - s1.x) <= 0.005f && std::fabs(s0.y - s1.y) <= 0.005f && std::fabs(e0.x - e1.x) <= 0.005f &&
          std::fabs(e0.y - e1.y) <= 0.005f)
        first = i;
    }
  }
  zitem* walked = first != nullptr ? followitemloop(tree, first, 0) : nullptr;
  // The tree is needed for the walk and goes right after it; walked is used from here on as a list
  // of its own.
  if (tree != nullptr) ideletetree_impl(&tree);
  if (walked != nullptr) {
    // Turned to start at the item that starts nearest the old start.
    zitem* best = walked;
    float bd = 1e30f;
    for (zitem* i = walked; i != nullptr; i = i->next) {
      zcoord_tag p;
      itemstartpt(i, &p);
      const float d = std::hypot(p.x - start.x, p.y - start.y);
      if (d < bd) {
        bd = d;
        best = i;
      }
    }
    if (best != walked) {
      // Cuts the ring before best and hangs the front part on the tail: A B C D with best C
      // becomes C D A B.
      zitem* before = walked;
      while (before->next != best) before = before->next;
      before->next = nullptr;
      zitem* last = best;
      while (last->next != nullptr) last = last->next;
      last->next = walked;
      walked = best;
    }
    idelitemlist_impl(&node->items);
    node->items = walked;
  }
  itemlistextent(node->items, &node->extent);
  return true;
}
