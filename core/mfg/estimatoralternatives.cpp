// Alternative nests for the passes of the layout search: a chosen nest that
// lets its follower stick out across makes every row it is in wider, so a
// later nest of the same list that keeps the follower inside is tried in
// further passes, one pass for each mix of originals and alternatives.
#include <algorithm>
#include <cmath>

#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"

namespace {

// Serves both as the least overhang that earns a nest an alternative and as the slack on either
// end of a free across range.
constexpr float kOverhangTolerance = 0.005f;
constexpr double kEffortCeiling = 15000.0;

bool mayfollow(const zlaydesign* leader, const zlaynest* n) {
  return leader->allowrotate != 0 || n->followerrev == 0 || n->manual != 0;
}

// Entries are ranked by their key, largest first; a design with itself
// weighs more since its nest repeats along the whole row.
float rankkey(const zlayalternative& e) {
  return e.leader == e.follower ? e.overhang * 1.6f : e.overhang;
}

// Keeps the table sorted by key, largest first, and never longer than allowed. On equal keys the
// earlier entry stays ahead.
void insertentry(zlayestim* c, const zlayalternative& e, int allowed) {
  const float key = rankkey(e);
  if (e.leader == e.follower) {
    for (int k = 0; k < c->nalternatives; ++k) {
      zlayalternative& o = c->alternatives[k];
      if (o.leader == e.leader && o.follower == e.follower && std::fabs(rankkey(o) - key) <= 3.0f) {
        o = e;
        std::stable_sort(c->alternatives, c->alternatives + c->nalternatives,
                         [](const zlayalternative& x, const zlayalternative& y) { return rankkey(x) > rankkey(y); });
        return;
      }
    }
  }
  int at = c->nalternatives;
  while (at > 0 && rankkey(c->alternatives[at - 1]) < key) --at;
  if (at >= allowed) return;
  // A full table loses its last entry: with allowed 2 and keys 5 and 3, a new key 4 gets at = 1
  // and last = 1, so nothing shifts and 4 overwrites 3.
  const int last = std::min(c->nalternatives, allowed - 1);
  for (int k = last; k > at; --k) c->alternatives[k] = c->alternatives[k - 1];
  c->alternatives[at] = e;
  c->nalternatives = std::min(c->nalternatives + 1, allowed);
}

}  // namespace

// Both extents are taken in the leader's frame, with the leader at across 0 and the follower at
// the nest's offset, so the two results compare directly.
float nestoverhang(const zlaydesign* leader, const zlaydesign* follower, int side, const zlaynest* n) {
  float ll = 0.0f, lh = 0.0f, fl = 0.0f, fh = 0.0f;
  spanacross(leader, 0.0f, side != 0, &ll, &lh);
  spanacross(follower, n->across, n->followerrev != 0, &fl, &fh);
  return std::max({fh - lh, ll - fl, 0.0f});
}

bool choosealternativenests(zlayestim* c, double effort) {
  c->nalternatives = 0;
  int triplings = 0;
  // The less effort, the more alternatives: 6000 passes the ceiling after one tripling (18000) and
  // allows one, 2000 needs two and allows two, and 15000 or more allows none. The cap of five also
  // ends the loop for an effort of zero.
  while (effort < kEffortCeiling && triplings < 5) {
    effort *= 3.0;
    ++triplings;
  }
  const int allowed = triplings == 0 ? 0 : std::clamp(triplings, 1, kLayMaxAlternatives);
  if (allowed == 0) return false;
  // Designs whose groups are not in the group order are left out, so they take no place in the
  // small table.
  bool withquantity[kEstMaxDesigns] = {};
  for (int k = 0; k < c->ngrouporder; ++k) {
    const int g = c->grouporder[k];
    if (g < 0 || g >= c->ngroups || c->groups[g] == nullptr) continue;
    for (int d = 0; d < c->ndesigns; ++d)
      if (c->designrecs[d] == c->groups[g]->design) withquantity[d] = true;
  }
  bool changed = false;
  for (int a = 0; a < c->ndesigns; ++a) {
    if (!withquantity[a]) continue;
    zlaydesign* da = c->designrecs[a];
    for (int b = a; b < c->ndesigns; ++b) {
      if (!withquantity[b]) continue;
      const zlaydesign* db = c->designrecs[b];
      // A design with itself is examined only after a normal leader; refitnest derives the turned
      // side from that choice.
      for (int side = 0; side < (a == b ? 1 : 2); ++side) {
        zlaynest* n = da->chosen[side][b];
        if (n == nullptr || n->used == 0 || n->manual != 0) continue;
        const float f = nestoverhang(da, db, side, n);
        if (f <= kOverhangTolerance) continue;
        zlaynest* pick = nullptr;
        zlaynest* first = nullptr;
        // The walk starts behind the chosen nest, so only nests ordered after it are candidates.
        // An overhang of 10 accepts those below 4; the first usable one wins, otherwise the first
        // of any kind.
        for (zlaynest* m = n->next; m != nullptr; m = m->next) {
          if (!mayfollow(da, m) || nestoverhang(da, db, side, m) >= 0.4f * f) continue;
          if (m->usable != 0) {
            pick = m;
            break;
          }
          if (first == nullptr) first = m;
        }
        if (pick == nullptr) pick = first;
        if (pick == nullptr || n->waste - pick->waste > 3.5f * f) continue;
        // The mark is set before the entry competes for a place, so a nest stays usable even if
        // its entry is turned away or pushed out.
        if (pick->usable == 0) changed = true;
        pick->usable = 1;
        zlayalternative e{};
        e.leader = static_cast<int16_t>(a);
        e.follower = static_cast<int16_t>(b);
        e.side = static_cast<uint8_t>(side);
        e.original = n;
        e.alternative = pick;
        e.overhang = f;
        insertentry(c, e, allowed);
      }
    }
  }
  // With room left in the table, the head of every nest list is made usable too, including lists
  // of designs without a quantity.
  if (c->nalternatives < allowed) {
    for (int i = 0; i < c->ndesigns; ++i)
      for (int side = 0; side < 2; ++side)
        for (int j = 0; j < c->ndesigns; ++j) {
          zlaynest* n = c->designrecs[i]->nests[side][j];
          if (n == nullptr || n->usable != 0) continue;
          n->usable = 1;
          changed = true;
        }
  }
  return changed;
}

// Rows of this design alternate normal and turned one-ups, so the two across offsets must sum to
// zero or the row drifts sideways. Nest records are edited in place, and the new offsets remain
// for later passes.
bool refitnest(zlayestim* c, int i) {
  zlaydesign* d = c->designrecs[i];
  zlaynest* first = d->chosen[0][i];
  if (first == nullptr || first->followerrev == 0) return false;
  const float height = std::max(d->height, 1e-3f);
  auto within = [](const zlaynest* n, float offset) {
    return offset >= n->rangelow - kOverhangTolerance && offset <= n->rangehigh + kOverhangTolerance;
  };
  zlaynest* best = nullptr;
  float bestscore = 0.0f;
  for (zlaynest* m = d->nests[1][i]; m != nullptr; m = m->next) {
    if (m->followerrev != 0) continue;
    const float mismatch = -first->across - m->across;
    // Either nest may absorb the mismatch, so a candidate is dropped only when neither range
    // allows it.
    if (!within(m, m->across + mismatch) && !within(first, first->across + mismatch)) continue;
    // Lower is better: a mismatch of 10 on a height of 100 adds 0.022 to the quality.
    const float score = std::fabs(mismatch) * 0.22f / height + m->quality;
    if (best == nullptr || score < bestscore) {
      best = m;
      bestscore = score;
    }
  }
  if (best == nullptr) {
    // No partner fits: the first that keeps the follower unturned is held
    // at the opposite offset and its distance measured there again.
    zlaynest* m = d->nests[1][i];
    while (m != nullptr && m->followerrev != 0) m = m->next;
    if (m == nullptr) return false;
    m->across = -first->across;
    if (std::fabs(m->across) >= kOverhangTolerance && d->length > 0.0f) {
      const float correction = nestdistance(d, true, d, m, nullptr);
      // Positive room pulls the follower closer and lowers the quality value; negative room does
      // the reverse.
      m->along -= correction;
      m->quality -= correction / (2.0f * d->length);
    }
    const bool changed = d->chosen[1][i] != m;
    d->chosen[1][i] = m;
    m->usable = 1;
    return changed;
  }
  const float mismatch = -first->across - best->across;
  // With offsets 2 and -1.5 the mismatch is -0.5: the partner moves to -2 if its range allows,
  // otherwise the first nest moves to 1.5.
  if (within(best, best->across + mismatch)) best->across += mismatch;
  else first->across += mismatch;
  const bool changed = d->chosen[1][i] != best;
  d->chosen[1][i] = best;
  best->usable = 1;
  return changed;
}

// Pass 1 restores all originals, pass 2 swaps entry 0 only, pass 3 entry 1 only and pass 4 both.
bool applynestpass(zlayestim* c, int pass) {
  bool changed = false;
  for (int k = 0; k < c->nalternatives; ++k) {
    const zlayalternative& e = c->alternatives[k];
    zlaynest* want = ((pass - 1) >> k & 1) != 0 ? e.alternative : e.original;
    // A reference to the design's own slot, so the assignment below changes the chosen nest
    // itself.
    zlaynest*& chosen = c->designrecs[e.leader]->chosen[e.side][e.follower];
    if (chosen == want) continue;
    chosen = want;
    changed = true;
  }
  // A design that turns its follower after itself alternates: the turned
  // one-up must bring the next back into line.
  bool refitted = false;
  // The call stands left of the || so that it runs for every design; the other way round, the
  // first success would skip the rest.
  for (int i = 0; i < c->ndesigns; ++i) refitted = refitnest(c, i) || refitted;
  if (changed || refitted) nestgains(c);
  return changed || refitted;
}
