/*
 * Builds and repairs the item chains that rubber outlines are made of: it offsets die edges,
 * closes an open edge against a loop, cuts out detours and carries splits, separators and rule
 * codes over to an outline. Most functions load the linked list into a vector, reorder or edit it
 * there and relink it, so the caller's head pointer can change. An offset runs through
 * prepareEdgeForOffset, then a full or stepped attempt, and offsetEdgeChain finally trims the
 * result. The marks set on tight arcs during preparation are read again in that last step. Loop
 * and crossing tests work on copies held in temporary trees, which keeps the input chains whole.
 */
#include "mfg/rubber/rubberchains.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/geom/chainpos.h"
#include "core/geom/mergechains.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/rubbersections.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberprofile.h"
#include "mfg/rubber/rubbertree.h"

using laserpath::endof;
using laserpath::same;
using laserpath::startof;
using laserpath::itemsof;
using laserpath::relink;

namespace {

constexpr float kTol = 0.005f;

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// The last item is also compared with the first, so a nearly closed chain gets closed. With gap =
// 1 a break of 0.4 is bridged, while breaks of 0.003 or 2 stay. A lone item is measured against
// itself.
void closeSmallGaps(float gap, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> v = itemsof(*chain);
  std::vector<zitem*> out;
  for (size_t k = 0; k < v.size(); ++k) {
    out.push_back(v[k]);
    const zcoord_tag e = endof(v[k]), s = startof(v[(k + 1) % v.size()]);
    const float d = dist(e, s);
    if (d > kTol && d < gap) out.push_back(laserpath::straightcopy(v[k], e, s));
  }
  relink(out, chain);
}

// True for a chain that runs out and comes back over itself. Items are paired from both ends, with
// four items 0 with 3 and 1 with 2, and chord middles are compared because they do not depend on
// direction.
bool isDoubledChain(const zitem* chain) {
  std::vector<const zitem*> v;
  for (const zitem* it = chain; it != nullptr; it = it->next) v.push_back(it);
  const size_t n = v.size();
  if (n < 2 || n % 2 != 0) return false;
  auto mid = [](const zitem* it) {
    const zcoord_tag a = startof(it), b = endof(it);
    return zcoord_tag{(a.x + b.x) / 2, (a.y + b.y) / 2};
  };
  for (size_t i = 0; i < n / 2; ++i)
    if (!same(mid(v[i]), mid(v[n - 1 - i]))) return false;
  return true;
}

// Meant for a closed chain, where moving the seam keeps the shape. Item ends at distances 3, 9 and
// 5 from p give the order 2, 0, 1, so the chain now ends at the farthest end; on a tie the earlier
// item wins.
void rotateChainFarEnd(zcoord_tag p, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> v = itemsof(*chain);
  size_t far = 0;
  for (size_t k = 1; k < v.size(); ++k)
    if (dist(endof(v[k]), p) > dist(endof(v[far]), p)) far = k;
  std::vector<zitem*> out(v.begin() + static_cast<long>(far) + 1, v.end());
  out.insert(out.end(), v.begin(), v.begin() + static_cast<long>(far) + 1);
  relink(out, chain);
}

// The counterpart for starts: distances 3, 9 and 5 give the order 1, 2, 0, so the chain begins at
// the farthest start.
void rotateChainFarStart(zcoord_tag p, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> v = itemsof(*chain);
  size_t far = 0;
  for (size_t k = 1; k < v.size(); ++k)
    if (dist(startof(v[k]), p) > dist(startof(v[far]), p)) far = k;
  std::vector<zitem*> out(v.begin() + static_cast<long>(far), v.end());
  out.insert(out.end(), v.begin(), v.begin() + static_cast<long>(far));
  relink(out, chain);
}

// Leaves a copy of the largest loop in the list and returns the others, which the caller then
// owns. If no loop forms, the list stays as it was and null comes back, just as when there is only
// one loop.
zholesec* splitOuterLoop(zitem** list) {
  if (list == nullptr || *list == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(*list, nullptr), 1, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  if (loops == nullptr) return nullptr;
  zholesec* best = nullptr;
  float size = -1;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zsize_tag e;
    loopextent(l, &e);
    // Size is width plus height of the extent: a loop of 30 by 10 scores 40 and beats one of 18 by
    // 18 with 36.
    if (e.xmax - e.xmin + e.ymax - e.ymin > size) {
      size = e.xmax - e.xmin + e.ymax - e.ymin;
      best = l;
    }
  }
  idelitemlist_impl(list);
  *list = icopyitemlist_impl(best->items, nullptr);
  // Unlinked by hand: removeloop pools the record, which deleteloop then
  // pooled a second time (and its items were never freed).
  for (zholesec** link = &loops; *link != nullptr; link = &(*link)->next)
    if (*link == best) {
      *link = best->next;
      break;
    }
  best->next = nullptr;
  deleteloop(&best);
  return loops;
}

bool connectorOutside(const zitem* line, const zitem* loop, float t) {
  if (line == nullptr || line->type != ITEM_LINE || loop == nullptr) return false;
  // The line must be at least a tenth longer than t: with t = 10 it needs 11.
  if (1.1f * t > static_cast<const zlineitem*>(line)->geom.length) return false;
  const zcoord_tag a = startof(line), b = endof(line);
  zcoord_tag m{(a.x + b.x) / 2, (a.y + b.y) / 2};
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
  // 2 is the answer for a point outside the loop. The middle of the line must be outside and also
  // farther than t from the loop's items.
  const int16_t where = tree != nullptr ? pointinloop(&m, tree, kTol) : 2;
  ideletetree_impl(&tree);
  clearmsg();
  if (where != 2) return false;
  return idistfromlines_impl(m, loop) > t;
}

// Types are tried as RT1, RT2 and so on until a name is missing, so a type numbered after a gap is
// not looked at. The two skipped elements are recognised by their node pointers.
bool crossesOtherElmt(zdoc_tag* doc, zitemtree* outline, zitemtree* skip1, zitemtree* skip2) {
  zitemtree* rubber = rubbertree::rubber(doc);
  if (rubber == nullptr || outline == nullptr) return false;
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "RT%d", n);
    zitemtree* type = rubbertree::child(rubber, name);
    if (type == nullptr) return false;
    bool crossed = false;
    foreachsectionentry(type, [&](zitemtree* e) {
      if (crossed || e->header == nullptr || e == skip1 || e == skip2) return;
      // The box test comes first to spare the full intersection for elements that lie apart.
      if (boxesoverlap(&e->extent, &outline->extent, 0.0f) && treesintersect(e, outline)) crossed = true;
    });
    if (crossed) return true;
  }
}

namespace {

constexpr double kQuarter = 1.5707963267948966;

float lineof(const zitem* it) { return it->type == ITEM_LINE ? static_cast<const zlineitem*>(it)->geom.length : 0; }
bool isarc(const zitem* it) {
  if (it->type != ITEM_LINE) return false;
  const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
  return g.radius > 0 && g.sweep != 0;
}
int codeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }
void setcode(zitem* it, int c) { static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(c); }
// Coinciding points have no direction; they give 1, 0 instead of a division by zero.
zcoord_tag unit(zcoord_tag a, zcoord_tag b) {
  const float l = dist(a, b);
  return l > 0 ? zcoord_tag{(b.x - a.x) / l, (b.y - a.y) / l} : zcoord_tag{1, 0};
}
// A quarter arc about the centre from a to b, turning by the sign.
zitem* quarterarc(const zitem* like, zcoord_tag centre, zcoord_tag a, zcoord_tag b, float sign) {
  zitem* arc = laserpath::straightcopy(like, a, b);
  zgeomline& g = static_cast<zlineitem*>(arc)->geom;
  g.centrex = centre.x;
  g.centrey = centre.y;
  g.radius = dist(centre, a);
  g.sweep = static_cast<float>(sign * kQuarter);
  // The geometry still holds the length of the straight line it was copied from and must be
  // measured again as an arc.
  calcgeomlength(&g);
  return arc;
}

// The chain offset by the distance in one go, else in halves and quarters.
zitem* steppedoffset(const zitem* chain, float x, int mode) {
  // Works on a copy, so after a failed attempt the same chain can be tried with a smaller step.
  auto attempt = [&](const zitem* from, float d) -> zitem* {
    zitem* c = icopyitemlist_impl(from, nullptr);
    if (offsetchain(d, 0, 0, &c) != 0) idelitemlist_impl(&c);
    clearmsg();
    return c;
  };
  zitem* prepared = icopyitemlist_impl(chain, nullptr);
  prepareEdgeForOffset(x, mode, &prepared);
  zitem* full = attempt(prepared, x);
  if (full != nullptr) {
    idelitemlist_impl(&prepared);
    return full;
  }
  zitem* at = prepared;
  // For x = 8 the steps are 4 and 4, and a 4 that fails is replaced by 2 and 2. If that fails too,
  // the result is null. The chain was prepared for the full distance and is not prepared again
  // between steps.
  for (int half = 0; half < 2 && at != nullptr; ++half) {
    zitem* next = attempt(at, x / 2);
    if (next == nullptr) {
      zitem* q = attempt(at, x / 4);
      next = q != nullptr ? attempt(q, x / 4) : nullptr;
      idelitemlist_impl(&q);
    }
    idelitemlist_impl(&at);
    at = next;
  }
  return at;
}

}  // namespace

// Edits the chain in place. Distances under kTol need no preparation, and a closed chain gets no
// hooks because it has no free ends.
void prepareEdgeForOffset(float x, int mode, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  const float b = std::fabs(x);
  if (b < kTol) return;
  std::vector<zitem*> v = itemsof(*chain);
  const size_t n = v.size();
  const bool closed = same(endof(v.back()), startof(v.front()));
  // Items marked for stretching become straight lines reaching b beyond
  // both ends; the neighbours follow.
  for (size_t k = 0; k < n; ++k) {
    zitem* it = v[k];
    if (it->type != ITEM_LINE || static_cast<zlineitem*>(it)->bridgeset != 101) continue;
    const zcoord_tag s = startof(it), e = endof(it), u = unit(s, e);
    const zcoord_tag ns{s.x - b * u.x, s.y - b * u.y}, ne{e.x + b * u.x, e.y + b * u.y};
    zitem* line = laserpath::straightcopy(it, ns, ne);
    // Only the geometry is taken over, so the item keeps its own code, bridges and place in the
    // chain. With b = 2 a line from 0 to 10 now runs from -2 to 12.
    static_cast<zlineitem*>(it)->geom = static_cast<zlineitem*>(line)->geom;
    line->next = nullptr;
    ideleteitem_impl(&line);
    // Selector 1 moves an item's end and 2 its start. The first and last items have a neighbour
    // across the seam only in a closed chain.
    if (k > 0 || closed) setitemend(1, &ns, v[(k + n - 1) % n]);
    if (k + 1 < n || closed) setitemend(2, &ne, v[(k + 1) % n]);
  }
  // Arcs too tight to offset against their bend.
  for (zitem* it : v) {
    if (!isarc(it)) continue;
    zgeomline& g = static_cast<zlineitem*>(it)->geom;
    // An arc is a problem only if its radius is below the distance and its sweep has the opposite
    // sign to x. For x = 8 that is an arc of radius 5 with negative sweep; radius 10 passes either
    // way.
    if (!(g.radius < b - kTol) || (g.sweep > 0) == (x > 0)) continue;
    if (mode == 2) {
      zitem* line = laserpath::straightcopy(it, startof(it), endof(it));
      g = static_cast<zlineitem*>(line)->geom;
      line->next = nullptr;
      ideleteitem_impl(&line);
    } else {
      // The code marks the arc for offsetEdgeChain, which in mode 1 trims the result at such arcs.
      setcode(it, 102);
    }
  }
  if (closed) {
    relink(v, chain);
    return;
  }
  // Hooks at short end items keep the offset's ends from curling in.
  const float d = std::min(dist(startof(v.front()), endof(v.back())) / 2, 2.4f * b);
  const float h = 0.3f * d;
  const float s = x < 0 ? -1.0f : 1.0f;
  if (h > kTol && lineof(v.front()) < d - kTol) {
    zitem* first = v.front();
    const zcoord_tag p = startof(first), t = unit(p, endof(first));
    const zcoord_tag nrm{-t.y, t.x};
    const zcoord_tag c{p.x - s * h * nrm.x, p.y - s * h * nrm.y};
    const zcoord_tag from{c.x - h * t.x, c.y - h * t.y};
    // No hook is added if its tip would come within b of the chain's other end. Its sweep has the
    // sign of x, the sense that the tight arc test above lets pass.
    if (dist(from, endof(v.back())) > b) v.insert(v.begin(), quarterarc(first, c, from, p, x >= 0 ? 1.0f : -1.0f));
  }
  if (h > kTol && lineof(v.back()) < d - kTol) {
    zitem* last = v.back();
    const zcoord_tag p = endof(last), t = unit(startof(last), p);
    const zcoord_tag nrm{-t.y, t.x};
    const zcoord_tag c{p.x - s * h * nrm.x, p.y - s * h * nrm.y};
    const zcoord_tag to{c.x + h * t.x, c.y + h * t.y};
    // If a hook was put in front, the distance is measured to that hook's start.
    if (dist(to, startof(v.front())) > b) v.push_back(quarterarc(last, c, p, to, x >= 0 ? 1.0f : -1.0f));
  }
  relink(v, chain);
}

// The offsets of an open chain made from either end: one alone when the
// other failed, the second when both end alike; otherwise, when the second
// passes through the point half way along the first, the longer of their
// parts before that point joined to the longer of their parts after it,
// else the second. Takes both lists.
zitem* joinbothways(zitem* one, zitem* two) {
  if (one == nullptr) return two;
  if (two == nullptr) return one;
  if (same(startof(one), startof(two)) && same(laserpath::chainend(one), laserpath::chainend(two))) {
    idelitemlist_impl(&one);
    return two;
  }
  zcoord_tag half{};
  if (pointalongchain(one, listlength(one) / 2, &half) == nullptr || idistfromlines_impl(half, two) > kTol) {
    idelitemlist_impl(&one);
    return two;
  }
  // The cut leaves the part before the point in the list and returns the part after it. If one
  // splits into 50 and 50 and two into 70 and 30, the result is two's 70 followed by one's 50.
  zitem* oneafter = cutchainatpoint(half, &one);
  zitem* twoafter = cutchainatpoint(half, &two);
  zitem* before = listlength(one) >= listlength(two) ? one : two;
  zitem* after = listlength(oneafter) >= listlength(twoafter) ? oneafter : twoafter;
  for (zitem* drop : {one, two, oneafter, twoafter})
    if (drop != before && drop != after) idelitemlist_impl(&drop);
  if (before == nullptr) return after;
  if (after != nullptr) {
    laserpath::append(&before, after);
    mergechainflag(before, kTol, false);
  }
  return before;
}

// Returns a new list, or null if no offset could be made, and leaves the chain itself alone. A
// closed chain is offset once, an open one from both ends with the two results combined.
zitem* offsetEdgeChain(const zitem* chain, float x, int mode) {
  if (chain == nullptr) return nullptr;
  const bool closed = same(laserpath::chainend(chain), startof(chain));
  zitem* work = icopyitemlist_impl(chain, nullptr);
  zitem* result = nullptr;
  if (closed) {
    // Start at the longest item.
    std::vector<zitem*> v = itemsof(work);
    size_t longest = 0;
    for (size_t k = 1; k < v.size(); ++k)
      if (lineof(v[k]) > lineof(v[longest])) longest = k;
    std::rotate(v.begin(), v.begin() + static_cast<long>(longest), v.end());
    relink(v, &work);
    // A chain that doubles back on itself encloses no area, so it is first tried as a strip with
    // both sides offset. The ordinary offset follows if that yields nothing.
    if (isDoubledChain(work)) result = twosidedstrip(std::fabs(x), work);
    if (result == nullptr) result = steppedoffset(work, x, mode);
  } else {
    zitem* one = steppedoffset(work, x, mode);
    zitem* back = icopyitemlist_impl(work, nullptr);
    reverseitemlist(&back);
    // Reversing a chain swaps its sides, hence the negated distance. The result is turned back so
    // that both offsets run the same way when they are joined.
    zitem* two = steppedoffset(back, -x, mode);
    idelitemlist_impl(&back);
    if (two != nullptr) reverseitemlist(&two);
    result = joinbothways(one, two);
  }
  idelitemlist_impl(&work);
  if (result == nullptr) return nullptr;
  for (zitem** slot = &result; *slot != nullptr;) {
    zitem* it = *slot;
    // These items go before the closure test below, so a gap they leave at the seam makes the loop
    // count as broken.
    if (codeof(it) == 14) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
  if (result == nullptr) return nullptr;
  if (closed && !same(laserpath::chainend(result), startof(result))) {
    // Only the longest connected run stays.
    zitemgroup* runs = chainsfromitems(result);
    zitemgroup* best = nullptr;
    for (zitemgroup* g = runs; g != nullptr; g = g->next)
      if (best == nullptr || listlength(g->items) > listlength(best->items)) best = g;
    idelitemlist_impl(&result);
    if (best != nullptr) {
      result = best->items;
      // Detaching the chosen run keeps it alive when the groups are freed.
      best->items = nullptr;
    }
    freeitemgroups(runs);
  }
  if (mode == 1 && result != nullptr) {
    // The marked tight arcs bound the usable stretch.
    const float total = listlength(result);
    std::vector<zitem*> v = itemsof(result);
    std::vector<float> at(v.size());
    float walked = 0;
    int first = -1, last = -1;
    for (size_t k = 0; k < v.size(); ++k) {
      // The middle of each item decides which half of the chain it belongs to.
      at[k] = walked + lineof(v[k]) / 2;
      walked += lineof(v[k]);
      if (codeof(v[k]) == 102) {
        if (first < 0) first = static_cast<int>(k);
        last = static_cast<int>(k);
      }
    }
    size_t from = 0, to = v.size();
    // A first mark in the front half cuts off everything up to and including it, a last mark in
    // the back half everything from it on. With a total of 100 and marks centred at 10 and 95, the
    // items between them stay.
    if (first >= 0 && at[first] <= total / 2 - kTol) from = first + 1;
    if (last >= 0 && at[last] >= total / 2 + kTol) to = last;
    std::vector<zitem*> keep;
    for (size_t k = 0; k < v.size(); ++k) {
      if (k >= from && k < to) {
        // Marked arcs inside the kept stretch get an ordinary code again, so the mark does not
        // leave this function.
        if (codeof(v[k]) == 102) setcode(v[k], 221);
        keep.push_back(v[k]);
      } else {
        v[k]->next = nullptr;
        ideleteitem_impl(&v[k]);
      }
    }
    if (keep.empty()) return nullptr;
    relink(keep, &result);
  }
  return result;
}

// Returns a closed outline: a copy of the open chain with its ends moved onto the loop, followed
// by the stretch of loop leading from its end back to its start. Both inputs stay unchanged.
zitem* closeAgainstLoop(zcoord_tag p, const zitem* loop, const zitem* open) {
  if (loop == nullptr || open == nullptr) return nullptr;
  zitem* o = icopyitemlist_impl(loop, nullptr);
  // Putting the loop's seam far from p makes it less likely that the wanted stretch runs across
  // it.
  rotateChainFarStart(p, &o);
  const zcoord_tag ws = startof(open), we = laserpath::chainend(open);
  auto nearest = [&](zcoord_tag q, float* at) {
    float best = 1e30f, walked = 0;
    zcoord_tag np = q;
    for (const zitem* it = o; it != nullptr; it = it->next) {
      zcoord_tag n{};
      float pos = 0, d = 0;
      // Items onto which the point does not project are passed over. If none is found, the point
      // itself comes back and its position stays 0.
      if (projpointitem(q, it, &n, &pos, &d) && std::fabs(d) < best) {
        best = std::fabs(d);
        np = n;
        *at = walked + pos;
      }
      walked += lineof(it);
    }
    return np;
  };
  float ae = 0, as = 0;
  const zcoord_tag pe = nearest(we, &ae), ps = nearest(ws, &as);
  // The stretch of the loop from the point by the chain's end on to the
  // point by its start.
  const float total = listlength(o);
  zitem* stretch = nullptr;
  float walked = 0;
  auto piece = [&](zitem* it, float from, float to) {
    const float l = lineof(it);
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    // The tail is cut off first because both positions count from the item's start; taking off the
    // head first would shift the second one.
    if (to < l - kTol) {
      zitem *h = nullptr, *t = nullptr;
      if (laserpath::splititemat(c, to, &h, &t)) {
        ideleteitem_impl(&c);
        ideleteitem_impl(&t);
        c = h;
      }
    }
    if (from > kTol) {
      zitem *h = nullptr, *t = nullptr;
      if (laserpath::splititemat(c, from, &h, &t)) {
        ideleteitem_impl(&c);
        ideleteitem_impl(&h);
        c = t;
      }
    }
    appenditem(&stretch, c);
  };
  // If the start's point comes before the end's point, the stretch crosses the seam and takes two
  // rounds. With total 100, ae 80 and as 15 they are 80 to 100 and then 0 to 15.
  const bool wraps = as < ae;
  for (int round = 0; round < (wraps ? 2 : 1); ++round) {
    walked = 0;
    for (zitem* it = o; it != nullptr; it = it->next) {
      const float a = walked, b = walked + lineof(it);
      walked = b;
      const float lo = round == 0 ? ae : (wraps ? 0 : ae);
      const float hi = wraps ? (round == 0 ? total : as) : as;
      // Items that touch the stretch by no more than kTol are left out, which avoids slivers at
      // its ends.
      if (b <= lo + kTol || a >= hi - kTol) continue;
      piece(it, std::max(lo - a, 0.0f), std::min(hi, b) - a);
    }
  }
  idelitemlist_impl(&o);
  zitem* out = icopyitemlist_impl(open, nullptr);
  setitemend(2, &ps, out);
  setitemend(1, &pe, laserpath::tailof(out));
  if (stretch != nullptr) iappitemlist_impl(stretch, &out);
  return out;
}

// Both results are lists of copies owned by the caller, and either pointer may be null if that
// list is not wanted.
void getSplitsAndSeparators(zitemtree* element, zitem** splits, zitem** separators) {
  if (splits != nullptr) *splits = nullptr;
  if (separators != nullptr) *separators = nullptr;
  if (element == nullptr) return;
  zitem* items = nullptr;
  gettreeitems(element, &items);
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zitem* next = it->next;
    auto straight = [](const zitem* i) {
      const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
      return g.radius <= 0 || g.sweep == 0;
    };
    // A split is stored as two straight lines of code 221 in a row, there and back over the same
    // points. One copy of the first stands for the pair, and restoreSplitsAndSeparators builds
    // both again.
    if (next != nullptr && next->type == ITEM_LINE && straight(it) && straight(next) && codeof(it) == 221 &&
        codeof(next) == 221 && same(startof(it), endof(next)) && same(endof(it), startof(next))) {
      if (splits != nullptr) {
        zitem* c = icopyitem_impl(it);
        c->next = nullptr;
        appenditem(splits, c);
      }
      continue;
    }
    const zlineitem* l = static_cast<const zlineitem*>(it);
    if (separators != nullptr && l->bridge != nullptr && l->bridge->count > 0 && l->bridge->style >= 30 &&
        l->bridge->style <= 32) {
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      appenditem(separators, c);
    }
  }
}

// Gives each line item the code and pointage of the first die rule that passes within 0.01 of its
// middle. An item with no such rule keeps what it has.
void copyDieRuleTypes(zdoc_tag* doc, zitem* chain) {
  if (chain == nullptr) return;
  zsize_tag e;
  itemlistextent(chain, &e);
  e = {e.xmin - kTol, e.xmax + kTol, e.ymin - kTol, e.ymax + kTol};
  zitem* rules = collectdierules(doc);
  for (zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    // The middle of the item itself: an arc's chord middle lies off the
    // rule it runs along.
    zcoord_tag m{};
    igetmidpt_impl(it, &m);
    for (const zitem* r = rules; r != nullptr; r = r->next) {
      if (r->type != ITEM_LINE) continue;
      zsize_tag re;
      iitemextent_impl(r, &re);
      // Rules away from the whole chain's box are dismissed before the closer test.
      if (re.xmax < e.xmin || e.xmax < re.xmin || re.ymax < e.ymin || e.ymax < re.ymin) continue;
      if (!pointnearitem(m, r, 0.01f)) continue;
      setcode(it, codeof(r));
      static_cast<zlineitem*>(it)->pointage = static_cast<const zlineitem*>(r)->pointage;
      break;
    }
  }
  idelitemlist_impl(&rules);
}

// A detour is a run of items that comes back to a point the chain has already passed. The chain is
// replaced by cut copies of its items, and the result is the number of detours taken out.
int removeDetours(zcoord_tag p, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return 0;
  // The far end becomes the seam, so the search for detours starts and finishes away from p.
  rotateChainFarEnd(p, chain);
  // Cut where the chain crosses itself, keeping the chain's order: each
  // item split at the points where the items after it cross it.
  std::vector<zitem*> v = itemsof(*chain);
  std::vector<zitem*> cut;
  for (size_t k = 0; k < v.size(); ++k) {
    zitemtree* one = nullptr;
    zitemtree* others = nullptr;
    zitem* mine = icopyitem_impl(v[k]);
    mine->next = nullptr;
    zitem* rest = nullptr;
    // The others are taken from the uncut chain, so each item is split against all the rest
    // whatever has been cut before.
    for (size_t j = 0; j < v.size(); ++j) {
      if (j == k) continue;
      zitem* c = icopyitem_impl(v[j]);
      c->next = nullptr;
      appenditem(&rest, c);
    }
    treeadditems(nullptr, mine, 1, &one);
    if (rest != nullptr) treeadditems(nullptr, rest, 1, &others);
    if (one != nullptr && others != nullptr) intersecttrees(one, others, kTol);
    clearmsg();
    zitem* parts = nullptr;
    gettreeitems(one, &parts);
    // Pieces of the item in order along it.
    std::vector<zitem*> pieces;
    for (const zitem* it = parts; it != nullptr; it = it->next) {
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      pieces.push_back(c);
    }
    const zcoord_tag s = startof(v[k]);
    // The pieces need not come out of the tree in chain order, so they are sorted by the distance
    // of their starts from the item's start.
    std::sort(pieces.begin(), pieces.end(),
              [&](const zitem* a, const zitem* b) { return dist(startof(a), s) < dist(startof(b), s); });
    // If the tree yields nothing, the whole item is kept so that the chain gets no hole.
    if (pieces.empty()) {
      zitem* c = icopyitem_impl(v[k]);
      c->next = nullptr;
      pieces.push_back(c);
    }
    cut.insert(cut.end(), pieces.begin(), pieces.end());
    ideletetree_impl(&one);
    ideletetree_impl(&others);
  }
  idelitemlist_impl(chain);
  relink(cut, chain);
  unmarkitemtypes(*chain);
  int cuts = 0;
  for (bool again = true; again;) {
    again = false;
    std::vector<zitem*> w = itemsof(*chain);
    for (size_t i = 0; i < w.size() && !again; ++i) {
      if (codeof(w[i]) == 99) continue;
      // The search runs from the back, so the longest detour goes first. With item ends A, B, C,
      // B, D the second and fourth match, items three and four are deleted and A, B, D remain.
      for (size_t j = w.size(); j-- > i + 1;) {
        if (codeof(w[j]) == 99 || !same(endof(w[i]), endof(w[j]))) continue;
        for (size_t k = i + 1; k <= j; ++k) {
          w[k]->next = nullptr;
          ideleteitem_impl(&w[k]);
        }
        w.erase(w.begin() + static_cast<long>(i) + 1, w.begin() + static_cast<long>(j) + 1);
        relink(w, chain);
        ++cuts;
        // The vector has changed, so the scan starts afresh. Each round removes at least one item,
        // which ends the loop.
        again = true;
        break;
      }
    }
  }
  return cuts;
}

void restoreSplitsAndSeparators(zitem** outline, const zitem* splits, const zitem* separators) {
  if (outline == nullptr || *outline == nullptr) return;
  for (zitem* it = *outline; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) calcgeomlength(&static_cast<zlineitem*>(it)->geom);
  for (const zitem* s = separators; s != nullptr; s = s->next) {
    if (s->type != ITEM_LINE) continue;
    zbridgedata from{};
    if (igetbridgedata_impl(s, &from) == 0 || from.count <= 0) continue;
    const zgeomline& sg = static_cast<const zlineitem*>(s)->geom;
    for (int b = 1; b <= from.count; ++b) {
      zcoord_tag a{}, e{};
      const float at = getbridgepoints(&sg, &from, b, &a, &e, false);
      zcoord_tag point{};
      // A copy without successor confines the walk to this separator instead of running on into
      // the next one in the list.
      zitem* one = icopyitem_impl(s);
      one->next = nullptr;
      pointalongchain(one, at, &point);
      idelitemlist_impl(&one);
      const float half = 0.5f * (from.varying != 0 ? from.widths[b - 1] : from.width) + kTol;
      for (zitem* it = *outline; it != nullptr; it = it->next) {
        zcoord_tag foot{};
        float pos = 0, d = 0;
        if (it->type != ITEM_LINE || !projpointitem(point, it, &foot, &pos, &d) || std::fabs(d) > kTol) continue;
        const float len = static_cast<zlineitem*>(it)->geom.length;
        // The whole bridge has to fit on the item. With width 6 on an item of length 10, its
        // centre must lie between 3.005 and 6.995; otherwise the next item is tried.
        if (pos < half || len - pos < half) continue;
        zbridgedata rec{};
        igetbridgedata_impl(it, &rec);
        if (rec.count >= kMaxBridges) break;
        // An item without bridges takes style and widths from the separator. One that already has
        // some keeps its own style and only gains a position and a width.
        if (rec.count == 0) {
          rec.kind = 3;
          rec.style = from.style;
          rec.width = from.width;
          rec.nickwidth = from.nickwidth;
        }
        int k = rec.count;
        // Centres stay in ascending order, with the widths moved along: 20 put into 10 and 30
        // gives 10, 20, 30.
        while (k > 0 && rec.centres[k - 1] > pos) {
          rec.centres[k] = rec.centres[k - 1];
          rec.widths[k] = rec.widths[k - 1];
          --k;
        }
        rec.centres[k] = pos;
        rec.widths[k] = from.varying != 0 ? from.widths[b - 1] : from.width;
        ++rec.count;
        setitembridges(&rec, it);
        break;
      }
    }
  }
  for (const zitem* sp = splits; sp != nullptr; sp = sp->next) {
    std::vector<zitem*> v = itemsof(*outline);
    // In an outline of four items the end of the last is not considered; from five items on every
    // end is.
    const size_t usable = v.size() < 5 && !v.empty() ? v.size() - 1 : v.size();
    for (size_t k = 0; k < usable; ++k) {
      if (!same(endof(v[k]), startof(sp))) continue;
      const zitem* nx = v[k]->next;
      // The split is already there, so nothing is inserted a second time.
      if (nx != nullptr && codeof(nx) == 221 && same(startof(nx), startof(sp)) && same(endof(nx), endof(sp))) break;
      zitem* there = icopyitem_impl(sp);
      there->next = nullptr;
      zitem* back = icopyitem_impl(sp);
      back->next = nullptr;
      reverseitemlist(&back);
      // Going out and back returns to the same point, so the outline stays connected around the
      // inserted pair.
      v.insert(v.begin() + static_cast<long>(k) + 1, {there, back});
      relink(v, outline);
      break;
    }
  }
}

// Takes over the items, links them anew and returns one list per connected run, reversing items
// where needed. Runs grow at both ends.
std::vector<zitem*> connectedChains(zitem* items, float tol) {
  std::vector<zitem*> pool = laserpath::itemsof(items);
  for (zitem* it : pool) it->next = nullptr;
  std::vector<bool> used(pool.size(), false);
  std::vector<zitem*> chains;
  for (size_t k = 0; k < pool.size(); ++k) {
    if (used[k]) continue;
    used[k] = true;
    std::vector<zitem*> run{pool[k]};
    // Another pass follows each one that added something, since an item passed over earlier may
    // fit the new end.
    for (bool grown = true; grown;) {
      grown = false;
      for (size_t j = 0; j < pool.size(); ++j) {
        if (used[j]) continue;
        const zcoord_tag s = startof(run.front()), e = endof(run.back());
        zitem* it = pool[j];
        if (same(startof(it), e, tol) || same(endof(it), e, tol)) {
          if (!same(startof(it), e, tol)) reverseitemlist(&it);
          run.push_back(it);
        } else if (same(endof(it), s, tol) || same(startof(it), s, tol)) {
          if (!same(endof(it), s, tol)) reverseitemlist(&it);
          run.insert(run.begin(), it);
        } else {
          continue;
        }
        used[j] = true;
        grown = true;
      }
    }
    zitem* chain = nullptr;
    laserpath::relink(run, &chain);
    chains.push_back(chain);
  }
  return chains;
}

// Compares position rather than structure: up to two items more or less and a length difference of
// 0.06 are accepted. Only points of a are measured against b; the length test limits what b may
// have in addition.
bool samechain(const zitem* a, const zitem* b) {
  const int na = countlist(a), nb = countlist(b);
  if (std::abs(na - nb) > 2) return false;
  if (std::fabs(listlength(a) - listlength(b)) > 0.06f) return false;
  for (const zitem* it = a; it != nullptr; it = it->next) {
    zcoord_tag m{};
    igetmidpt_impl(it, &m);
    if (idistfromlines_impl(m, b) > 0.02f) return false;
    if (idistfromlines_impl(laserpath::startof(it), b) > 0.02f) return false;
  }
  return true;
}


// Splits the loop into runs and keeps a tree of copies for each, so that many points can be tested
// without building trees again. The source list may be freed afterwards.
zlooppoints::zlooppoints(const zitem* loop) {
  const zitem* first = loop;
  while (first != nullptr) {
    // A run ends where the next item does not start at its end.
    const zitem* last = first;
    while (last->next != nullptr && same(startof(last->next), endof(last))) last = last->next;
    zitem* copy = nullptr;
    for (const zitem* it = first;; it = it->next) {
      zitem* k = icopyitem_impl(it);
      k->next = nullptr;
      laserpath::append(&copy, k);
      if (it == last) break;
    }
    zrun run{nullptr, same(startof(first), endof(last))};
    treeadditems(nullptr, copy, 1, &run.tree);
    if (run.tree != nullptr) {
      const zsize_tag& e = run.tree->extent;
      if (runs_.empty()) extent_ = e;
      extent_ = {std::min(extent_.xmin, e.xmin), std::max(extent_.xmax, e.xmax), std::min(extent_.ymin, e.ymin),
                 std::max(extent_.ymax, e.ymax)};
      runs_.push_back(run);
    }
    first = last->next;
  }
}

zlooppoints::~zlooppoints() {
  for (zrun& r : runs_) ideletetree_impl(&r.tree);
}

// Returns 0 for a point on the outline, 1 inside and 2 outside. With no runs, or with the point
// off the overall box, the answer is 2 at once.
int zlooppoints::where(zcoord_tag p) const {
  auto near = [&](const zsize_tag& e) {
    return p.x >= e.xmin - 2 * kTol && p.x <= e.xmax + 2 * kTol && p.y >= e.ymin - 2 * kTol && p.y <= e.ymax + 2 * kTol;
  };
  if (runs_.empty() || !near(extent_)) return 2;
  float total = 0;
  for (const zrun& r : runs_) {
    // A closed run adds no net turn for a point outside it and can be skipped. An open run adds
    // part of a turn at any distance and must be counted.
    if (r.closed && !near(r.tree->extent)) continue;
    float t = 0;
    uint8_t broken = 0;
    const int w = pointinlooptest(&p, r.tree, kTol, &t, &broken);
    clearmsg();
    if (w == 0) return 0;
    if (runs_.size() == 1) return w;
    total += t;
  }
  // The runs' angles add up to about a full turn for a point inside and to about zero outside, so
  // half a turn separates the two. Two open halves of one loop thus count as a whole.
  return std::fabs(total) > PI_F ? 1 : 2;
}
