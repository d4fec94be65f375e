// Rows of one-ups moved together across: the upper row is brought down
// onto the lower one by the room left between their facing outline sides,
// so that rows whose one-ups interlock, or that stick out, take no more
// width than their outlines need.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// One side of a row across as a function of along: corners by ascending
// along position; between one-ups the ends are joined straight.
struct zrowside {
  std::vector<float> along, across;
  bool empty() const { return along.size() < 2; }
  float at(float y, bool upper) const {
    if (y <= along.front()) return across.front();
    if (y >= along.back()) return across.back();
    const size_t k = static_cast<size_t>(std::upper_bound(along.begin(), along.end(), y) - along.begin());
    const size_t a = k - 1;
    const float d = along[k] - along[a];
    float v = d > 0.0f ? across[a] + (across[k] - across[a]) * (y - along[a]) / d
                       : (upper ? std::max(across[a], across[k]) : std::min(across[a], across[k]));
    if (a > 0 && along[a] == y) v = upper ? std::max(v, across[a - 1]) : std::min(v, across[a - 1]);
    return v;
  }
};

// The side of one one-up facing up across (upper) or down, placed: its
// right side (1) or left side (0), the other one turned when reversed.
void addoneupside(const zlaydesign* d, const zlayposition& p, bool upper, int variant,
                  std::vector<std::pair<float, float>>* out) {
  const zoutlinerecord& r = d->outline;
  const zitem* const* sides = variant == 0 ? r.sides : variant == 1 ? r.bleedsides : r.variantsides;
  const bool rev = p.reversed != 0;
  const zitem* side = sides[upper != rev ? 1 : 0];
  if (side == nullptr) return;
  zitem* copy = icopyitemlist_impl(side, nullptr);
  arcstochords(&copy);
  const float sign = rev ? -1.0f : 1.0f;
  for (zitem* i = copy; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    if (i == copy) out->push_back({p.along + sign * s.y, p.across + sign * s.x});
    out->push_back({p.along + sign * e.y, p.across + sign * e.x});
  }
  idelitemlist_impl(&copy);
}

bool hasvariant(const zlayestim* c, const zlayposition* positions, int from, int to, int variant) {
  for (int k = from; k < to; ++k) {
    const zlaydesign* d = c->groups[positions[k].group]->design;
    if (d == nullptr) return false;
    const zitem* const* sides = variant == 1 ? d->outline.bleedsides : d->outline.variantsides;
    if (sides[0] == nullptr || sides[1] == nullptr) return false;
  }
  return true;
}

zrowside rowside(const zlayestim* c, const zlayposition* positions, int from, int to, bool upper, int variant) {
  std::vector<std::vector<std::pair<float, float>>> pieces;
  for (int k = from; k < to; ++k) {
    const zlaydesign* d = c->groups[positions[k].group]->design;
    if (d == nullptr) continue;
    std::vector<std::pair<float, float>> piece;
    addoneupside(d, positions[k], upper, variant, &piece);
    if (piece.size() < 2) continue;
    if (piece.front().first > piece.back().first) std::reverse(piece.begin(), piece.end());
    pieces.push_back(std::move(piece));
  }
  std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.front().first < b.front().first; });
  zrowside side;
  for (const auto& piece : pieces)
    for (const auto& q : piece) {
      // Pieces that overlap along keep the side that reaches furthest.
      if (!side.along.empty() && q.first < side.along.back()) {
        const float have = side.at(q.first, upper);
        if (upper ? q.second <= have : q.second >= have) continue;
      }
      side.along.push_back(std::max(q.first, side.along.empty() ? q.first : side.along.back()));
      side.across.push_back(q.second);
    }
  return side;
}

// The least room across between the lower row's upper side and the upper
// row's lower side over the along stretch they share, negative where they
// overlap; rows that share no stretch are measured by their extents.
float rowgap(const zrowside& lower, const zrowside& upper) {
  if (lower.empty() || upper.empty()) return 0.0f;
  const float lo = std::max(lower.along.front(), upper.along.front());
  const float hi = std::min(lower.along.back(), upper.along.back());
  if (hi - lo <= 0.005f)
    return *std::min_element(upper.across.begin(), upper.across.end()) -
           *std::max_element(lower.across.begin(), lower.across.end());
  float gap = 1e30f;
  auto test = [&](float y) {
    if (y < lo || y > hi) return;
    gap = std::min(gap, upper.at(y, false) - lower.at(y, true));
  };
  test(lo);
  test(hi);
  for (float y : lower.along) test(y);
  for (float y : upper.along) test(y);
  return gap < 1e29f ? gap : 0.0f;
}

}  // namespace

float compactrows(zlayestim* c, zlayposition* positions, int f, int b, int e, bool compact, float top) {
  if (c == nullptr || f >= b || b >= e) return top;
  float gap = rowgap(rowside(c, positions, f, b, true, 0), rowside(c, positions, b, e, false, 0));
  if (compact)
    for (int variant = 1; variant <= 2; ++variant)
      if (hasvariant(c, positions, f, e, variant))
        gap = std::min(gap, rowgap(rowside(c, positions, f, b, true, variant), rowside(c, positions, b, e, false, variant)));
  // The across gutters between the rows' groups stay free.
  if (c->usegutter != 0) {
    float gutter = 0.0f;
    for (int i = f; i < b; ++i)
      for (int j = b; j < e; ++j) gutter = std::max(gutter, c->groups[positions[i].group]->gutterx[positions[j].group]);
    gap -= gutter;
  }
  if (gap == 0.0f) return top;
  for (int k = b; k < e; ++k) positions[k].across -= gap;
  return top - gap;
}
