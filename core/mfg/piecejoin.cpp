// Joining the runs of pieces that a Boolean operation keeps into closed
// loops: kept runs end to start, stretches of boundary runs where no kept
// run follows, small gaps tolerated, dead ends backed out, slivers dropped.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geom/boxcells.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/mfg/pieces.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Joining tolerance per axis. The wider reaches of 0.01 to 0.03 further down serve as fallbacks
// for ends that miss each other slightly.
constexpr float kTol = 0.005f;
// Upper limit on the joints a loop can back out to. Joins past the limit are made but not
// recorded.
constexpr int kRemembered = 300;

bool joinpt(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

float dist(zcoord_tag a, zcoord_tag b) { return pointdistance(a, b); }

void refreshends(zpiecerun* r) {
  // An empty run keeps the ends it had.
  if (r->items != nullptr) chainends(r->items, &r->start, &r->end);
}

int countruns(const zpiecerun* r) {
  int n = 0;
  for (; r != nullptr; r = r->next) ++n;
  return n;
}

zitem* tailof(zitem* list) {
  zitem* t = nullptr;
  lastitem(list, &t);
  return t;
}

// The list takes over the added items. The tail is found by walking, so the cost grows with the
// list.
void appenditems(zitem** list, zitem* more) {
  if (*list == nullptr) {
    *list = more;
    return;
  }
  tailof(*list)->next = more;
}

// A run that is not in the list leaves everything unchanged. The removed run comes out with next
// cleared.
void unlinkrun(zpiecerun** list, zpiecerun* run) {
  for (zpiecerun** link = list; *link != nullptr; link = &(*link)->next) {
    if (*link == run) {
      *link = run->next;
      run->next = nullptr;
      return;
    }
  }
}

// Distance from the point to the run's items and the position along them.
float distalong(const zpiecerun* r, zcoord_tag p, float* position) {
  zcoord_tag foot{};
  float pos = 0.0f;
  if (nearestlinepos(r->items, p, &foot, &pos) == nullptr) {
    if (position != nullptr) *position = 0.0f;
    // Far beyond every tolerance, so a run with nothing to measure from fails each closeness test.
    return 1e30f;
  }
  if (position != nullptr) *position = pos;
  return dist(p, foot);
}

// The run's items cut at the point nearest to the given one: copies before
// and after it.
void cutcopy(zitem* items, zcoord_tag p, zitem** before, zitem** after) {
  float fraction = 0.0f;
  zcoord_tag foot{};
  // Without a nearest item both results stay null. The given items are not changed and still
  // belong to the caller.
  zitem* it = nearestchainitem(items, p, &fraction, &foot);
  *before = *after = nullptr;
  if (it == nullptr) return;
  splitchainatitem(items, &foot, fraction, it, before, after);
}

// Settles the boundary runs that are closed in themselves, so that only open ones remain in that
// list. Two covering each other in the same direction leave one, which moves to the kept runs; in
// opposite directions both go. A closed run without a twin is dropped.
void dropsharedloops(zpiecerun** kept, zpiecerun** boundary) {
  zpiecerun* r = *boundary;
  while (r != nullptr) {
    zpiecerun* next = r->next;
    if (!joinpt(r->start, r->end)) {
      r = next;
      continue;
    }
    zpiecerun* twin = nullptr;
    for (zpiecerun* c = next; c != nullptr; c = c->next) {
      if (joinpt(c->start, c->end) && chaincovered(r->items, c->items)) {
        twin = c;
        break;
      }
    }
    if (twin != nullptr) {
      // The sign of the area gives the direction: areas 1 and 1 keep one loop, areas 1 and -1 keep
      // none.
      const bool opposite = (calcchainarea(r->items) < 0.0f) != (calcchainarea(twin->items) < 0.0f);
      // Steps past the twin before it is freed, since the walk would otherwise go on from a
      // recycled record.
      if (next == twin) next = twin->next;
      unlinkrun(boundary, twin);
      idelitemlist_impl(&twin->items);
      freepiecerun(twin);
      unlinkrun(boundary, r);
      if (opposite) {
        idelitemlist_impl(&r->items);
        freepiecerun(r);
      } else {
        zpiecerun** tail = kept;
        while (*tail != nullptr) tail = &(*tail)->next;
        *tail = r;
      }
    } else {
      unlinkrun(boundary, r);
      idelitemlist_impl(&r->items);
      freepiecerun(r);
    }
    r = next;
  }
}

// Splits a boundary run at the first inner joint where a kept run starts or ends, so the chaining
// can enter or leave the boundary there. Only joints between items are looked at, not points
// within one.
void cutboundaryruns(zpiecerun* kept, zpiecerun* boundary) {
  for (zpiecerun* r = boundary; r != nullptr; r = r->next) {
    zitem* prev = r->items;
    zitem* cutat = nullptr;
    for (zitem* p = prev != nullptr ? prev->next : nullptr; p != nullptr && cutat == nullptr; prev = p, p = p->next) {
      zcoord_tag s;
      itemstartpt(p, &s);
      for (const zpiecerun* k = kept; k != nullptr; k = k->next) {
        if (joinpt(s, k->start) || joinpt(s, k->end)) {
          cutat = p;
          break;
        }
      }
      // Leaves before the loop's increment, so prev is still the item ahead of the cut.
      if (cutat != nullptr) break;
    }
    if (cutat == nullptr) continue;
    prev->next = nullptr;
    zpiecerun* rest = newpiecerun();
    rest->items = cutat;
    refreshends(rest);
    refreshends(r);
    rest->next = r->next;
    r->next = rest;
    r = rest;  // the cut-off part is not examined again
  }
}

// Joins a run to its follower while exactly one other run starts at its end. With none or several
// the choice is left to chainpieces. Every join removes a run from the list, so the loop ends.
void refreshrunends(zpiecerun** kept) {
  for (zpiecerun* r = *kept; r != nullptr; r = r->next) refreshends(r);
  for (zpiecerun* r = *kept; r != nullptr; r = r->next) {
    while (!joinpt(r->end, r->start)) {
      zpiecerun* only = nullptr;
      int n = 0;
      for (zpiecerun* c = *kept; c != nullptr; c = c->next) {
        if (c != r && joinpt(c->start, r->end)) {
          only = c;
          ++n;
        }
      }
      if (n != 1) break;
      unlinkrun(kept, only);
      appenditems(&r->items, only->items);
      r->end = only->end;
      freepiecerun(only);
    }
  }
}

// Replaces boundary runs lying on each other by one run covering both. The four flags say which
// ends lie on the other run, and any other combination is left alone. A merge restarts the search,
// as the merged run may now meet runs already passed.
void mergeoverlappingruns(zpiecerun** boundary, float tol) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (zpiecerun* n = *boundary; n != nullptr && !changed; n = n->next) {
      zsize_tag en;
      itemlistextent(n->items, &en);
      for (zpiecerun* c = n->next; c != nullptr && !changed; c = c->next) {
        zsize_tag ec;
        itemlistextent(c->items, &ec);
        if (!boxesoverlap(&en, &ec, tol)) continue;
        const bool cs = distalong(n, c->start, nullptr) < tol, ce = distalong(n, c->end, nullptr) < tol;
        const bool ns = distalong(c, n->start, nullptr) < tol, ne = distalong(c, n->end, nullptr) < tol;
        zitem* before = nullptr;
        zitem* after = nullptr;
        if (cs && ce) {
          // The second run lies wholly on the first and adds nothing.
          idelitemlist_impl(&c->items);
        } else if (cs && ne) {
          // The second run starts on the first and goes on past its end. With n from 0 to 10 and c
          // from 6 to 15, c is cut at 10 and its part from 10 to 15 is appended.
          cutcopy(c->items, n->end, &before, &after);
          appenditems(&n->items, after);
          idelitemlist_impl(&before);
          idelitemlist_impl(&c->items);
        } else if (!cs && ce && ns) {
          // The second run leads into the first. With n from 5 to 15 and c from 0 to 8, the part
          // of c from 0 to 5 goes in front.
          cutcopy(c->items, n->start, &before, &after);
          appenditems(&before, n->items);
          n->items = before;
          idelitemlist_impl(&after);
          idelitemlist_impl(&c->items);
        } else if (!cs && !ce && ns && ne) {
          idelitemlist_impl(&n->items);
          n->items = c->items;
          // The items have moved to n, so the record is freed without them.
          c->items = nullptr;
        } else {
          continue;
        }
        unlinkrun(boundary, c);
        freepiecerun(c);
        // Closes the small steps that the tolerance allowed at the new joint before the chain is
        // merged.
        refitrunitems(n->items);
        if (n->items != nullptr) mergechain(n->items, 1, kTol);
        changed = true;
      }
    }
  }
  for (zpiecerun* r = *boundary; r != nullptr; r = r->next) refreshends(r);
}

// Takes over both lists; no item is copied here, so callers pass lists of their own.
zpiecerun* copyrun(zitem* a, zitem* b) {
  zpiecerun* r = newpiecerun();
  zitem* tail = nullptr;
  r->items = a;
  if (b != nullptr) appenditems(&r->items, b);
  (void)tail;
  refreshends(r);
  return r;
}

// Whether the pairs of boundary runs are found through boxes (off: every
// pair walked, as a check of the boxes).
bool gpairboxes = true;

// A box holding every point of the run that distalong can measure from,
// grown by more than the join tolerance and the rounding of the
// measures: straight items by their ends, arcs by their whole circle.
// False when the run's nearest points cannot be bounded that way
// (Beziers, numbers out of range, a stored length that disagrees with
// the ends).
bool runreach(const zpiecerun* r, zsize_tag* box) {
  // Starts inverted. A run with nothing to measure from stays inverted even after the margin is
  // added, and cutoverlappingruns tests for that.
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
  auto take = [&](float xa, float xb, float ya, float yb) {
    x0 = std::fmin(x0, xa);
    x1 = std::fmax(x1, xb);
    y0 = std::fmin(y0, ya);
    y1 = std::fmax(y1, yb);
  };
  for (const zitem* i = r->items; i != nullptr; i = i->next) {
    if (i->type == ITEM_BEZIER) return false;
    if (i->type != ITEM_LINE || static_cast<const zitemhdr*>(i)->typecode == 0) continue;
    const zgeomline& g = asline(i)->geom;
    // Written as a negated comparison so that a NaN is refused too.
    for (float v : {g.startx, g.starty, g.endx, g.endy, g.length, g.radius})
      if (!(std::fabs(v) < 1e8f)) return false;
    take(std::fmin(g.startx, g.endx), std::fmax(g.startx, g.endx), std::fmin(g.starty, g.endy),
         std::fmax(g.starty, g.endy));
    if (g.radius < 0.0f) {
      const double chord = std::hypot(static_cast<double>(g.endx) - g.startx, static_cast<double>(g.endy) - g.starty);
      // A straight item's stored length must agree with its ends to one part in ten thousand: for
      // length 100 the chord may differ by 0.01.
      if (g.length >= GEOMTOL && !(std::fabs(chord - g.length) <= 1e-4 * g.length)) return false;
    } else {
      if (!(std::fabs(g.centrex) < 1e8f && std::fabs(g.centrey) < 1e8f)) return false;
      take(g.centrex - g.radius, g.centrex + g.radius, g.centrey - g.radius, g.centrey + g.radius);
    }
  }
  // The margin grows with the coordinates because float rounding does: at 1000 it is 0.02 plus
  // 0.01.
  const float m = 4.0f * kTol + 1e-5f * std::fmax(std::fmax(std::fabs(x0), std::fabs(x1)),
                                                   std::fmax(std::fabs(y0), std::fabs(y1)));
  *box = {x0 - m, x1 + m, y0 - m, y1 + m};
  return true;
}

// Each boundary run from the start of the list that touches a later one
// with an end (the first such, in list order) gets a joined copy at the
// end of the list. Only runs whose reach boxes hold the other's ends can
// touch, so the pairs are looked up by box; runs without a sound box are
// tried against all.
void cutoverlappingruns(zpiecerun** boundary) {
  // A snapshot of the list, so the joined copies appended below are not examined in turn.
  std::vector<zpiecerun*> original;
  for (zpiecerun* r = *boundary; r != nullptr; r = r->next) original.push_back(r);
  zpiecerun** t = boundary;
  while (*t != nullptr) t = &(*t)->next;
  const size_t count = original.size();
  // For 16 runs or fewer, trying every pair is simple enough. The boxes just narrow the
  // candidates; the distances below decide in both cases.
  const bool boxed = gpairboxes && count > 16;
  std::vector<zsize_tag> boxes(count);
  std::vector<uint8_t> sound(count, 0);
  std::vector<int> wild;
  zboxcells reaches(1.0f), ends(1.0f);
  if (boxed) {
    std::vector<zsize_tag> sized;
    for (size_t k = 0; k < count; ++k) {
      sound[k] = runreach(original[k], &boxes[k]) ? 1 : 0;
      if (sound[k]) sized.push_back(boxes[k]);
    }
    reaches = zboxcells(zboxcells::widthfor(sized));
    ends = zboxcells(zboxcells::widthfor(sized));
    for (size_t k = 0; k < count; ++k) {
      const int id = static_cast<int>(k);
      if (!sound[k]) {
        wild.push_back(id);
        continue;
      }
      reaches.insert(id, boxes[k]);
      const zcoord_tag s = original[k]->start, e = original[k]->end;
      // Start and end get the numbers 2k and 2k + 1, so halving gives the run back: 6 and 7 both
      // mean run 3.
      ends.insert(2 * id, {s.x, s.x, s.y, s.y});
      ends.insert(2 * id + 1, {e.x, e.x, e.y, e.y});
    }
  }
  std::vector<int> found;
  std::vector<size_t> later;
  for (size_t i = 0; i < count; ++i) {
    zpiecerun* n = original[i];
    later.clear();
    if (!boxed || !sound[i]) {
      for (size_t j = i + 1; j < count; ++j) later.push_back(j);
    } else {
      found.clear();
      // Two lookups cover the two ways to touch: this run's ends inside another's reach, and other
      // ends inside this run's box.
      for (const zcoord_tag& q : {n->start, n->end}) reaches.meeting({q.x, q.x, q.y, q.y}, 0.0f, &found);
      const size_t own = found.size();
      // (A run with nothing to measure from has an empty box.)
      if (boxes[i].xmin <= boxes[i].xmax) ends.meeting(boxes[i], 0.0f, &found);
      for (size_t f = own; f < found.size(); ++f) found[f] /= 2;
      // Runs without a sound box could touch anything, so they are candidates for every run.
      found.insert(found.end(), wild.begin(), wild.end());
      for (int j : found)
        if (static_cast<size_t>(j) > i) later.push_back(static_cast<size_t>(j));
      // The first touching run in list order wins, so the candidates must be in that order and
      // without repeats.
      std::sort(later.begin(), later.end());
      later.erase(std::unique(later.begin(), later.end()), later.end());
    }
    for (size_t j : later) {
      zpiecerun* c = original[j];
      zitem* before = nullptr;
      zitem* after = nullptr;
      zitem* tail = nullptr;
      zpiecerun* made = nullptr;
      // The tests run in a fixed order and the first that holds decides. Here c starts on n, so
      // the copy follows n up to that point and then all of c: n from 0 to 10 with c starting at 6
      // gives 0 to 6, then c. The originals stay in the list.
      if (distalong(n, c->start, nullptr) < kTol) {
        cutcopy(n->items, c->start, &before, &after);
        idelitemlist_impl(&after);
        made = copyrun(before, icopyitemlist_impl(c->items, &tail));
      } else if (distalong(c, n->start, nullptr) < kTol) {
        cutcopy(c->items, n->start, &before, &after);
        idelitemlist_impl(&after);
        made = copyrun(before, icopyitemlist_impl(n->items, &tail));
      } else if (distalong(n, c->end, nullptr) < kTol) {
        // Here c ends on n, so the copy follows all of c and then the rest of n.
        cutcopy(n->items, c->end, &before, &after);
        idelitemlist_impl(&before);
        made = copyrun(icopyitemlist_impl(c->items, &tail), after);
      } else if (distalong(c, n->end, nullptr) < kTol) {
        cutcopy(c->items, n->end, &before, &after);
        idelitemlist_impl(&before);
        made = copyrun(icopyitemlist_impl(n->items, &tail), after);
      } else {
        continue;
      }
      *t = made;
      while (*t != nullptr) t = &(*t)->next;
      break;
    }
  }
}

// The starts of the kept runs in cells of the joining reach, so that the
// nearest start is found among a few runs however many there are. Ties go
// to the run earlier in the list, as a walk of the list would find.
class zkeptstarts {
 public:
  // Also the reach of nearest(). Because cell width and reach are equal, the cells next to the
  // point's own are enough to search.
  static constexpr float kCell = 0.02f;
  explicit zkeptstarts(zpiecerun* kept) {
    zpiecerun* before = nullptr;
    for (zpiecerun* r = kept; r != nullptr; before = r, r = r->next) {
      // Predecessors are recorded so that unlink needs no walk. They stay right only while the
      // list is changed through unlink.
      prev_[r] = before;
      const uint32_t n = static_cast<uint32_t>(alive_.size());
      alive_.push_back(1);
      seq_.emplace(r, n);
      int64_t cx = 0, cy = 0;
      if (cellof(r->start, &cx, &cy)) cells_[key(cx, cy)].push_back({n, r});
      else far_.push_back({n, r});
    }
  }
  void remove(zpiecerun* r) {
    auto f = seq_.find(r);
    if (f == seq_.end()) return;
    // The entry stays in its cell and is just marked dead. Its record may since have been reused
    // for another run, so the flag must be tested before the run is read.
    alive_[f->second] = 0;
    seq_.erase(f);
  }
  // Takes the run out of the list (which it must be in) without a walk.
  void unlink(zpiecerun** list, zpiecerun* r) {
    auto f = prev_.find(r);
    if (f == prev_.end()) {
      // A run that was not indexed, or an index built without a list, falls back to the walk.
      unlinkrun(list, r);
      return;
    }
    zpiecerun* before = f->second;
    if (before == nullptr) *list = r->next;
    else before->next = r->next;
    // The follower's predecessor has changed too; without this a later unlink would write into a
    // removed record.
    if (r->next != nullptr) prev_[r->next] = before;
    prev_.erase(f);
    r->next = nullptr;
    remove(r);
  }
  // Hands each live start closer to the point than the radius to f (its
  // list position and run) until f answers true; says whether it did.
  template <class F>
  bool visitwithin(zcoord_tag q, float radius, F&& f) const {
    int64_t cx = 0, cy = 0;
    if (cellof(q, &cx, &cy)) {
      // Number of cells to search on each side: 1 for a radius of 0.01 or 0.02, and 2 for 0.03.
      const int64_t reach = static_cast<int64_t>(std::ceil(static_cast<double>(radius) / kCell));
      for (int64_t i = cx - reach; i <= cx + reach; ++i)
        for (int64_t j = cy - reach; j <= cy + reach; ++j) {
          auto c = cells_.find(key(i, j));
          if (c == cells_.end()) continue;
          for (const auto& e : c->second)
            if (alive_[e.first] && dist(e.second->start, q) < radius && f(e.first, e.second)) return true;
        }
      for (const auto& e : far_)
        if (alive_[e.first] && dist(e.second->start, q) < radius && f(e.first, e.second)) return true;
    } else if (std::isfinite(q.x) && std::isfinite(q.y)) {
      // A finite point too far out for the cells is compared with every live run; one that is not
      // finite matches nothing.
      for (const auto& e : seq_)
        if (dist(e.first->start, q) < radius && f(e.second, const_cast<zpiecerun*>(e.first))) return true;
    }
    return false;
  }
  // The live runs whose starts lie closer to the point than the radius, in
  // list order.
  std::vector<zpiecerun*> within(zcoord_tag q, float radius) const {
    std::vector<std::pair<uint32_t, zpiecerun*>> found;
    visitwithin(q, radius, [&](uint32_t seq, zpiecerun* r) {
      found.push_back({seq, r});
      return false;
    });
    // Cells are not visited in list order, so the sequence numbers restore it.
    std::sort(found.begin(), found.end());
    std::vector<zpiecerun*> runs;
    for (const auto& e : found) runs.push_back(e.second);
    return runs;
  }
  // Whether a live start lies closer to the point than the radius.
  bool anywithin(zcoord_tag q, float radius) const {
    return visitwithin(q, radius, [](uint32_t, zpiecerun*) { return true; });
  }
  // The nearest live start closer than the reach, or none.
  zpiecerun* nearest(zcoord_tag q, float* d) const {
    zpiecerun* best = nullptr;
    uint32_t bestseq = 0;
    auto consider = [&](const std::pair<uint32_t, zpiecerun*>& e) {
      if (!alive_[e.first]) return;
      const float dd = dist(e.second->start, q);
      if (!(dd < kCell)) return;
      // An equal distance goes to the lower sequence number, which makes the result independent of
      // the order of the cells.
      if (best == nullptr || dd < *d || (dd == *d && e.first < bestseq)) {
        best = e.second;
        bestseq = e.first;
        *d = dd;
      }
    };
    int64_t cx = 0, cy = 0;
    if (cellof(q, &cx, &cy)) {
      for (int64_t i = cx - 1; i <= cx + 1; ++i)
        for (int64_t j = cy - 1; j <= cy + 1; ++j) {
          auto c = cells_.find(key(i, j));
          if (c == cells_.end()) continue;
          for (const auto& e : c->second) consider(e);
        }
    }
    for (const auto& e : far_) consider(e);
    return best;
  }

 private:
  static bool cellof(zcoord_tag p, int64_t* cx, int64_t* cy) {
    // Refuses NaN and also keeps the cell numbers well within the integer type.
    if (!(std::fabs(p.x) < 1e9f && std::fabs(p.y) < 1e9f)) return false;
    *cx = exactcell(p.x);
    *cy = exactcell(p.y);
    return true;
  }
  // The n with n * kCell <= v < (n + 1) * kCell in exact arithmetic, so that
  // two starts closer than the reach never land further apart than the
  // cells scanned, wherever they lie.
  static int64_t exactcell(float v) {
    const double c = kCell;
    // The rounded quotient can land one cell off near a border; the two loops below correct it.
    double n = std::floor(static_cast<double>(v) / c);
    // fma rounds once, so the sign of its result is the sign of the exact one.
    while (std::fma(n, c, -static_cast<double>(v)) > 0.0) n -= 1.0;
    while (std::fma(n + 1.0, c, -static_cast<double>(v)) <= 0.0) n += 1.0;
    return static_cast<int64_t>(n);
  }
  static uint64_t key(int64_t cx, int64_t cy) {
    // Different cells may share a key, so a hit in the table is still measured by distance.
    return (static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(cy);
  }
  std::unordered_map<uint64_t, std::vector<std::pair<uint32_t, zpiecerun*>>> cells_;
  // Runs whose starts lie outside the range of the cells; searched in full at each query.
  std::vector<std::pair<uint32_t, zpiecerun*>> far_;
  // Holds the live runs only, with their places in the list.
  std::unordered_map<const zpiecerun*, uint32_t> seq_;
  std::unordered_map<zpiecerun*, zpiecerun*> prev_;
  // Indexed by sequence number, and not shortened when a run goes.
  std::vector<uint8_t> alive_;
};

// A boundary run starting near the current end and ending near the loop's
// start or a target run's start.
// With indexes the targets and the boundary runs are the indexed runs.
zpiecerun* findnearrun(zpiecerun* targets, zpiecerun** boundary, zcoord_tag p, zcoord_tag q,
                       const zkeptstarts* index = nullptr, zkeptstarts* boundaryindex = nullptr) {
  if (index != nullptr && boundaryindex != nullptr) {
    // The whole list is tried at a tight radius before a wider one, so a run 0.008 away beats an
    // earlier one 0.015 away. The chosen run leaves the list and belongs to the caller.
    for (float radius : {0.01f, 0.02f, 0.03f}) {
      for (zpiecerun* r : boundaryindex->within(q, radius)) {
        if (dist(r->end, p) < radius || index->anywithin(r->end, radius)) {
          boundaryindex->unlink(boundary, r);
          return r;
        }
      }
    }
    return nullptr;
  }
  for (float radius : {0.01f, 0.02f, 0.03f}) {
    for (zpiecerun* r = *boundary; r != nullptr; r = r->next) {
      if (!(dist(r->start, q) < radius)) continue;
      bool leads = dist(r->end, p) < radius;
      if (!leads && index != nullptr) leads = index->anywithin(r->end, radius);
      for (zpiecerun* t = targets; index == nullptr && t != nullptr && !leads; t = t->next)
        leads = dist(r->end, t->start) < radius;
      if (leads) {
        unlinkrun(boundary, r);
        return r;
      }
    }
  }
  return nullptr;
}

// Used with refitting: looks for a boundary run passing within 0.02 of the loop's end q and
// leading to the loop's start p or to the start of a kept run. The result is the run itself if all
// of it is needed, otherwise a new run for the stretch between. Null means there is no way on.
zpiecerun* boundarycontinuation(zpiecerun* kept, zpiecerun** boundary, zcoord_tag p, zcoord_tag q) {
  zpiecerun* chosen = nullptr;
  zcoord_tag target{};
  bool tostart = false;
  float qpos = 0.0f, tpos = 0.0f;
  for (zpiecerun* r = *boundary; r != nullptr && chosen == nullptr; r = r->next) {
    float pos = 0.0f;
    if (!(distalong(r, q, &pos) < 0.02f)) continue;
    const float len = listlength(r->items);
    // A run that is left at its very end leads nowhere.
    if (!(pos <= len - kTol)) continue;
    float at = 0.0f;
    // Closing the loop is preferred to going on to another kept run.
    if (distalong(r, p, &at) < 0.02f) {
      chosen = r;
      target = p;
      tostart = true;
      tpos = at;
    } else {
      for (zpiecerun* k = kept; k != nullptr; k = k->next) {
        if (distalong(r, k->start, &at) < 0.02f) {
          chosen = r;
          target = k->start;
          tpos = at;
          break;
        }
      }
    }
    qpos = pos;
  }
  if (chosen == nullptr) return nullptr;
  const float len = listlength(chosen->items);
  // The run is given away whole only if q is at its beginning and the target at its end. With
  // length 10, a stretch from 2 to 7 is copied instead, and the run stays in the list for other
  // loops.
  if (!(qpos > kTol || tpos < len - kTol)) {
    unlinkrun(boundary, chosen);
    return chosen;
  }
  zitem* before = nullptr;
  zitem* after = nullptr;
  cutcopy(chosen->items, q, &before, &after);
  idelitemlist_impl(&before);
  zitem* between = after;
  zitem* rest = between != nullptr ? cutchainatpoint(target, &between) : nullptr;
  idelitemlist_impl(&rest);
  // Nothing was left between the cuts, so a straight item bridges from q to the target or to the
  // run's nearest point to it.
  if (between == nullptr) {
    zcoord_tag to = target;
    if (!tostart) {
      zcoord_tag foot{};
      float pos = 0.0f;
      if (nearestlinepos(chosen->items, target, &foot, &pos) != nullptr) to = foot;
    }
    between = newlineitem(&q, &to);
  }
  zpiecerun* made = newpiecerun();
  made->items = between;
  refreshends(made);
  return made;
}


}  // namespace

// Moves each end onto the next item's start. Starts stay fixed, and the last item keeps its end as
// it has no follower.
void refitrunitems(zitem* items) {
  for (zitem* it = items; it != nullptr && it->next != nullptr; it = it->next) {
    zcoord_tag s;
    itemstartpt(it->next, &s);
    setitemend(1, &s, it);
  }
}

// Removes the first and last items if the last runs back over the first, as when a loop begins on
// a spur. Expects a closed loop, as the straight case compares only one joint. Two items can
// cancel to nothing, so the caller must check for an empty loop.
bool dropclosingretrace(zitem** loop) {
  zitem* f = *loop;
  if (f == nullptr || f->next == nullptr) return false;
  zitem* l = tailof(f);
  if (f->type != l->type) return false;
  zcoord_tag fe, ls;
  itemendpt(f, &fe);
  itemstartpt(l, &ls);
  if (!joinpt(fe, ls)) return false;
  bool retrace = false;
  if (f->type == ITEM_LINE) {
    const zgeomline& a = asline(f)->geom;
    const zgeomline& b = asline(l)->geom;
    if (!(std::fabs(a.radius - b.radius) < kTol)) return false;
    // Straight items sharing this joint count as a retrace. Arcs need opposite sweeps as well: 1.2
    // and -1.2 add up to zero.
    if (a.radius < 0.0f || std::fabs(a.sweep + b.sweep) < 1e-5f) retrace = true;
    else if (std::fabs(a.sweep + b.sweep) > 6.2831855f) return true;
  } else if (f->type == ITEM_BEZIER) {
    const zcoord_tag* p = asbezier(f)->p;
    const zcoord_tag* q = asbezier(l)->p;
    // The control points of the one must be those of the other in reverse order.
    retrace = joinpt(p[0], q[3]) && joinpt(p[1], q[2]) && joinpt(p[2], q[1]) && joinpt(p[3], q[0]);
  }
  if (!retrace) return false;
  delfirstitem(loop);
  dellastitem(loop);
  return true;
}

void closesmallgaps(zitem* list) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    // The last item is followed by the first, so the closing joint is treated too.
    zitem* succ = it->next != nullptr ? it->next : list;
    // A single item would be compared with itself.
    if (succ == it) break;
    // A full circle's end is not moved; its sweep could not survive that.
    if (it->type == ITEM_LINE && std::fabs(asline(it)->geom.sweep) > 6.2831755f && asline(it)->geom.radius >= 0.0f)
      continue;
    zcoord_tag e, s;
    itemendpt(it, &e);
    itemstartpt(succ, &s);
    const float gap = dist(e, s);
    // Gaps of 0.01 or more are left, since moving an end that far would visibly alter the item.
    if (gap > 0.0f && gap < 0.01f) setitemend(1, &s, it);
  }
}

void closeloopgaps(zitem* list) { closesmallgaps(list); }

void setpiecepairboxes(bool on) { gpairboxes = on; }

// Takes over both lists and returns the closed loops in out. Shared loops are settled first, then
// the boundary is cut where kept runs meet it and its overlaps are resolved. After that each loop
// grows from the first kept run until its end meets its start. With refit, boundary stretches are
// cut to measure and dead ends backed out; without it, whole boundary runs are taken. With close,
// a chain that cannot be closed is dropped.
void chainpieces(zpiecerun* kept, zpiecerun* boundary, bool close, bool refit, zholesec** out) {
  *out = nullptr;
  zholesec** outtail = out;
  dropsharedloops(&kept, &boundary);
  cutboundaryruns(kept, boundary);
  if (refit) {
    refreshrunends(&kept);
    if (boundary != nullptr) {
      // Close overlaps are merged first, so the wider tolerance works on fewer and longer runs.
      mergeoverlappingruns(&boundary, kTol);
      mergeoverlappingruns(&boundary, 0.02f);
    }
  } else {
    cutoverlappingruns(&boundary);
  }
  // Bounds the search: 4 kept and 2 boundary runs allow 12 steps, counted over all loops together.
  // It is needed because a copied boundary stretch leaves its run in the list, where it can be
  // found again after backing out.
  const int limit = countruns(kept) + countruns(boundary) + 6;
  int steps = 0;
  // Built only now, since the steps above still join, split and move runs, and the index stores
  // their order and starts.
  zkeptstarts starts(kept);
  // Without refitting only the search below takes boundary runs.
  zkeptstarts boundarystarts(refit ? nullptr : boundary);
  while (kept != nullptr) {
    zpiecerun* r = kept;
    starts.unlink(&kept, r);
    zitem* loop = r->items;
    zitem* looptail = tailof(loop);
    // Read before the record goes back to the pool, where the next new run may reuse it.
    zcoord_tag p = r->start, q = r->end;
    freepiecerun(r);
    std::vector<zitem*> remembered;
    int appended = 0;
    bool closed = joinpt(p, q);
    while (!closed && loop != nullptr) {
      if (++steps > limit) break;
      float d = 0.0f;
      // Kept runs come first; the boundary is used only where no kept run starts within reach.
      zpiecerun* taken = starts.nearest(q, &d);
      if (taken != nullptr && d < 0.02f) {
        starts.unlink(&kept, taken);
      } else {
        taken = nullptr;
        if (appended <= limit) {
          if (refit) {
            taken = boundarycontinuation(kept, &boundary, p, q);
          } else {
            taken = findnearrun(kept, &boundary, p, q, &starts, &boundarystarts);
            // Second try: a boundary run that leads to the start of another boundary run.
            if (taken == nullptr) taken = findnearrun(boundary, &boundary, p, q, &boundarystarts, &boundarystarts);
          }
        }
      }
      if (taken != nullptr) {
        // Moves the new run's start onto the loop's end, which closes the gap the search
        // tolerated.
        setitemstart(&q, taken->items);
        q = taken->end;
        // Records the tail as it was before the join, which is the point to cut back to.
        if (static_cast<int>(remembered.size()) < kRemembered) remembered.push_back(looptail);
        ++appended;
        if (taken->items != nullptr) {
          looptail->next = taken->items;
          looptail = tailof(taken->items);
        }
        freepiecerun(taken);
        if (joinpt(q, p)) closed = true;
        continue;
      }
      if (!close) break;
      chainends(loop, &p, &q);
      // No run goes on from here, but ends within 0.015 per axis are accepted as closed; the
      // remaining gap is taken up further down.
      if (std::fabs(p.x - q.x) < 0.015f && std::fabs(p.y - q.y) < 0.015f) {
        closed = true;
      } else if (refit && !remembered.empty()) {
        // A dead end: the last joined run is deleted and the search resumes from the joint before
        // it. A kept run dropped this way is not tried again, as it has left the list.
        zitem* before = remembered.back();
        remembered.pop_back();
        idelitemlist_impl(&before->next);
        looptail = before;
        chainends(loop, &p, &q);
      } else {
        // No joint is left to return to, so the whole chain is given up.
        idelitemlist_impl(&loop);
      }
    }
    if (loop == nullptr) continue;
    if (close && !dropclosingretrace(&loop) && loop != nullptr) {
      chainends(loop, &p, &q);
      // Puts the first item's start exactly on the loop's end.
      setitemstart(&q, loop);
    }
    if (loop == nullptr) continue;
    // Drops slivers, roughly those narrower than 0.0075. A strip 100 long and 0.005 wide has an
    // area of 0.5 against a limit of about 0.75 and goes; at width 0.01 the area is 1 and it
    // stays.
    if (listlength(loop) * 0.75f * 0.005f > std::fabs(calcchainarea(loop))) {
      idelitemlist_impl(&loop);
      continue;
    }
    if (refit) closesmallgaps(loop);
    zholesec* rec = nullptr;
    newloop(&rec);
    std::memcpy(rec->sectionname, "H         ", 10);
    rec->nesting = 1000;
    rec->items = loop;
    // Gets the address of the record's own list head, so a changed first item is seen there as
    // well.
    buildlooptree(&rec->items, &rec->tree);
    *outtail = rec;
    outtail = &rec->next;
  }
  // Boundary runs that no loop used are deleted together with their items; the kept list is empty
  // by now.
  freepieceruns(&boundary);
}
