/*
 * Offsets a closed chain of items by a distance that depends on each item's rule, then closes the
 * result again. The chain is cut into runs of equal offset, each run is offset on its own, and
 * neighbouring runs are joined end to start around the ring. A join first tries a crossing, then
 * an extension, then a straight bridge, and each step relies on the one before having found
 * nothing. Runs are owned linked lists: a join trims or extends them in place but keeps them
 * separate, and they are linked into one chain at the very end. When a join frees its runs the
 * whole ring is given up, so a copy taken beforehand allows a second attempt.
 */
#include "core/graphics/ruleoffsets.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemintersect.h"
#include "core/geom/tangents.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

void straightenbleedarcs(zitem** chain, float limit) {
  if (chain == nullptr || *chain == nullptr) return;
  removeretraces(chain);
  // Measured once, before the loop, so that arcs shortened to their chords do not shift the limit
  // for later ones. With a total of 100, only arcs shorter than 20 qualify.
  const float total = listlength(*chain);
  for (zitem* i = *chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline& g = asline(i)->geom;
    if (g.radius > 0.0f && g.radius < limit + 0.005f && g.sweep > 0.0f && g.length < 0.2f * total) {
      // A radius of -1 with sweep 0 marks a straight item; the length must follow, as it still
      // holds the arc length.
      g.radius = -1.0f;
      g.sweep = 0.0f;
      g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
    }
  }
}

// With d1 = 1, d2 = 3, d3 = 1 and d4 = 0, a flagged item of code 1 gives 2, code 85 gives -1 and
// other codes give 0.
float perruleoffset(const zitem* item, float d1, float d2, float d3, float d4) {
  if (item == nullptr || item->type != ITEM_LINE) return 0.0f;
  const zlineitem* l = asline(item);
  if (l->pointage != 1) return 0.0f;
  if (l->typecode == 1) return d2 - d1;
  if (l->typecode == 85) return d4 - d1;
  return d3 - d1;
}

namespace {

constexpr float kTol = 0.005f;
constexpr float kPi2 = 6.28318530717958647692f;

zcoord_tag startof(const zitem* list) {
  zcoord_tag p{};
  itemstartpt(list, &p);
  return p;
}

zcoord_tag endof(const zitem* list) {
  zcoord_tag s{}, e{};
  chainends(list, &s, &e);
  return e;
}

float gap(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool sameplace(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }

bool flagged(const zitem* i) { return i != nullptr && i->type == ITEM_LINE && asline(i)->pointage == 1; }

int rulecodeof(const zitem* i) { return i != nullptr && i->type == ITEM_LINE ? asline(i)->typecode : -1; }

// Signed distance along a line or arc item's carrier from its start: below 0
// before the start, beyond the item's length past its end.
bool carrierposition(const zitem* item, zcoord_tag p, float* position) {
  if (item == nullptr || item->type != ITEM_LINE) return false;
  const zgeomline& g = asline(item)->geom;
  if (g.radius <= 0.0f || g.sweep == 0.0f) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float len = std::hypot(dx, dy);
    // An item this short has no usable direction, and the division by its length below would be
    // unstable.
    if (len <= kTol) return false;
    *position = ((p.x - g.startx) * dx + (p.y - g.starty) * dy) / len;
    return true;
  }
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  float a = std::atan2(p.y - g.centrey, p.x - g.centrex) - a0;
  // For a negative sweep the angle is mirrored, so that positions grow in the item's own direction
  // of travel.
  if (g.sweep < 0.0f) a = -a;
  a = std::fmod(a, kPi2);
  if (a < 0.0f) a += kPi2;
  const float sweep = std::fabs(g.sweep);
  // The part of the circle outside the arc is split halfway: points nearer the end count as past
  // it, points nearer the start as before it. With radius 10 and a sweep of 90 degrees, a point at
  // 135 degrees gives about 23.6, and one at 300 degrees gives about -10.5.
  if (a <= sweep || a - sweep < kPi2 - a) *position = a * g.radius;
  else *position = -(kPi2 - a) * g.radius;
  return true;
}

// The list ends after the item, whose end moves to the point.
void cutafter(zitem** list, zitem* item, zcoord_tag p) {
  // The rest is detached before it is freed, so the item itself survives as the new last one.
  zitem* rest = item->next;
  item->next = nullptr;
  idelitemlist_impl(&rest);
  setitemend(1, &p, item);
  if (item->type == ITEM_LINE) calcitemlength(item);
  (void)list;
}

// The list starts at the item, whose start moves to the point.
void cutbefore(zitem** list, zitem* item, zcoord_tag p) {
  // The item must belong to the list: the walk to its predecessor has no other stop. When it is
  // the head, nothing is freed.
  zitem* head = *list;
  if (head != item) {
    zitem* prev = head;
    while (prev->next != item) prev = prev->next;
    prev->next = nullptr;
    idelitemlist_impl(&head);
  }
  *list = item;
  setitemend(2, &p, item);
  if (item->type == ITEM_LINE) calcitemlength(item);
}

// A straight item that carries the model's rule code and flag, so a joint counts as the same rule
// as the run beside it. Without a line item as model it gets code 14 and no flag.
zitem* straightlike(const zitem* model, zcoord_tag p, zcoord_tag q) {
  zitem* n = nullptr;
  newruleline(&p, &q, rulecodeof(model) >= 0 ? rulecodeof(model) : 14,
              model != nullptr && model->type == ITEM_LINE ? asline(model)->pointage : 0, &n);
  return n;
}

void freeboth(zitem** a, zitem** b) {
  idelitemlist_impl(a);
  idelitemlist_impl(b);
}

// Step 1 of a join: the usable crossing of the two runs nearest the joint.
bool joinatcrossing(zitem** a, zitem** b) {
  const float la = listlength(*a), lb = listlength(*b);
  zitem* besta = nullptr;
  zitem* bestb = nullptr;
  zcoord_tag bestp{};
  float bestcost = 0.0f;
  float pa = 0.0f;
  for (zitem* i = *a; i != nullptr; i = i->next) {
    const float li = itemlength(i);
    float pb = 0.0f;
    for (zitem* j = *b; j != nullptr; j = j->next) {
      const float lj = itemlength(j);
      int16_t count = 0;
      intentry entries[kMaxIntEntries];
      intitemsdef(i, j, &count, entries);
      for (int k = 0; k < count; ++k) {
        // The entries give fractions of the two items; p and q turn them into distances from the
        // start of each run.
        const float p = pa + entries[k].t1 * li, q = pb + entries[k].t2 * lj;
        // A cut here may take neither the first fifth of a nor the last fifth of b, so a crossing
        // at the far side of the ring cannot eat up a run.
        if (!(p > 0.2f * la && q < 0.8f * lb)) continue;
        // The cost is the length both runs lose. With a 10 long, p = 9 and q = 0.5 it is 1.5.
        const float cost = la - p + q;
        if (besta == nullptr || cost < bestcost) {
          besta = i;
          bestb = j;
          bestp = {entries[k].x, entries[k].y};
          bestcost = cost;
        }
      }
      pb += lj;
    }
    pa += li;
  }
  if (besta == nullptr) return false;
  cutafter(a, besta, bestp);
  cutbefore(b, bestb, bestp);
  return true;
}

// The best candidate so far, shared by the two searches of an extension so that the cheaper side
// wins. The cost means nothing until found is set.
struct zmeet {
  bool found = false;
  float cost = 0.0f;
  zcoord_tag point{};
};

// The meeting points of an end item's carrier with the other run's items;
// forward extends past the item's end, else before its start.
void extendagainst(const zitem* end, bool forward, const zitem* other, zmeet* best) {
  if (end == nullptr || end->type != ITEM_LINE) return;
  const float lend = itemlength(end);
  for (const zitem* j = other; j != nullptr; j = j->next) {
    if (j->type != ITEM_LINE) continue;
    zcoord_tag p1{}, p2{};
    int16_t count = 0;
    intersectcarriers(&asline(end)->geom, &asline(j)->geom, &p1, &p2, &count);
    for (int k = 0; k < count && k < 2; ++k) {
      const zcoord_tag p = k == 0 ? p1 : p2;
      float pe = 0.0f, po = 0.0f;
      if (!carrierposition(end, p, &pe) || !carrierposition(j, p, &po)) continue;
      // How far the end item has to grow to reach the point; points on the item or behind it are
      // refused below.
      const float ext = forward ? pe - lend : -pe;
      if (!(ext > kTol)) continue;
      const float lj = itemlength(j);
      float excess = 0.0f;
      // The point may miss the other run only beyond that run's own two ends, because an inner
      // item cannot be lengthened. The miss is added to the cost: an extension of 2 meeting the
      // first item 1 before its start costs 3.
      if (po < -kTol) {
        if (j != other) continue;
        excess = -po;
      } else if (po > lj + kTol) {
        if (j->next != nullptr) continue;
        excess = po - lj;
      }
      const float cost = ext + excess;
      if (!best->found || cost < best->cost) {
        best->found = true;
        best->cost = cost;
        best->point = p;
      }
    }
  }
}

// Where the point lies on the list within 0.005: the item, else none.
zitem* itemthrough(zitem* list, zcoord_tag p) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag n{};
    float pos = 0.0f, d = 0.0f;
    if (projpointitem(p, i, &n, &pos, &d) && std::fabs(d) <= kTol) return i;
  }
  return nullptr;
}

// Step 2 of a join: the runs extended to the cheapest meeting of their end
// items' carriers. 0 none, 1 joined, 2 both freed.
int joinbyextension(zitem** a, zitem** b) {
  // A meeting much farther away than the gap would leave a long spike, so it is left to the
  // bridge. For a gap of 2 the limit is 6.005.
  const float limit = 3.0f * gap(endof(*a), startof(*b)) + kTol;
  zitem* last = nullptr;
  lastitem(*a, &last);
  zmeet best;
  extendagainst(last, true, *b, &best);
  extendagainst(*b, false, *a, &best);
  if (!best.found || !(best.cost < limit)) return 0;
  const zcoord_tag p = best.point;
  // A run that already passes through the point is cut there; otherwise a straight item is added
  // between its end and the point.
  zitem* ona = itemthrough(*a, p);
  zitem* onb = itemthrough(*b, p);
  if (ona == nullptr) {
    zcoord_tag n{};
    float pos = 0.0f;
    nearestlinepos(*a, p, &n, &pos);
    // The point lies nearest the far end of the run, so extending from the joint would double back
    // along it; both runs are given up.
    if (sameplace(n, startof(*a))) {
      freeboth(a, b);
      return 2;
    }
  }
  if (onb == nullptr) {
    zcoord_tag n{};
    float pos = 0.0f;
    nearestlinepos(*b, p, &n, &pos);
    if (sameplace(n, endof(*b))) {
      freeboth(a, b);
      return 2;
    }
  }
  if (ona != nullptr) cutafter(a, ona, p);
  else if (zitem* n = straightlike(last, endof(*a), p)) iappitemlist_impl(n, a);
  if (onb != nullptr) cutbefore(b, onb, p);
  else if (zitem* n = straightlike(*b, p, startof(*b))) pushitem(b, n);
  return 1;
}

// Crossings of the list with the bridge, ignoring the bridge's ends: the
// farthest along the bridge (last set) or the nearest.
bool bridgecrossing(zitem* list, const zitem* bridge, bool farthest, zitem** item, zcoord_tag* point) {
  const float lb = itemlength(bridge);
  bool found = false;
  float best = 0.0f;
  for (zitem* i = list; i != nullptr; i = i->next) {
    int16_t count = 0;
    intentry entries[kMaxIntEntries];
    intitemsdef(bridge, i, &count, entries);
    for (int k = 0; k < count; ++k) {
      const float s = entries[k].t1 * lb;
      // The bridge touches both runs at its ends, and those contacts are not crossings.
      if (s <= kTol || s >= lb - kTol) continue;
      if (!found || (farthest ? s > best : s < best)) {
        found = true;
        best = s;
        *item = i;
        *point = {entries[k].x, entries[k].y};
      }
    }
  }
  return found;
}

// The projection position of the point on the item's carrier.
float projected(const zitem* item, zcoord_tag p) {
  float pos = 0.0f;
  // An item without a direction yields 0, which the overrun tests read as no overrun.
  if (!carrierposition(item, p, &pos)) return 0.0f;
  return pos;
}

// Step 3 of a join: a straight bridge. False when both runs were freed.
bool joinbybridge(zitem** a, zitem** b) {
  zitem* bridge = straightlike(*a != nullptr ? *a : *b, endof(*a), startof(*b));
  if (bridge == nullptr) {
    freeboth(a, b);
    return false;
  }
  if (itemlength(bridge) > kTol) {
    // The order matters: a is cut first and moves the bridge's start, and b is then cut against
    // the shortened bridge.
    cutchainatline(a, bridge, 1);
    cutchainatline(b, bridge, 0);
  }
  if (*a == nullptr || *b == nullptr) {
    idelitemlist_impl(&bridge);
    freeboth(a, b);
    return false;
  }
  bool overrun = false;
  // A overruns: the bridge's end projects before the start of A's last item.
  zitem* last = nullptr;
  lastitem(*a, &last);
  const zcoord_tag bend = endof(bridge);
  if (projected(last, bend) < 0.0f) {
    overrun = true;
    const float lb = itemlength(bridge);
    const float along = projected(bridge, startof(last));
    // The last item can be dropped only when a keeps another one and the item's start projects
    // onto the bridge, give or take 0.02. The bridge then starts at the new end of a; otherwise
    // the overrun stands and both runs are freed.
    if (last != *a && along > -0.02f && along < lb + 0.02f) {
      dellastitem(a);
      const zcoord_tag e = endof(*a);
      setitemend(2, &e, bridge);
      calcitemlength(bridge);
      overrun = false;
    }
  }
  // B overruns: the bridge's start projects beyond the end of B's first item.
  const zcoord_tag bstart = startof(bridge);
  // Tested after the side of a, because dropping an item there has moved the bridge's start.
  if (projected(*b, bstart) > itemlength(*b)) {
    const float lb = itemlength(bridge);
    zcoord_tag firstend{};
    itemendpt(*b, &firstend);
    const float along = projected(bridge, firstend);
    if ((*b)->next != nullptr && along > -0.02f && along < lb + 0.02f) {
      delfirstitem(b);
      const zcoord_tag s = startof(*b);
      setitemend(1, &s, bridge);
      calcitemlength(bridge);
    } else {
      overrun = true;
    }
  }
  if (overrun) {
    idelitemlist_impl(&bridge);
    freeboth(a, b);
    return false;
  }
  // The bridge now belongs to a, whose end thereby meets the start of b.
  iappitemlist_impl(bridge, a);
  return true;
}

}  // namespace

bool cutchainatline(zitem** chain, zitem* line, int first) {
  if (chain == nullptr || *chain == nullptr || line == nullptr) return false;
  zitem* item = nullptr;
  zcoord_tag p{};
  // No crossing is a success too: chain and line stay as they are.
  if (!bridgecrossing(*chain, line, first != 0, &item, &p)) return true;
  if (first != 0) {
    cutafter(chain, item, p);
    setitemend(2, &p, line);
  } else {
    cutbefore(chain, item, p);
    setitemend(1, &p, line);
  }
  calcitemlength(line);
  return *chain != nullptr;
}

// Takes the run and leaves the caller's pointer null. A run of length 10 needs an offset copy
// longer than 2.1; when the copy is shorter or absent, the run is appended at its old place.
void addoffsetrun(zitem** run, std::vector<zitem*>* runs, float offset) {
  if (run == nullptr || *run == nullptr) return;
  if (std::fabs(offset) > kTol) {
    // Sides extended at corners so that runs meet square.
    zitem* copy = offsetchaincopy(offset, 1, 0, *run);
    if (copy != nullptr && listlength(copy) > 0.2f * listlength(*run) + 0.1f) {
      idelitemlist_impl(run);
      *run = copy;
    } else {
      idelitemlist_impl(&copy);
    }
  }
  runs->push_back(*run);
  *run = nullptr;
}

// On success a and b are still two lists that merely touch, so the caller links them.
bool joinruns(zitem** a, zitem** b) {
  if (a == nullptr || b == nullptr || *a == nullptr || *b == nullptr) return false;
  if (sameplace(endof(*a), startof(*b))) return true;
  if (joinatcrossing(a, b)) return true;
  const int extended = joinbyextension(a, b);
  if (extended == 1) return true;
  if (extended == 2) return false;
  return joinbybridge(a, b);
}

// The copies are lists of their own, to be released with freerunlist.
std::vector<zitem*> copyrunlist(const std::vector<zitem*>& runs) {
  std::vector<zitem*> copy;
  copy.reserve(runs.size());
  for (const zitem* r : runs) copy.push_back(icopyitemlist_impl(r, nullptr));
  return copy;
}

void freerunlist(std::vector<zitem*>* runs) {
  for (zitem*& r : *runs) idelitemlist_impl(&r);
  runs->clear();
}

void dropshortruns(std::vector<zitem*>* runs, float r) {
  const size_t n = runs->size();
  if (n < 3) return;
  const float near = 1.2f * r + kTol;
  for (size_t k = 0; k < n; ++k) {
    // A reference into the list, so a replaced run is at once the neighbour that the next pass
    // measures.
    zitem*& s = (*runs)[k];
    zitem* p = (*runs)[(k + n - 1) % n];
    zitem* nx = (*runs)[(k + 1) % n];
    if (s == nullptr || p == nullptr || nx == nullptr) continue;
    const float g1 = gap(endof(p), startof(s)), g2 = gap(endof(s), startof(nx));
    const float g = gap(endof(p), startof(nx)), m = listlength(s);
    // With r = 3 the bound is 3.605. A run 2 long, with gaps of 2.5 and 1 beside it, neighbours 10
    // long and 3 apart, becomes one line of length 3.
    if ((m < g1 || m < g2) && g < near && m < near && m < listlength(p) && m < listlength(nx)) {
      // Only the first item stays. As a line item it just gets new geometry and so keeps its rule
      // code and flag; another kind is replaced by a plain line.
      zitem* rest = s->next;
      s->next = nullptr;
      idelitemlist_impl(&rest);
      const zcoord_tag from = endof(p), to = startof(nx);
      if (s->type == ITEM_LINE) {
        makegeomline(&from, &to, &asline(s)->geom);
      } else {
        zitem* line = straightlike(nullptr, from, to);
        idelitemlist_impl(&s);
        s = line;
      }
    }
  }
}

bool joinrunring(std::vector<zitem*>* runs) {
  const size_t n = runs->size();
  // A single run has no neighbour to join and is left untouched, which does not count as vanished.
  if (n < 2) return false;
  bool vanished = false;
  for (size_t k = 0; k < n && !vanished; ++k) {
    // The last run is joined to the first through the modulo. The first failure ends the loop,
    // since the ring can no longer close.
    zitem** a = &(*runs)[k];
    zitem** b = &(*runs)[(k + 1) % n];
    if (*a == nullptr || *b == nullptr || !joinruns(a, b) || *a == nullptr || *b == nullptr) vanished = true;
  }
  if (vanished) freerunlist(runs);
  return vanished;
}

void perrulebleedoutline(zitem** chain, float d1, float d2, float d3, float d4) {
  if (chain == nullptr || *chain == nullptr) return;
  const float r = std::fmax(std::fabs(d2 - d1), std::fabs(d3 - d1));
  zitem* longflag = nullptr;
  zitem* longplain = nullptr;
  float g = 0.0f, f = 0.0f;
  for (zitem* i = *chain; i != nullptr; i = i->next) {
    const float l = itemlength(i);
    if (flagged(i)) {
      if (longflag == nullptr || l > g) longflag = i, g = l;
    } else if (longplain == nullptr || l > f) {
      longplain = i, f = l;
    }
  }
  // The chain starts at its longest item, with a flagged one preferred only when it leads clearly.
  // With r = 3, a flagged 50 beats a plain 45 (limit 48.005) but not a plain 48. Even when no
  // offset applies, the chain may therefore begin at another item.
  zitem* first = (longflag != nullptr && (g > f + r + kTol || longplain == nullptr)) ? longflag : longplain;
  makefirstitem(first, chain);

  // Cut into runs of equal offset; a run spilling over the chain's start
  // rejoins the first.
  std::vector<zitem*> raw;
  std::vector<float> offsets;
  zitem* tail = nullptr;
  while (*chain != nullptr) {
    zitem* i = *chain;
    *chain = i->next;
    i->next = nullptr;
    const float o = perruleoffset(i, d1, d2, d3, d4);
    // Compared with the offset of the run's first item: offsets 0, 0, 2, 2, 0 make three runs, and
    // the last may rejoin the first below.
    if (raw.empty() || std::fabs(o - offsets.back()) > kTol) {
      raw.push_back(nullptr);
      offsets.push_back(o);
      tail = nullptr;
    }
    appenditemtail(i, &raw.back(), &tail);
  }
  if (raw.size() > 1 && std::fabs(offsets.front() - offsets.back()) <= kTol &&
      sameplace(endof(raw.back()), startof(raw.front())) && rulecodeof(raw.back()) == rulecodeof(raw.front())) {
    // The last run comes first in travel order, so the front run is appended to it. The result
    // moves to the front slot and the last slot is dropped, so that no list is held twice.
    iappitemlist_impl(raw.front(), &raw.back());
    raw.front() = raw.back();
    raw.pop_back();
    offsets.pop_back();
  }
  std::vector<zitem*> runs;
  for (size_t k = 0; k < raw.size(); ++k) addoffsetrun(&raw[k], &runs, offsets[k]);

  // Taken before joining, because joining changes the runs and frees all of them on failure.
  std::vector<zitem*> copy = copyrunlist(runs);
  if (joinrunring(&runs)) {
    runs = std::move(copy);
    copy.clear();
    // When flagged items dominate, the second attempt keeps only the runs that begin with one:
    // with 40 against 10, 40 exceeds 30 and the plain runs are freed.
    if (g > 3.0f * f) {
      std::vector<zitem*> kept;
      for (zitem*& run : runs) {
        if (flagged(run)) kept.push_back(run);
        else idelitemlist_impl(&run);
      }
      runs = std::move(kept);
    }
    dropshortruns(&runs, r);
    joinrunring(&runs);
  } else {
    freerunlist(&copy);
  }
  // With no run left this stays null, so callers must be ready for an empty chain.
  zitem* out = nullptr;
  tail = nullptr;
  for (zitem* run : runs) {
    if (run == nullptr) continue;
    if (out == nullptr) out = run;
    else tail->next = run;
    lastitem(run, &tail);
  }
  *chain = out;
}

// One-sided: parts of b that a does not follow are not counted. An item counts with its full
// length or not at all, by its midpoint. Of a total of 100, 81 near b is a match and 80 is not.
bool chainmatches(const zitem* a, const zitem* b, float tolerance) {
  const float total = listlength(a);
  if (a == nullptr || b == nullptr || !(total > 0.0f)) return false;
  float near = 0.0f;
  for (const zitem* i = a; i != nullptr; i = i->next) {
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    if (idistfromlines_impl(mid, b) <= tolerance) near += itemlength(i);
  }
  return near > 0.8f * total;
}
