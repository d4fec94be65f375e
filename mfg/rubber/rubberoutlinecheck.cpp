/*
 * Repairs a rubber outline by taking its linked chain apart into runs, vectors of connected items
 * that own those items. The chain is cut at crossings, stripped of clockwise loops at breaks and
 * grouped into runs, which are then snapped, bridged, joined and filtered. The order matters,
 * because later steps look for coincident item ends that earlier cuts create. Ownership moves with
 * the pointers: a used-up run is either freed, or emptied because another run has taken its items.
 * Copies made before the final selection allow a rejected outline to be handed back.
 */
#include "mfg/rubber/rubberoutlinecheck.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/enclosingpath.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubberruns.h"

using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

// Slack for lengths and distances: an end nearer than this to another run counts as lying on it.
constexpr float kTol = 0.005f;

using rubberruns::isclosed;
using rubberruns::lengthof;
using rubberruns::linked;
using rubberruns::run;
using rubberruns::runlength;

// The sign gives the direction, negative being clockwise. The run is linked afresh because the
// vector, not the next pointers, holds the current order.
float areaof(const run& r) { return r.empty() ? 0 : calcchainarea(linked(r)); }
void freerun(run* r) {
  for (zitem* it : *r) ideleteitem_impl(&it);
  r->clear();
}
run copyrun(const run& r) {
  run c;
  for (const zitem* it : r) {
    zitem* x = icopyitem_impl(it);
    x->next = nullptr;
    c.push_back(x);
  }
  return c;
}
void reverserun(run* r) {
  zitem* list = linked(*r);
  reverseitemlist(&list);
  r->clear();
  for (zitem* it = list; it != nullptr; it = it->next) r->push_back(it);
}
zsize_tag extentof(const run& r) {
  zsize_tag e{};
  itemlistextent(linked(r), &e);
  return e;
}

// The nearest point of the run to p: the point, its distance and its
// position along the run.
struct nearest {
  zcoord_tag point{};
  float distance = 1e30f;
  float position = 0;
};
// Position counts from the run's start: with items 5 and 3 long, a foot 1 into the second gives 6.
// The first of equally near points wins. If no item accepts the projection, distance stays at
// 1e30, far beyond the limits of 0.08 and 4 used below.
nearest nearestonrun(const run& r, zcoord_tag p) {
  nearest best;
  float before = 0;
  for (const zitem* it : r) {
    zcoord_tag q{};
    float at = 0, d = 0;
    if (projpointitem(p, it, &q, &at, &d) && d < best.distance) best = {q, d, before + at};
    before += lengthof(it);
  }
  return best;
}
// The run cut at the position: *head keeps what lies before it, the rest
// comes back. Nothing is cut within 0.005 of an item's end.
run cutrunat(run* head, float position) {
  // With items 4 and 6 long, position 7 leaves 4 and 3 in head and returns the other 3. Position 4
  // falls on the joint, so nothing is split and the 6 is returned. Head is empty after a cut at 0,
  // the tail after one at the full length, and callers must allow for both.
  run tail;
  float before = 0;
  for (size_t k = 0; k < head->size(); ++k) {
    zitem* it = (*head)[k];
    const float l = lengthof(it);
    // A position within the tolerance of an item's end passes to the next item, where it counts as
    // the start. The last item takes whatever is left.
    if (position < before + l - kTol || k + 1 == head->size()) {
      zitem *a = nullptr, *b = nullptr;
      if (laserpath::splititemat(it, position - before, &a, &b)) {
        tail.push_back(b);
        tail.insert(tail.end(), head->begin() + static_cast<long>(k) + 1, head->end());
        head->resize(k);
        head->push_back(a);
        ideleteitem_impl(&it);
      } else {
        const size_t from = position - before <= kTol ? k : k + 1;
        tail.assign(head->begin() + static_cast<long>(from), head->end());
        head->resize(from);
      }
      return tail;
    }
    before += l;
  }
  return tail;
}
zitem* lineitem(const zitem* like, zcoord_tag p, zcoord_tag q) { return laserpath::straightcopy(like, p, q); }

// 1. The outline split wherever two of its items cross away from their ends.
run splitatcrossings(zitem* outline) {
  run v;
  for (zitem* it = outline; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    v.push_back(it);
    it = next;
  }
  std::vector<std::vector<float>> cuts(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    for (size_t j = i + 1; j < v.size(); ++j) {
      if (v[i]->type != ITEM_LINE || v[j]->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag p[2]{};
      iintersect_impl(&asline(v[i])->geom, &asline(v[j])->geom, &n, &p[0], &p[1]);
      for (int k = 0; k < n && k < 2; ++k)
        for (size_t x : {i, j}) {
          zcoord_tag q{};
          float at = 0, d = 0;
          // Tested for the two items separately: where the end of one touches the middle of the
          // other, just the touched one is cut.
          if (projpointitem(p[k], v[x], &q, &at, &d) && d < kTol && at > kTol && at < lengthof(v[x]) - kTol)
            cuts[x].push_back(at);
        }
    }
  run out;
  for (size_t i = 0; i < v.size(); ++i) {
    std::vector<float>& c = cuts[i];
    std::sort(c.begin(), c.end());
    zitem* rest = v[i];
    float done = 0;
    for (float at : c) {
      zitem *a = nullptr, *b = nullptr;
      // Positions count from the original item's start while rest shrinks: cuts at 3 and 7 split
      // first at 3, then at 7 - 3 = 4 of what remains. Nearly equal positions give one cut.
      if (at - done <= kTol || !laserpath::splititemat(rest, at - done, &a, &b)) continue;
      out.push_back(a);
      ideleteitem_impl(&rest);
      rest = b;
      done = at;
    }
    out.push_back(rest);
  }
  return out;
}

// 2. At each break, a stretch that comes back to an item end before the
// break is a loop; a clockwise one is cut out.
void cutbreakloops(run* v) {
  size_t k = 0;
  while (k + 1 < v->size()) {
    if (same(endof((*v)[k]), startof((*v)[k + 1]))) {
      ++k;
      continue;
    }
    size_t from = 0, to = 0;
    bool found = false;
    for (size_t j = k + 1; j < v->size() && !found; ++j)
      for (size_t i = 0; i <= k && !found; ++i)
        if (same(endof((*v)[j]), endof((*v)[i]))) {
          from = i + 1;
          to = j;
          found = true;
        }
    if (found) {
      run loop(v->begin() + static_cast<long>(from), v->begin() + static_cast<long>(to) + 1);
      if (areaof(loop) < 0) {
        freerun(&loop);
        v->erase(v->begin() + static_cast<long>(from), v->begin() + static_cast<long>(to) + 1);
        // Back to the item in front of the cut, because its joint with the item that now follows
        // is untested.
        k = from > 0 ? from - 1 : 0;
        continue;
      }
    }
    ++k;
  }
}

// 3. Runs of connected items.
std::vector<run> runsof(const run& v) {
  std::vector<run> runs;
  for (zitem* it : v) {
    if (runs.empty() || !same(endof(runs.back().back()), startof(it))) runs.emplace_back();
    runs.back().push_back(it);
  }
  return runs;
}

// Where a run's end is between 0.005 and 0.08 from another run, a short line is added to the
// nearest point and the other run is cut there, so that both share an item end. The tails cut off
// join the list and are visited by the same loops.
void snapendsonto(std::vector<run>* runs) {
  for (size_t a = 0; a < runs->size(); ++a) {
    for (int end = 0; end < 2; ++end) {
      for (size_t b = 0; b < runs->size(); ++b) {
        run& A = (*runs)[a];
        if (b == a || A.empty() || (*runs)[b].empty()) continue;
        const zcoord_tag e = end == 0 ? startof(A.front()) : endof(A.back());
        const zcoord_tag o = end == 0 ? endof(A.back()) : startof(A.front());
        const nearest n = nearestonrun((*runs)[b], e);
        if (n.distance < kTol || n.distance >= 0.08f) continue;
        const nearest no = nearestonrun((*runs)[b], o);
        // The run's other end must be at least as far away, or the two feet well apart: gaps of
        // 0.04 and 0.02 need more than 0.18 between the feet. Otherwise a tiny run lying alongside
        // would be tied on by its farther end.
        if (!(no.distance >= n.distance || dist(n.point, no.point) > 3 * (n.distance + no.distance))) continue;
        const float lb = runlength((*runs)[b]);
        if (n.position > n.distance + kTol && n.position < lb - n.distance - kTol) {
          run tail = cutrunat(&(*runs)[b], n.position);
          if (!tail.empty()) runs->push_back(std::move(tail));
        }
        // The push_back above can move the vector's storage, so the reference A may be stale and
        // is taken anew.
        run& A2 = (*runs)[a];
        if (end == 0)
          A2.insert(A2.begin(), lineitem(A2.front(), n.point, startof(A2.front())));
        else
          A2.push_back(lineitem(A2.front(), endof(A2.back()), n.point));
      }
    }
  }
}

// Pairs a run with its successor, the last with the first. Both are trimmed back to where they
// come closest, and a line put at the front of the second closes the gap. They stay two separate
// runs; one may end up empty, which the caller clears away.
void bridgeshortgaps(std::vector<run>* runs) {
  const size_t count = runs->size();
  for (size_t a = 0; a < count; ++a) {
    const size_t b = (a + 1) % runs->size();
    run& A = (*runs)[a];
    run& B = (*runs)[b];
    if (b == a || A.empty() || B.empty() || isclosed(A) || isclosed(B)) continue;
    const float la = runlength(A), lb = runlength(B);
    if (la <= 8 || lb <= 8) continue;
    const float gap = dist(endof(A.back()), startof(B.front()));
    if (gap <= kTol || gap >= 3) continue;
    const nearest p1 = nearestonrun(B, endof(A.back()));
    const nearest q1 = nearestonrun(A, p1.point);
    const nearest p2 = nearestonrun(A, startof(B.front()));
    const nearest q2 = nearestonrun(B, p2.point);
    // Points on A and on B of the closer pair.
    nearest ona = q1, onb = p1;
    if (dist(p2.point, q2.point) < dist(p1.point, q1.point)) {
      ona = p2;
      onb = q2;
    }
    // The trim stays within 3 of the facing ends: with A 20 long, its point must lie at 17 or
    // later.
    if (dist(ona.point, onb.point) >= 0.7f || ona.position < la - 3 || onb.position > 3) continue;
    run rest = cutrunat(&A, ona.position);
    freerun(&rest);
    // This shares B's pointers, so after head is freed B holds dead ones until tailb replaces it,
    // as both ways out below do.
    run head = B;
    run tailb = cutrunat(&head, onb.position);
    freerun(&head);
    if (A.empty() || tailb.empty()) {
      B = tailb;
      continue;
    }
    tailb.insert(tailb.begin(), lineitem(tailb.front(), endof(A.back()), startof(tailb.front())));
    B = tailb;
  }
}

// Splits the item at that length and reads the end of the first piece, then deletes both pieces;
// the run is unchanged. If the split is refused, the nearer end serves. Beyond the run's length
// the last end is returned.
zcoord_tag pointalong(const run& r, float at) {
  float before = 0;
  for (const zitem* it : r) {
    const float l = lengthof(it);
    if (at <= before + l) {
      zitem *a = nullptr, *b = nullptr;
      if (laserpath::splititemat(it, at - before, &a, &b)) {
        const zcoord_tag p = endof(a);
        ideleteitem_impl(&a);
        ideleteitem_impl(&b);
        return p;
      }
      return at - before < l / 2 ? startof(it) : endof(it);
    }
    before += l;
  }
  return r.empty() ? zcoord_tag{} : endof(r.back());
}
bool runcrosses(const run& r, const zitem* chain) {
  for (const zitem* x : r)
    for (const zitem* y = chain; y != nullptr; y = y->next) {
      if (x->type != ITEM_LINE || y->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&asline(x)->geom, &asline(y)->geom, &n, &p1, &p2);
      if (n > 0) return true;
    }
  return false;
}

// With dominant set, a closed loop goes if the middle of an open run lies on it. Otherwise a run
// goes if it crosses the source and has less than half the largest loop's area: for m = 10, a loop
// of 4 goes and one of 6 stays. Open runs count as area 0 there, so with m above 0 a crossing one
// goes too.
void dropcoveredloops(const zitem* source, float m, bool dominant, std::vector<run>* runs) {
  std::vector<zcoord_tag> mids;
  if (dominant)
    for (const run& r : *runs)
      if (!r.empty() && !isclosed(r)) mids.push_back(pointalong(r, runlength(r) / 2));
  for (run& r : *runs) {
    if (r.empty()) continue;
    bool drop = false;
    if (dominant) {
      if (isclosed(r))
        for (zcoord_tag p : mids) drop = drop || nearestonrun(r, p).distance < kTol;
    } else {
      const float a = isclosed(r) ? std::fabs(areaof(r)) : 0;
      drop = a < m / 2 && source != nullptr && runcrosses(r, source);
    }
    if (drop) freerun(&r);
  }
  runs->erase(std::remove_if(runs->begin(), runs->end(), [](const run& r) { return r.empty(); }), runs->end());
}

zcoord_tag pointalongitem(const zitem* it, float at) {
  zitem *a = nullptr, *b = nullptr;
  if (laserpath::splititemat(it, at, &a, &b)) {
    const zcoord_tag p = endof(a);
    ideleteitem_impl(&a);
    ideleteitem_impl(&b);
    return p;
  }
  return at < lengthof(it) / 2 ? startof(it) : endof(it);
}

// The item holding the rightmost point of the runs, or none.
const zitem* rightmostof(const std::vector<run>& runs) {
  const zitem* best = nullptr;
  float x = -1e30f;
  for (const run& r : runs)
    for (const zitem* it : r) {
      zsize_tag e{};
      iitemextent_impl(it, &e);
      if (e.xmax > x) {
        x = e.xmax;
        best = it;
      }
    }
  return best;
}

// The direction of the item at the point of it nearest to p.
zcoord_tag directionnear(const zitem* it, zcoord_tag p) {
  zcoord_tag q{};
  float at = 0, d = 0;
  projpointitem(p, it, &q, &at, &d);
  const float l = lengthof(it);
  const float step = std::min(0.01f, l / 4);
  const zcoord_tag a = pointalongitem(it, std::max(0.0f, at - step));
  const zcoord_tag b = pointalongitem(it, std::min(l, at + step));
  return {b.x - a.x, b.y - a.y};
}

// Many runs of a perforated or patterned rule: one closed path round them
// all, running the way the rule's rightmost item does.
void enclosealldangling(std::vector<run>* runs) {
  zitem* all = nullptr;
  float total = 0;
  for (const run& r : *runs) {
    total += runlength(r);
    for (const zitem* it : r) {
      zitem* x = icopyitem_impl(it);
      x->next = nullptr;
      appenditem(&all, x);
    }
  }
  const zitem* right = rightmostof(*runs);
  zcoord_tag mid{}, dir{};
  if (right != nullptr) {
    mid = pointalongitem(right, lengthof(right) / 2);
    dir = directionnear(right, mid);
  }
  zitemtree* tree = nullptr;
  treeadditems(nullptr, all, 1, &tree);
  zitem* path = tree != nullptr ? enclosingpath(total, tree) : nullptr;
  ideletetree_impl(&tree);
  if (path == nullptr) return;
  // Its direction where it passes nearest the rightmost item's middle.
  const zitem* nearest = nullptr;
  float best = 1e30f;
  for (const zitem* it = path; it != nullptr; it = it->next) {
    zcoord_tag q{};
    float at = 0, d = 0;
    if (projpointitem(mid, it, &q, &at, &d) && d < best) {
      best = d;
      nearest = it;
    }
  }
  if (nearest != nullptr) {
    const zcoord_tag pd = directionnear(nearest, mid);
    if (pd.x * dir.x + pd.y * dir.y < 0) reverseitemlist(&path);
  }
  run joined;
  for (zitem* it = path; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    joined.push_back(it);
    it = next;
  }
  for (run& r : *runs) freerun(&r);
  runs->clear();
  runs->push_back(std::move(joined));
}

// Joins open runs pair by pair, smallest gap first, up to a gap of 4. An end may meet the other
// run part of the way along; the piece of that run short of the meeting point is cut away. A join
// removes one run, so the starting count is a sufficient limit.
void joindanglingends(std::vector<run>* runs, int edgetype) {
  if (runs->size() > 12 && edgetype == 17) {
    enclosealldangling(runs);
    return;
  }
  for (size_t guard = runs->size(); guard > 0; --guard) {
    float best = 4;
    size_t ba = 0, bb = 0;
    int bend = -1;
    nearest bn;
    for (size_t a = 0; a < runs->size(); ++a) {
      const run& A = (*runs)[a];
      if (A.empty() || isclosed(A)) continue;
      for (int end = 0; end < 2; ++end)
        for (size_t b = 0; b < runs->size(); ++b) {
          const run& B = (*runs)[b];
          if (b == a || B.empty() || isclosed(B)) continue;
          const nearest n = nearestonrun(B, end == 1 ? endof(A.back()) : startof(A.front()));
          const float lb = runlength(B);
          // The length B would lose: what lies before the foot if A goes on into B, what lies
          // after it if B leads into A. A run 50 long may lose 10; from 140 on the limit is 28.
          const float reach = end == 1 ? n.position : lb - n.position;
          if (n.distance < best && runlength(A) > n.distance / 8 && n.distance < 8 * lb && reach <= 28 &&
              reach <= lb / 5) {
            best = n.distance;
            ba = a;
            bb = b;
            bend = end;
            bn = n;
          }
        }
    }
    if (bend < 0) return;
    run& A = (*runs)[ba];
    run& B = (*runs)[bb];
    run after = cutrunat(&B, bn.position);
    if (bend == 1) {
      // A's end goes on into B beyond the point; what lies before is cut off.
      freerun(&B);
      if (!after.empty()) {
        A.push_back(lineitem(after.front(), endof(A.back()), startof(after.front())));
        A.insert(A.end(), after.begin(), after.end());
      }
    } else {
      freerun(&after);
      if (!B.empty()) {
        B.push_back(lineitem(B.front(), endof(B.back()), startof(A.front())));
        A.insert(A.begin(), B.begin(), B.end());
        // A owns these items now, so B is emptied without freeing; deleting them would destroy
        // part of A.
        B.clear();
      }
    }
    runs->erase(runs->begin() + static_cast<long>(bb));
  }
}

void startatlongest(run* r) {
  if (r->empty()) return;
  zitemgroup g{};
  g.items = linked(*r);
  groupstartatlongest(&g);
  r->clear();
  for (zitem* it = g.items; it != nullptr; it = it->next) r->push_back(it);
}

// An open run first gives up a loop at its front, which becomes a run of its own unless it is
// clockwise. After that, coinciding item ends mark a loop inside the run, and either the loop or
// the remainder survives. Runs appended here lie beyond count and are not examined.
void splitselftouching(std::vector<run>* runs) {
  const size_t count = runs->size();
  for (size_t k = 0; k < count; ++k) {
    run& r = (*runs)[k];
    if (r.empty()) continue;
    if (isclosed(r)) {
      startatlongest(&r);
      for (auto it = r.begin(); it != r.end();) {
        if (lengthof(*it) < kTol && r.size() > 1) {
          ideleteitem_impl(&*it);
          it = r.erase(it);
        } else {
          ++it;
        }
      }
    } else {
      for (size_t j = 0; j + 1 < r.size(); ++j)
        if (same(endof(r[j]), startof(r.front()))) {
          run loop(r.begin(), r.begin() + static_cast<long>(j) + 1);
          r.erase(r.begin(), r.begin() + static_cast<long>(j) + 1);
          if (areaof(loop) >= 0)
            runs->push_back(std::move(loop));
          else
            freerun(&loop);
          break;
        }
    }
    // Taken anew, since the push_back above may have moved the runs.
    run& s = (*runs)[k];
    int pairs = 0;
    size_t li = 0, lj = 0;
    for (size_t j = 1; j < s.size(); ++j)
      for (size_t i = 0; i < j; ++i)
        if (same(endof(s[j]), endof(s[i]))) {
          ++pairs;
          li = i;
          lj = j;
        }
    // Three or more coincidences leave the run as it is, and so does a loop of a single item. In a
    // run of items 0 to 9 where 2 and 6 end alike, the loop is 3 to 6 and the rest is 0 to 2 with
    // 7 to 9.
    if (pairs < 1 || pairs > 2 || lj <= li + 1) continue;
    run loop(s.begin() + static_cast<long>(li) + 1, s.begin() + static_cast<long>(lj) + 1);
    run rest(s.begin(), s.begin() + static_cast<long>(li) + 1);
    rest.insert(rest.end(), s.begin() + static_cast<long>(lj) + 1, s.end());
    const bool keeploop = !isclosed(s) || std::fabs(areaof(loop)) > std::fabs(areaof(rest));
    if (keeploop) {
      freerun(&rest);
      s = loop;
    } else {
      freerun(&loop);
      s = rest;
    }
  }
}

// Drops a closed run whose start lies on a run more than 14 times as long: a loop 2 long needs one
// over 28.
void dropsmallclosedon(std::vector<run>* runs) {
  for (size_t a = 0; a < runs->size(); ++a) {
    run& A = (*runs)[a];
    if (A.empty() || !isclosed(A)) continue;
    const float la = runlength(A);
    for (size_t b = 0; b < runs->size(); ++b)
      if (b != a && !(*runs)[b].empty() && runlength((*runs)[b]) > 14 * la &&
          nearestonrun((*runs)[b], startof(A.front())).distance < kTol) {
        freerun(&A);
        break;
      }
  }
  runs->erase(std::remove_if(runs->begin(), runs->end(), [](const run& r) { return r.empty(); }), runs->end());
}

zitem* joinall(std::vector<run>* runs) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (run& r : *runs)
    for (zitem* it : r) {
      it->next = nullptr;
      if (tail == nullptr) out = it;
      else tail->next = it;
      tail = it;
    }
  runs->clear();
  return out;
}

}  // namespace

// Cuts the chain in front of the longest item and hangs the front part behind the last: lengths 2,
// 5, 3 become 5, 3, 2. On a closed chain the joints stay connected.
void groupstartatlongest(zitemgroup* group) {
  if (group == nullptr || group->items == nullptr) return;
  zitem* longest = group->items;
  zitem* before = nullptr;  // the item in front of the longest
  zitem* last = group->items;
  for (zitem *it = group->items, *prev = nullptr; it != nullptr; prev = it, it = it->next) {
    if (lengthof(it) > lengthof(longest)) {
      longest = it;
      before = prev;
    }
    last = it;
  }
  if (before == nullptr) return;
  before->next = nullptr;
  last->next = group->items;
  group->items = longest;
}

zitem* splitatselfcrossings(zitem* outline) {
  run v = splitatcrossings(outline);
  return linked(v);
}

// Local runs own the items from the first split until one of the exits hands back a list, and
// *outline is null in between.
bool checkoffsetoutline(bool closed, bool thin, int edgetype, bool reversed, const zitem* source, zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return true;
  // 1.
  run v = splitatcrossings(*outline);
  *outline = nullptr;
  if (closed && isclosed(v)) startatlongest(&v);
  // 2.
  cutbreakloops(&v);
  // 3. Runs that come straight back between the same two points are one.
  std::vector<run> runs = runsof(v);
  for (size_t a = 0; a < runs.size(); ++a) {
    run& A = runs[a];
    if (A.empty() || isclosed(A)) continue;
    for (size_t b = a + 1; b < runs.size(); ++b) {
      run& B = runs[b];
      if (B.empty() || isclosed(B)) continue;
      // B leads straight back from A's end to A's start. A closed outline gains one loop from the
      // two; in an open one both are deleted.
      if (!same(startof(B.front()), endof(A.back())) || !same(endof(B.back()), startof(A.front()))) continue;
      if (closed) {
        A.insert(A.end(), B.begin(), B.end());
        B.clear();
      } else {
        freerun(&A);
        freerun(&B);
      }
      break;
    }
  }
  runs.erase(std::remove_if(runs.begin(), runs.end(), [](const run& r) { return r.empty(); }), runs.end());
  // 4.
  snapendsonto(&runs);
  bridgeshortgaps(&runs);
  runs.erase(std::remove_if(runs.begin(), runs.end(), [](const run& r) { return r.empty(); }), runs.end());
  // 5.
  float m = 0, l = 0;
  for (const run& r : runs) {
    if (isclosed(r)) {
      m = std::max(m, std::fabs(areaof(r)));
    } else {
      const zsize_tag e = extentof(r);
      l = std::max(l, (e.xmax - e.xmin) * (e.ymax - e.ymin));
    }
  }
  // For m = 2 an open run needs a bounding box of more than 80. Without a closed run m is 0, and
  // the joining of ends below is skipped.
  const bool dominant = l > 40 * m && m > 1;
  // 6, 7.
  dropcoveredloops(source, m, dominant, &runs);
  if (closed && dominant) {
    joindanglingends(&runs, edgetype);
    splitselftouching(&runs);
    dropsmallclosedon(&runs);
  }
  // 8.
  std::vector<run> copy;
  // Copied before the selection, which frees and reverses runs, because a rejection returns them
  // in their present state.
  float copylength = 0;
  for (const run& r : runs) {
    copy.push_back(copyrun(r));
    copylength += runlength(r);
  }
  std::vector<run> kept;
  for (run& r : runs) {
    if (r.empty()) continue;
    bool keep = !closed;
    if (closed && isclosed(r)) {
      const float a = areaof(r);
      // With reversed or thin, a loop nearly as large as m stays whichever way it runs: for m = 20
      // the limit is 18, so -19 passes and -17 does not. The value of m dates from before steps 6
      // and 7.
      keep = a >= 1 || ((reversed || thin) && std::fabs(a) >= 0.9f * m);
      if (keep && thin && a < 0) reverserun(&r);
    }
    if (keep)
      kept.push_back(std::move(r));
    else
      freerun(&r);
  }
  runs.clear();
  // 9.
  float keptlength = 0;
  for (const run& r : kept) keptlength += runlength(r);
  // Of a length of 100, 49 kept rejects and 50 accepts. The kept runs and the copies are separate
  // items, so the set not returned must be freed.
  if (keptlength < copylength / 2) {
    for (run& r : kept) freerun(&r);
    *outline = joinall(&copy);
    return false;
  }
  for (run& r : copy) freerun(&r);
  *outline = joinall(&kept);
  return *outline != nullptr;
}
