#include "core/mfg/stripgrid.h"

#include <algorithm>
#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/chop.h"
#include "core/mfg/cornercuts.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr int kMaxPositions = 200;

struct pt {
  float x, y;
};

std::vector<pt> ringof(const zitem* chain) {
  std::vector<pt> v;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) v.push_back({asline(i)->geom.startx, asline(i)->geom.starty});
  return v;
}

bool inside(const std::vector<pt>& poly, pt p) {
  bool in = false;
  for (size_t k = 0, l = poly.size() - 1; k < poly.size(); l = k++) {
    const pt& a = poly[k];
    const pt& b = poly[l];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
  }
  return in;
}

// The pieces of the segment inside the polygon.
std::vector<std::pair<pt, pt>> clipinside(const std::vector<pt>& poly, pt a, pt b) {
  std::vector<float> ts{0, 1};
  const float rx = b.x - a.x, ry = b.y - a.y;
  for (size_t k = 0; k < poly.size(); ++k) {
    const pt p = poly[k], q = poly[(k + 1) % poly.size()];
    const float sx = q.x - p.x, sy = q.y - p.y;
    const float den = rx * sy - ry * sx;
    if (std::fabs(den) < 1e-12f) continue;
    const float wx = p.x - a.x, wy = p.y - a.y;
    const float t = (wx * sy - wy * sx) / den, u = (wx * ry - wy * rx) / den;
    if (t > 0 && t < 1 && u >= 0 && u <= 1) ts.push_back(t);
  }
  std::sort(ts.begin(), ts.end());
  std::vector<std::pair<pt, pt>> out;
  for (size_t k = 0; k + 1 < ts.size(); ++k) {
    if (ts[k + 1] - ts[k] < 1e-6f) continue;
    const float m = (ts[k] + ts[k + 1]) / 2;
    if (!inside(poly, {a.x + m * rx, a.y + m * ry})) continue;
    const pt s{a.x + ts[k] * rx, a.y + ts[k] * ry}, e{a.x + ts[k + 1] * rx, a.y + ts[k + 1] * ry};
    if (!out.empty() && std::fabs(out.back().second.x - s.x) < 1e-4f && std::fabs(out.back().second.y - s.y) < 1e-4f)
      out.back().second = e;
    else
      out.push_back({s, e});
  }
  return out;
}

// Zones of one region: corners on both axes, long axis-parallel boundary
// items on the axis across them, die stops across their length.
void gridzones(const zchopparams& p, const std::vector<pt>& poly, const zitem* stops, std::vector<zgridzone>* xz,
               std::vector<zgridzone>* yz) {
  const size_t n = poly.size();
  for (size_t k = 0; k < n; ++k) {
    const pt a = poly[(k + n - 1) % n], b = poly[k], c = poly[(k + 1) % n];
    const float l1 = std::hypot(b.x - a.x, b.y - a.y), l2 = std::hypot(c.x - b.x, c.y - b.y);
    if (l1 <= 0 || l2 <= 0) continue;
    const float cr = ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x)) / (l1 * l2);
    if (std::fabs(cr) > 0.25f) {
      addzone(xz, b.x - p.corneroffset, b.x + p.corneroffset);
      addzone(yz, b.y - p.corneroffset, b.y + p.corneroffset);
    }
    const float dx = std::fabs(c.x - b.x), dy = std::fabs(c.y - b.y);
    if (l2 > p.stepx && dy < 0.5f) addzone(yz, b.y - 0.2f * p.stepy, b.y + 0.2f * p.stepy);
    if (l2 > p.stepy && dx < 0.5f) addzone(xz, b.x - 0.2f * p.stepx, b.x + 0.2f * p.stepx);
  }
  for (const zitem* s = stops; s != nullptr; s = s->next) {
    zsize_tag e;
    iitemextent_impl(s, &e);
    if (e.xmax - e.xmin > e.ymax - e.ymin)
      addzone(yz, e.ymin, e.ymax);
    else
      addzone(xz, e.xmin, e.xmax);
  }
}

float diestopdistance(int axis, const zitem* stops, float position) {
  float best = 1e10f;
  for (const zitem* s = stops; s != nullptr; s = s->next) {
    zsize_tag e;
    iitemextent_impl(s, &e);
    const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
    if (axis == 1 && h > w) best = std::min(best, std::fabs((e.xmin + e.xmax) / 2 - position));
    if (axis == 2 && w > h) best = std::min(best, std::fabs((e.ymin + e.ymax) / 2 - position));
  }
  return best;
}

// Die stops that lie in the region.
zitem* stopsinside(const std::vector<pt>& poly, const zitem* stops) {
  zitem* out = nullptr;
  for (const zitem* s = stops; s != nullptr; s = s->next) {
    if (s->type != ITEM_LINE) continue;
    const zgeomline& g = asline(s)->geom;
    for (const auto& [a, b] : clipinside(poly, {g.startx, g.starty}, {g.endx, g.endy})) {
      zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
      l->typecode = 174;
      appenditem(&out, l);
    }
  }
  return out;
}

// An even position takes the line of a nearly straight grid line of a
// region done before that comes up to this region's side (or goes on from
// its other side), when the nearer such line lies within 9.
void snaptoneighbourlines(const zitemgroup* done, const zsize_tag& e, int axis, float* position) {
  float below = 1e30f, above = 1e30f;
  float belowat = 0, aboveat = 0;
  for (const zitemgroup* g = done; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zcoord_tag s, t;
    chainends(g->items, &s, &t);
    // Along the axis of the lines: u the running coordinate, v the position.
    const float su = axis == 1 ? s.y : s.x, tu = axis == 1 ? t.y : t.x;
    const float sv = axis == 1 ? s.x : s.y, tv = axis == 1 ? t.x : t.y;
    if (std::fabs(sv - tv) >= 15) continue;
    const float lo = axis == 1 ? e.ymin : e.xmin, hi = axis == 1 ? e.ymax : e.xmax;
    const zitem* last = g->items;
    while (last->next != nullptr) last = last->next;
    zcoord_tag u0, u1;
    const zgeomline& gf = asline(g->items)->geom;
    const zgeomline& gl = asline(last)->geom;
    itangentvec_impl(&gf, &s, &u0);
    itangentvec_impl(&gl, &t, &u1);
    const float l0 = std::hypot(u0.x, u0.y), l1 = std::hypot(u1.x, u1.y);
    const float c0 = l0 > 0 ? (axis == 1 ? u0.y : u0.x) / l0 : 0;
    const float c1 = l1 > 0 ? (axis == 1 ? u1.y : u1.x) / l1 : 0;
    if (su < lo - 0.5f && tu >= lo - 0.005f && c1 > 0.99f && std::fabs(tv - *position) < below) {
      below = std::fabs(tv - *position);
      belowat = tv;
    }
    if (su <= hi + 0.005f && tu > hi + 0.5f && c0 > 0.99f && std::fabs(sv - *position) < above) {
      above = std::fabs(sv - *position);
      aboveat = sv;
    }
  }
  const float best = std::min(below, above);
  if (best < 9) *position = below <= above ? belowat : aboveat;
}

std::vector<float> axispositions(const zchopparams& p, int axis, const std::vector<zgridzone>& zones,
                                 const zitem* stops, float start, float end, float pitch, int count,
                                 const zitemgroup* done, const zsize_tag& extent) {
  std::vector<float> pos;
  if (count <= 1) return pos;
  const float side = end - start;
  bool grow = false;
  for (int j = 1; j < count; ++j)
    if (diestopdistance(axis, stops, start + j * side / count) < 0.3f * pitch) grow = true;
  if (!grow) {
    for (int j = 1; j < count; ++j) {
      float x = start + j * side / count;
      if (placeposition(zones, pitch, &x)) pos.push_back(x);
    }
    if (thinpositions(&pos, start, end, pitch)) grow = true;
  }
  if (grow) ++count;
  pos.clear();
  for (int j = 1; j < count; ++j) {
    float x = start + j * side / count;
    snaptoneighbourlines(done, extent, axis, &x);
    if (placeposition(zones, pitch, &x)) pos.push_back(x);
  }
  std::sort(pos.begin(), pos.end());
  thinpositions(&pos, start, end, pitch);
  fillpositions(&pos, zones, start, end, pitch);
  (void)p;
  return pos;
}

void makegridline(const zchopparams& p, const float box[4], const zsize_tag* sheet, const zpathlist* region,
                  const std::vector<pt>& poly, pt a, pt b, zitemgroup** out) {
  for (const auto& [s, e] : clipinside(poly, a, b)) {
    zlineitem* l = newlinexy(s.x, s.y, e.x, e.y);
    l->typecode = 96;
    zitem* chain = l;
    slantcutend(p, region->items, 1, &chain);
    slantcutend(p, region->items, 2, &chain);
    if (sheet != nullptr && box != nullptr) {
      zitem* first = chain;
      zitem* last = chain;
      while (last->next != nullptr) last = last->next;
      auto snap = [&](float* x, float* y) {
        if (*x <= sheet->xmin + 0.005f) *x = box[0];
        if (*x >= sheet->xmax - 0.005f) *x = box[1];
        if (*y <= sheet->ymin + 0.005f) *y = box[2];
        if (*y >= sheet->ymax - 0.005f) *y = box[3];
      };
      snap(&asline(first)->geom.startx, &asline(first)->geom.starty);
      snap(&asline(last)->geom.endx, &asline(last)->geom.endy);
      calcitemlength(first);
      calcitemlength(last);
    }
    zitemgroup* g = allocitemgroup();
    g->items = chain;
    itemlistextent(chain, &g->extent);
    appenditemgroup(g, out);
  }
}

}  // namespace

void gridpitches(const zchopparams& p, float w, float h, float* a, float* b) {
  *a = (h < p.stepy - 0.005f && h < p.thinwidth + 0.005f && p.thinlength > 0.005f) ? p.thinlength : p.stepx;
  *b = (w < p.stepx - 0.005f && w < p.thinwidth + 0.005f && p.thinlength > 0.005f) ? p.thinlength : p.stepy;
}

int gridcount(float pitch, float side) { return pitch > 0 ? static_cast<int>((pitch + side - 0.02f) / pitch) : 0; }

void addzone(std::vector<zgridzone>* zones, float from, float to) {
  if (from > to) std::swap(from, to);
  zones->push_back({from, to});
  std::sort(zones->begin(), zones->end(), [](const zgridzone& x, const zgridzone& y) { return x.from < y.from; });
  std::vector<zgridzone> merged;
  for (const zgridzone& z : *zones) {
    if (!merged.empty() && z.from <= merged.back().to - 0.005f)
      merged.back().to = std::max(merged.back().to, z.to);
    else
      merged.push_back(z);
  }
  *zones = std::move(merged);
}

bool placeposition(const std::vector<zgridzone>& zones, float pitch, float* x) {
  for (const zgridzone& z : zones) {
    if (!(*x > z.from && *x < z.to)) continue;
    const float dl = *x - z.from, dr = z.to - *x;
    const float d = std::min(dl, dr);
    if (d >= 0.49f * pitch) return false;
    *x = dl <= dr ? z.from : z.to;
    return true;
  }
  return true;
}

bool thinpositions(std::vector<float>* pos, float start, float end, float pitch) {
  for (;;) {
    std::vector<float> edges{start};
    edges.insert(edges.end(), pos->begin(), pos->end());
    edges.push_back(end);
    size_t at = 0;
    float smallest = 1e30f;
    for (size_t k = 0; k + 1 < edges.size(); ++k)
      if (edges[k + 1] - edges[k] < smallest) {
        smallest = edges[k + 1] - edges[k];
        at = k;
      }
    const float limit = pos->size() < 2 ? 0.25f * pitch : 0.5f * pitch + 0.005f;
    const bool applies = pos->size() >= 2 || end - start > pitch + 0.005f;
    if (pos->empty() || !applies || smallest >= limit) break;
    // The gap at runs between edges[at] and edges[at + 1]; one of its
    // positions goes, the one whose removal leaves the smaller joined gap.
    size_t drop;
    if (at == 0)
      drop = 0;
    else if (at + 1 == edges.size() - 1)
      drop = pos->size() - 1;
    else {
      const float joinleft = edges[at + 1] - edges[at - 1];  // removing edges[at]
      const float joinright = edges[at + 2] - edges[at];          // removing edges[at + 1]
      drop = joinleft <= joinright ? at - 1 : at;
    }
    pos->erase(pos->begin() + static_cast<long>(drop));
  }
  float largest = 0;
  float prev = start;
  for (float x : *pos) {
    largest = std::max(largest, x - prev);
    prev = x;
  }
  largest = std::max(largest, end - prev);
  return largest > pitch + 0.005f;
}

void fillpositions(std::vector<float>* pos, const std::vector<zgridzone>& zones, float start, float end,
                   float pitch) {
  std::vector<std::pair<float, float>> given;
  for (int guard = 0; guard < 1000 && static_cast<int>(pos->size()) < kMaxPositions; ++guard) {
    std::sort(pos->begin(), pos->end());
    float a = 0, b = 0, largest = 0;
    float prev = start;
    auto consider = [&](float x0, float x1) {
      for (const auto& g : given)
        if (g.first == x0 && g.second == x1) return;
      if (x1 - x0 > largest) {
        largest = x1 - x0;
        a = x0;
        b = x1;
      }
    };
    for (float x : *pos) {
      consider(prev, x);
      prev = x;
    }
    consider(prev, end);
    if (largest <= pitch + 0.005f) return;
    float x = (a + b) / 2;
    if (placeposition(zones, pitch, &x) && x > a + 0.005f && x < b - 0.005f)
      pos->push_back(x);
    else
      given.push_back({a, b});
  }
}

zitemgroup* buildstripgrid(zdoc_tag* doc, const zchopparams& p, const float box[4], zpathlist* regions) {
  zitemgroup* result = nullptr;
  zitemtree* s = doc != nullptr && doc->rootsection != nullptr ? findsection(doc, doc->rootsection, "SHEET") : nullptr;
  const zsize_tag* sheet = s != nullptr ? &s->extent : nullptr;
  for (zpathlist* r = regions; r != nullptr; r = r->next) {
    const std::vector<pt> poly = ringof(r->items);
    if (poly.size() < 3) continue;
    const zsize_tag e = r->extent;
    const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
    float a = 0, b = 0;
    gridpitches(p, w, h, &a, &b);
    const int nx = gridcount(a, w), ny = gridcount(b, h);
    zitem* stops = stopsinside(poly, p.diestops);
    std::vector<zgridzone> xz, yz;
    gridzones(p, poly, stops, &xz, &yz);
    zitemgroup* lines = nullptr;
    for (float x : axispositions(p, 1, xz, stops, e.xmin, e.xmax, a, nx, result, e))
      makegridline(p, box, sheet, r, poly, {x, e.ymin - 1}, {x, e.ymax + 1}, &lines);
    for (float y : axispositions(p, 2, yz, stops, e.ymin, e.ymax, b, ny, result, e))
      makegridline(p, box, sheet, r, poly, {e.xmin - 1, y}, {e.xmax + 1, y}, &lines);
    idelitemlist_impl(&stops);
    appenditemgroup(lines, &result);
  }
  return result;
}
