/*
 * Turns the raw outline of a channel into closed loops for the cutter to follow.
 * finishchanneloutline drives the rest: it forms loops, fits arcs to their small runs, subtracts
 * the strips of nearby cuts, then forms loops again before removing notches and rounding corners.
 * The editing steps copy a chain into a vector, change it there and relink it at the end, so next
 * pointers are stale in between. Lists are owned by whoever holds them last: a step that drops an
 * item deletes it. Messages left by the geometry services are cleared on the way, and results are
 * judged by what comes back.
 */
#include "core/mfg/channelfinish.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/geom/arcs.h"
#include "core/geom/curves.h"
#include "core/geom/fillets.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/bandoutlines.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/countermake.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kTol = 0.005f;

zgeomline& geom(zitem* i) { return asline(i)->geom; }
const zgeomline& geom(const zitem* i) { return asline(i)->geom; }
bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
int16_t codeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }
zcoord_tag startof(const zitem* i) { return {geom(i).startx, geom(i).starty}; }
zcoord_tag endof(const zitem* i) { return {geom(i).endx, geom(i).endy}; }
// A radius of zero or less marks a straight item; an arc's radius is positive and its sweep
// carries the sense.
bool straight(const zitem* i) { return geom(i).radius <= 0.0f; }

std::vector<zitem*> itemsof(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* i = list; i != nullptr; i = i->next) v.push_back(i);
  return v;
}

// Writes the vector's order back into the next pointers. The last one is cleared, so nothing
// erased from the tail stays attached; an empty vector gives a null list.
zitem* relink(const std::vector<zitem*>& v) {
  for (size_t k = 0; k < v.size(); ++k) v[k]->next = k + 1 < v.size() ? v[k + 1] : nullptr;
  return v.empty() ? nullptr : v[0];
}

void dropcode99(zitem** list) {
  // link is the pointer that leads to the current item, so the head is removed like any other, and
  // after a removal link stays put to look at the successor.
  for (zitem** link = list; *link != nullptr;) {
    zitem* it = *link;
    if (codeof(it) == 99) {
      *link = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      link = &it->next;
    }
  }
}

// The loops the items close into (loop formation in its plain mode); the
// items are consumed.
std::vector<zitem*> closedloops(zitem* items) {
  if (items == nullptr) return {};
  zitemtree* tree = nullptr;
  treeadditems(nullptr, items, 0, &tree);
  if (tree == nullptr) return {};
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  // Any message of the loop formation is dropped here; callers go by the returned loops alone.
  clearmsg();
  ideletetree_impl(&tree);
  idelitemlist_impl(&gaps);
  return chainsofloops(loops);
}

// How far the point lies off the item's line or circle (signed for a
// circle: positive outside it).
float offcurve(const zgeomline& g, zcoord_tag p) {
  // A point 5.2 from the centre of a circle of radius 5 gives 0.2, one at 4.8 gives -0.2.
  if (g.radius > 0.0f) return std::hypot(p.x - g.centrex, p.y - g.centrey) - g.radius;
  const float dx = g.endx - g.startx, dy = g.endy - g.starty, l = std::hypot(dx, dy);
  // A line without length has no direction and would divide by zero below, so the distance to its
  // start is used.
  if (l <= 0.0f) return std::hypot(p.x - g.startx, p.y - g.starty);
  // The cross product over the length is the distance to the endless line, not to the segment, and
  // is never negative.
  return std::fabs((p.x - g.startx) * dy - (p.y - g.starty) * dx) / l;
}

zcoord_tag pointalong(const zitem* i, float d) {
  zcoord_tag p{};
  // The clamp turns a distance just outside the item, as rounding can give, into one of its ends.
  ipointonline_impl(&geom(i), std::clamp(d, 0.0f, geom(i).length), &p);
  return p;
}

// The point at distance d along the run of items.
zcoord_tag pointalongrun(const std::vector<zitem*>& v, size_t from, size_t to, float d) {
  // With lengths 2 and 3 and d = 4, the first item uses up 2 and the point lies 2 along the
  // second. The last item takes whatever is left.
  for (size_t k = from; k <= to; ++k) {
    const float l = geom(v[k]).length;
    if (d <= l || k == to) return pointalong(v[k], d);
    d -= l;
  }
  return endof(v[to]);
}

void rotatetolongest(std::vector<zitem*>* v) {
  // A run is not followed past the end of the vector, so the closed loop is made to start at its
  // longest item, where a run of small arcs is least likely to be cut in two. Of equal lengths the
  // first wins.
  size_t best = 0;
  for (size_t k = 1; k < v->size(); ++k)
    if (geom((*v)[k]).length > geom((*v)[best]).length) best = k;
  std::rotate(v->begin(), v->begin() + static_cast<long>(best), v->end());
}

// Runs of items that start with a small counter-clockwise arc become one
// arc when they fit it closely and it is no rounder than the corner radius.
void fitarcs(zitem** loop, float a, float cornerradius) {
  std::vector<zitem*> v = itemsof(*loop);
  if (v.size() < 2) return;
  rotatetolongest(&v);
  const float total = listlength(*loop);
  // A run may take up at most 40 per cent of the loop and seven times a: for a loop of 100 and a =
  // 3 the budget is 21, not 40.
  const float budget = std::min(0.4f * total, 7.0f * a);
  int replaced = 0;
  for (size_t i = 0; i < v.size() && replaced < 20; ++i) {
    const zgeomline& g = geom(v[i]);
    if (!isline(v[i]) || codeof(v[i]) == 99 || !(g.radius > 0.0f && g.sweep > 0.0f && g.radius < a)) continue;
    // Holds the index of each item at which a run from i could end, while the items are lines or
    // arcs, not of code 99, and within the budget.
    std::vector<size_t> ends;
    float run = 0.0f;
    for (size_t j = i; j < v.size(); ++j) {
      if (!isline(v[j]) || codeof(v[j]) == 99) break;
      run += geom(v[j]).length;
      if (run > budget + kTol) break;
      ends.push_back(j);
    }
    // The longest run that one arc takes in.
    for (size_t k = ends.size(); k-- > 1;) {
      const size_t to = ends[k];
      float len = 0.0f;
      for (size_t j = i; j <= to; ++j) len += geom(v[j]).length;
      // The candidate arc goes through the run's start, the point half-way along its length and
      // its end.
      const zcoord_tag s = startof(v[i]), m = pointalongrun(v, i, to, len / 2), e = endof(v[to]);
      zgeomline arc = g;
      arc3points(&s, &m, &e, &arc);
      if (!(arc.radius > 0.0f) || arc.radius > cornerradius + kTol) continue;
      bool close = true;
      for (size_t j = i; j <= to && close; ++j)
        for (const zcoord_tag q : {startof(v[j]), pointalong(v[j], geom(v[j]).length / 2), endof(v[j])})
          if (offcurve(arc, q) > kTol) close = false;
      if (!close) continue;
      // The first item of the run takes the arc and keeps its other attributes; the items it
      // replaces are deleted and leave the vector.
      geom(v[i]) = arc;
      for (size_t j = i + 1; j <= to; ++j) {
        v[j]->next = nullptr;
        ideleteitem_impl(&v[j]);
      }
      v.erase(v.begin() + static_cast<long>(i) + 1, v.begin() + static_cast<long>(to) + 1);
      ++replaced;
      break;
    }
  }
  *loop = relink(v);
}

// Visits the line items of the tree whose extent meets the box.
template <typename F>
void eachitemin(zitemtree* node, const zsize_tag& box, F&& f) {
  // A subtree whose extent misses the box is skipped whole. Extents that only touch the box still
  // count, and include nodes are not entered.
  if (node == nullptr || node->kind == TREE_INCLUDE) return;
  const zsize_tag& e = node->extent;
  if (e.xmax < box.xmin || e.xmin > box.xmax || e.ymax < box.ymin || e.ymin > box.ymax) return;
  if (node->kind == TREE_LEAF) {
    if (isline(node->item)) f(node->item);
    return;
  }
  eachitemin(node->left, box, f);
  eachitemin(node->right, box, f);
}

// Built over a copy, so the list stays the caller's and deleting the tree leaves it intact.
zitemtree* treeofcopy(const zitem* list) {
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(list, nullptr), 0, &tree);
  return tree;
}

// How much of the piece a milling cutter runs along: half of its straight
// items and wide arcs longer than 1.1 w.
float millablelength(const zitem* piece, float w) {
  float sum = 0.0f;
  for (const zitem* i = piece; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zgeomline& g = geom(i);
    if ((g.radius <= 0.0f || g.radius > 0.6f * w) && g.length > 1.1f * w) sum += g.length;
  }
  // Both sides of a channel are in the sum, hence the half. With w = 2, a rectangle of 50 by 2 has
  // two sides of 50, while its ends of 2 fall under the limit of 2.2, so it counts as 50.
  return sum / 2;
}

// The clearance strips of the cuts near the outline subtracted from it.
std::vector<zitem*> cutclearances(zitem* outline, zitemtree* cuts, float clearance, float w, float minchannel) {
  std::vector<zitem*> pieces{outline};
  if (cuts != nullptr && clearance > kTol) {
    zsize_tag box{};
    itemlistextent(outline, &box);
    // The outline's box is widened by the clearance and a cutter width, so that cuts outside the
    // outline whose strips reach into it are found as well.
    const float grow = clearance + w;
    box = {box.xmin - grow, box.xmax + grow, box.ymin - grow, box.ymax + grow};
    std::vector<const zitem*> near;
    eachitemin(cuts, box, [&](const zitem* c) { near.push_back(c); });
    for (const zitem* c : near) {
      if (pieces.empty()) break;
      // The strip is built from a lone copy, which leaves the item in the cut tree untouched.
      zitem* one = icopyitem_impl(c);
      one->next = nullptr;
      zitem* strip = itemoutline(one, false, clearance);
      ideleteitem_impl(&one);
      clearmsg();
      if (strip == nullptr) continue;
      const float striparea = std::fabs(calcchainarea(strip));
      const zcoord_tag mid = pointalong(c, geom(c).length / 2);
      std::vector<zitem*> next;
      for (zitem* piece : pieces) {
        zitemtree* pt = treeofcopy(piece);
        zitemtree* st = treeofcopy(strip);
        // Two tests are needed: a cut lying wholly within the piece may have a strip that never
        // crosses its outline, and a cut outside may still reach in with its strip. A piece that
        // passes neither goes on unchanged.
        const bool inside = pt != nullptr && pointinlooptest(mid, pt, kTol) == 1;
        bool cross = false;
        if (!inside && pt != nullptr && st != nullptr) treescross(pt, st, &cross);
        ideletetree_impl(&pt);
        ideletetree_impl(&st);
        clearmsg();
        if (!inside && !cross) {
          next.push_back(piece);
          continue;
        }
        zholesec* left = nullptr;
        // A copy of the piece is handed over because the piece itself is still needed should the
        // subtraction give nothing.
        combineloops(strip, nullptr, icopyitemlist_impl(piece, nullptr), nullptr, 2, &left);
        clearmsg();
        std::vector<zitem*> rest = chainsofloops(left);
        if (!rest.empty()) {
          idelitemlist_impl(&piece);
          next.insert(next.end(), rest.begin(), rest.end());
        } else if (std::fabs(calcchainarea(piece)) > 1.02f * striparea) {
          // The strip covers the outline only by its extent: it stays.
          next.push_back(piece);
        } else {
          // Nothing is left and the piece is no larger than the strip, give or take 2 per cent, so
          // the cut takes it whole. With a strip of area 10, a piece of 10.1 goes and one of 10.3
          // stays.
          idelitemlist_impl(&piece);
        }
      }
      idelitemlist_impl(&strip);
      // The next cut works on what this one left, so a piece can be divided again and again.
      pieces.swap(next);
    }
  }
  std::vector<zitem*> kept;
  for (zitem* piece : pieces) {
    if (millablelength(piece, w) < minchannel) {
      idelitemlist_impl(&piece);
      continue;
    }
    smoothshortitems(&piece, 0.05f, kTol);
    kept.push_back(piece);
  }
  return kept;
}

float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

zcoord_tag tangent(const zitem* i, int atend) {
  zcoord_tag t{};
  itemtangentat(i, atend, &t);
  return t;
}

// For straight items only: the length is worked out anew from the ends, and an arc's centre and
// sweep would no longer fit them.
void setstraightend(zitem* i, zcoord_tag p, bool atend) {
  zgeomline& g = geom(i);
  if (atend) {
    g.endx = p.x;
    g.endy = p.y;
  } else {
    g.startx = p.x;
    g.starty = p.y;
  }
  g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
}

// Short items that make a notch between longer ones are removed, their
// neighbours extended to meet.
void removenotches(zitem** loop, float a) {
  if (*loop == nullptr) return;
  mergechain(*loop, 1, kTol);
  std::vector<zitem*> v = itemsof(*loop);
  // Loops of four items or fewer are left alone. At most two items go at a time, so five still
  // leave three.
  for (size_t i = 0; v.size() > 4 && i < v.size(); ++i) {
    const size_t n = v.size();
    zitem* A = v[i];
    zitem* B = v[(i + 1) % n];
    zitem* C = v[(i + 2) % n];
    if (geom(A).length <= a || geom(B).length >= a) continue;
    // With unit tangents 0.9 is a turn of about 26 degrees; when both joints of the short item
    // turn less than that, it is part of a smooth course and no notch.
    if (dot(tangent(A, 1), tangent(B, 0)) >= 0.9f && dot(tangent(B, 1), tangent(C, 0)) >= 0.9f) continue;
    std::vector<size_t> shorts{(i + 1) % n};
    size_t after = (i + 2) % n;
    if (geom(C).length < a) {
      shorts.push_back(after);
      after = (i + 3) % n;
    }
    zitem* D = v[after];
    // Only straight neighbours can be extended to a meeting point, and an item of code 1 or 99 on
    // either side or in the notch keeps it as it is.
    bool blocked = after == i || !straight(A) || !straight(D);
    for (const zitem* x : {A, D}) blocked = blocked || codeof(x) == 1 || codeof(x) == 99;
    for (size_t s : shorts) blocked = blocked || codeof(v[s]) == 1 || codeof(v[s]) == 99;
    if (blocked) continue;
    bool found = false;
    zcoord_tag p{};
    lineintersect4pts(startof(A), endof(A), startof(D), endof(D), &found, &p);
    if (!found) continue;
    // The meeting point must lengthen A forward and D backward.
    const zcoord_tag ta = tangent(A, 1), td = tangent(D, 0);
    const zcoord_tag as = startof(A), de = endof(D);
    // The meeting point may also fall short of A's old end. What counts is that more than the
    // tolerance remains from A's start and up to D's end, so that neither item is turned round.
    if (dot({p.x - as.x, p.y - as.y}, ta) <= kTol || dot({de.x - p.x, de.y - p.y}, td) <= kTol) continue;
    setstraightend(A, p, true);
    setstraightend(D, p, false);
    // Erased from the highest index down, which keeps the lower ones valid. When the notch wraps
    // past the end, its items lie before A and i moves back with them: with six items and A at 5,
    // erasing 1 and 0 leaves A at 3.
    std::sort(shorts.rbegin(), shorts.rend());
    for (size_t s : shorts) {
      v[s]->next = nullptr;
      ideleteitem_impl(&v[s]);
      v.erase(v.begin() + static_cast<long>(s));
      if (s < i) --i;
    }
  }
  *loop = relink(v);
}

// A fillet of the radius at the corner between the two items, both trimmed
// to it; false when it does not fit (the items are left alone).
bool tryfillet(const zitem* a, const zitem* b, float radius, zgeomline* ga, zgeomline* gb, zgeomline* fillet) {
  *ga = geom(a);
  *gb = geom(b);
  *fillet = geom(a);
  const int made = filletgeomlines(ga, gb, radius, fillet);
  // msgok reads the shared message, so none may be standing on entry or every try fails. Both
  // trimmed items must also keep more than the tolerance.
  const bool ok = made == 1 && msgok() && ga->length > kTol && gb->length > kTol;
  clearmsg();
  return ok;
}

// Corners between long items rounded by the corner radius, or, at a sharp
// turn where that does not fit, by the largest radius down to a fifth of it
// that does.
void roundcorners(zitem** loop, float a, float radius) {
  std::vector<zitem*> v = itemsof(*loop);
  if (v.size() < 2) return;
  // With a = 3 an item must be longer than 6, and an arc must have a radius of at least 6.
  auto eligible = [&](const zitem* i) {
    return isline(i) && geom(i).length > 2 * a && !(geom(i).radius > 0.0f && geom(i).radius < 2 * a);
  };
  for (size_t i = 0; i < v.size(); ++i) {
    zitem* A = v[i];
    zitem* B = v[(i + 1) % v.size()];
    if (A == B || !eligible(A) || !eligible(B)) continue;
    const float turn = dot(tangent(A, 1), tangent(B, 0));
    // Items that run on within about 0.8 of a degree are already smooth.
    if (turn > 0.9999f) continue;
    zgeomline ga{}, gb{}, f{};
    bool ok = tryfillet(A, B, radius, &ga, &gb, &f);
    if (!ok && turn < -0.5f) {
      float lo = 0.2f * radius, hi = radius;
      if (tryfillet(A, B, lo, &ga, &gb, &f)) {
        // lo is always a radius that fits and hi one that does not; halving stops once they are
        // within 0.003. The fitting geometry is kept aside because a failed try overwrites ga, gb
        // and f.
        zgeomline fa = ga, fb = gb, ff = f;
        while (hi - lo > 0.003f) {
          const float mid = (lo + hi) / 2;
          if (tryfillet(A, B, mid, &ga, &gb, &f)) {
            lo = mid;
            fa = ga;
            fb = gb;
            ff = f;
          } else {
            hi = mid;
          }
        }
        ga = fa;
        gb = fb;
        f = ff;
        ok = true;
      }
    }
    if (!ok) continue;
    geom(A) = ga;
    geom(B) = gb;
    // The fillet is a copy of A with other geometry, so it carries A's attributes.
    zitem* round = icopyitem_impl(A);
    round->next = nullptr;
    geom(round) = f;
    v.insert(v.begin() + static_cast<long>(i) + 1, round);
    // Steps over the new fillet, so that the next corner looked at is the one at B's far end.
    ++i;
  }
  *loop = relink(v);
}

}  // namespace

void smoothshortitems(zitem** items, float limit, float tolerance) {
  if (items == nullptr || *items == nullptr) return;
  std::vector<zitem*> v = itemsof(*items);
  // After a merge i stays, so the new arc is tried with the following item and a run of short
  // items can shrink to one. The joint between last and first item is not tried.
  for (size_t i = 0; i + 1 < v.size();) {
    zitem* A = v[i];
    zitem* B = v[i + 1];
    const float la = isline(A) ? geom(A).length : 0.0f, lb = isline(B) ? geom(B).length : 0.0f;
    if (!isline(A) || !isline(B) || std::min(la, lb) >= limit) {
      ++i;
      continue;
    }
    const float half = (la + lb) / 2;
    const zcoord_tag s = startof(A), e = endof(B);
    // Lengths 3 and 1 put the half-way point 2 along A; lengths 1 and 3 put it 1 along B.
    const zcoord_tag m = half <= la ? pointalong(A, half) : pointalong(B, half - la);
    zgeomline arc = geom(A);
    arc3points(&s, &m, &e, &arc);
    bool close = true;
    // The start, half-way point and end define the arc, so the joint and the middle of each item
    // are what is left to test.
    for (const zcoord_tag q : {endof(A), pointalong(A, la / 2), pointalong(B, lb / 2)})
      if (std::fabs(offcurve(arc, q)) > tolerance) close = false;
    if (!close) {
      ++i;
      continue;
    }
    geom(A) = arc;
    B->next = nullptr;
    ideleteitem_impl(&B);
    v.erase(v.begin() + static_cast<long>(i) + 1);
  }
  *items = relink(v);
  mergechain(*items, 1, kTol);
}

std::vector<zitem*> finishchanneloutline(const zcounterparams* p, zitemtree* cuts, float minchannel,
                                         zitem* outline) {
  if (p == nullptr || outline == nullptr) {
    // The outline is consumed even when there is nothing to do.
    idelitemlist_impl(&outline);
    return {};
  }
  // Taken before the items of code 99 are dropped: the first code other than 0 and 99 is put on
  // every finished item below, new arcs and strip edges included. It stays 0 when there is none.
  int16_t code = 0;
  for (const zitem* i = outline; i != nullptr && code == 0; i = i->next)
    if (codeof(i) != 99) code = codeof(i);
  const float w = std::max(p->chwwg, p->chwxg);
  const float a = w / 2 + kTol;
  // A share of the cutter width plus a fixed amount: with w = 6, a factor of 0.5 and 1 fixed, the
  // clearance is 4.
  const float clearance = p->cespwm * w + p->cespwf;
  dropcode99(&outline);
  std::vector<zitem*> pieces;
  for (zitem* loop : closedloops(outline)) {
    fitarcs(&loop, a, p->cesrr);
    for (zitem* piece : cutclearances(loop, cuts, clearance, w, minchannel)) pieces.push_back(piece);
  }
  std::vector<zitem*> out;
  for (zitem* piece : pieces) {
    for (zitem* loop : closedloops(piece)) {
      // Notches go before the rounding, because their short items would fail its length test and
      // leave the corners beside them sharp.
      removenotches(&loop, a);
      if (p->cesrr > kTol) roundcorners(&loop, a, p->cesrr);
      dropcode99(&loop);
      for (zitem* i = loop; i != nullptr; i = i->next) static_cast<zitemhdr*>(i)->typecode = code;
      // The edits can change how the chain closes, so the loops are formed once more and only
      // closed ones are returned.
      for (zitem* final : closedloops(loop)) out.push_back(final);
    }
  }
  return out;
}
