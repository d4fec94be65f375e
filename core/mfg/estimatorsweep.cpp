// The nests the estimator computes: how closely one design's outline can
// follow another's along a row, at which offsets across, and how good each
// such nest is. The facing sides of the two outlines are taken as height
// profiles across the row; the along distance a follower needs at an
// across offset is the largest sum of the leader's top and the follower's
// turned bottom over the stretch they share, which changes slope only where
// two profile corners meet, so those offsets are the ones examined.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kNoNest = 1e10f;
// Beyond this many corner meetings the offsets are sampled evenly.
constexpr size_t kMaxOffsets = 3000;
// The least room across a nest is to leave its follower to either side.
constexpr float kSweepMargin = 3.175f;

// A side as a function across the row: corners by ascending across
// position; two corners at one position make a step, whose higher value
// counts there.
struct zprofile {
  std::vector<float> x, y;
  bool empty() const { return x.size() < 2 || x.back() - x.front() <= 0.005f; }
  float low() const { return x.front(); }
  float high() const { return x.back(); }
  float at(float u) const {
    if (u <= x.front()) return y.front();
    if (u >= x.back()) return y.back();
    return between(u, static_cast<size_t>(std::upper_bound(x.begin(), x.end(), u) - x.begin()));
  }
  // The same for falling u, the search going on from where the last one
  // ended (start it at the size): a walk over the other profile's corners
  // then costs one pass, not a search per corner.
  float atfalling(float u, size_t* from) const {
    if (u <= x.front()) return y.front();
    if (u >= x.back()) return y.back();
    size_t k = std::min(*from, x.size());
    while (k > 0 && x[k - 1] > u) --k;
    *from = k;
    return between(u, k);
  }
  // Between corners k - 1 and k, k the first corner past u.
  float between(float u, size_t k) const {
    const size_t a = k - 1;
    float v;
    const float dx = x[k] - x[a];
    v = dx > 0.0f ? y[a] + (y[k] - y[a]) * (u - x[a]) / dx : std::max(y[a], y[k]);
    // A step exactly here: its higher side.
    if (a > 0 && x[a] == u) v = std::max(v, y[a - 1]);
    return v;
  }
};

zprofile profileof(const zitem* side) {
  zprofile p;
  if (side == nullptr) return p;
  zitem* copy = icopyitemlist_impl(side, nullptr);
  arcstochords(&copy);
  std::vector<zcoord_tag> pts;
  for (zitem* i = copy; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    if (pts.empty()) pts.push_back(s);
    pts.push_back(e);
  }
  idelitemlist_impl(&copy);
  if (pts.size() >= 2 && pts.front().x > pts.back().x) std::reverse(pts.begin(), pts.end());
  for (const zcoord_tag& q : pts) {
    // A side made single-valued still may step back by rounding.
    const float u = p.x.empty() ? q.x : std::max(q.x, p.x.back());
    p.x.push_back(u);
    p.y.push_back(q.y);
  }
  return p;
}

// The top of a design laid normally (its side 2) or turned by pi (its
// side 3, which is made so).
const zitem* topside(const zlaydesign* d, bool turned, int variant) {
  const zoutlinerecord& r = d->outline;
  const zitem* const* sides = variant == 0 ? r.sides : variant == 1 ? r.bleedsides : r.variantsides;
  return sides[turned ? 3 : 2];
}

// Leader's top and the follower's bottom turned by pi (the top of the
// follower laid the other way): the follower at across offset o needs the
// along distance max over x of top(x) + turned(o - x).
struct zfacing {
  zprofile top, turned;
  bool empty() const { return top.empty() || turned.empty(); }
  bool facing(float o) const {
    return std::min(top.high(), o - turned.low()) - std::max(top.low(), o - turned.high()) > 0.005f;
  }
  float along(float o) const {
    const float lo = std::max(top.low(), o - turned.high());
    const float hi = std::min(top.high(), o - turned.low());
    if (hi - lo <= 0.005f) return -kNoNest;
    float best = std::max(top.at(lo) + turned.at(o - lo), top.at(hi) + turned.at(o - hi));
    // Corners by rising position meet the other profile at falling ones.
    size_t from = turned.x.size();
    for (size_t k = 0; k < top.x.size(); ++k)
      if (top.x[k] > lo && top.x[k] < hi) best = std::max(best, top.y[k] + turned.atfalling(o - top.x[k], &from));
    from = top.x.size();
    for (size_t k = 0; k < turned.x.size(); ++k) {
      const float x = o - turned.x[k];
      if (x > lo && x < hi) best = std::max(best, top.atfalling(x, &from) + turned.y[k]);
    }
    return best;
  }
  // The mean room between the two over the stretch they share.
  float room(float o, float p) const {
    const float lo = std::max(top.low(), o - turned.high());
    const float hi = std::min(top.high(), o - turned.low());
    if (hi - lo <= 0.005f) return 0.0f;
    double sum = 0.0;
    constexpr int kSteps = 32;
    for (int k = 0; k <= kSteps; ++k) {
      const float x = lo + (hi - lo) * static_cast<float>(k) / kSteps;
      sum += p - (top.at(x) + turned.at(o - x));
    }
    return static_cast<float>(sum / (kSteps + 1));
  }
};

zfacing facingof(const zlaydesign* leader, bool leaderturned, const zlaydesign* follower, bool followerturned,
                 int variant) {
  zfacing f;
  f.top = profileof(topside(leader, leaderturned, variant));
  f.turned = profileof(topside(follower, !followerturned, variant));
  return f;
}

// The offsets where the needed along distance may turn: where two corners
// meet, and the ends of the range.
std::vector<float> offsetsin(const zfacing& f, float low, float high) {
  std::vector<float> out{low, high};
  if (f.top.x.size() * f.turned.x.size() <= kMaxOffsets) {
    for (float a : f.top.x)
      for (float b : f.turned.x) {
        const float o = a + b;
        if (o > low && o < high) out.push_back(o);
      }
  } else {
    for (size_t k = 1; k < kMaxOffsets; ++k)
      out.push_back(low + (high - low) * static_cast<float>(k) / static_cast<float>(kMaxOffsets));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(), [](float a, float b) { return b - a < 0.001f; }), out.end());
  return out;
}

bool samedesign(const zlaydesign* a, const zlaydesign* b) { return a == b; }

// The offsets at which one of the follower's long edges meets one of the
// leader's (the follower laid as the leader), ascending.
std::vector<float> edgealignments(const zlaydesign* d) {
  std::vector<float> out;
  for (int i = 0; i < d->nedges; ++i)
    for (int j = 0; j < d->nedges; ++j) out.push_back(d->edges[i] - d->edges[j]);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(), [](float a, float b) { return b - a < 0.005f; }), out.end());
  return out;
}

// Of the values within [low, high] the one nearest to at; at when none.
float nearestin(const std::vector<float>& values, float at, float low, float high) {
  const auto from = std::lower_bound(values.begin(), values.end(), low - 0.0005f);
  float best = at;
  float bestd = 1e30f;
  for (auto it = from; it != values.end() && *it <= high + 0.0005f; ++it)
    if (std::fabs(*it - at) < bestd) {
      bestd = std::fabs(*it - at);
      best = *it;
    }
  return best;
}

zlaynest* newcandidate(float across, bool followerturned) {
  zlaynest* n = newnestrecord();
  n->along = kNoNest;
  n->across = across;
  n->followerrev = followerturned ? 1 : 0;
  n->gap = -1.0f;
  n->quality = kNoNest;
  return n;
}

// Along distance the outline variant needs beyond the outline's own at the
// nest: the gap the nest keeps (-1 when a variant is missing on either).
void nestgaps(const zlaydesign* leader, bool leaderturned, const zlaydesign* follower, zlaynest* n) {
  const bool turned = n->followerrev != 0;
  const zfacing plain = facingof(leader, leaderturned, follower, turned, 0);
  const float base = plain.along(n->across);
  float gap = -1.0f;
  for (int variant = 1; variant <= 2; ++variant) {
    if (topside(leader, leaderturned, variant) == nullptr || topside(follower, !turned, variant) == nullptr) continue;
    const zfacing f = facingof(leader, leaderturned, follower, turned, variant);
    if (f.empty() || !f.facing(n->across)) continue;
    gap = std::max(gap, std::max(0.0f, f.along(n->across) - base));
  }
  n->gap = gap;
}

}  // namespace

zlaynest* sweepnest(zdoc_tag* doc, int leaderindex, int followerindex, int combination, int flags, float gutter) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || leaderindex < 0 || followerindex < 0 || leaderindex >= c->ndesigns ||
      followerindex >= c->ndesigns)
    return nullptr;
  return sweepdesigns(c, c->designrecs[leaderindex], c->designrecs[followerindex], combination, flags, gutter,
                      nullptr);
}

zlaynest* sweepdesigns(zlayestim* c, const zlaydesign* leader, const zlaydesign* follower, int combination,
                       int flags, float gutter, const float* offset) {
  if (leader == nullptr || follower == nullptr || combination < 1 || combination > 4) return nullptr;
  const bool leaderturned = combination >= 3;
  const bool followerturned = combination == 2 || combination == 4;
  const bool sheetnest = (flags & kSweepSheetNest) != 0;
  const zfacing f = facingof(leader, leaderturned, follower, followerturned, 0);
  if (f.empty()) return nullptr;
  const float wl = f.top.high() - f.top.low();
  const float wf = f.turned.high() - f.turned.low();
  const float c0 = 0.5f * (f.top.low() + f.top.high()) + 0.5f * (f.turned.low() + f.turned.high());
  const float slack = std::fabs(wl - wf) / 2.0f;
  float range = 0.25f * (wl + wf) + 0.4f * slack;
  const float widest = std::max(wl, wf);
  const float span = leader->length + follower->length;
  if (span <= 0.0f || widest <= 0.0f) return nullptr;
  const float wasteterm = span - (leader->outlinearea + follower->outlinearea) / widest;
  const float spread = slack * span / widest;
  const bool itself = samedesign(leader, follower) && leaderturned == followerturned;
  // A nest fixed by hand, or by the caller, keeps its offset.
  bool fixed = (flags & kSweepFixedOffset) != 0 || offset != nullptr;
  float centre = offset != nullptr ? *offset : c0;
  if (!fixed && c != nullptr && (flags & kSweepSkipManual) == 0) {
    bool applies = false;
    float offset = 0.0f;
    if (mannestoffset(c, leader->document, follower->document, leaderturned ? 1 : 0, followerturned ? 1 : 0,
                      &applies, &offset) &&
        applies) {
      fixed = true;
      centre = offset;
    }
  }
  bool manual = fixed && offset == nullptr;
  if (fixed) range = 0.0f;
  if (fixed && !f.facing(centre)) return nullptr;
  const std::vector<float> offsets = offsetsin(f, centre - range, centre + range);
  // The along distance at each offset, and with the margin kept free to
  // either side: the most any offset within the margin needs.
  std::vector<float> need(offsets.size());
  for (size_t k = 0; k < offsets.size(); ++k) need[k] = f.facing(offsets[k]) ? f.along(offsets[k]) : kNoNest;
  const float margin = manual ? 0.0f : std::max(0.0f, gutter);
  std::vector<float> kept = need;
  if (margin > 0.005f)
    for (size_t k = 0; k < offsets.size(); ++k) {
      float worst = std::max(f.facing(offsets[k] - margin) ? f.along(offsets[k] - margin) : kNoNest,
                             f.facing(offsets[k] + margin) ? f.along(offsets[k] + margin) : kNoNest);
      for (size_t j = 0; j < offsets.size(); ++j)
        if (std::fabs(offsets[j] - offsets[k]) <= margin) worst = std::max(worst, need[j]);
      kept[k] = worst;
    }
  zlaynest* cand[4];
  float best[4];
  for (int k = 0; k < 4; ++k) {
    cand[k] = newcandidate(centre, followerturned);
    best[k] = kNoNest;
  }
  for (int k = 0; k < 3; ++k) cand[k]->next = cand[k + 1];
  // Along distance the boxes stacked would need: what a nest saves on it
  // makes it worth keeping.
  const float boxes = (leaderturned ? -leader->outline.extent[2] : leader->outline.extent[3]) -
                      (followerturned ? -follower->outline.extent[3] : follower->outline.extent[2]);
  // A design following itself in the same orientation lines its long edges
  // up where its free room allows: the offsets that do so.
  const std::vector<float> aligned = itself && !fixed ? edgealignments(leader) : std::vector<float>{};
  for (size_t k = 0; k < offsets.size(); ++k) {
    const float p = kept[k];
    if (p >= kNoNest) continue;
    // The offsets around this one at which the follower still clears at p;
    // a follower wedged into less room than a gutter's width to either side
    // pays for it.
    size_t lo = k, hi = k;
    while (lo > 0 && kept[lo - 1] <= p + 0.005f) --lo;
    while (hi + 1 < offsets.size() && kept[hi + 1] <= p + 0.005f) ++hi;
    const float o = nearestin(aligned, offsets[k], offsets[lo], offsets[hi]);
    const float d = o - centre;
    const float room = offsets[hi] - offsets[lo];
    const float penalty = !manual && room < 2.0f * std::max(gutter, kSweepMargin) - 0.005f ? 10.0f : 0.0f;
    float cost[4];
    float q;
    if (std::fabs(d) <= slack) {
      cost[0] = cost[2] = p + 0.03f * d + penalty;
      cost[1] = cost[3] = p - 0.03f * d + penalty;
      q = p + 0.03f * std::fabs(d);
    } else {
      const float g = p + 0.03f * slack + penalty;
      const float e = std::fabs(d) - slack;
      q = g + (itself ? 0.5f : sheetnest ? 0.2f : 1.8f) * e;
      const float kk = sheetnest ? (itself ? 4.0f : 0.3f) : 3.0f;
      if (d > 0.0f) {
        cost[0] = g + kk * (d - slack);
        cost[1] = cost[3] = 1e9f;
        cost[2] = g + 0.5f * (p / widest) * (d - slack);
      } else {
        cost[0] = cost[2] = 1e9f;
        cost[1] = g - kk * (d + slack);
        cost[3] = g - 0.5f * (p / widest) * (d + slack);
      }
    }
    for (int j = 0; j < 4; ++j) {
      if (cost[j] >= best[j]) continue;
      best[j] = cost[j];
      zlaynest* n = cand[j];
      n->along = p;
      n->across = o;
      n->rangelow = offsets[lo];
      n->rangehigh = offsets[hi];
      n->waste = manual ? 0.0f : f.room(o, p);
      n->usable = p < boxes - 0.005f ? 1 : 0;
      if (manual) {
        n->quality = kManualNestQuality;
        n->manual = 1;
      } else {
        // Of nests alike in everything else the one leaving less room
        // unused between the two outlines comes first.
        n->quality = (0.3f * wasteterm + q + 0.75f * spread) / span + (followerturned ? 1e-4f : 0.0f) +
                     1e-5f * n->waste;
      }
    }
  }
  // Candidates never placed go, and of those within 0.1 across only the
  // first stays.
  zlaynest* head = cand[0];
  for (zlaynest** link = &head; *link != nullptr;) {
    zlaynest* n = *link;
    bool drop = n->along >= kNoNest;
    for (const zlaynest* m = head; !drop && m != n; m = m->next) drop = std::fabs(m->across - n->across) < 0.1f;
    if (drop) {
      *link = n->next;
      n->next = nullptr;
      releasenestlist(&n);
    } else {
      link = &n->next;
    }
  }
  // A design after itself is measured again on its outline chains: the
  // profiles sample its arcs, and a follower sticking out to one side may
  // come back into line for next to nothing.
  if (samedesign(leader, follower) && leader->length > 0.0f)
    for (zlaynest* n = head; n != nullptr; n = n->next) {
      if (std::fabs(n->across) < 0.005f) continue;
      float slack = 0.0f;
      // A follower held at its offset (by hand or by the caller) stays there.
      const bool held = fixed || n->manual != 0;
      const float correction = nestdistance(leader, leaderturned, follower, n, held ? nullptr : &slack);
      n->along -= correction;
      n->quality -= correction / (2.0f * leader->length);
      if (!held) {
        n->across += slack;
        n->rangelow += slack;
        n->rangehigh += slack;
      }
      // Room the profiles did not see (two steps meeting edge to edge) holds
      // at this offset alone: the follower may not move across from it.
      if (correction > 0.005f) n->rangelow = n->rangehigh = n->across;
    }
  for (zlaynest* n = head; n != nullptr; n = n->next) nestgaps(leader, leaderturned, follower, n);
  sortnests(&head);
  return head;
}

void nestpair(zdoc_tag* doc, int a, int b, float gutter, int* count) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || a < 0 || b < 0 || a >= c->ndesigns || b >= c->ndesigns) return;
  zlaynest* combos[4] = {};
  for (int k = 0; k < 4; ++k) {
    if (a == b && k == 3) continue;  // made from the first
    combos[k] = sweepnest(doc, a, b, k + 1, 0, gutter);
    for (const zlaynest* n = combos[k]; n != nullptr; n = n->next) ++*count;
  }
  assemblenestlists(c, a, b, combos);
}

void preparenests(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  loadmannests(doc);
  clearmsg();
  // Several quantities are estimated as one item of one design: the others
  // are neither prepared nor nested.
  const int designs = c->nquant > 1 ? std::min(c->ndesigns, 1) : c->ndesigns;
  for (int d = 0; d < designs; ++d) preparedesign(doc, d);
  for (int d = designs; d < c->ndesigns; ++d) {
    zlaydesign* r = c->designrecs[d];
    for (auto& side : r->nests)
      for (auto& list : side) releasenestlist(&list);
    for (auto& side : r->chosen)
      for (auto& pick : side) pick = nullptr;
  }
  int count = 0;
  for (int a = 0; a < designs; ++a)
    for (int b = a; b < designs; ++b) {
      float gutter = 0.0f;
      if (c->usegutter != 0)
        for (int g = 0; g < c->ngroups; ++g) {
          if (c->groups[g] == nullptr || (c->groups[g]->designindex != a && c->groups[g]->designindex != b)) continue;
          for (int h = 0; h < c->ngroups; ++h) {
            if (c->groups[h] == nullptr) continue;
            const int other = c->groups[g]->designindex == a ? b : a;
            if (c->groups[h]->designindex == other) gutter = std::max(gutter, c->groups[g]->gutterx[h]);
          }
        }
      nestpair(doc, a, b, gutter, &count);
    }
  clearmsg();
}
