/*
 * Spreads groups of nicks along a chain of rules and hands them out to the single items.
 * Everything is measured as one running distance from the chain's start, so corners, groups and
 * items share a scale. The planner turns corners into blocked zones and fills the stretches
 * between them with evenly spaced groups. An overloaded item or a missed group count starts
 * another pass with a new spacing, up to a fixed number of passes.
 */
#include "core/mfg/nickgroups.h"

#include <algorithm>
#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/nickpath.h"
#include "core/model/item.h"

namespace {

constexpr float kSame = 0.005f;
constexpr int kMaxPasses = 12;
constexpr int kMaxGroups = 1000;
constexpr int kItemLimit = 119;

struct zpathitem {
  const zitem* item;
  float start, length;
};

std::vector<zpathitem> pathitems(const zitem* path) {
  std::vector<zpathitem> out;
  float at = 0;
  for (const zitem* i = path; i != nullptr; i = i->next) {
    const float l = itemlength(i);
    out.push_back({i, at, l});
    at += l;
  }
  return out;
}

bool smallarc(const zitem* i, float r) {
  if (i->type != ITEM_LINE) return false;
  const zgeomline& g = asline(i)->geom;
  return g.radius > 0 && g.radius < r + kSame;
}

float startangle(const zitem* i) {
  if (i->type == ITEM_LINE) return iatang_impl(&asline(i)->geom);
  return itemstartangle(i);
}

float endangle(const zitem* i) {
  if (i->type == ITEM_LINE) return ifinishang_impl(&asline(i)->geom);
  return itemstartangle(i);
}

}  // namespace

float pathlength(const zitem* path) {
  float l = 0;
  for (const zitem* i = path; i != nullptr; i = i->next) l += itemlength(i);
  return l;
}

bool pathcloses(const zitem* path) {
  if (path == nullptr) return false;
  zcoord_tag s{}, e{};
  chainends(path, &s, &e);
  return std::fabs(s.x - e.x) <= kSame && std::fabs(s.y - e.y) <= kSame;
}

// Relies on a sorted list, so the zones touched by the new one form a single run that collapses
// into its first entry. With zones 0..10 and 20..30, adding 8..22 at margin 0 leaves the one zone
// 0..30.
void addnickzone(znickzones* zones, float start, float end, float margin) {
  const float a = start - margin, b = end + margin;
  int first = -1, last = -1;
  for (int k = 0; k < zones->count; ++k) {
    if (b > zones->start[static_cast<size_t>(k)] - kSame && a < zones->end[static_cast<size_t>(k)] + kSame) {
      if (first < 0) first = k;
      last = k;
    }
  }
  if (first >= 0) {
    const float ns = std::min(a, zones->start[static_cast<size_t>(first)]);
    const float ne = std::max(b, zones->end[static_cast<size_t>(last)]);
    zones->start.erase(zones->start.begin() + first + 1, zones->start.begin() + last + 1);
    zones->end.erase(zones->end.begin() + first + 1, zones->end.begin() + last + 1);
    zones->count -= last - first;
    zones->start[static_cast<size_t>(first)] = ns;
    zones->end[static_cast<size_t>(first)] = ne;
    return;
  }
  // Tested after merging, so a full list can still widen the zones it has.
  if (zones->count >= kMaxNickZones) return;
  int at = 0;
  while (at < zones->count && zones->start[static_cast<size_t>(at)] <= b) ++at;
  zones->start.insert(zones->start.begin() + at, a);
  zones->end.insert(zones->end.begin() + at, b);
  ++zones->count;
}

int findpathcorners(const zitem* path, float margin, float radius, znickzones* zones) {
  if (margin < kSame || path == nullptr) return zones->count;
  const std::vector<zpathitem> items = pathitems(path);
  const bool closed = pathcloses(path);
  // Directions are compared by the cosine of the turn, so angles either side of a full circle need
  // no wrapping: a right angle gives 0, well under cos 8 degrees, about 0.990.
  const float cos8 = std::cos(0.1396f);
  for (size_t k = 0; k < items.size(); ++k) {
    const zpathitem& it = items[k];
    const float e = it.start + it.length;
    const bool last = k + 1 == items.size();
    if (last && !closed) {
      if (smallarc(it.item, radius)) addnickzone(zones, it.start, e, margin);
      continue;
    }
    const zpathitem& next = items[last ? 0 : k + 1];
    if (smallarc(it.item, radius)) {
      addnickzone(zones, it.start, e, margin);
    } else if (smallarc(next.item, radius)) {
      addnickzone(zones, e, e + next.length, margin);
    } else if (it.length > kSame && next.length > kSame) {
      const float a = endangle(it.item), b = startangle(next.item);
      const float dot = std::cos(a) * std::cos(b) + std::sin(a) * std::sin(b);
      if (dot < cos8) {
        addnickzone(zones, e, e, margin);
        // The closing corner lies at both ends of the scale, so it is blocked at 0 as well as at
        // the full length.
        if (last) addnickzone(zones, 0, 0, margin);
      }
    }
  }
  return zones->count;
}

// Moves the centre only when a nick would lie across the nearer joint, and then by the shorter
// way, until that nick's edge meets the joint. A nick of width 2 centred at 99.4 by a joint at 100
// has h = -0.4 and moves to 99.0, covering 98..100.
void snapgrouptojoint(const zitem* path, bool closed, float width, int pergroup, float step, float* centre) {
  const std::vector<zpathitem> items = pathitems(path);
  const float p = *centre;
  size_t k = 0;
  while (k < items.size() && items[k].start + items[k].length <= p) ++k;
  if (k >= items.size()) return;
  const float d = items[k].start, c = items[k].start + items[k].length;
  float ds = d - p, de = c - p;
  if (!closed) {
    if (k == 0 && p < d + items[k].length / 2) ds = 1e10f;
    if (k + 1 == items.size() && p > d + items[k].length / 2) de = 1e10f;
  }
  const float g = std::fabs(ds) < std::fabs(de) ? ds : de;
  const int n = pergroup;
  if (((n - 1) * step + width) / 2 <= std::fabs(g)) return;
  for (int i = 0; i < n; ++i) {
    const float h = (static_cast<float>(i) - static_cast<float>(n - 1) / 2) * step + g - width / 2;
    if (h < 0 && h + width > 0) {
      *centre = h + width > std::fabs(h) ? p + h : p + h + width;
      return;
    }
  }
}

int itrySetNicksPath_impl(zitem* path, float a, float b, float c, float r, int n, float w, int joint, float e,
                          float t, int g, znickpathdata* plan) {
  if (plan == nullptr) return 0;
  plan->path = path;
  plan->startoffset = a;
  plan->endoffset = b;
  plan->nickwidth = w;
  plan->nickstep = e;
  plan->pergroup = n;
  plan->groups = 0;
  plan->count = 0;
  plan->thinned = 0;
  if (path == nullptr) return 0;
  const float L = pathlength(path);
  plan->pathlength = L;
  const bool closed = pathcloses(path);
  const std::vector<zpathitem> items = pathitems(path);
  if (n < 1) n = 1;
  // Least distance between group centres: three nicks at step 10 and width 1 need 3 * 10 + 1 = 31,
  // which keeps neighbouring groups apart.
  const float m = n >= 2 ? static_cast<float>(n) * e + w : 0.5f;
  t = std::max({t, 0.5f, m});
  plan->groupspacing = t;
  znickzones zones;
  findpathcorners(path, c, r, &zones);
  const bool freeloop = closed && zones.count == 0;
  const int zonecount = zones.count;
  int segments = 0;
  int defaultgroups = 0;
  if (closed && !freeloop) {
    // Repeats the first zone one length further on, so the last segment runs over the closing
    // joint; zonecount stays at the real zones.
    zones.start.push_back(zones.start[0] + L);
    zones.end.push_back(zones.end[0] + L);
    segments = zonecount;
    defaultgroups = static_cast<int>(std::trunc(L / t + 0.5f));
  } else if (freeloop) {
    segments = 1;
    defaultgroups = static_cast<int>(std::trunc(L / t + 0.5f));
  } else {
    segments = zonecount + 1;
    // An open stretch has a group at both ends, hence one more than the spacings: 80 free at
    // spacing 20 gives trunc(4 + 1.5) = 5.
    defaultgroups = static_cast<int>(std::trunc((L - a - b) / t + 1.5f));
  }
  int A = g >= 1 ? g : defaultgroups;
  A = std::min(A, kMaxGroups);
  float B = g >= 1 ? L / static_cast<float>(g) : t;
  bool sparse = false, thinned = false, anyroom = false;
  float smallest = 100 * B, largest = 0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    if (g >= 1 && sparse) {
      // Steers the spacing by placed against wanted groups, with 0.4 of the old value kept as
      // damping: 8 placed of 10 at spacing 50 gives 24 + 20 = 44.
      B = 0.6f * static_cast<float>(A) * B / static_cast<float>(g) + 0.4f * B;
    } else if (pass > 0 && !closed && A > 1) {
      B = (L - a - b) / static_cast<float>(A - 1);
    }
    B = std::max(B, m);
    sparse = false;
    plan->count = 0;
    int placed = 0;
    bool wrapped = false;
    int wrapfrom = -1;
    smallest = 100 * B;
    largest = 0;
    anyroom = false;
    for (int k = 0; k < segments; ++k) {
      float J = 0, I = 0;
      if (freeloop) {
        J = B / 2;
        I = L - B / 2;
      } else if (closed) {
        J = zones.end[static_cast<size_t>(k)];
        I = zones.start[static_cast<size_t>(k + 1)];
      } else {
        J = k == 0 ? a : zones.end[static_cast<size_t>(k - 1)];
        I = k < zonecount ? zones.start[static_cast<size_t>(k)] : L - b;
      }
      // A closing corner blocked at both 0 and the full length leaves a stretch turned inside out,
      // such as 405 to 395 for length 400 and margin 5; it holds no group.
      if (I - J <= -kSame) continue;
      // The outer groups stand on the stretch's ends and the spacing gives way: 90 at spacing 40
      // gives trunc(2.25 + 1.5) = 3 groups, 45 apart.
      int q = std::max(1, static_cast<int>(std::trunc((I - J) / B + 1.5f)));
      float H = B;
      if (q >= 2) {
        H = (I - J) / static_cast<float>(q - 1);
        if (H < m) {
          --q;
          H = q >= 2 ? (I - J) / static_cast<float>(q - 1) : B;
        }
      }
      anyroom = true;
      smallest = std::min(smallest, H);
      largest = std::max(largest, H);
      float low = J - c, high = I + c;
      if (k == 0 && !freeloop) low = 0;
      if (!closed && k == segments - 1) high = L;
      for (int j = 0; j < q; ++j) {
        float centre = q == 1 ? (I + J) / 2 : J + static_cast<float>(j) * H;
        if (joint != 0) snapgrouptojoint(path, closed, w, n, e, &centre);
        bool any = false;
        for (int i = 0; i < n; ++i) {
          float pos = centre - static_cast<float>(n - 1) / 2 * e + static_cast<float>(i) * e;
          // Tested nick by nick, so a group near a limit can lose its outer nicks and keep the
          // rest.
          if (!freeloop && !(low + (w / 2 - kSame) < pos && pos < high - (w / 2 - kSame))) continue;
          if (closed && pos > L) {
            pos -= L;
            if (!wrapped) wrapfrom = plan->count;
            wrapped = true;
          }
          if (plan->count < kNickPositions) {
            plan->positions[plan->count++] = pos;
            any = true;
          }
        }
        if (any) ++placed;
      }
    }
    // Wrapped positions were stored last but lie first on the path, so they are brought ahead of
    // the others.
    if (wrapped && wrapfrom >= 0) std::rotate(plan->positions, plan->positions + wrapfrom, plan->positions + plan->count);
    // No item may carry more than 118 nicks.
    int most = 0;
    for (const zpathitem& it : items) {
      int cnt = 0;
      for (int i = 0; i < plan->count; ++i) {
        const float p = plan->positions[i];
        if (it.start - w / 2 + kSame < p && p < it.start + it.length + w / 2 - kSame) ++cnt;
      }
      most = std::max(most, cnt);
    }
    if (most >= kItemLimit) {
      const float G = 118.5f / static_cast<float>(most);
      // At least one group goes each time: 119 nicks on an item and 10 groups would otherwise
      // round back to 10.
      A = std::min(static_cast<int>(std::trunc(static_cast<float>(A) * G + 0.5f)), A - 1);
      B = B / G;
      thinned = true;
      // Positions of an overloaded pass must not stay in the record when no pass is left.
      plan->count = 0;
      continue;
    }
    A = placed;
    plan->groups = placed;
    // A thinned plan stops here, since steering back to the wanted count could overload the item
    // again.
    if (g < 1 || A == g || pass >= 9 || thinned) break;
    sparse = true;
  }
  plan->groups = A;
  plan->thinned = thinned ? 1 : 0;
  plan->groupspacing = anyroom ? std::clamp(B, smallest, std::max(smallest, largest)) : t;
  return thinned ? 1 : 0;
}

// Gives an entry for every item, empty where no nick falls, so the result lines up with the path.
// A nick of width 2 at 100, on the joint of items 0..100 and 100..150, goes to the first at 100
// and to the second at 0.
std::vector<std::vector<float>> pathnickpieces(const zitem* path, const znickpathdata* plan, float width) {
  std::vector<std::vector<float>> out;
  const std::vector<zpathitem> items = pathitems(path);
  for (const zpathitem& it : items) {
    std::vector<float> on;
    for (int i = 0; i < plan->count && on.size() < 120; ++i) {
      const float p = plan->positions[i];
      if (it.start + it.length - kSame > p - width / 2 && it.start + kSame < p + width / 2) on.push_back(p - it.start);
    }
    out.push_back(std::move(on));
  }
  return out;
}
