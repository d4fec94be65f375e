/*
 * Cuts a face outline into pieces around its holes. The outline is offset inwards to an inner
 * loop, that loop is cut by vertical chords into strips, and the band left between the two becomes
 * two ring halves. Closed outlines are singly linked lists whose last item ends where the first
 * one starts, and the cutting helpers split and restart these lists in place, so a caller's list
 * may gain vertices or a new head. Hole trees and hole merging must come first, because the offset
 * test and the cut positions both read the merged holes. The resulting groups are linked behind
 * the face group, which itself keeps one ring half.
 */
#include "core/fold/manyholes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/fold/chaincleanup.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kSame = 0.005f;
constexpr int16_t kAddedRule = 14;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }
// The tolerance applies to x and y separately, so points 0.004 apart on both axes (about 0.0057 in
// distance) still count as one.
bool samept(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }

// Counts line items alone, as nearestitem does when it adds up its running position, so positions
// along a chain and this total can be subtracted from one another.
float chainlen(const zitem* chain) {
  float total = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (isline(i)) total += asline(i)->geom.length;
  return total;
}

// The item of the chain nearest p, the nearest point and the position of
// that point along the chain.
const zitem* nearestitem(const zitem* chain, zcoord_tag p, zcoord_tag* at, float* along) {
  const zitem* best = nullptr;
  float bestd = INFINITY, run = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    zcoord_tag q{};
    float pos = 0.0f;
    const float d = nearestonitem(i, p, &q, &pos);
    // The strict comparison leaves a tie with the earlier item. A point on the vertex that closes
    // the chain therefore gets position 0 from the first item, not the full length from the last.
    if (d < bestd) {
      bestd = d;
      best = i;
      if (at != nullptr) *at = q;
      if (along != nullptr) *along = run + pos;
    }
    run += asline(i)->geom.length;
  }
  return best;
}

// A straight line from p to q with the attributes of the model item (or a
// plain line), rule type 14.
zitem* addedline(const zitem* like, zcoord_tag p, zcoord_tag q) {
  zitem* l = like != nullptr ? icopyitem_impl(like) : newplainline(&p, &q);
  // A copied item still carries the geometry of its model, so the end points are overwritten and
  // the length worked out again before the line is used.
  makegeomline(&p, &q, &asline(l)->geom);
  calcitemlength(l);
  asline(l)->typecode = kAddedRule;
  return l;
}

// The chain has an item starting at the point of it nearest p (split there
// when needed); that item, or none for an empty chain.
zitem* vertexat(zitem* chain, zcoord_tag p, zcoord_tag* where = nullptr) {
  zcoord_tag q{};
  zitem* near = const_cast<zitem*>(nearestitem(chain, p, &q, nullptr));
  if (near == nullptr) return nullptr;
  if (where != nullptr) *where = q;
  if (samept(q, startof(near))) return near;
  // In a closed chain the end of the last item is the start of the first, so the search wraps
  // round to the head.
  if (samept(q, endof(near))) return near->next != nullptr ? near->next : chain;
  zitem* after = splitinplace(near, q);
  return after != nullptr ? after : near;
}

// The closed chain made to start with the item.
void startwith(zitem** chain, zitem* first) {
  // Rotates the list without changing its cyclic order: A B C D made to start with C becomes C D A
  // B. An item that is not in the chain leaves it as it was.
  if (first == nullptr || *chain == first) return;
  zitem* before = *chain;
  while (before != nullptr && before->next != first) before = before->next;
  if (before == nullptr) return;
  zitem* tail = first;
  while (tail->next != nullptr) tail = tail->next;
  before->next = nullptr;
  tail->next = *chain;
  *chain = first;
}

// The closed chain split into a..b (kept in *chain) and b..a (returned).
zitem* splitclosed(zcoord_tag a, zcoord_tag b, zitem** chain) {
  // The chain must start at a before b is looked up, since the cut below runs from the head to b.
  // Even when this returns null, the chain may have been rotated and may have gained vertices.
  startwith(chain, vertexat(*chain, a));
  zitem* atb = vertexat(*chain, b);
  // Both points fell on the same vertex, so one of the two parts would be empty.
  if (atb == nullptr || atb == *chain) return nullptr;
  zitem* before = *chain;
  while (before->next != atb) before = before->next;
  before->next = nullptr;
  return atb;
}

zsize_tag extentof(const zitem* list) {
  // The box starts inverted, minimum above maximum, so it holds no point until an item widens it.
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(list, &e);
  return e;
}

// The first crossing of the two items, none when they do not cross.
bool firstcrossing(const zitem* a, const zitem* b, float tolerance, zcoord_tag* out) {
  int16_t count = 0;
  intentry entries[kMaxIntEntries];
  intitems(a, b, tolerance, &count, entries);
  if (count <= 0) return false;
  *out = {entries[0].x, entries[0].y};
  return true;
}

// The list and its tree are handed to a temporary loop record so that both are freed in one step.
// The caller's pointers become null and can be filled again, as the offset search does on each
// retry.
void releaseloopitems(zitem** items, zitemtree** tree) {
  zholesec* tmp = nullptr;
  newloop(&tmp);
  tmp->items = *items;
  tmp->tree = *tree;
  deleteloop(&tmp);
  *items = nullptr;
  *tree = nullptr;
}

// The new group takes over the items and goes directly behind the given group, so the caller
// decides the order of the chain by what it passes as after.
zitemgroup* groupafter(zitemgroup* after, zitem* items, const zitemgroup* like) {
  // A pooled record keeps what it last held.
  zitemgroup* g = allocitemgroup();
  std::memset(g, 0, sizeof *g);
  g->items = items;
  for (int i = 0; i < 4; ++i) g->uservals[i] = like->uservals[i];
  g->typeCode = like->typeCode;
  g->extent = extentof(items);
  g->next = after->next;
  after->next = g;
  return g;
}

}  // namespace

// Duplicates go before sorting, and the first of them stays. Comparison is with kept points alone:
// of points at x = 0, 0.004 and 0.008 the second is dropped and the third stays. The points keep
// their own coordinates; just their positions are measured on the chain.
void sortpointsalongchain(const zitem* chain, std::vector<zcoord_tag>* points, std::vector<float>* positions) {
  std::vector<zcoord_tag> kept;
  for (const zcoord_tag& p : *points) {
    bool dup = false;
    for (const zcoord_tag& q : kept) dup = dup || samept(p, q);
    if (!dup) kept.push_back(p);
  }
  std::vector<std::pair<float, zcoord_tag>> placed;
  for (const zcoord_tag& p : kept) {
    float along = 0.0f;
    nearestitem(chain, p, nullptr, &along);
    placed.push_back({along, p});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  points->clear();
  positions->clear();
  for (const auto& e : placed) {
    points->push_back(e.second);
    positions->push_back(e.first);
  }
}

// A sweep over x: a hole adds 1 at its left edge and takes 1 away at its right edge, so the
// running sum is the number of holes a vertical line would pass through. Cuts go in the middle of
// the gaps where that sum peaks.
int holecutpositions(const zholesec* holes, std::vector<float>* positions) {
  positions->clear();
  struct event {
    float x;
    int count;
  };
  std::vector<event> events;
  int h = 0;
  for (const zholesec* r = holes; r != nullptr; r = r->next, ++h) {
    zsize_tag e{};
    loopextent(r, &e);
    events.push_back({e.xmin, 1});
    events.push_back({e.xmax, -1});
  }
  std::stable_sort(events.begin(), events.end(), [](const event& a, const event& b) { return a.x < b.x; });
  std::vector<event> merged;
  // Edges closer than 0.005 share one event at the x of the first, so holes that abut do not
  // produce a sliver of a gap between them.
  for (const event& e : events) {
    if (!merged.empty() && e.x - merged.back().x < kSame)
      merged.back().count += e.count;
    else
      merged.push_back(e);
  }
  // depth[k]: the holes spanning the gap between event k and k + 1.
  std::vector<int> depth(merged.size(), 0);
  int run = 0, deepest = 0;
  for (size_t k = 0; k < merged.size(); ++k) {
    run += merged[k].count;
    depth[k] = run;
    deepest = std::max(deepest, run);
  }
  // Whole-number division: 30 holes aim for 6 positions and keep at most 3, and with fewer than 10
  // holes the limit is 0, so no cut remains. More are gathered than kept so that the thinning
  // below has a choice.
  const int aim = std::min(h / 5, 50);
  const int limit = std::min(h / 10, 25);
  // A level may give more positions than the aim: the list grows as needed.
  for (int level = deepest; level >= 0; --level) {
    bool any = false;
    for (size_t k = 0; k + 1 < merged.size(); ++k) {
      const int next = k + 2 < merged.size() ? depth[k + 1] : 0;
      // A gap counts when it reaches the level and is at least as deep as the gap to its right.
      // With depths 1, 2, 1 the middle gap is taken at level 2, the last at level 1, and the first
      // is passed over because a deeper one follows.
      if (depth[k] < level || depth[k] < next) continue;
      const float x = (merged[k].x + merged[k + 1].x) / 2;
      any = true;
      // A gap deeper than the level qualifies again at every lower level:
      // taken twice it would cut the same line twice and leave an empty
      // piece between the two cuts.
      const auto at = std::upper_bound(positions->begin(), positions->end(), x);
      const bool taken = (at != positions->begin() && x - *(at - 1) < kSame) ||
                         (at != positions->end() && *at - x < kSame);
      if (!taken) positions->insert(at, x);
    }
    if (!any) continue;
    if (level < 1 || static_cast<int>(positions->size()) >= aim) break;
  }
  // Thins out crowded cuts by dropping the inner position whose neighbours lie closest together.
  // From 0, 1, 5, 9 the spans are 5 and 8, so 1 goes. The outermost two stay until just two are
  // left; then the leftmost is dropped.
  while (static_cast<int>(positions->size()) > limit) {
    if (positions->size() <= 2) {
      positions->erase(positions->begin());
      continue;
    }
    size_t drop = 1;
    float closest = INFINITY;
    for (size_t i = 1; i + 1 < positions->size(); ++i) {
      const float span = (*positions)[i + 1] - (*positions)[i - 1];
      if (span < closest) {
        closest = span;
        drop = i;
      }
    }
    positions->erase(positions->begin() + static_cast<long>(drop));
  }
  return static_cast<int>(positions->size());
}

zitem* cutloopbychord(zcoord_tag a, zcoord_tag b, zitem** chain) {
  if (chain == nullptr || *chain == nullptr || samept(a, b)) return nullptr;
  zitem* second = splitclosed(a, b, chain);
  if (second == nullptr) return nullptr;
  const zitem* like = *chain;
  zcoord_tag ea{}, eb{};
  // The chord is drawn between the real ends of the cut chain, because a and b may lie slightly
  // off it. Running b to a on one part and a to b on the other keeps both loops turning in the
  // direction of the original.
  chainends(*chain, &ea, &eb);
  appenditem(chain, addedline(like, eb, ea));
  appenditem(&second, addedline(like, ea, eb));
  return second;
}

// Crossings are sought on the whole loop, while the cut is made in the piece, so the stretch
// chosen does not depend on the cuts made before.
zitem* cutloopbyline(const zitem* line, const zitem* loop, zitemtree* looptree, zitem* companion, zitem** piece) {
  if (line == nullptr || loop == nullptr || piece == nullptr || *piece == nullptr) return nullptr;
  // Crossings by height, one for each item (the table has no fixed bound).
  std::vector<zcoord_tag> points;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    zcoord_tag p{};
    if (!isline(i) || !firstcrossing(line, i, kSame, &p)) continue;
    bool dup = false;
    // Comparing heights is enough on a vertical line. A line through a vertex meets both items
    // there, and this keeps that point from counting twice.
    for (const zcoord_tag& q : points) dup = dup || std::fabs(q.y - p.y) < kSame;
    if (dup) continue;
    points.insert(std::upper_bound(points.begin(), points.end(), p,
                                   [](const zcoord_tag& x, const zcoord_tag& y) { return x.y < y.y; }),
                  p);
  }
  if (points.size() < 2) return nullptr;
  int best = -1;
  float longest = 0.0f;
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    const float gap = points[k + 1].y - points[k].y;
    zcoord_tag mid{(points[k].x + points[k + 1].x) / 2, (points[k].y + points[k + 1].y) / 2};
    // The midpoint decides whether a stretch lies inside. With crossings at y = 0, 3, 5 and 10 and
    // a notch from 3 to 5, the stretches 0 to 3 and 5 to 10 qualify and the longer, 5 to 10, is
    // cut.
    if (gap > longest && pointinloop(&mid, looptree, kSame) == 1) {
      longest = gap;
      best = static_cast<int>(k);
    }
  }
  // No inside stretch: no chord, the piece stays whole.
  if (best < 0) return nullptr;
  const zcoord_tag a = points[static_cast<size_t>(best)], b = points[static_cast<size_t>(best) + 1];
  zitem* second = cutloopbychord(a, b, piece);
  // The companion later forms the inner side of the ring, so it needs vertices where the strips
  // have theirs; otherwise the two sides of that border would not share their points.
  if (companion != nullptr)
    for (const zcoord_tag& p : {a, b}) vertexat(companion, p);
  return second;
}

bool holecrossingsok(const zitem* offset, zitemtree* offsettree, const zitem* hole, zitemtree* /*holetree*/) {
  std::vector<zcoord_tag> points;
  for (const zitem* h = hole; h != nullptr; h = h->next) {
    if (!isline(h)) continue;
    for (const zitem* o = offset; o != nullptr; o = o->next) {
      if (!isline(o)) continue;
      int16_t count = 0;
      intentry entries[kMaxIntEntries];
      intitems(h, o, 0.01f, &count, entries);
      for (int k = 0; k < count && k < kMaxIntEntries; ++k) points.push_back({entries[k].x, entries[k].y});
    }
  }
  // A hole that does not meet the offset at all passes. One that meets it at a single distinct
  // point fails further down.
  if (points.empty()) return true;
  std::vector<float> along;
  sortpointsalongchain(offset, &points, &along);
  if (points.size() < 2) return false;
  const float total = chainlen(offset);
  size_t after = 0;
  float widest = -1.0f;
  // The widest stretch of the offset between neighbouring crossings is taken as the part away from
  // the hole, and the crossings on either side of it are the outermost ones. With a length of 100
  // and crossings at 10, 14 and 20 the gaps are 4, 6 and 90, so a is at 10 and b at 20.
  for (size_t k = 0; k < points.size(); ++k) {
    const size_t next = (k + 1) % points.size();
    const float gap = next == 0 ? along[0] + total - along[k] : along[next] - along[k];
    if (gap > widest) {
      widest = gap;
      after = next;
    }
  }
  const zcoord_tag a = points[after];
  const zcoord_tag b = points[(after + points.size() - 1) % points.size()];
  zitem* tail = nullptr;
  // The split changes the list in place, so it works on a copy and the hole stays untouched.
  zitem* part = icopyitemlist_impl(hole, &tail);
  zitem* rest = splitclosed(a, b, &part);
  bool outside = false;
  // The first item starts at a, which lies on the offset itself, so the test begins with the
  // second.
  for (const zitem* i = part != nullptr ? part->next : nullptr; i != nullptr && !outside; i = i->next) {
    zcoord_tag s = startof(i);
    outside = pointinloop(&s, offsettree, 0.01f) == 2;
  }
  idelitemlist_impl(&part);
  idelitemlist_impl(&rest);
  return outside;
}

void mergeadjacentholes(zholesec** holes) {
  if (holes == nullptr) return;
  struct held {
    zholesec* rec;
    zsize_tag extent;
    int order;
    bool gone;
  };
  // A merged hole can come to touch one that was compared earlier or lay beyond its old extent, so
  // the search runs again until a pass merges nothing or three are done.
  for (int pass = 0; pass < 3; ++pass) {
    // The holes by their left edges, so that a hole meets only the holes
    // whose extents can reach it.
    std::vector<held> all;
    int order = 0;
    for (zholesec* r = *holes; r != nullptr; r = r->next) {
      held h{r, {}, order++, false};
      loopextent(r, &h.extent);
      all.push_back(h);
    }
    std::vector<size_t> byleft(all.size());
    for (size_t i = 0; i < all.size(); ++i) byleft[i] = i;
    std::stable_sort(byleft.begin(), byleft.end(),
                     [&](size_t x, size_t y) { return all[x].extent.xmin < all[y].extent.xmin; });
    std::vector<float> lefts;
    float widest = 0.0f;
    for (size_t i : byleft) {
      lefts.push_back(all[i].extent.xmin);
      widest = std::fmax(widest, all[i].extent.xmax - all[i].extent.xmin);
    }
    bool merged = false;
    for (held& a : all) {
      if (a.gone) continue;
      const size_t reach =
          static_cast<size_t>(std::upper_bound(lefts.begin(), lefts.end(), a.extent.xmax + kSame) - lefts.begin());
      // No hole is wider than widest, so one whose left edge lies further left than this cannot
      // reach the hole in hand.
      const size_t from = static_cast<size_t>(
          std::lower_bound(lefts.begin(), lefts.end(), a.extent.xmin - widest - 2 * kSame) - lefts.begin());
      for (size_t s = from; s < reach; ++s) {
        held& b = all[byleft[s]];
        // The order test looks at a pair once and lets the hole earlier in the list absorb the
        // later one.
        if (b.gone || b.order <= a.order || !boxesoverlap(&a.extent, &b.extent, kSame)) continue;
        bool touches = false;
        for (const zitem* i = a.rec->items; i != nullptr && !touches; i = i->next) {
          if (!isline(i)) continue;
          zcoord_tag mid{};
          // Contact is judged at the middle of an edge, so holes that merely meet at a corner do
          // not normally count as sharing one.
          igetmidpt_impl(i, &mid);
          for (const zitem* j = b.rec->items; j != nullptr && !touches; j = j->next)
            touches = isline(j) && nearestonitem(j, mid, nullptr, nullptr) < kSame;
        }
        if (!touches) continue;
        // The loop combination uses up its second loop: it is given a copy.
        zitem* tail = nullptr;
        zitem* copy = icopyitemlist_impl(b.rec->items, &tail);
        zitemtree* copytree = nullptr;
        buildlooptree(&copy, &copytree);
        zholesec* result = nullptr;
        combineloops(a.rec->items, a.rec->tree, copy, copytree, 3, &result);
        const float areaa = std::fabs(calcchainarea(a.rec->items)), areab = std::fabs(calcchainarea(b.rec->items));
        bool accept = false;
        // The union must be a single loop that has lost at most a tenth of the smaller area. For
        // areas 100 and 10 it must lie from 109 up to just under 121, which rejects overlapping
        // holes and failed combinations.
        if (result != nullptr && result->next == nullptr) {
          const float d = std::fabs(calcchainarea(result->items));
          accept = d >= 0.9f * areab + areaa && d > 0.9f * areaa + areab && d < 1.1f * (areaa + areab);
        }
        if (!accept) {
          deletelooplist(&result);
          continue;
        }
        // Its items and tree go first: the unlinking pools the record.
        releaseloopitems(&b.rec->items, &b.rec->tree);
        removeloop(b.rec, holes);
        b.rec = nullptr;
        b.gone = true;
        // The surviving record stays in its place in the list and gets the combined outline, with
        // tree and extent rebuilt, since the comparisons that follow read all three.
        releaseloopitems(&a.rec->items, &a.rec->tree);
        a.rec->items = loopstoitems(result);
        buildlooptree(&a.rec->items, &a.rec->tree);
        loopextent(a.rec, &a.extent);
        merged = true;
      }
    }
    if (!merged) break;
  }
}

void splitmanyholeface(zholesec** holes, zitemgroup* face) {
  if (face == nullptr || face->items == nullptr) return;
  if (holes != nullptr)
    for (zholesec* h = *holes; h != nullptr; h = h->next)
      if (h->tree == nullptr && h->items != nullptr) buildlooptree(&h->items, &h->tree);
  mergeadjacentholes(holes);
  const float area = calcchainarea(face->items), length = chainlen(face->items);
  // Written as a negated comparison so that a length that is not a number also stops here, before
  // the division.
  if (!(length > 0.0f) || !std::isfinite(area)) return;
  // The first offset is 3 percent of area over perimeter: a 100 by 100 square gives 0.03 * 10000 /
  // 400 = 0.75. The loop below narrows it in steps of 0.015.
  float a = 0.03f * std::fabs(area) / length;
  // The offset goes inwards: the side that shrinks the outline.
  float side = 1.0f;
  {
    // Which sign points inwards depends on the direction of the outline, so a trial offset is made
    // and the sign turned if the area grew.
    zitem* probe = offsetchaincopy(a, 0, 0, face->items);
    if (probe != nullptr && std::fabs(calcchainarea(probe)) > std::fabs(area)) side = -1.0f;
    idelitemlist_impl(&probe);
  }
  zitem* ring = nullptr;
  zitemtree* ringtree = nullptr;
  for (;;) {
    ring = offsetchaincopy(side * a, 0, 0, face->items);
    if (ring == nullptr) break;
    buildlooptree(&ring, &ringtree);
    if (holes == nullptr || *holes == nullptr) break;
    bool clear = true;
    for (zholesec* h = *holes; h != nullptr && clear; h = h->next)
      clear = holecrossingsok(ring, ringtree, h->items, h->tree);
    if (clear) break;
    a -= 0.015f;
    // Once the next offset would be below 0.015 the search ends, and the ring last tried is the
    // one used.
    if (a < 0.015f) break;
    releaseloopitems(&ring, &ringtree);
  }
  if (ring == nullptr) return;
  for (zitem* i = ring; i != nullptr; i = i->next)
    if (isline(i)) asline(i)->typecode = kAddedRule;
  // The largest loop of the offset is the inner outline M.
  releasetree(&ringtree);
  // An offset can fall apart into several loops where the outline is narrow, so the list is sorted
  // into loops and the largest kept. Its items are detached before the loop records are deleted.
  zholesec* loops = listtoloops(ring);
  ring = nullptr;
  keeplargestloop(&loops);
  if (loops == nullptr) return;
  zitem* m = loops->items;
  loops->items = nullptr;
  deletelooplist(&loops);
  zitemtree* mtree = nullptr;
  zitem* tail = nullptr;
  // The inner outline is needed three times: m stays whole for the crossing tests, mcopy is cut
  // into strips, and n collects the chord vertices and closes the ring.
  zitem* n = icopyitemlist_impl(m, &tail);
  zitem* mcopy = icopyitemlist_impl(m, &tail);
  buildlooptree(&m, &mtree);
  std::vector<float> cuts;
  if (holes != nullptr) holecutpositions(*holes, &cuts);
  zitemgroup* current = groupafter(face, mcopy, face);
  zitemgroup* lastpiece = current;
  const zsize_tag me = extentof(m);
  // The positions ascend, so after a cut the left part is finished and the right part becomes the
  // current piece for the next one. A position that yields no cut leaves the current piece as it
  // is.
  for (float x : cuts) {
    const zcoord_tag lo{x, me.ymin}, hi{x, me.ymax};
    zitem* line = newplainline(&lo, &hi);
    zitem* second = cutloopbyline(line, m, mtree, n, &current->items);
    ideleteitem_impl(&line);
    if (second == nullptr) continue;
    // The piece with the smaller right edge keeps the current group.
    const zsize_tag e1 = extentof(current->items), e2 = extentof(second);
    if (e2.xmax < e1.xmax) std::swap(current->items, second);
    current->extent = extentof(current->items);
    current = groupafter(current, second, face);
    if (lastpiece->next == current) lastpiece = current;
  }
  for (zitemgroup* g = face->next; g != nullptr && g != lastpiece->next; g = g->next) g->extent = extentof(g->items);
  releaseloopitems(&m, &mtree);
  // The ring between the outline and M, in two halves.
  reverseitemlist(&n);
  // With n reversed, the inner side runs against the outline, which lets both ring halves close as
  // loops that keep the outline's direction.
  const zcoord_tag s = startof(n);
  zcoord_tag t{};
  {
    zcoord_tag half{};
    pointalongoffset(n, &half, chainlen(n) / 2, 0.0f);
    const zitem* near = nearestitem(n, half, nullptr, nullptr);
    // The halfway point is moved to the start of the item nearest to it, so n can be parted
    // between two items without splitting one.
    t = near != nullptr ? startof(near) : half;
  }
  zitem* n2 = nullptr;  // T to S
  for (zitem* i = n; i != nullptr && i->next != nullptr; i = i->next)
    if (samept(startof(i->next), t)) {
      n2 = i->next;
      i->next = nullptr;
      break;
    }
  zitem* n1 = n;        // S to T
  zcoord_tag p{}, q{};
  nearestitem(face->items, t, &p, nullptr);
  nearestitem(face->items, s, &q, nullptr);
  zitem* o1 = face->items;
  face->items = nullptr;
  zitem* o2 = splitclosed(q, p, &o1);  // o1: Q to P, o2: P to Q
  if (n2 == nullptr || o2 == nullptr) {
    // A degenerate ring: the face keeps its outline whole.
    iappitemlist_impl(o2, &o1);
    face->items = o1;
    idelitemlist_impl(&n1);
    idelitemlist_impl(&n2);
    face->extent = extentof(face->items);
    return;
  }
  // The first half runs Q to P on the outline, across to T, along n to S and back to Q. The other
  // runs P to Q, across to S, along n to T and back to P, so the two cross lines are shared in
  // opposite directions.
  zitem* first = o1;
  appenditem(&first, addedline(nullptr, p, t));
  iappitemlist_impl(n2, &first);
  appenditem(&first, addedline(nullptr, s, q));
  face->items = first;
  face->extent = extentof(first);
  zitem* other = o2;
  appenditem(&other, addedline(nullptr, q, s));
  iappitemlist_impl(n1, &other);
  appenditem(&other, addedline(nullptr, t, p));
  groupafter(lastpiece, other, face);
}
