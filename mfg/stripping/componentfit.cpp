// Component fitting geometry: guide stretches, clearances and the best
// angle of a footprint, and candidate segments.
#include "mfg/stripping/componentfit.h"

#include <cmath>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;

struct zseg {
  zcoord_tag a, b;
};

zseg ends(const zitem* i) {
  zseg s{};
  itemstartpt(i, &s.a);
  itemendpt(i, &s.b);
  return s;
}

zcoord_tag turned(zcoord_tag p, float c, float s) { return zcoord_tag{c * p.x - s * p.y, s * p.x + c * p.y}; }

float yat(const zseg& g, float x) {
  const float dx = g.b.x - g.a.x;
  if (std::fabs(dx) < 1e-9f) return std::fmin(g.a.y, g.b.y);
  return g.a.y + (x - g.a.x) * (g.b.y - g.a.y) / dx;
}

}  // namespace

zitem* clipbetween(float left, float right, const zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return nullptr;
  zseg g = ends(item);
  if (g.b.x <= g.a.x) return nullptr;
  if (g.b.x <= left || g.a.x >= right) return nullptr;
  zcoord_tag a = g.a, b = g.b;
  if (a.x < left) a = zcoord_tag{left, yat(g, left)};
  if (b.x > right) b = zcoord_tag{right, yat(g, right)};
  zitem* c = icopyitem_impl(item);
  c->next = nullptr;
  makegeomline(&a, &b, &asline(c)->geom);
  return c;
}

zitem* guidestretch(const zitem* guide, float width) {
  const float half = 0.5f * width;
  zitem* pieces = nullptr;
  for (const zitem* i = guide; i != nullptr; i = i->next) {
    zitem* c = clipbetween(-half, half, i);
    if (c != nullptr) appenditem(&pieces, c);
  }
  if (pieces == nullptr) return nullptr;
  // The flat piece nearest to the origin starts the chain.
  zitem* best = nullptr;
  float bestd = 1e30f;
  for (int pass = 0; pass < 2 && best == nullptr; ++pass)
    for (zitem* i = pieces; i != nullptr; i = i->next) {
      const zseg g = ends(i);
      const float len = std::hypot(g.b.x - g.a.x, g.b.y - g.a.y);
      if (len <= 0) continue;
      if (pass == 0 && std::fabs((g.b.y - g.a.y) / len) > kSame) continue;
      const float x = std::fmin(std::fmax(0.0f, g.a.x), g.b.x);
      const float d = std::hypot(x, yat(g, x));
      if (d < bestd) {
        bestd = d;
        best = i;
      }
    }
  std::vector<zitem*> all;
  for (zitem* i = pieces; i != nullptr; i = i->next) all.push_back(i);
  std::vector<bool> used(all.size(), false);
  std::vector<zitem*> chain{best};
  for (size_t k = 0; k < all.size(); ++k)
    if (all[k] == best) used[k] = true;
  // Rightward through pieces that start where the chain ends, leftward
  // through pieces that end where it starts.
  for (bool grown = true; grown;) {
    grown = false;
    const zseg last = ends(chain.back());
    const zseg first = ends(chain.front());
    for (size_t k = 0; k < all.size() && !grown; ++k) {
      if (used[k]) continue;
      const zseg g = ends(all[k]);
      if (last.b.x < half - kSame && std::hypot(g.a.x - last.b.x, g.a.y - last.b.y) <= kSame) {
        chain.push_back(all[k]);
        used[k] = grown = true;
      } else if (first.a.x > -half + kSame && std::hypot(g.b.x - first.a.x, g.b.y - first.a.y) <= kSame) {
        chain.insert(chain.begin(), all[k]);
        used[k] = grown = true;
      }
    }
  }
  zitem* out = nullptr;
  for (size_t k = 0; k < all.size(); ++k) {
    all[k]->next = nullptr;
    if (!used[k]) ideleteitem_impl(&all[k]);
  }
  for (zitem* c : chain) appenditem(&out, c);
  return out;
}

float fitclearance(const zitem* footprint, const zitem* stretch, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  float best = 1e30f;
  bool any = false;
  for (const zitem* g = stretch; g != nullptr; g = g->next) {
    if (g->type != ITEM_LINE) continue;
    const zseg gs = ends(g);
    if (gs.b.x <= gs.a.x) continue;
    for (const zitem* f = footprint; f != nullptr; f = f->next) {
      if (f->type != ITEM_LINE) continue;
      zseg fs = ends(f);
      fs.a = turned(fs.a, c, s);
      fs.b = turned(fs.b, c, s);
      if (fs.a.x > fs.b.x) std::swap(fs.a, fs.b);
      const float lo = std::fmax(gs.a.x, fs.a.x), hi = std::fmin(gs.b.x, fs.b.x);
      if (hi < lo) continue;
      any = true;
      for (float x : {lo, hi}) best = std::fmin(best, yat(fs, x) - yat(gs, x));
    }
  }
  return any ? best : 0.0f;
}

float bestfitangle(const zitem* stretch, const zitem* footprint, float* angle) {
  float step = 0.78539807f;
  float centre = 0.0f;
  float kept = 0.0f;
  while (step > 1e-4f) {
    float bestscore = -1e30f;
    for (int i = 0; i <= 10; ++i) {
      const float a = std::fmax(-0.78539816f, std::fmin(0.78539816f, centre + (i - 5) * step / 5));
      const float score = fitclearance(footprint, stretch, a) - 0.001f * std::fabs(a);
      if (score > bestscore) {
        bestscore = score;
        kept = a;
      }
    }
    step *= 0.2f;
    centre = kept;
  }
  if (angle != nullptr) *angle = kept;
  return fitclearance(footprint, stretch, kept);
}

void rotationabout(float c, float s, zcoord_tag p, ztransform_tag* out) {
  out->m11 = c;
  out->m12 = -s;
  out->m21 = s;
  out->m22 = c;
  out->tx = p.x - (c * p.x - s * p.y);
  out->ty = p.y - (s * p.x + c * p.y);
}

int snapcandidate(const zcoord_tag* starts, const zcoord_tag* directions, const float* lengths, int count,
                  float reach, zcoord_tag cursor, float radius, zcoord_tag* start, zcoord_tag* direction,
                  float* length) {
  int best = -1;
  float bestd = radius;
  for (int i = 0; i < count; ++i) {
    const zcoord_tag d = directions[i];
    const float vx = cursor.x - starts[i].x, vy = cursor.y - starts[i].y;
    const float along = vx * d.x + vy * d.y;
    const float across = std::fabs(vx * d.y - vy * d.x);
    float dist = across;
    if (along >= 0) {
      const float beyond = lengths[i] + reach;
      if (along > beyond)
        dist = std::hypot(cursor.x - (starts[i].x + beyond * d.x), cursor.y - (starts[i].y + beyond * d.y));
    } else if (across < reach) {
      dist = across * 0.2f;
    } else if (along < -reach) {
      dist = std::hypot(cursor.x - (starts[i].x - reach * d.x), cursor.y - (starts[i].y - reach * d.y));
    }
    if (dist <= bestd) {
      bestd = dist;
      best = i;
    }
  }
  if (best < 0) return 0;
  if (start != nullptr) *start = starts[best];
  if (direction != nullptr) *direction = directions[best];
  if (length != nullptr) *length = lengths[best];
  return 1;
}

int compactcandidates(zcoord_tag* starts, zcoord_tag* directions, float* lengths, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (starts[i].x == 1e10f) continue;
    starts[kept] = starts[i];
    directions[kept] = directions[i];
    lengths[kept] = lengths[i];
    ++kept;
  }
  return kept;
}

zitem* lowerprofile(const zitem* items) {
  std::vector<zitem*> pieces;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zseg g = ends(i);
    if (g.a.y >= 0 && g.b.y >= 0) continue;
    // Cut at the axis where the other end lies above it.
    auto cut = [](zcoord_tag below, zcoord_tag above) {
      const float t = below.y / (below.y - above.y);
      return zcoord_tag{below.x + t * (above.x - below.x), 0.0f};
    };
    if (g.a.y >= 0.005f) g.a = cut(g.b, g.a);
    else if (g.b.y >= 0.005f) g.b = cut(g.a, g.b);
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    makegeomline(&g.a, &g.b, &asline(c)->geom);
    pieces.push_back(c);
  }
  if (pieces.empty()) return nullptr;
  // Start after the last gap, so that a closed outline cut open at the axis
  // comes out as one run.
  size_t start = 0;
  for (size_t k = 1; k < pieces.size(); ++k) {
    const zseg prev = ends(pieces[k - 1]), cur = ends(pieces[k]);
    if (std::hypot(cur.a.x - prev.b.x, cur.a.y - prev.b.y) > kSame) start = k;
  }
  zitem* out = nullptr;
  for (size_t k = 0; k < pieces.size(); ++k) appenditem(&out, pieces[(start + k) % pieces.size()]);
  return out;
}
