/*
 * Splits the region between an outer outline and its inner loops into one piece per inner loop,
 * and merges strips that cross each other. The outline's items are each given to the nearest loop,
 * cut where the nearest loop changes, and smoothed so that a loop does not own scattered
 * stretches. Each piece then collects copies of its items as runs, hands misplaced runs to a
 * neighbour, and closes the open ones with straight lines. Closing lines that cut across the
 * region are marked on creation and, in a last pass, swapped for the outline itself where it runs
 * close by. The steps share parallel lists of items and owner indices, which must stay in step
 * with each other and with the outline chain.
 */
#include "mfg/rubber/rubberpieces.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberchainservices.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubberselect.h"

using laserpath::codeof;
using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;
using laserpath::itemsof;
using laserpath::relink;

namespace {

// Lengths and distances below this count as zero throughout the file.
constexpr float kTol = 0.005f;
// Widest gap between two neighbouring outline items that still lets an item be cut for a change of
// owner; it is also the fixed part of the gap allowed when runs are joined into an outline.
constexpr float kReach = 19.2f;
// Temporary pointage value on a closing line. It is set while the outlines are built and reset to
// 0 in the pass that tries to replace those lines.
constexpr int16_t kClosingMark = 221;

// The copy is detached from the chain, so it can be appended or freed on its own.
zitem* copyof(const zitem* it) {
  zitem* c = icopyitem_impl(it);
  c->next = nullptr;
  return c;
}
float disttochain(const zitem* chain, zcoord_tag p) { return idistfromlines_impl(p, chain); }
// On equal distances the loop with the lower index wins. An empty list gives 0, so the caller must
// have at least one loop before it uses the result as an index.
int nearestInnerLoop(zcoord_tag p, const std::vector<zitem*>& loops) {
  int best = 0;
  float bd = 1e30f;
  for (size_t k = 0; k < loops.size(); ++k) {
    const float d = disttochain(loops[k], p);
    if (d < bd) {
      bd = d;
      best = static_cast<int>(k);
    }
  }
  return best;
}
// Cuts a temporary pair of halves to find the point. Where the item cannot be cut there, a
// position within kTol of zero gives the start and any other gives the end.
zcoord_tag pointalong(const zitem* it, float at) {
  zitem *h = nullptr, *t = nullptr;
  if (!laserpath::splititemat(it, at, &h, &t)) return at <= kTol ? startof(it) : endof(it);
  const zcoord_tag p = endof(h);
  ideleteitem_impl(&h);
  ideleteitem_impl(&t);
  return p;
}
void setpointage(zitem* it, int16_t v) {
  if (it->type == ITEM_LINE) asline(it)->pointage = v;
}
// Items other than lines read as 0 and so can never appear marked as closing lines.
int16_t pointageof(const zitem* it) { return it->type == ITEM_LINE ? asline(it)->pointage : 0; }

// Whether the straight line crosses an item of the chains more than 0.02
// inside the line.
bool linecrosses(zcoord_tag a, zcoord_tag b, const std::vector<const zitem*>& chains) {
  if (dist(a, b) < kTol) return false;
  zgeomline line{};
  makegeomline(&a, &b, &line);
  line.radius = -1;
  calcgeomlength(&line);
  for (const zitem* c : chains)
    for (const zitem* it = c; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&line, &asline(it)->geom, &n, &p1, &p2);
      for (int k = 0; k < n; ++k) {
        const zcoord_tag p = k == 0 ? p1 : p2;
        // Hits at the line's own ends are passed over, because the line starts and stops on the
        // very runs it is tested against.
        if (dist(p, a) > 0.02f && dist(p, b) > 0.02f) return true;
      }
    }
  return false;
}

// The items (by index) after which membership in loop i changes, wrapping
// round the outline; their count.
int loopIndexChanges(const std::vector<int>& owner, int i, std::vector<size_t>* changes) {
  // Going round a ring, the count is always even. With owners 0 0 1 0 1 and i = 0 the changes are
  // 1, 2, 3 and 4: four changes, so loop 0 holds two separate stretches.
  changes->clear();
  const size_t m = owner.size();
  for (size_t k = 0; k < m; ++k)
    if ((owner[k] == i) != (owner[(k + 1) % m] == i)) changes->push_back(k);
  return static_cast<int>(changes->size());
}

// Whether the straight line from that end of the run (1 its start, 2 its
// end) to the nearest end of another run of the list crosses a run of the
// list more than 0.02 inside the line.
bool gapLineCrosses(zitemgroup* runs, zitemgroup* run, int end) {
  const zcoord_tag from = end == 1 ? run->startPt : run->endPt;
  float bd = 1e30f;
  zcoord_tag to{};
  std::vector<const zitem*> all;
  for (zitemgroup* o = runs; o != nullptr; o = o->next) {
    // The run's own chain is tested for crossings too, but its ends are no candidates for the
    // nearest end. With a single run there is no target and the answer is false.
    all.push_back(o->items);
    if (o == run) continue;
    refreshedgegroup(o);
    for (zcoord_tag e : {o->startPt, o->endPt})
      if (dist(e, from) < bd) {
        bd = dist(e, from);
        to = e;
      }
  }
  return bd < 1e29f && linecrosses(from, to, all);
}

// The assignment of O's items to inner loops smoothed where one loop's
// stretches are parted by short stretches of others.
void smoothPieceAssignment(int n, const zitem* outer, const std::vector<zitem*>& items, std::vector<int>& owner) {
  // Works in up to three passes, each handing one span of items to one loop. Of all loops with
  // scattered stretches, the one that needs the least foreign length to bridge a span is served
  // first. Only the owner list changes; items and geometry stay as they are.
  const size_t m = items.size();
  if (n < 2 || m < 4) return;
  std::vector<float> total(static_cast<size_t>(n), 0);
  for (int pass = 0; pass < 3; ++pass) {
    std::fill(total.begin(), total.end(), 0.0f);
    for (size_t k = 0; k < m; ++k) total[static_cast<size_t>(owner[k])] += itemlength(items[k]);
    float beste = 1e30f;
    int besti = -1, bestb = -1;
    size_t from = 0, to = 0;
    for (int i = 0; i < n; ++i) {
      std::vector<size_t> changes;
      // Fewer than four changes mean that the loop has at most one stretch, so there is nothing to
      // bring together.
      if (loopIndexChanges(owner, i, &changes) < 4) continue;
      float longest = -1;
      size_t ca = 0, cb = 0;
      // Stepping y by two pairs a change into the loop with a change out of it, or the reverse.
      // The longest straight connection that is not outside the outline decides the span.
      for (size_t x = 0; x < changes.size(); ++x)
        for (size_t y = x + 1; y < changes.size(); y += 2) {
          const zcoord_tag a = endof(items[changes[x]]), b = endof(items[changes[y]]);
          const float l = dist(a, b);
          if (l <= longest || l < kTol) continue;
          zlineitem* ln = newlineitem(&a, &b);
          const bool out = lineoutsideloop(outer, ln);
          zitem* li = ln;
          ideleteitem_impl(&li);
          if (out) continue;
          longest = l;
          ca = changes[x];
          cb = changes[y];
        }
      if (longest < 0) continue;
      // The items between the two change points that belong to other loops.
      float e = 0;
      int b = -1;
      for (size_t k = (ca + 1) % m; k != (cb + 1) % m; k = (k + 1) % m)
        if (owner[k] != i) {
          e += itemlength(items[k]);
          b = owner[k];
        }
      // A span without foreign items has nothing to move and is passed over.
      if (e > kTol && e < beste) {
        beste = e;
        besti = i;
        bestb = b;
        from = ca;
        to = cb;
      }
    }
    if (besti < 0) return;
    // A span is left alone when it is more than half of what the loop already owns or more than
    // 0.3 of the other loop's total. With totals of 100 and 60, a foreign length of 20 passes the
    // first test (limit 50) but fails the second (limit 18). The other loop is the owner of the
    // last foreign item in the span.
    if (beste > total[static_cast<size_t>(besti)] / 2 || (bestb >= 0 && beste > 0.3f * total[static_cast<size_t>(bestb)]))
      return;
    float moved = 0;
    for (size_t k = (from + 1) % m; k != (to + 1) % m; k = (k + 1) % m)
      if (owner[k] != besti) {
        moved += itemlength(items[k]);
        owner[k] = besti;
      }
    // Once less than 1.0 has changed hands, further passes are not worth making.
    if (moved < 1.0f) return;
  }
}

}  // namespace

// Halves each item longer than the limit once, in place: with a limit of 10, an item of 25 becomes
// two of 12.5, which are not halved again. The existing node keeps the first half, so the head of
// the chain and pointers to the item stay valid.
void splitLongItems(float length, zitem** chain) {
  for (zitem* it = chain != nullptr ? *chain : nullptr; it != nullptr; it = it->next) {
    if (!(itemlength(it) > length)) continue;
    zitem *h = nullptr, *t = nullptr;
    if (!laserpath::splititemat(it, itemlength(it) / 2, &h, &t)) continue;
    t->next = it->next;
    asline(it)->geom = asline(h)->geom;
    it->next = t;
    ideleteitem_impl(&h);
    // Moves on to the new half so that the loop step goes past it.
    it = t;
  }
}

// Frees everything splitRegionPieces handed out; count must be the value it returned. A null array
// is accepted, and the caller's pointer is cleared afterwards.
void freeRegionPieces(zrubberpiece** pieces, int count) {
  if (pieces == nullptr || *pieces == nullptr) return;
  for (int k = 0; k < count; ++k) {
    zrubberpiece& p = (*pieces)[k];
    laserpath::freechain(&p.outline);
    laserpath::freechain(&p.inner);
    for (zitemgroup* g = p.runs; g != nullptr; g = g->next) laserpath::freechain(&g->items);
    freeitemgroups(p.runs);
  }
  delete[] *pieces;
  *pieces = nullptr;
}

// Takes over both chains, also when it returns 0: outer is freed, and the inner loops either move
// into the pieces or are freed. The result is to be released with freeRegionPieces.
int splitRegionPieces(zitem* outer, zitem* inner, zrubberpiece** out) {
  *out = nullptr;
  if (outer == nullptr || inner == nullptr) {
    laserpath::freechain(&outer);
    laserpath::freechain(&inner);
    return 0;
  }
  // 1. The unbroken runs of S are the inner loops.
  std::vector<zitem*> loops;
  // The inner loops arrive as one chain. A new loop begins wherever an item's end does not meet
  // the start of the next.
  for (zitem* it = inner; it != nullptr;) {
    zitem* head = it;
    while (it->next != nullptr && same(endof(it), startof(it->next))) it = it->next;
    zitem* next = it->next;
    it->next = nullptr;
    loops.push_back(head);
    it = next;
  }
  // Owners are first chosen by an item's start point alone, so shorter items give a finer first
  // assignment.
  splitLongItems(10.0f, &outer);
  // 2. Touching inner loops: the smaller goes.
  // The pair is found first and freed after the walk: the walk steps along
  // the very chain that may go.
  for (bool dropped = true; dropped && loops.size() > 1;) {
    dropped = false;
    size_t ti = 0, tj = 0;
    for (size_t i = 0; i < loops.size() && !dropped; ++i)
      for (size_t j = i + 1; j < loops.size() && !dropped; ++j)
        for (const zitem* it = loops[j]; it != nullptr && !dropped; it = it->next)
          if (disttochain(loops[i], startof(it)) < kTol) {
            ti = i;
            tj = j;
            dropped = true;
          }
    if (!dropped) break;
    // On equal areas the later loop goes.
    const size_t drop =
        std::fabs(calcchainarea(loops[ti])) < std::fabs(calcchainarea(loops[tj])) ? ti : tj;
    laserpath::freechain(&loops[drop]);
    loops.erase(loops.begin() + static_cast<long>(drop));
  }
  const int n = static_cast<int>(loops.size());
  // 3, 4. Every item of O to the loop nearest its start, split where the
  // assignment changes inside it.
  std::vector<zitem*> items = itemsof(outer);
  std::vector<int> owner(items.size());
  for (size_t k = 0; k < items.size(); ++k) owner[k] = nearestInnerLoop(startof(items[k]), loops);
  // The last and first items count as neighbours only when the outline's ends lie within reach of
  // each other.
  const bool wraps = dist(laserpath::chainstart(outer), laserpath::chainend(outer)) < kReach;
  for (size_t k = 0; k < items.size() && items.size() < 100000; ++k) {
    if (k + 1 == items.size() && !wraps) break;
    const size_t j = (k + 1) % items.size();
    zitem* p = items[k];
    if (owner[k] == owner[j] || !(dist(endof(p), startof(items[j])) < kReach)) continue;
    const float l = itemlength(p);
    // Halving search; the step shrinks after each move so that the search
    // reaches the whole item.
    float pos = l / 2, step = l / 4, last = pos;
    // Each probe moves towards the change of owner, and the cut is made at the last probed
    // position. For an item of 8 with the change at 5.3, the probes are 4, 6, 5, 5.5, 5.25 and
    // 5.375, and the cut falls at 5.375. An item of 0.2 or less is not probed and is cut at its
    // middle.
    while (step > 0.05f) {
      last = pos;
      const int o = nearestInnerLoop(pointalong(p, pos), loops);
      pos = o == owner[k] ? std::min(pos + step, l) : std::max(pos - step, 0.0f);
      step /= 2;
    }
    zitem *h = nullptr, *t = nullptr;
    if (!laserpath::splititemat(p, last, &h, &t)) continue;
    t->next = p->next;
    // The node keeps the first half and the second is linked in behind it, so the outline chain
    // and the item list describe the same sequence.
    asline(p)->geom = asline(h)->geom;
    p->next = t;
    ideleteitem_impl(&h);
    // Read before the insertions, which shift the indices behind k.
    const int theirs = owner[j];
    items.insert(items.begin() + static_cast<long>(k + 1), t);
    owner.insert(owner.begin() + static_cast<long>(k + 1), theirs);
    // The new half already has its neighbour's owner, so it needs no look of its own.
    ++k;
  }
  // 5.
  smoothPieceAssignment(n, outer, items, owner);
  // 6. The runs of each piece.
  zrubberpiece* pieces = new zrubberpiece[static_cast<size_t>(std::max(n, 1))]();
  for (int k = 0; k < n; ++k) {
    // The piece owns its inner loop from here on.
    pieces[k].inner = loops[static_cast<size_t>(k)];
    zitem* mine = nullptr;
    zitem* tail = nullptr;
    // Start after a change so that a run wrapping round stays whole.
    size_t start = 0;
    // If every item belongs to this piece, no change is found and the start stays at 0.
    for (size_t i = 0; i < items.size(); ++i)
      if (owner[i] != k) {
        start = (i + 1) % items.size();
        break;
      }
    for (size_t c = 0; c < items.size(); ++c) {
      const size_t i = (start + c) % items.size();
      if (owner[i] != k) continue;
      // Copies are taken because the outline itself is still measured against and cut from in the
      // later steps.
      zitem* cp = copyof(items[i]);
      if (cp->type == ITEM_LINE) asline(cp)->bridgeset = 0;
      appenditemtail(cp, &mine, &tail);
    }
    pieces[k].runs = chainsfromitems(mine);
    laserpath::freechain(&mine);
  }
  // 7. Open runs whose gap line crosses the piece go to the piece they join.
  if (n > 1) {
    for (int k = 0; k < n; ++k) {
      for (zitemgroup* r = pieces[k].runs; r != nullptr;) {
        // Kept before the run may be unlinked and freed below.
        zitemgroup* next = r->next;
        refreshedgegroup(r);
        // A closed run has no gap to bridge and stays where it is.
        if (same(r->startPt, r->endPt)) {
          r = next;
          continue;
        }
        // Either end is enough: a straight line from it to the nearest other run would cut through
        // one of the piece's own runs.
        const bool crosses = gapLineCrosses(pieces[k].runs, r, 1) || gapLineCrosses(pieces[k].runs, r, 2);
        int target = -1;
        for (int j = 0; j < n && crosses && target < 0; ++j) {
          if (j == k) continue;
          for (zitemgroup* o = pieces[j].runs; o != nullptr; o = o->next) {
            refreshedgegroup(o);
            // The run goes to the first other piece that has a run ending where this one starts.
            // If there is none, it stays.
            if (same(o->endPt, r->startPt)) target = j;
          }
        }
        if (target >= 0) {
          unlinkitemgroup(r, &pieces[k].runs);
          r->next = nullptr;
          zitem* all = nullptr;
          for (zitemgroup* o = pieces[target].runs; o != nullptr; o = o->next) {
            laserpath::append(&all, o->items);
            // The items now belong to the collected chain, so the group must let go of them before
            // it is freed. The target's runs are then chained afresh, so that the new run can join
            // the one it meets.
            o->items = nullptr;
          }
          laserpath::append(&all, r->items);
          r->items = nullptr;
          freeitemgroup(&r);
          freeitemgroups(pieces[target].runs);
          pieces[target].runs = chainsfromitems(all);
          laserpath::freechain(&all);
        }
        r = next;
      }
    }
  }
  // 8. Each piece's outline.
  std::vector<zitem*> closings;
  // Closed runs go into the outline unchanged. Open ones are strung together in order and every
  // gap between them, including the one from last to first, is closed by a straight line.
  for (int k = 0; k < n; ++k) {
    zitem* closed = nullptr;
    std::vector<zitemgroup*> open;
    for (zitemgroup* r = pieces[k].runs; r != nullptr; r = r->next) {
      refreshedgegroup(r);
      if (same(r->startPt, r->endPt))
        laserpath::append(&closed, laserpath::copychain(r->items));
      else
        open.push_back(r);
    }
    zitem* collected = nullptr;
    for (zitemgroup* r : open) laserpath::append(&collected, laserpath::copychain(r->items));
    if (collected != nullptr) {
      std::vector<zitem*> v = itemsof(collected);
      float total = 0, gap = 0;
      for (size_t i = 0; i < v.size(); ++i) {
        total += itemlength(v[i]);
        gap = std::max(gap, dist(endof(v[i]), startof(v[(i + 1) % v.size()])));
      }
      // The largest gap allowed grows with the length of the runs: a total of 100 allows 0.2 * 100
      // + 19.2 = 39.2. Beyond that, only the run whose own ends lie closest together is kept.
      if (gap > 0.2f * total + kReach) {
        zitemgroup* best = nullptr;
        for (zitemgroup* r : open)
          if (best == nullptr || dist(r->startPt, r->endPt) < dist(best->startPt, best->endPt)) best = r;
        laserpath::freechain(&collected);
        collected = laserpath::copychain(best->items);
        v = itemsof(collected);
      }
      std::vector<zitem*> w;
      for (size_t i = 0; i < v.size(); ++i) {
        w.push_back(v[i]);
        const zcoord_tag e = endof(v[i]), s = startof(v[(i + 1) % v.size()]);
        if (same(e, s)) continue;
        zitem* c = laserpath::straightcopy(v[i], e, s);
        // The line is copied from an outline item, so the pointage it brought along is cleared
        // first.
        setpointage(c, 0);
        if (n > 1) {
          zcoord_tag m{};
          igetmidpt_impl(c, &m);
          // Only a closing line longer than 8 whose middle is off the outline is marked. Shorter
          // ones, and those that follow the outline, stay as they are.
          if (disttochain(outer, m) > 0.1f && itemlength(c) > 8.0f) {
            setpointage(c, kClosingMark);
            closings.push_back(c);
          }
        }
        w.push_back(c);
      }
      relink(w, &collected);
    }
    laserpath::append(&collected, closed);
    mergeandclose(&collected, kTol, 0);
    clearmsg();
    pieces[k].outline = collected;
  }
  // 9. Closing lines across the region replaced by the outline between
  // their ends where that runs close by.
  if (n > 1) {
    const float olen = listlength(outer);
    for (int k = 0; k < n; ++k) {
      std::vector<zitem*> v = itemsof(pieces[k].outline);
      bool changed = false;
      std::vector<zitem*> w;
      for (zitem* c : v) {
        if (pointageof(c) != kClosingMark) {
          w.push_back(c);
          continue;
        }
        // The mark is removed before anything is decided, so that it does not remain on lines that
        // are kept.
        setpointage(c, 0);
        const zcoord_tag a = startof(c), b = endof(c);
        float pa = 0, pb = 0;
        zcoord_tag f{};
        // Both ends must lie on the outline; otherwise there is no stretch of it to put in the
        // line's place.
        if (disttochain(outer, a) >= kTol || disttochain(outer, b) >= kTol) {
          w.push_back(c);
          continue;
        }
        nearestitem(outer, a, &f, &pa);
        nearestitem(outer, b, &f, &pb);
        // The way forwards may pass the outline's starting point. With a length of 100, a at 80
        // and b at 10, it is 10 - 80 + 100 = 30, shorter than the 70 backwards. With a at 10 and b
        // at 80 it is 70, so the 30 from b on to a are taken instead.
        const float fwd = pb >= pa ? pb - pa : pb - pa + olen;
        // The shorter way along O: forwards from a, or backwards (from b).
        const bool forwards = fwd <= olen - fwd;
        zitem* part = laserpath::copychain(outer);
        laserpath::rotatechainat(forwards ? a : b, &part);
        zitem* rest = nullptr;
        {
          zitem* tmp = part;
          float acc = 0;
          const float want = forwards ? fwd : olen - fwd;
          zitem* prev = nullptr;
          // Only whole items are taken, as long as their sum stays within the wanted length. If
          // even the first is too long, nothing is left to use and the closing line stays.
          for (; tmp != nullptr && acc + itemlength(tmp) <= want + kTol; tmp = tmp->next) {
            acc += itemlength(tmp);
            prev = tmp;
          }
          if (prev != nullptr) {
            rest = prev->next;
            prev->next = nullptr;
          } else {
            rest = part;
            part = nullptr;
          }
        }
        laserpath::freechain(&rest);
        if (part == nullptr) {
          w.push_back(c);
          continue;
        }
        // A stretch taken from b to a is turned round so that it runs from a to b like the line it
        // replaces.
        if (!forwards) reverseitemlist(&part);
        zcoord_tag mp{}, mc{};
        igetmidpt_impl(longestitem(part), &mp);
        igetmidpt_impl(c, &mc);
        // The part's midpoint: the point half way along it.
        {
          float half = listlength(part) / 2, acc = 0;
          for (zitem* it = part; it != nullptr; it = it->next) {
            if (acc + itemlength(it) >= half) {
              mp = pointalong(it, half - acc);
              break;
            }
            acc += itemlength(it);
          }
        }
        // The stretch replaces the line only if their midpoints are at most 3 apart; a stretch
        // that bulges further away would change the piece's shape too much.
        if (dist(mp, mc) <= 3.0f) {
          for (zitem* it : itemsof(part)) w.push_back(it);
          c->next = nullptr;
          ideleteitem_impl(&c);
          changed = true;
        } else {
          laserpath::freechain(&part);
          w.push_back(c);
        }
      }
      if (changed) relink(w, &pieces[k].outline);
      else relink(v, &pieces[k].outline);
    }
  }
  // The pieces hold copies only, so nothing in them points into the outline.
  laserpath::freechain(&outer);
  *out = pieces;
  if (n == 0) {
    delete[] pieces;
    *out = nullptr;
  }
  return n;
}

namespace {

// Copies the matching items in their order and leaves the source chain untouched; null when none
// match.
zitem* itemsofcode(const zitem* chain, int code) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = chain; it != nullptr; it = it->next)
    if (codeof(it) == code) appenditemtail(copyof(it), &head, &tail);
  return head;
}

// One intersection between two line items is enough, and hits at their ends are not excused as
// they are in linecrosses.
bool chainscross(const zitem* a, const zitem* b) {
  for (const zitem* x = a; x != nullptr; x = x->next)
    for (const zitem* y = b; y != nullptr; y = y->next) {
      if (x->type != ITEM_LINE || y->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&asline(x)->geom, &asline(y)->geom, &n, &p1, &p2);
      if (n > 0) return true;
    }
  return false;
}

}  // namespace

// Merges crossing strips two at a time, always into the earlier one. The head of the list
// therefore never changes, which is why strips can be passed by value. After each merge the search
// starts again from the head, since the merged strip may cross others; it ends because every merge
// removes a group.
void mergeSplitStrips(zitemgroup* strips, zitemgroup** outlines, zitemgroup** pieceoutlines) {
  bool any = false;
  for (bool merged = true; merged;) {
    merged = false;
    for (zitemgroup* p = strips; p != nullptr && !merged; p = p->next)
      for (zitemgroup* q = p->next; q != nullptr && !merged; q = q->next) {
        // Only the items of code 220 decide whether two strips cross; the copies are made for this
        // test alone.
        zitem* po = itemsofcode(p->items, 220);
        zitem* qo = itemsofcode(q->items, 220);
        const bool cross = chainscross(po, qo);
        laserpath::freechain(&po);
        laserpath::freechain(&qo);
        if (!cross) continue;
        zholesec* result = nullptr;
        combineloops(p->items, nullptr, laserpath::copychain(q->items), nullptr, 3, &result);
        clearmsg();
        // The merge counts only when it gives exactly one loop; otherwise both strips stay as they
        // were.
        if (result != nullptr && result->next == nullptr && result->items != nullptr) {
          zitem* items = laserpath::copychain(result->items);
          // The 221 items have to be copied before p's old chain is freed below.
          laserpath::append(&items, itemsofcode(p->items, 221));
          laserpath::append(&items, itemsofcode(q->items, 221));
          joinitemchains(kTol, &items);
          clearmsg();
          laserpath::freechain(&p->items);
          p->items = items;
          refreshedgegroup(p);
          // q follows p somewhere in the list: unlink it there.
          zitemgroup* prev = p;
          while (prev->next != q) prev = prev->next;
          prev->next = q->next;
          laserpath::dropgroup(&q);
          merged = any = true;
        }
        // The merged items were copied out, so the loop list can go whether or not it was used.
        deletelooplist(&result);
        // q is gone: leave before the loop steps on from it.
        if (merged) break;
      }
  }
  // Without a merge the existing outlines still match the strips and are left alone.
  if (!any || pieceoutlines == nullptr || *pieceoutlines == nullptr) return;
  // Both values are read from the first group before the list is freed, and every rebuilt outline
  // gets the same pair.
  const int16_t placement = (*pieceoutlines)->typeCode;
  const float largest = (*pieceoutlines)->edgeOffset;
  for (zitemgroup* g = *pieceoutlines; g != nullptr; g = g->next) laserpath::freechain(&g->items);
  freeitemgroups(*pieceoutlines);
  *pieceoutlines = nullptr;
  for (zitemgroup* s = strips; s != nullptr; s = s->next) {
    zitemgroup* g = newedgegroup();
    // Each remaining strip gives one outline made of its 220 items. The new groups are added to
    // outlines, while the old piece outline list ends up empty.
    g->items = itemsofcode(s->items, 220);
    g->typeCode = placement;
    g->edgeOffset = largest;
    refreshedgegroup(g);
    appenditemgroup(g, outlines);
  }
}
