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

#include "core/geom/curves.h"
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
float raycrossing(const std::vector<zitem*>& items, const zitem* from, zcoord_tag p, zcoord_tag dir, float reach) {
  const zcoord_tag q{p.x + dir.x * reach, p.y + dir.y * reach};
  zlineitem* ray = newlineitem(&p, &q);
  float best = -1.0f;
  for (const zitem* item : items) {
    if (item == from) continue;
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

struct zside {
  const zitem* item;
  float length;
};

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
    for (const zitem* i : items) {
      const float l = itemlength(i);
      if (i->type == ITEM_LINE && l > 4 * kTol && std::isfinite(l)) sides.push_back({i, l});
    }
    std::stable_sort(sides.begin(), sides.end(), [](const zside& a, const zside& b) { return a.length > b.length; });
    // The best side that is no notch, else the best side with any inside point.
    zcoord_tag fallback{};
    float fallbackangle = 0.0f;
    bool havefallback = false;
    for (const zside& s : sides) {
      zcurveseg seg{};
      itemgeom(s.item, &seg);
      zcurvepoint mid{};
      curvepointtan(&seg, 0.5f, &mid);
      if (mid.tx == 0 && mid.ty == 0) continue;
      const zcoord_tag m{mid.x, mid.y};
      for (const float sense : {1.0f, -1.0f}) {
        const zcoord_tag n{-mid.ty * sense, mid.tx * sense};
        const float d = raycrossing(items, s.item, m, n, reach);
        if (d <= 0) continue;
        const zcoord_tag p{m.x + n.x * d * 0.5f, m.y + n.y * d * 0.5f};
        if (!inside(p)) continue;
        const float a = upright(std::atan2(mid.ty, mid.tx));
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
