/*
 * Fills the stretches along a rubber outline that are too long with evenly spaced split positions,
 * and counts the sharp corners of a rubber piece. The filler brings the caller's positions into
 * range, sorts and merges them, and collects new positions in a second list, so that a stretch is
 * measured between given positions and not between new ones. Both lists are then joined, sorted
 * again and written back over the caller's array. The corner count works on its own and shares
 * just the tolerance with the filler.
 */
#include "core/mfg/rubbersplitspread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/laserhelpers.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

using laserpath::codeof;
using laserpath::endof;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;

float chainlength(const zitem* items) {
  float l = 0;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) l += asline(it)->geom.length;
  return l;
}

// Evenly spaced positions strictly inside (a, b) so that no stretch
// exceeds the maximum; with a margin the new ones keep that far from the
// ends when the stretch still comes out short enough.
void fillstretch(float a, float b, float maxlength, float margin, std::vector<float>* out) {
  const float span = b - a;
  if (!(span > maxlength + kTol)) return;
  // A span of 250 with a maximum of 100 gives 3 parts; taking the tolerance off keeps rounding
  // from turning an exact 3 into 4.
  const int parts = static_cast<int>(std::ceil(span / maxlength - kTol));
  if (parts < 2) return;
  float lo = a, hi = b;
  // Pulling the new positions in from the ends makes the end stretches
  // shorter and the inner ones longer; only while the inner ones fit.
  if (margin > 0 && parts > 2) {
    // The first and last new positions sit one margin inside the ends, which leaves parts - 2
    // stretches between them. For span 250, maximum 100 and margin 80 the inner stretch is 90, so
    // the positions are a + 80 and a + 170. A margin of 20 would leave 210, so the even spacing
    // below is used.
    const float inner = (span - 2 * margin) / static_cast<float>(parts - 2);
    if (inner <= maxlength + kTol && margin <= maxlength) {
      lo = a + margin;
      hi = b - margin;
      for (int k = 0; k < parts - 1; ++k)
        out->push_back(lo + (hi - lo) * static_cast<float>(k) / static_cast<float>(parts - 2));
      return;
    }
  }
  for (int k = 1; k < parts; ++k) out->push_back(lo + span * static_cast<float>(k) / static_cast<float>(parts));
}

}  // namespace

void spreadsplitpositions(const zitem* outline, float maxlength, float spacing, int corneroption, float length,
                          float halfslot, bool closed, int* count, float* positions) {
  // The array must have room for kMaxSplitPositions values whatever the incoming count, since
  // added positions are written into it too.
  if (count == nullptr || positions == nullptr) return;
  int n = std::clamp(*count, 0, kMaxSplitPositions);
  if (!(length > 0) && outline != nullptr) length = chainlength(outline);
  if (!(length > 0) || !std::isfinite(length) || !(maxlength > 0) || !std::isfinite(maxlength)) {
    *count = n;
    return;
  }
  const float h = std::max(0.0f, halfslot);
  const float lo = closed ? 0.0f : h;
  const float hi = closed ? length : length - h;
  std::vector<float> p;
  for (int k = 0; k < n; ++k) {
    float v = positions[k];
    if (!std::isfinite(v)) continue;
    // Positions on a closed outline wrap around: -10 on a length of 400 becomes 390.
    if (closed) {
      v = std::fmod(v, length);
      if (v < 0) v += length;
    }
    if (v < lo - kTol || v > hi + kTol) continue;
    p.push_back(std::clamp(v, lo, hi));
  }
  // The merge below compares with the last kept position alone, so it needs ascending order.
  std::sort(p.begin(), p.end());
  // Positions within one slot width are one cut.
  const float merge = std::max(2 * h, kTol);
  std::vector<float> kept;
  for (float v : p)
    if (kept.empty() || v - kept.back() > merge) kept.push_back(v);
  // The first and last positions may also share a slot across the start point: with length 400 and
  // a merge width of 4, positions 1 and 399 are 2 apart, and 399 goes.
  if (closed && kept.size() > 1 && kept.front() + length - kept.back() <= merge) kept.pop_back();
  const float margin = corneroption != 0 ? std::max(0.0f, spacing) : 0.0f;
  std::vector<float> added;
  if (kept.empty()) {
    if (closed) {
      // A closed outline needs two cuts to come apart at all.
      if (length > maxlength + kTol) {
        kept.push_back(0);
        fillstretch(0, length, maxlength, 0, &added);
      }
    } else {
      fillstretch(0, length, maxlength, margin, &added);
    }
  } else {
    if (!closed) {
      // An end stretch is bounded by the end itself: it needs a position
      // within the maximum of the end.
      fillstretch(0, kept.front(), maxlength, 0, &added);
      fillstretch(kept.back(), length, maxlength, 0, &added);
    }
    for (size_t k = 0; k + 1 < kept.size(); ++k) fillstretch(kept[k], kept[k + 1], maxlength, margin, &added);
    // The stretch across the start point ends at the first position plus the length. A single
    // position 100 on a length of 400 with maximum 120 adds 200, 300 and 400, and the last wraps
    // to 0 below.
    if (closed) fillstretch(kept.back(), kept.front() + length, maxlength, margin, &added);
  }
  for (float v : added) {
    if (closed) v = std::fmod(v, length);
    if (v < lo - kTol || v > hi + kTol) continue;
    kept.push_back(std::clamp(v, lo, hi));
  }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end(), [&](float a, float b) { return b - a <= kTol; }), kept.end());
  if (kept.size() > static_cast<size_t>(kMaxSplitPositions)) kept.resize(kMaxSplitPositions);
  n = static_cast<int>(kept.size());
  for (int k = 0; k < n; ++k) positions[k] = kept[static_cast<size_t>(k)];
  *count = n;
}

int treatrubbercorners(zdoc_tag* doc, const zitemgroup* piece, int apply) {
  (void)apply;
  if (piece == nullptr || piece->items == nullptr) return 0;
  if (doc != nullptr && piece->typeCode >= 0) {
    char name[40];
    std::snprintf(name, sizeof name, "RUBT.R%d.PROFIL", piece->typeCode + 1);
    float v = 0;
    const bool found = varexists(doc, name) && getrealvarbyname(doc, name, &v) != 0;
    clearmsg();
    if (found && static_cast<int>(v) == 2) return 0;
  }
  constexpr float kLong = 10.0f;
  // The cosine falls as the turn grows, so a value below about 0.866 is a turn of more than 30
  // degrees: a right angle gives 0 and counts, a turn of 20 degrees gives 0.94 and does not.
  const float kTurn = std::cos(30.0f * 3.14159265f / 180.0f);
  auto longedge = [&](const zitem* it) {
    return it != nullptr && it->type == ITEM_LINE && codeof(it) == 220 && asline(it)->geom.radius < 0 &&
           asline(it)->geom.length >= kLong;
  };
  int corners = 0;
  for (const zitem* it = piece->items; it != nullptr; it = it->next) {
    const zitem* nx = it->next;
    if (nx == nullptr) {
      // The closing joint of a closed outline.
      if (!laserpath::same(endof(it), startof(piece->items))) break;
      nx = piece->items;
      // A single item closed on itself has no second edge to form a corner with.
      if (nx == it) break;
    }
    if (!longedge(it) || !longedge(nx) || !laserpath::same(endof(it), startof(nx))) continue;
    const zcoord_tag a0 = startof(it), a1 = endof(it), b1 = endof(nx);
    const float ux = a1.x - a0.x, uy = a1.y - a0.y, vx = b1.x - a1.x, vy = b1.y - a1.y;
    const float lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu < kTol || lv < kTol) continue;
    if ((ux * vx + uy * vy) / (lu * lv) < kTurn) ++corners;
  }
  return corners;
}
