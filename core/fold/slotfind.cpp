#include "core/fold/slotfind.h"

#include <cmath>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"

namespace {

constexpr float kMatch = 0.015f;

struct pt {
  float x, y;
};

void endsof(const zitem* i, zcoord_tag* s, zcoord_tag* e) {
  zitem* m = const_cast<zitem*>(i);
  zitem* keep = m->next;
  m->next = nullptr;
  chainends(m, s, e);
  m->next = keep;
}

struct axisfit {
  bool ok = false;
  float span = 0.0f, width = 0.0f, endwidth = 0.0f;
};

// The loop's item starts measured along the axis from c through t: pairs
// of starts mirrored across the axis set its ends.
axisfit tryaxis(pt c, pt t, const std::vector<pt>& starts, float w) {
  axisfit r;
  const float l = std::hypot(t.x - c.x, t.y - c.y);
  if (l <= 0.0f) return r;
  const float ux = (t.x - c.x) / l, uy = (t.y - c.y) / l;
  const size_t n = starts.size();
  std::vector<float> a(n), o(n);
  for (size_t k = 0; k < n; ++k) {
    const float dx = starts[k].x - c.x, dy = starts[k].y - c.y;
    a[k] = (dx * ux + dy * uy) / l;
    o[k] = ux * dy - uy * dx;
  }
  float lo = 1e30f, hi = -1e30f, wlo = 0.0f, whi = 0.0f, most = 0.0f;
  bool any = false;
  for (size_t k = 0; k < n; ++k) {
    if (std::fabs(o[k]) <= 0.36f * w) continue;
    for (size_t j = 0; j < n; ++j) {
      if (j == k || std::fabs(a[j] - a[k]) > kMatch || std::fabs(o[j] + o[k]) > kMatch) continue;
      any = true;
      const float pw = std::fabs(o[k] - o[j]);
      if (a[k] < lo) {
        lo = a[k];
        wlo = pw;
      }
      if (a[k] > hi) {
        hi = a[k];
        whi = pw;
      }
      most = std::max(most, std::fabs(o[k]));
      break;
    }
  }
  if (!any || hi <= 0.9975f || std::fabs(lo + hi) > kMatch || std::fabs(wlo - whi) > kMatch) return r;
  r.ok = true;
  r.span = (hi - lo) * l;
  r.width = 2.0f * most;
  r.endwidth = (wlo + whi) / 2.0f;
  return r;
}

}  // namespace

bool slothole(const zitem* loop, zslotshape* out) {
  std::vector<pt> starts, mids;
  double area = 0.0, perimeter = 0.0;
  float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{}, m{};
    endsof(i, &s, &e);
    igetmidpt_impl(i, &m);
    starts.push_back({s.x, s.y});
    mids.push_back({m.x, m.y});
    // Arcs count by their chords through the mid point.
    area += (static_cast<double>(s.x) * m.y - static_cast<double>(m.x) * s.y) +
            (static_cast<double>(m.x) * e.y - static_cast<double>(e.x) * m.y);
    perimeter += itemlength(i);
    for (const zcoord_tag& p : {s, e}) {
      xmin = std::min(xmin, p.x);
      xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
  }
  if (starts.size() < 4 || starts.size() > 12 || perimeter <= 0.0) return false;
  const float w = static_cast<float>(std::fabs(area) / perimeter);  // twice |area / 2| over the perimeter
  const pt c = {(xmin + xmax) / 2.0f, (ymin + ymax) / 2.0f};
  axisfit best;
  pt bestdir{0, 0};
  float bestlength = 0.0f;
  std::vector<pt> tries = starts;
  tries.insert(tries.end(), mids.begin(), mids.end());
  for (const pt& t : tries) {
    const float l = std::hypot(t.x - c.x, t.y - c.y);
    if (l <= 0.4f * bestlength) continue;
    const axisfit f = tryaxis(c, t, starts, w);
    if (!f.ok || f.span <= best.span) continue;
    best = f;
    bestlength = f.span;
    bestdir = {(t.x - c.x) / l, (t.y - c.y) / l};
  }
  if (!best.ok || best.span <= 1.995f) return false;
  if (out != nullptr) {
    out->centre[0] = c.x;
    out->centre[1] = c.y;
    out->direction[0] = bestdir.x;
    out->direction[1] = bestdir.y;
    out->length = best.span;
    out->width = best.width;
    out->endwidth = best.endwidth;
  }
  return true;
}

int findtabslotsonface(zfolddesign* design, zfoldface* face, int capacity, ztabslot* table) {
  if (face == nullptr || table == nullptr || capacity <= 0) return 0;
  int items = 0;
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) ++items;
  if (items < 8) return 0;
  int n = 0;
  for (const zholesec* h = face->loops; h != nullptr && n < capacity; h = h->next) {
    zslotshape s{};
    if (!slothole(h->items, &s)) continue;
    ztabslot& e = table[n++];
    e.design = design;
    e.face = face;
    e.kind = 4;
    e.length = s.length;
    e.width = s.width;
    e.depth = s.endwidth;
    e.position[0] = s.centre[0];
    e.position[1] = s.centre[1];
    e.direction[0] = s.direction[0];
    e.direction[1] = s.direction[1];
  }
  return n;
}
