// The path orderer joins paths whose ends meet, finds the closest pair when
// none do, orders the last few exhaustively and gives back every path in
// travel order; its indexed joins are those of the plain scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/toolpaths.h"
#include "core/model/itemlist.h"

namespace {

zitem* seg(float x0, float y0, float x1, float y1) { return newlinexy(x0, y0, x1, y1); }

// A path made here is one-way unless asked otherwise, yet with mode 1 the plain scan turns a
// single-item path reversible anyway, so the argument matters for longer paths or mode 0.
zpathnode* path(zitem* items, bool reversible = false) {
  zpathnode* n = newpathnode(items);
  n->orderflag = 1;
  n->reversible = reversible ? 1 : 0;
  return n;
}

// The sides run counter-clockwise from (x, y) and the last returns there, so start and end are the
// same point and the path counts as closed.
zitem* square(float x, float y, float s) {
  zitem* l = nullptr;
  appenditem(&l, seg(x, y, x + s, y));
  appenditem(&l, seg(x + s, y, x + s, y + s));
  appenditem(&l, seg(x + s, y + s, x, y + s));
  appenditem(&l, seg(x, y + s, x, y));
  return l;
}

std::vector<zpathnode*> nodesof(zpathnode* list) {
  std::vector<zpathnode*> v;
  for (; list != nullptr; list = list->next) v.push_back(list);
  return v;
}

zcoord_tag startof(const zpathnode* n) { return itemstartpoint(n->items); }
// Needs a node with at least one item; the walk to the last item reads through n->items unchecked.
zcoord_tag endof(const zpathnode* n) {
  const zitem* l = n->items;
  while (l->next != nullptr) l = l->next;
  zcoord_tag p;
  itemendpt(l, &p);
  return p;
}

float gap(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// ---- The plain scan of the join cycles, as the orderer's rules read ---------

float pdist(zcoord_tag a, zcoord_tag b) {
  // The scan compares these values with a strict less-than, so the last bit can decide a join.
  // Root of squares may round differently from the hypot in gap, which serves the expectations.
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Leaves curend alone: it belongs to the whole chain, not the node, and callers set it to endpt
// while the node is still a chain of one.
void setends(zpathnode* n) {
  n->startpt = itemstartpoint(n->items);
  n->endpt = endof(n);
}

// Reference version of the join cycles. Chains hang together through joined; the head's startpt
// and curend are the outer ends of the chain, while endpt remains the end of a single node.
struct plainorder {
  // Heads of the chains not yet joined to one another; a head that gets joined or inserted
  // elsewhere is erased here.
  std::vector<zpathnode*> list;
  float t = 0.005f;
  // False: a pass stops at the first P that finds a partner within t. True: it goes through every
  // P for the closest pair.
  bool global = false;

  // Makes at most one join. On false nothing has changed and dout is unset; on true dout holds the
  // distance of the pair found, even if the chain was placed in a gap instead.
  bool pass(float* dout) {
    // Shrinks with every candidate accepted. As the compare is strict, the earliest pair in list
    // order wins a tie, a distance equal to t does not join, and a NaN distance is never taken.
    float d = t;
    int bp = -1, bq = -1;
    bool prev = false, qrev = false;
    for (size_t i = 0; i < list.size(); ++i) {
      zpathnode* P = list[i];
      bool found = false;
      for (size_t j = 0; j < list.size(); ++j) {
        if (j == i) continue;
        zpathnode* Q = list[j];
        auto c = [&](float v, bool a, bool b) {
          if (v < d) {
            d = v;
            bp = static_cast<int>(i);
            bq = static_cast<int>(j);
            prev = a;
            qrev = b;
            found = true;
          }
        };
        // Four ways to meet: as they stand, P turned round, Q turned round, or both turned. A
        // chain may be turned if it is marked reversible. The order of these lines settles ties,
        // so an unturned join beats an equally near turned one.
        c(pdist(P->curend, Q->startpt), false, false);
        if (P->reversible) c(pdist(Q->startpt, P->startpt), true, false);
        if (Q->reversible) c(pdist(P->curend, Q->curend), false, true);
        if (P->reversible && Q->reversible) c(pdist(P->startpt, Q->curend), true, true);
      }
      // The break comes after the whole Q loop, so even a pass that stops early picks the nearest
      // Q for its P.
      if (!global && found) break;
    }
    if (bp < 0) return false;
    *dout = d;
    zpathnode* P = list[bp];
    zpathnode* Q = list[bq];
    // A long join may cost more than slipping one chain into a gap inside another. W is the chain
    // whose outer ends lie closer together. With d = 10, a gap reached over 4 and left over 5
    // costs 9 and wins; the length of the gap it replaces is not deducted.
    if (d > 3) {
      zpathnode* W = pdist(P->startpt, P->curend) < pdist(Q->startpt, Q->curend) ? P : Q;
      float cost = d;
      zpathnode* place = nullptr;
      zpathnode* placeh = nullptr;
      for (zpathnode* H : list) {
        if (H == W) continue;
        // A node without a follower has no gap behind it, so the loop ends at the last but one.
        // Skipping W keeps a chain from being inserted into itself.
        for (zpathnode* A = H; A->joined != nullptr; A = A->joined) {
          // Uses endpt, the node's own end, because curend of a head is the far end of the whole
          // chain.
          const float c = pdist(A->endpt, W->startpt) + pdist(W->curend, A->joined->startpt);
          if (c < cost) {
            cost = c;
            place = A;
            placeh = H;
          }
        }
      }
      if (place != nullptr) {
        list.erase(std::find(list.begin(), list.end(), W));
        zpathnode* wt = W;
        while (wt->joined != nullptr) wt = wt->joined;
        // The tail of W must take over the rest of the chain before place is linked to W, or the
        // followers of place would be lost. The outer ends of the host stay as they were, so its
        // startpt and curend need no update.
        wt->joined = place->joined;
        place->joined = W;
        placeh->reversible = placeh->reversible && W->reversible;
        return true;
      }
    }
    // P and Q were fetched before this erase, so it does not matter that bp may now be off by one.
    // The merged chain keeps the list position of P.
    list.erase(list.begin() + bq);
    // Turning comes first: everything below takes P and Q as the heads and P->curend to Q->startpt
    // as the gap being closed.
    if (prev) reversejoinedpath(P);
    if (qrev) reversejoinedpath(Q);
    // A chain whose own ends lie nearer to each other than to the other chain does not stop the
    // merged one from being reversible. A closed square has 0 between its ends and passes for any
    // gap above 0, but fails at a gap of exactly 0.
    const bool pc = pdist(P->startpt, P->curend) < pdist(P->curend, Q->startpt) &&
                    pdist(P->startpt, P->curend) < pdist(Q->startpt, P->startpt);
    const bool qc = pdist(Q->startpt, Q->curend) < pdist(P->curend, Q->startpt) &&
                    pdist(Q->startpt, Q->curend) < pdist(P->curend, Q->curend);
    const bool rev = (P->reversible || pc) && (Q->reversible || qc);
    zpathnode* pt = P;
    while (pt->joined != nullptr) pt = pt->joined;
    pt->joined = Q;
    // Must follow pc and qc, which still read the old curend of P.
    P->curend = Q->curend;
    P->reversible = rev;
    return true;
  }

  // Every node needs items, since the first loop reads them unchecked. Joins first, then orders
  // the remaining heads, and last unfolds the chains into a flat next list.
  void run(int mode, const zcoord_tag* finish, zpathnode** head) {
    for (zpathnode* n = *head; n != nullptr; n = n->next) {
      setends(n);
      n->curend = n->endpt;
      if (mode == 1 && n->items->next == nullptr) n->reversible = 1;
      // Kept apart because reversible soon stands for the whole chain, while this still tells
      // whether the items of this one node may be turned.
      n->itemsreversible = n->reversible;
      list.push_back(n);
    }
    if (list.size() >= 2) {
      for (;;) {
        bool joined = false;
        // At most two tries: one within t and, if that joins nothing, one for the closest pair. A
        // closest-pair join switches back, so each cycle begins with the tolerance pass.
        for (int k = 0; k < 2 && !joined; ++k) {
          float d = 0;
          joined = pass(&d);
          if (!global && !joined) {
            global = true;
            t = 1e10f;
          } else if (global && joined) {
            global = false;
            const int r = static_cast<int>(list.size());
            // The new tolerance grows from the distance just joined and is looser while many
            // chains remain: for d = 10 it is 10.505 with 30 left, 12.005 with 40 and 14.005 with
            // 60.
            t = r <= 30 ? d * 1.05f + 0.005f : r <= 50 ? d * 1.2f + 0.005f : d * 1.4f + 0.005f;
          }
        }
        // Tested after the cycle, so even two or three paths get one join before the exhaustive
        // ordering.
        if (!joined || list.size() <= 8) break;
      }
    }
    zpathnode** link = head;
    // The old next links still name heads that were merged away, so the list is linked anew from
    // the surviving ones.
    for (zpathnode* n : list) {
      *link = n;
      link = &n->next;
    }
    *link = nullptr;
    // Has to run while the chains are still folded, so that it orders up to eight heads rather
    // than all their nodes.
    if (list.size() <= 8) orderfewpaths(finish, head);
    for (zpathnode* n = *head; n != nullptr;) {
      // Both the following head and each follower's own joined link are saved before they are
      // overwritten; the last node of the chain then links on to the next head.
      zpathnode* after = n->next;
      zpathnode* at = n;
      for (zpathnode* j = n->joined; j != nullptr;) {
        zpathnode* nj = j->joined;
        at->next = j;
        at = j;
        j->joined = nullptr;
        j = nj;
      }
      at->next = after;
      n = after;
    }
  }
};

// A fixed-seed soup of lines, short chains, closed squares and some ends
// laid onto others.
zpathnode* soup(unsigned seed, int count, bool withfixtures) {
  // The same arguments give the same paths, which lets a test build two equal lists and order them
  // in different ways.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 200.0f);
  std::uniform_real_distribution<float> s(0.5f, 8.0f);
  std::uniform_int_distribution<int> kind(0, 9);
  zpathnode* list = nullptr;
  std::vector<zcoord_tag> ends;
  for (int k = 0; k < count; ++k) {
    zcoord_tag a{u(rng), u(rng)};
    // About three in ten paths start exactly on an earlier end, giving distances of 0 and ties
    // where the scan order decides.
    if (!ends.empty() && kind(rng) < 3) a = ends[rng() % ends.size()];
    const int what = kind(rng);
    zitem* items = nullptr;
    if (what < 5) {
      items = seg(a.x, a.y, a.x + s(rng), a.y + s(rng) - 4);
    } else if (what < 8) {
      zcoord_tag p = a;
      for (int m = 0; m < 3; ++m) {
        zcoord_tag q{p.x + s(rng), p.y + s(rng) - 4};
        appenditem(&items, seg(p.x, p.y, q.x, q.y));
        p = q;
      }
    } else {
      items = square(a.x, a.y, s(rng));
    }
    zpathnode* n = path(items, withfixtures && kind(rng) < 2);
    ends.push_back(itemstartpoint(items));
    ends.push_back(endof(n));
    appendpathlist(&list, n);
  }
  return list;
}

// Takes every item for a line and records no path borders, so equal signatures mean the same lines
// in the same order and direction, to the last bit.
std::vector<float> signature(zpathnode* list) {
  std::vector<float> out;
  for (zpathnode* n = list; n != nullptr; n = n->next)
    for (zitem* i = n->items; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      out.insert(out.end(), {g.startx, g.starty, g.endx, g.endy});
    }
  return out;
}

class PathOrder : public DesignTest {};

TEST_F(PathOrder, EndsWithinTheToleranceJoinAtOnce) {
  zpathnode* list = nullptr;
  appendpathlist(&list, path(seg(0, 0, 5, 0)));
  appendpathlist(&list, path(seg(5.003f, 0, 9, 0)));
  orderpathlist(1, nullptr, &list);
  auto v = nodesof(list);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_LT(gap(endof(v[0]), startof(v[1])), 0.004f);
  EXPECT_EQ(lastpathorderstats().cycles, 1);
  EXPECT_FLOAT_EQ(lastpathorderstats().tolerance, 0.005f);  // joined in the first pass
  freepathnodes(&list);
}

TEST_F(PathOrder, FarPathsJoinInTheClosestPairPassAndTheToleranceGrows) {
  zpathnode* list = nullptr;
  appendpathlist(&list, path(seg(0, 0, 0, 4)));
  appendpathlist(&list, path(seg(0, 14, 0, 20)));
  orderpathlist(1, nullptr, &list);
  auto v = nodesof(list);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(gap(endof(v[0]), startof(v[1])), 10.0f, 1e-4);
  EXPECT_NEAR(lastpathorderstats().tolerance, 10.505f, 1e-4);  // 10 x 1.05 + 0.005
  freepathnodes(&list);
}

TEST_F(PathOrder, CyclesRunUntilEightRemainThenTheRestIsExhaustive) {
  // Nine closed squares far apart: one closest-pair join leaves eight.
  zpathnode* list = nullptr;
  for (int k = 0; k < 9; ++k) appendpathlist(&list, path(square(float(k % 3) * 40 + k, float(k / 3) * 40, 5)));
  orderpathlist(1, nullptr, &list);
  EXPECT_EQ(lastpathorderstats().cycles, 1);
  // Joined squares come back as nodes of their own, so the count is still nine, not eight.
  EXPECT_EQ(countpathlist(list), 9);
  freepathnodes(&list);
  // Three paths: exactly one cycle.
  list = nullptr;
  for (int k = 0; k < 3; ++k) appendpathlist(&list, path(seg(float(k) * 30, 0, float(k) * 30 + 5, 0)));
  orderpathlist(1, nullptr, &list);
  EXPECT_EQ(lastpathorderstats().cycles, 1);
  auto v = nodesof(list);
  ASSERT_EQ(v.size(), 3u);
  float travel = 0;
  for (size_t k = 0; k + 1 < v.size(); ++k) travel += gap(endof(v[k]), startof(v[k + 1]));
  // Each line ends at 30k + 5 and the next starts at 30k + 30, a gap of 25, and there are two
  // gaps.
  EXPECT_NEAR(travel, 50.0f, 1e-3);  // the three in a row, left to right or back
  freepathnodes(&list);
}

TEST_F(PathOrder, AFinishPointDecidesBetweenEqualOrders) {
  for (float fy : {-5.0f, 6.0f}) {
    zpathnode* a = path(seg(0, 0, 0, 1));
    zpathnode* b = path(seg(1, 1, 1, 0));
    for (zpathnode* n : {a, b}) {
      // orderfewpaths is called directly here, so the ends that the join cycles would have filled
      // in are set by hand.
      setends(n);
      n->curend = n->endpt;
    }
    a->next = b;
    zpathnode* list = a;
    // Either order has a gap of 1. For (1, -5), a then b ends at (1, 0), 5 away, against about
    // 6.08 from (0, 1); for (0, 6) the figures swap and b goes first.
    const zcoord_tag finish{fy < 0 ? 1.0f : 0.0f, fy};
    orderfewpaths(&finish, &list);
    EXPECT_EQ(list, fy < 0 ? a : b) << fy;
    freepathnodes(&list);
  }
}

TEST_F(PathOrder, AClosedLoopKeepsItsDirectionInsideAReversedPath) {
  zpathnode* loop = path(square(0, 0, 2));  // not reversible
  zpathnode* tail = path(seg(-0.003f, 0, -6, 0), true);
  zpathnode* other = path(seg(-9, 3, -6.002f, 0));  // not reversible, ends at the tail
  loop->next = tail;
  tail->next = other;
  zpathnode* list = loop;
  // Mode 0 matters: mode 1 would make the single-item path other reversible. The loop joins the
  // tail over 0.003, and being closed it leaves the chain reversible although it is not so itself.
  orderpathlist(0, nullptr, &list);
  auto v = nodesof(list);
  ASSERT_EQ(v.size(), 3u);
  // The loop and its tail are travelled backwards after the other path:
  // the loop comes last and still runs counter-clockwise.
  EXPECT_FLOAT_EQ(startof(v[0]).x, -9.0f);
  ASSERT_EQ(countlist(v[2]->items), 4);
  const zgeomline& g = asline(v[2]->items)->geom;
  // The first side still runs from (0, 0) to (2, 0). Turned round, the square would begin with its
  // left side and this difference would be 0.
  EXPECT_GT(g.endx - g.startx, 1.9f);
  for (size_t k = 0; k + 1 < v.size(); ++k) EXPECT_LT(gap(endof(v[k]), startof(v[k + 1])), 0.01f);
  freepathnodes(&list);
}

TEST_F(PathOrder, EmptyNodesLeaveForThePool) {
  const int live = livetoolpaths();
  zpathnode* list = nullptr;
  appendpathlist(&list, newpathnode(nullptr));
  appendpathlist(&list, path(seg(0, 0, 1, 0)));
  appendpathlist(&list, newpathnode(nullptr));
  orderpathlist(1, nullptr, &list);
  EXPECT_EQ(countpathlist(list), 1);
  EXPECT_EQ(livetoolpaths(), live + 1);
  freepathnodes(&list);
  EXPECT_EQ(livetoolpaths(), live);
}

TEST_F(PathOrder, IndexedJoinsAreThoseOfThePlainScan) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    // Between 10 and 200 paths, so more than eight at the start and the cycles have work to do.
    const int count = 10 + static_cast<int>(seed * 37 % 191);
    for (int mode = 0; mode <= 1; ++mode) {
      // Ordering relinks and may turn the nodes, so each method gets its own copy of the soup.
      zpathnode* a = soup(seed, count, true);
      zpathnode* b = soup(seed, count, true);
      orderpathlist(mode, nullptr, &a);
      plainorder plain;
      plain.run(mode, nullptr, &b);
      EXPECT_EQ(signature(a), signature(b)) << "seed " << seed << " paths " << count << " mode " << mode;
      freepathnodes(&a);
      freepathnodes(&b);
    }
  }
}

TEST_F(PathOrder, AHundredThousandPathsChainIntoOne) {
  // One long zigzag cut into 100,000 pieces handed over shuffled: past
  // 32,767 paths every piece still finds its own neighbours.
  const int n = 100000;
  std::vector<zpathnode*> nodes;
  for (int k = 0; k < n; ++k) {
    const float x = float(k % 1000) * 0.5f, y = float(k / 1000) * 3.0f;
    const bool odd = (k / 1000) % 2 != 0;
    // Even rows run right from 0 to 499.5 and odd rows back to 0; the last piece of a row climbs 3
    // to the next. All coordinates are multiples of 0.5, exact in float, so neighbours meet
    // exactly.
    const float x0 = odd ? 499.5f - x : x, x1 = odd ? x0 - 0.5f : x + 0.5f;
    zitem* l = (k % 1000 == 999) ? seg(x0, y, x0, y + 3) : seg(x0, y, x1, y);
    nodes.push_back(path(l));
  }
  std::mt19937 rng(7);
  std::shuffle(nodes.begin(), nodes.end(), rng);
  zpathnode* list = nullptr;
  zpathnode** link = &list;
  for (zpathnode* p : nodes) {
    *link = p;
    link = &p->next;
  }
  const int live = livetoolpaths();
  orderpathlist(1, nullptr, &list);
  auto v = nodesof(list);
  ASSERT_EQ(v.size(), size_t(n));
  int breaks = 0;
  for (size_t k = 0; k + 1 < v.size(); ++k)
    if (gap(endof(v[k]), startof(v[k + 1])) > 0.01f) ++breaks;
  EXPECT_EQ(breaks, 0);
  EXPECT_EQ(livetoolpaths(), live);
  freepathnodes(&list);
}

TEST_F(PathOrder, BadCoordinatesNeverHangOrLoseAPath) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    const int live = livetoolpaths();
    zpathnode* list = nullptr;
    const int n = 1 + static_cast<int>(rng() % 30);
    for (int k = 0; k < n; ++k) {
      float c[4];
      for (float& v : c) {
        switch (rng() % 7) {
          case 0: v = nan; break;
          // The square of 1e30 overflows a float to infinity, so distances come out infinite or
          // NaN, and neither passes a less-than test against a finite limit.
          case 1: v = (rng() % 2 ? 1e30f : -1e30f); break;
          case 2: v = 0; break;
          default: v = float(rng() % 100);
        }
      }
      zitem* items = rng() % 4 == 0 ? nullptr : seg(c[0], c[1], rng() % 3 == 0 ? c[0] : c[2], c[3]);
      // The copy starts where the first item starts, so the path jumps back and runs over the same
      // line twice.
      if (items != nullptr && rng() % 3 == 0) appenditem(&items, icopyitem_impl(items));  // retracing
      appendpathlist(&list, path(items, rng() % 2 == 0));
    }
    int nonempty = 0;
    for (zpathnode* p = list; p != nullptr; p = p->next) nonempty += p->items != nullptr;
    orderpathlist(static_cast<int>(rng() % 2), nullptr, &list);
    EXPECT_EQ(countpathlist(list), nonempty);
    freepathnodes(&list);
    EXPECT_EQ(livetoolpaths(), live);
  }
}

// ---- List utilities -----------------------------------------------------------

TEST_F(PathOrder, SortIsStableAndPackingKeepsRunsWithinThreeHundred) {
  zpathnode* list = nullptr;
  for (int key : {3, 1, 3, 2}) {
    zpathnode* n = path(seg(float(key), 0, float(key) + 1, 0));
    n->groupkey = key;
    appendpathlist(&list, n);
  }
  // The first of the two nodes with key 3; a stable sort must leave it ahead of the other, in
  // third place.
  zpathnode* firstthree = list;
  sortpathlist(&list);
  std::vector<int> keys;
  for (zpathnode* n = list; n != nullptr; n = n->next) keys.push_back(n->groupkey);
  EXPECT_EQ(keys, (std::vector<int>{1, 2, 3, 3}));
  EXPECT_EQ(list->next->next, firstthree);
  freepathnodes(&list);

  auto lines = [](int n) {
    zitem* l = nullptr;
    for (int k = 0; k < n; ++k) appenditem(&l, seg(float(k), 0, float(k) + 1, 0));
    return l;
  };
  // 200 + 100 fit, 1 more does not; after an empty node anything merges.
  list = nullptr;
  for (int n : {200, 100, 1}) appendpathlist(&list, path(lines(n)));
  packpathlist(&list);
  ASSERT_EQ(countpathlist(list), 2);
  EXPECT_EQ(countlist(list->items), 300);
  freepathnodes(&list);
  list = nullptr;
  appendpathlist(&list, newpathnode(nullptr));
  appendpathlist(&list, path(lines(400)));
  packpathlist(&list);
  EXPECT_EQ(countpathlist(list), 1);
  EXPECT_EQ(countlist(list->items), 400);
  freepathnodes(&list);
}

TEST_F(PathOrder, JoiningAndDroppingUntypedItems) {
  const int live = livetoolpaths();
  zpathnode* list = nullptr;
  appendpathlist(&list, newpathnode(nullptr));
  appendpathlist(&list, path(seg(0, 0, 1, 0)));
  appendpathlist(&list, path(seg(1, 0, 2, 0)));
  // Takes the list by value, so the head node stays even though it is empty, and receives the
  // items of its followers.
  joinpathlist(list);
  EXPECT_EQ(countpathlist(list), 1);
  EXPECT_EQ(countlist(list->items), 2);
  joinpathlist(list);  // no followers: nothing changes
  EXPECT_EQ(countlist(list->items), 2);
  // With both its items untyped the head node is emptied and must go, which is why
  // dropuntypeditems gets the address of the list.
  for (zitem* i = list->items; i != nullptr; i = i->next) ashdr(i)->typecode = 0;
  appendpathlist(&list, path(seg(5, 0, 6, 0)));
  ashdr(list->next->items)->typecode = 1;
  dropuntypeditems(&list);
  ASSERT_EQ(countpathlist(list), 1);
  EXPECT_EQ(ashdr(list->items)->typecode, 1);
  freepathnodes(&list);
  EXPECT_EQ(livetoolpaths(), live);
}

TEST_F(PathOrder, SectionPathsTakeTheChildrenInNumberOrder) {
  zitemtree* t = addsection(doc.rootsection, "T", 100);
  EXPECT_EQ(sectionpaths(t), nullptr);
  // B is added first but has the higher number, so the two lines of A must still come out as the
  // first path.
  zitemtree* b = addsection(t, "B", 200);
  zitemtree* a = addsection(t, "A", 100);
  addline(a, 100, 0, 0, 1, 0);
  addline(a, 110, 1, 0, 2, 0);
  addline(b, 100, 5, 5, 6, 5);
  zpathnode* list = sectionpaths(t);
  auto v = nodesof(list);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(countlist(v[0]->items), 2);
  EXPECT_FLOAT_EQ(startof(v[1]).x, 5.0f);
  EXPECT_TRUE(numbers(t).empty());
  freepathnodes(&list);
}

}  // namespace

namespace {

class ToolPaths : public DesignTest {};

TEST_F(ToolPaths, NodesFromToolingRunsAndItems) {
  zpassrecord passes[2] = {{0, 7, &passes[0]}, {0, 0x101, &passes[1]}};
  zoutputtooling tooling{};
  tooling.passcount = 2;
  tooling.passes = passes;
  zitem* l = line(0, 0, 0, 1, 0);
  // bridgeset counts pass records from 1: 2 picks passes[1], whose flag 0x101 must arrive whole;
  // cut to one byte it would read 1.
  asline(l)->bridgeset = 2;
  asline(l)->pointage = 3;
  zpathnode* n = newtoolpath(&tooling, l);
  EXPECT_EQ(n->groupkey, 2);
  EXPECT_EQ(n->orderflag, 0x101);
  EXPECT_EQ(n->toolrecord, &passes[1]);
  EXPECT_EQ(n->nowidth, 0);
  EXPECT_EQ(n->reversible, 0);
  freepathnodes(&n);
  zitem* unknown = line(0, 0, 0, 1, 0);
  asline(unknown)->bridgeset = 9;  // no such pass record
  n = newtoolpath(&tooling, unknown);
  EXPECT_EQ(n->orderflag, 0);
  EXPECT_EQ(n->toolrecord, nullptr);
  EXPECT_EQ(n->nowidth, 1);
  freepathnodes(&n);
  // Runs of one rule type, pen and width; one node per item.
  zitem* items = nullptr;
  // Runs are made of neighbours: 1, 1 | 2 | 1 gives three, and the last 1 does not go back to the
  // first run.
  for (int16_t rule : {1, 1, 2, 1}) appenditem(&items, line(0, 0, 0, 1, 0, rule));
  zpathnode* runs = pathsbyruns(items);
  ASSERT_EQ(countpathlist(runs), 3);
  EXPECT_EQ(countlist(runs->items), 2);
  zitem* back = pathlistitems(&runs);
  zpathnode* each = pathperitem(back, 5);
  ASSERT_EQ(countpathlist(each), 4);
  EXPECT_EQ(each->groupkey, 5);
  EXPECT_EQ(each->orderflag, 1);
  freepathnodes(&each);
}

}  // namespace
