// Nest distances measured on the outline chains themselves: the sweep works
// on sampled side profiles (arcs as chords, corners met by interpolation),
// so a nest it found is measured again with the vertical gap between the
// leader's facing side and the follower's, placed at the nest. The closed
// form measures the follower against the leader's whole row, the copies
// beside it at the sheet's step joined into one side.
#include <algorithm>
#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/nestprofiles.h"
#include "core/geom/primitives.h"
#include "core/mfg/estimator.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kTol = 0.005f;
// A follower moved into line with its leader may cost this much along.
constexpr float kSlackCost = 0.1f;
// Copies of the leader to either side that the closed row holds.
constexpr int kRowReach = 2;

// The side of the design facing +along when laid normally (its top) or
// turned by pi (its bottom turned, which the outline keeps as such).
const zitem* facingside(const zlaydesign* d, bool turned) { return d->outline.sides[turned ? 3 : 2]; }

void runlefttoright(zitem** chain) {
  if (*chain == nullptr) return;
  zcoord_tag s, e;
  chainends(*chain, &s, &e);
  if (s.x > e.x) reverseitemlist(chain);
}

zitem* placedcopy(const zitem* side, bool halfturn, float dx, float dy) {
  if (side == nullptr) return nullptr;
  zitem* copy = icopyitemlist_impl(side, nullptr);
  const ztransform_tag t = halfturn ? ztransform_tag{dx, dy, -1.0f, 0.0f, 0.0f, -1.0f}
                                    : ztransform_tag{dx, dy, 1.0f, 0.0f, 0.0f, 1.0f};
  itransitemlist_impl(&t, copy);
  runlefttoright(&copy);
  return copy;
}

// The leader's upper side at the origin and the follower's lower side at
// (across, along): the follower's lower side is its far side turned back.
zitem* leaderchain(const zlaydesign* leader, bool leaderturned, float across) {
  return placedcopy(facingside(leader, leaderturned), false, across, 0.0f);
}

zitem* followerchain(const zlaydesign* follower, bool followerturned, float across, float along) {
  return placedcopy(facingside(follower, !followerturned), true, across, along);
}

float chainextent(const zitem* chain, float* low, float* high) {
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zsize_tag b;
    iitemextent_impl(i, &b);
    e.xmin = std::min(e.xmin, b.xmin);
    e.xmax = std::max(e.xmax, b.xmax);
  }
  *low = e.xmin;
  *high = e.xmax;
  return e.xmax - e.xmin;
}

// The least room along from the lower chain up to the upper one over the
// stretch across they share; the chains are consumed. None shared: 1e11.
float chaingap(zdoc_tag* doc, zitem* lower, zitem* upper) {
  float gap = 1e11f;
  float l0 = 0, l1 = 0, u0 = 0, u1 = 0;
  if (lower != nullptr && upper != nullptr) {
    chainextent(lower, &l0, &l1);
    chainextent(upper, &u0, &u1);
  }
  if (lower == nullptr || upper == nullptr || std::min(l1, u1) - std::max(l0, u0) <= kTol) {
    idelitemlist_impl(&lower);
    idelitemlist_impl(&upper);
    return gap;
  }
  zitemtree* a = nullptr;
  zitemtree* b = nullptr;
  treeadditems(doc, lower, 0, &a);
  treeadditems(doc, upper, 0, &b);
  if (a != nullptr && b != nullptr) gap = profileverticalgap(doc, a, b, false);
  if (a != nullptr) ideletetree_impl(&a);
  if (b != nullptr) ideletetree_impl(&b);
  return gap;
}

// A room wider than both designs together is no measure of the chains
// (their sides share too little to meet): none.
float sane(const zlaydesign* leader, const zlaydesign* follower, float gap) {
  return std::fabs(gap) > leader->length + follower->length + 1.0f ? 1e11f : gap;
}

float measured(const zlaydesign* leader, bool leaderturned, const zlaydesign* follower, bool followerturned,
               float across, float along) {
  return sane(leader, follower,
              chaingap(leader->document, leaderchain(leader, leaderturned, 0.0f),
                       followerchain(follower, followerturned, across, along)));
}

// Splits the item at the point: the item keeps its part up to the point, the
// part after it is returned (none when the point is at the item's end).
zitem* splitat(zitem* item, const zcoord_tag& p) {
  zcoord_tag s, e;
  itemstartpt(item, &s);
  itemendpt(item, &e);
  if (std::fabs(e.x - p.x) <= kTol && std::fabs(e.y - p.y) <= kTol) return nullptr;
  zitem* rest = icopyitem_impl(item);
  rest->next = nullptr;
  setgeomlineend(1, &p, &asline(item)->geom);
  setgeomlineend(2, &p, &asline(rest)->geom);
  return rest;
}

// Joins the leader's copies of a row into one side: where two meet they are
// cut at their crossing, where they leave room a straight line closes it.
// False when two overlap without crossing (one lies under the other).
bool joinrow(zitem** row, zitem* next) {
  if (*row == nullptr) {
    *row = next;
    return true;
  }
  zcoord_tag rs, re, ns, ne;
  chainends(*row, &rs, &re);
  chainends(next, &ns, &ne);
  zitem* tail = nullptr;
  if (ns.x >= re.x - kTol) {
    lastitem(*row, &tail);
    if (ns.x - re.x > kTol || std::fabs(ns.y - re.y) > kTol) {
      zitem* bridge = newlinexy(re.x, re.y, ns.x, ns.y);
      static_cast<zitemhdr*>(bridge)->typecode = 1;
      tail->next = bridge;
      tail = bridge;
    }
    tail->next = next;
    return true;
  }
  if (!cutchains(row, &next)) {
    idelitemlist_impl(&next);
    return false;
  }
  lastitem(*row, &tail);
  tail->next = next;
  return true;
}

}  // namespace

bool cutchains(zitem** first, zitem** second) {
  if (first == nullptr || second == nullptr || *first == nullptr || *second == nullptr) return false;
  for (zitem* a = *first; a != nullptr; a = a->next) {
    zsize_tag ea;
    iitemextent_impl(a, &ea);
    for (zitem* b = *second; b != nullptr; b = b->next) {
      zsize_tag eb;
      iitemextent_impl(b, &eb);
      if (eb.xmin > ea.xmax + kTol || eb.xmax < ea.xmin - kTol || eb.ymin > ea.ymax + kTol ||
          eb.ymax < ea.ymin - kTol)
        continue;
      int16_t count = 0;
      intentry hits[8] = {};
      intitems(a, b, kTol, &count, hits);
      if (count < 1) continue;
      // Of the crossings of these two items the first along the first chain.
      int k = 0;
      for (int j = 1; j < count && j < 8; ++j)
        if (hits[j].t1 < hits[k].t1) k = j;
      const zcoord_tag p{hits[k].x, hits[k].y};
      zitem* after = a->next;
      a->next = nullptr;
      idelitemlist_impl(&after);
      // The second chain starts at the crossing: what came before goes.
      zitem* rest = splitat(b, p);
      zitem* later = b->next;
      b->next = nullptr;
      if (rest != nullptr) rest->next = later;
      else rest = later;
      zitem* dropped = *second;
      idelitemlist_impl(&dropped);
      *second = rest;
      // The first chain's item ends at the crossing.
      zitem* cut = splitat(a, p);
      idelitemlist_impl(&cut);
      return true;
    }
  }
  return false;
}

float nestdistance(const zlaydesign* leader, bool leaderturned, const zlaydesign* follower, const zlaynest* n,
                   float* slack) {
  if (slack != nullptr) *slack = 0.0f;
  if (leader == nullptr || follower == nullptr || n == nullptr) return 0.0f;
  const bool turned = n->followerrev != 0;
  const float gap = measured(leader, leaderturned, follower, turned, n->across, n->along);
  if (gap >= 1e10f) return 0.0f;
  if (slack == nullptr) return gap;
  // A follower sticking out at one end only is tried in line with the
  // leader there: a row of such nests then keeps its width.
  float ll, lh, fl, fh;
  spanacross(leader, 0.0f, leaderturned, &ll, &lh);
  spanacross(follower, n->across, turned, &fl, &fh);
  const bool high = fh > lh + kTol, low = fl < ll - kTol;
  if (high == low) return gap;
  const float move = high ? lh - fh : ll - fl;
  const float moved = measured(leader, leaderturned, follower, turned, n->across + move, n->along);
  if (moved >= 1e10f || moved < gap - kSlackCost) return gap;
  *slack = move;
  return moved;
}

float closednestdistance(const zlaydesign* leader, bool leaderturned, const zlaydesign* follower,
                         const zlaynest* n, float step, float shift) {
  if (leader == nullptr || follower == nullptr || n == nullptr) return 0.0f;
  if (std::fabs(step) <= kTol) return nestdistance(leader, leaderturned, follower, n, nullptr);
  const float pitch = std::fabs(step);
  zitem* row = nullptr;
  bool joined = true;
  for (int k = -kRowReach; k <= kRowReach && joined; ++k) {
    zitem* copy = placedcopy(facingside(leader, leaderturned), false, static_cast<float>(k) * pitch,
                             static_cast<float>(k) * shift);
    if (copy == nullptr) {
      joined = false;
      break;
    }
    joined = joinrow(&row, copy);
  }
  float gap = 1e11f;
  if (joined) {
    gap = chaingap(leader->document, row, followerchain(follower, n->followerrev != 0, n->across, n->along));
  } else {
    // Copies that overlap without meeting: each faced on its own.
    idelitemlist_impl(&row);
    for (int k = -kRowReach; k <= kRowReach; ++k) {
      zitem* copy = placedcopy(facingside(leader, leaderturned), false, static_cast<float>(k) * pitch,
                               static_cast<float>(k) * shift);
      gap = std::min(gap, chaingap(leader->document, copy,
                                   followerchain(follower, n->followerrev != 0, n->across, n->along)));
    }
  }
  gap = sane(leader, follower, gap);
  return gap >= 1e10f ? 0.0f : gap;
}
