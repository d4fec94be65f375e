// Where a label sits inside a strip-shaped piece.
//
// A strip of rubber runs along its long sides, so the label goes half way
// across the strip from the middle of its longest side and reads along that
// side. A side whose opposite edge is nearer than half the strip width is a
// notch or an end, not a side of the strip, and is passed over while a
// better one exists. Pieces without a usable side (a ring of arcs only, say)
// take the loop engine's inside point and read level. An outline that does
// not close holds no inside and gets no point.
#include "core/geom/labelpoints.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/geom/itemends.h"
#include "core/model/itemextent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;
// Each side tried costs a ray across every item: the longest few are tried,
// so a piece of many small items stays linear.
constexpr size_t kMaxSides = 16;

void collect(zitemtree* node, std::vector<zitem*>* out) {
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && (n->item->type == ITEM_LINE || n->item->type == ITEM_BEZIER)) {
        zitem* c = icopyitem_impl(n->item);
        c->next = nullptr;
        out->push_back(c);
      }
    } else if (n->kind != TREE_INCLUDE) {
      collect(n, out);
    }
  });
}

bool finitepoint(zcoord_tag p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Distance along the ray from the point in the direction to the nearest
// item it meets beyond the tolerance; negative when it meets none.
float raycrossing(const std::vector<zitem*>& items, zcoord_tag p, zcoord_tag dir, float reach) {
  const zcoord_tag q{p.x + dir.x * reach, p.y + dir.y * reach};
  zlineitem* ray = newlineitem(&p, &q);
  float best = -1.0f;
  for (const zitem* item : items) {
    int16_t count = 0;
    intentry hits[kMaxIntEntries];
    intitems(ray, item, kTol, &count, hits);
    for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
      const float d = hits[k].t1 * reach;
      if (d > kTol && (best < 0 || d < best)) best = d;
    }
  }
  zitem* r = ray;
  ideleteitem_impl(&r);
  return best;
}

float upright(float a) {
  while (a > kPi / 2 + 1e-6f) a -= kPi;
  while (a <= -kPi / 2 + 1e-6f) a += kPi;
  return a;
}

// Every end of every item meets another end: the outline closes, in
// whatever order and direction its items run.
bool closes(const std::vector<zitem*>& items) {
  std::vector<zcoord_tag> ends;
  ends.reserve(2 * items.size());
  for (const zitem* i : items) {
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    ends.push_back(a);
    ends.push_back(b);
  }
  for (size_t k = 0; k < ends.size(); ++k) {
    bool met = false;
    for (size_t m = 0; m < ends.size() && !met; ++m)
      met = m != k && std::fabs(ends[k].x - ends[m].x) <= kTol && std::fabs(ends[k].y - ends[m].y) <= kTol;
    if (!met) return false;
  }
  return true;
}

// A straight side: a run of straight items that continue one another in
// one direction (outlines are often split at bridges and joints).
struct zside {
  zcoord_tag a, b;
  float length;
};

std::vector<zside> straightsides(const std::vector<zitem*>& items) {
  std::vector<zside> out;
  auto along = [](const zside& s, zcoord_tag a, zcoord_tag b) {
    const float ux = s.b.x - s.a.x, uy = s.b.y - s.a.y, vx = b.x - a.x, vy = b.y - a.y;
    const float lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    return std::fabs(s.b.x - a.x) <= kTol && std::fabs(s.b.y - a.y) <= kTol && lu > 0 && lv > 0 &&
           std::fabs(ux * vy - uy * vx) <= 1e-4f * lu * lv && ux * vx + uy * vy > 0;
  };
  bool joined = false;  // the last side continues with the next item
  for (const zitem* i : items) {
    if (i->type != ITEM_LINE || asline(i)->geom.radius > 0) {
      joined = false;
      continue;
    }
    const zgeomline& g = asline(i)->geom;
    const zcoord_tag a{g.startx, g.starty}, b{g.endx, g.endy};
    if (joined && along(out.back(), a, b)) {
      out.back().b = b;
    } else {
      out.push_back({a, b, 0});
    }
    joined = true;
  }
  // The outline may start part way along a side.
  if (out.size() > 1 && along(out.back(), out.front().a, out.front().b)) {
    out.front().a = out.back().a;
    out.pop_back();
  }
  for (zside& s : out) s.length = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
  return out;
}

}  // namespace

bool labelpointinstrip(zitemtree* piece, zcoord_tag* point, float width, float* angle) {
  if (point != nullptr) *point = zcoord_tag{};
  if (angle != nullptr) *angle = 0.0f;
  if (piece == nullptr || point == nullptr || angle == nullptr) return false;
  std::vector<zitem*> items;
  collect(piece, &items);
  if (items.empty()) return false;
  const bool closed = closes(items);
  zitem* chain = nullptr;
  zsize_tag box{1e30f, -1e30f, 1e30f, -1e30f};
  for (zitem* i : items) {
    zsize_tag e{};
    itemextent(nullptr, i, 0, &e);
    box.xmin = std::min(box.xmin, e.xmin);
    box.xmax = std::max(box.xmax, e.xmax);
    box.ymin = std::min(box.ymin, e.ymin);
    box.ymax = std::max(box.ymax, e.ymax);
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    (*it)->next = chain;
    chain = *it;
  }
  // The inside test reorders the items' links; the vector keeps them.
  zitemtree* tree = nullptr;
  treeadditems(nullptr, chain, 0, &tree);
  const float reach = (box.xmax - box.xmin) + (box.ymax - box.ymin) + 1.0f;
  bool found = false;
  if (closed && tree != nullptr && std::isfinite(reach)) {
    auto inside = [&](zcoord_tag p) {
      if (!finitepoint(p)) return false;
      float total = 0;
      uint8_t broken = 0;
      return pointinlooptestdefault(&p, tree, &total, &broken) == 1 && broken == 0;
    };
    std::vector<zside> sides;
    for (const zside& side : straightsides(items))
      if (side.length > 4 * kTol && std::isfinite(side.length)) sides.push_back(side);
    std::stable_sort(sides.begin(), sides.end(), [](const zside& a, const zside& b) { return a.length > b.length; });
    if (sides.size() > kMaxSides) sides.resize(kMaxSides);
    // The best side that is no notch, else the best side with any inside point.
    zcoord_tag fallback{};
    float fallbackangle = 0.0f;
    bool havefallback = false;
    for (const zside& s : sides) {
      const zcoord_tag m{(s.a.x + s.b.x) * 0.5f, (s.a.y + s.b.y) * 0.5f};
      const float tx = (s.b.x - s.a.x) / s.length, ty = (s.b.y - s.a.y) / s.length;
      for (const float sense : {1.0f, -1.0f}) {
        const zcoord_tag n{-ty * sense, tx * sense};
        const float d = raycrossing(items, m, n, reach);
        if (d <= 0) continue;
        const zcoord_tag p{m.x + n.x * d * 0.5f, m.y + n.y * d * 0.5f};
        if (!inside(p)) continue;
        const float a = upright(std::atan2(ty, tx));
        // The strip runs along the side, not across it, and is no notch.
        if (d <= s.length + kTol && (width <= 0 || d >= 0.5f * width)) {
          *point = p;
          *angle = a;
          found = true;
          break;
        }
        if (!havefallback) {
          fallback = p;
          fallbackangle = a;
          havefallback = true;
        }
      }
      if (found) break;
    }
    if (!found && havefallback) {
      *point = fallback;
      *angle = fallbackangle;
      found = true;
    }
    if (!found) {
      zcoord_tag p{};
      findinsidepoint(tree, &p);
      if (inside(p)) {
        *point = p;
        found = true;
      }
    }
  }
  if (tree != nullptr) ideletetree_impl(&tree);
  else idelitemlist_impl(&chain);
  return found;
}
