// Knives laid from the corners of a region towards the sheet frame: the
// waste breaks at its corners first, and the grid only chops what has no
// corner to break from.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/chainpos.h"
#include "core/geom/primitives.h"
#include "core/mfg/chainutils.h"
#include "core/lang/message.h"
#include "core/mfg/chopknives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;

bool isarc(const zitem* it) {
  return it->type == ITEM_LINE && asline(const_cast<zitem*>(it))->geom.radius > 0.0f &&
         asline(const_cast<zitem*>(it))->geom.sweep != 0.0f;
}

const zgeomline& geomof(const zitem* it) { return asline(const_cast<zitem*>(it))->geom; }

zcoord_tag unit(zcoord_tag v) {
  const float l = std::hypot(v.x, v.y);
  return l > 0.0f ? zcoord_tag{v.x / l, v.y / l} : zcoord_tag{0, 0};
}

// The axis of a direction code: 0 right, 1 up, 2 left, 3 down.
zcoord_tag axis(int code) {
  switch (code & 3) {
    case 0: return {1, 0};
    case 1: return {0, 1};
    case 2: return {-1, 0};
    default: return {0, -1};
  }
}

// The direction of travel of the item at the point on it.
zcoord_tag tangentat(const zitem* it, zcoord_tag p) {
  if (it->type != ITEM_LINE) return {0, 0};
  const zgeomline& g = geomof(it);
  if (!isarc(it)) return unit({g.endx - g.startx, g.endy - g.starty});
  const zcoord_tag r = unit({p.x - g.centrex, p.y - g.centrey});
  return g.sweep > 0.0f ? zcoord_tag{-r.y, r.x} : zcoord_tag{r.y, -r.x};
}

// The normal towards the waste: left of travel for a hole (its waste lies
// inside the counter-clockwise loop), right of it for an outline.
zcoord_tag wastenormal(const zitem* it, zcoord_tag p, bool hole) {
  const zcoord_tag t = tangentat(it, p);
  return hole ? zcoord_tag{-t.y, t.x} : zcoord_tag{t.y, -t.x};
}

bool onarc(const zgeomline& g, float angle) {
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  float d = g.sweep > 0.0f ? angle - a0 : a0 - angle;
  while (d < 0.0f) d += 2.0f * kPi;
  while (d >= 2.0f * kPi) d -= 2.0f * kPi;
  return d <= std::fabs(g.sweep) + 1e-4f;
}

float toframe(zcoord_tag p, int code, const zsize_tag& f) {
  switch (code & 3) {
    case 0: return f.xmax - p.x;
    case 1: return f.ymax - p.y;
    case 2: return p.x - f.xmin;
    default: return p.y - f.ymin;
  }
}

// The position of the point along the region, measured from its start.
float positionof(const zitem* region, const zitem* on, float within) {
  float s = 0.0f;
  for (const zitem* it = region; it != nullptr && it != on; it = it->next) s += itemlength(it);
  return s + within;
}

// The stretch of the ray from p along u (at most far long) inside the
// frame; its length, 0 when it starts outside.
float withinframe(zcoord_tag p, zcoord_tag u, float far, const zsize_tag& f) {
  float t1 = far;
  const float lo[2] = {f.xmin, f.ymin}, hi[2] = {f.xmax, f.ymax}, at[2] = {p.x, p.y}, d[2] = {u.x, u.y};
  for (int k = 0; k < 2; ++k) {
    if (at[k] < lo[k] - kTol || at[k] > hi[k] + kTol) return 0.0f;
    if (d[k] > 1e-6f) t1 = std::min(t1, (hi[k] - at[k]) / d[k]);
    else if (d[k] < -1e-6f) t1 = std::min(t1, (lo[k] - at[k]) / d[k]);
  }
  return std::max(0.0f, t1);
}

zitemtree* treeover(const zitem* loop) {
  zitemtree* t = nullptr;
  treeadditems(getcurdoc(), icopyitemlist_impl(loop, nullptr), 0, &t);
  return t;
}

}  // namespace

zitem* chopclipped(zitem* line, const zchopregion& region, const std::vector<zchopregion>& all) {
  if (line == nullptr) return nullptr;
  const zgeomline g = geomof(line);
  const zcoord_tag from{g.startx, g.starty};
  // Of the pieces the one that leaves the start; the others go.
  const auto first = [&](zitem* pieces) {
    zitem* keep = nullptr;
    while (pieces != nullptr) {
      zitem* p = pieces;
      pieces = p->next;
      p->next = nullptr;
      const zgeomline& q = geomof(p);
      if (keep == nullptr && itemlength(p) > kTol && std::hypot(q.startx - from.x, q.starty - from.y) <= 1.0f) keep = p;
      else ideleteitem_impl(&p);
    }
    return keep;
  };
  if (region.hole) {
    clipitemsbyloops(region.items, 1, &line);
    clearmsg();
    return first(line);
  }
  // Outside every outline: the outlines are taken in the order the line
  // enters their extents, and only until the piece ends before the next;
  // a long line over a large sheet meets few of them.
  const float len = std::hypot(g.endx - g.startx, g.endy - g.starty);
  if (len <= kTol) {
    idelitemlist_impl(&line);
    return nullptr;
  }
  const zcoord_tag d{(g.endx - g.startx) / len, (g.endy - g.starty) / len};
  std::vector<std::pair<float, const zchopregion*>> met;
  for (const zchopregion& o : all) {
    if (o.hole) continue;
    const zsize_tag e = o.sized ? o.extent : [&] {
      zsize_tag x{};
      itemlistextent(o.items, &x);
      return x;
    }();
    float t0 = 0.0f, t1 = len;
    const float lo[2] = {e.xmin - kTol, e.ymin - kTol}, hi[2] = {e.xmax + kTol, e.ymax + kTol};
    const float at[2] = {from.x, from.y}, dd[2] = {d.x, d.y};
    bool hit = true;
    for (int k = 0; k < 2 && hit; ++k) {
      if (std::fabs(dd[k]) < 1e-7f) {
        hit = at[k] >= lo[k] && at[k] <= hi[k];
        continue;
      }
      float a = (lo[k] - at[k]) / dd[k], b = (hi[k] - at[k]) / dd[k];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      hit = t0 <= t1;
    }
    if (hit) met.push_back({t0, &o});
  }
  std::stable_sort(met.begin(), met.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  zitem* piece = line;
  for (const auto& m : met) {
    if (piece == nullptr) break;
    if (m.first > itemlength(piece) + kTol) break;
    clipitemsbyloops(m.second->items, 0, &piece);
    clearmsg();
    piece = first(piece);
  }
  return piece;
}

std::vector<zchopcorner> arccorners(const zitem* region, bool hole, float smallradius, float slant) {
  std::vector<zchopcorner> out;
  zitemtree* t = treeover(region);
  if (t == nullptr) return out;
  for (const zitem* it = region; it != nullptr; it = it->next) {
    if (!isarc(it)) continue;
    const zgeomline& g = geomof(it);
    if (g.radius * 1.1f < smallradius) continue;
    for (int k = 0; k < 4; ++k) {
      const float a = kPi / 4.0f + static_cast<float>(k) * kPi / 2.0f;
      if (!onarc(g, a)) continue;
      const zcoord_tag d{std::cos(a), std::sin(a)};
      const zcoord_tag p{g.centrex + g.radius * d.x, g.centrey + g.radius * d.y};
      const zcoord_tag e{p.x + slant * d.x, p.y + slant * d.y};
      // The probe runs on outwards from the centre; it counts when it ends
      // in the waste with mostly waste about it.
      const int16_t where = pointinloop(&e, t, kTol);
      const float f = wastefraction(region, e, 1.5f);
      const bool counts = hole ? where == 1 && f > 0.5f : where == 2 && f < 0.5f;
      if (!counts) continue;
      const float along = std::fabs(std::atan2(d.x * (g.starty - g.centrey) - d.y * (g.startx - g.centrex),
                                               d.x * (g.startx - g.centrex) + d.y * (g.starty - g.centrey))) *
                          g.radius;
      zchopcorner c{};
      c.point = p;
      c.cls = 2;
      c.direction = static_cast<int>(std::floor(a / (kPi / 2.0f) + 4.5f)) % 4;
      c.position = positionof(region, it, along);
      c.item = it;
      c.start = p;
      const zcoord_tag n = wastenormal(it, p, hole);
      c.normal = {n.x * slant, n.y * slant};
      out.push_back(c);
    }
  }
  ideletetree_impl(&t);
  clearmsg();
  return out;
}

int cornerdirection(zcoord_tag corner, const zchopregion& region, const std::vector<zchopregion>& all,
                    const zsize_tag& frame, const zchopsettings& s) {
  int shortest = -1, reaching = -1;
  float shortlen = 0.0f, reachlen = 0.0f;
  for (int code = 0; code < 4; ++code) {
    const zcoord_tag u = axis(code);
    const float run = toframe(corner, code, frame);
    if (run <= kTol) continue;
    zitem* pieces = chopclipped(newlinexy(corner.x, corner.y, corner.x + u.x * run, corner.y + u.y * run), region, all);
    for (zitem* p = pieces; p != nullptr; p = p->next) {
      const zgeomline& g = geomof(p);
      zcoord_tag a{g.startx, g.starty}, b{g.endx, g.endy};
      if (std::hypot(a.x - corner.x, a.y - corner.y) > 1.0f) std::swap(a, b);
      if (std::hypot(a.x - corner.x, a.y - corner.y) > 1.0f) continue;
      const float len = std::hypot(b.x - a.x, b.y - a.y);
      if (shortest < 0 || len < shortlen) shortest = code, shortlen = len;
      if (toframe(b, code, frame) <= 0.01f && (reaching < 0 || len < reachlen)) reaching = code, reachlen = len;
    }
    idelitemlist_impl(&pieces);
  }
  if (shortest < 0) return -1;
  const auto step = [&](int code) { return code % 2 == 0 ? s.stepx : s.stepy; };
  if (shortlen >= step(shortest)) return reaching >= 0 ? reaching : shortest;
  if (reaching >= 0 && reachlen <= step(reaching)) return reaching;
  return shortest;
}

void finishcorner(zchopcorner* c, const zitem* region, bool hole, const zsize_tag& frame, const zchopsettings& s) {
  const zitem* ending = c->item;
  if (ending == nullptr) return;
  const zitem* starting = ending->next != nullptr ? ending->next : region;
  zcoord_tag u = axis(c->direction);
  const zcoord_tag te = tangentat(ending, c->point), ts = tangentat(starting, c->point);
  const float ce = std::fabs(te.x * u.x + te.y * u.y), cs = std::fabs(ts.x * u.x + ts.y * u.y);
  // The knife leaves the rule that lies across it.
  const zitem* from = ce <= cs ? ending : starting;
  c->start = c->point;
  if (std::fabs(ce - cs) > 0.1f) {
    const zitem* along = ce > cs ? ending : starting;
    const zcoord_tag n = wastenormal(along, c->point, hole);
    c->start = {c->point.x + n.x * s.corneroffset, c->point.y + n.y * s.corneroffset};
  }
  const float run = toframe(c->start, c->direction, frame) + s.gap;
  zcoord_tag normal = wastenormal(from, c->point, hole);
  if (run > kTol && std::fabs(c->start.x - c->point.x) + std::fabs(c->start.y - c->point.y) > 0.0f) {
    // Moved off the corner: a rule of the region crossed close by takes
    // the start back onto it.
    const zgeomline k{run, -1.0f, c->start.x, c->start.y, c->start.x + u.x * run, c->start.y + u.y * run, 0, 0, 0};
    float best = 2.0f * s.corneroffset;
    for (const zitem* it = region; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      int16_t count = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&k, &geomof(it), &count, &p1, &p2);
      for (int j = 0; j < std::max<int>(0, std::min<int>(count, 2)); ++j) {
        const zcoord_tag p = j == 0 ? p1 : p2;
        const float d = std::hypot(p.x - c->start.x, p.y - c->start.y);
        if (d < best) {
          best = d;
          c->start = p;
          normal = wastenormal(it, p, hole);
        }
      }
    }
  }
  c->normal = {normal.x * s.slant, normal.y * s.slant};
  const float nl = std::hypot(normal.x, normal.y);
  if (nl > 0.0f && (normal.x * u.x + normal.y * u.y) / nl < 0.45f) {
    const float deg = std::atan2(normal.y, normal.x) * 180.0f / kPi;
    c->direction = static_cast<int>(std::floor(deg / 90.0f + 4.5f)) % 4;
    u = axis(c->direction);
  }
}

std::vector<zchopcorner> regioncorners(const zchopregion& region, const std::vector<zchopregion>& all,
                                       const zsize_tag& frame, zcoord_tag centre, const zchopsettings& s) {
  std::vector<zchopcorner> ring = cornercandidates(region.items, region.hole, frame);
  std::vector<zchopcorner> arcs = arccorners(region.items, region.hole, s.smallradius, s.slant);
  ring.insert(ring.end(), arcs.begin(), arcs.end());
  std::stable_sort(ring.begin(), ring.end(),
                   [](const zchopcorner& a, const zchopcorner& b) { return a.position < b.position; });
  const float total = listlength(region.items);
  for (size_t k = 0; k < ring.size(); ++k)
    ring[k].distance = k == 0 ? ring[0].position + total - ring.back().position : ring[k].position - ring[k - 1].position;
  for (auto it = ring.begin(); it != ring.end();) {
    const int d = cornerdirection(it->point, region, all, frame, s);
    if (d < 0) {
      // No knife leaves this corner through waste: its stretch goes on to
      // the next candidate.
      if (ring.size() > 1) {
        auto next = it + 1 == ring.end() ? ring.begin() : it + 1;
        next->distance += it->distance;
      }
      it = ring.erase(it);
      continue;
    }
    it->direction = d;
    ++it;
  }
  mergecorners(&ring, centre);
  for (zchopcorner& c : ring)
    if (c.cls != 2) finishcorner(&c, region.items, region.hole, frame, s);
  return ring;
}

zitem* laycornerknives(const zchopregion& region, const std::vector<zchopregion>& all,
                       const std::vector<zchopcorner>& corners, const zsize_tag& frame, float far,
                       const zchopsettings& s) {
  zitem* out = nullptr;
  for (const zchopcorner& c : corners) {
    const zcoord_tag lead{c.start.x + c.normal.x, c.start.y + c.normal.y};
    const bool across = c.direction % 2 == 0;
    const float nearframe = std::min({c.point.x - frame.xmin, frame.xmax - c.point.x, c.point.y - frame.ymin,
                                      frame.ymax - c.point.y});
    float a = std::atan2(axis(c.direction).y, axis(c.direction).x);
    if (nearframe >= s.stripwidth) a += across ? s.atangle : s.atturn;
    const zcoord_tag u{std::cos(a), std::sin(a)};
    // Round an outline the waste reaches the frame: the knife stops there.
    const float run = withinframe(lead, u, far, frame);
    if (run <= kTol) continue;
    zitem* pieces = chopclipped(newlinexy(lead.x, lead.y, lead.x + u.x * run, lead.y + u.y * run), region, all);
    zitem* keep = nullptr;
    for (zitem** p = &pieces; *p != nullptr; p = &(*p)->next) {
      const zgeomline& g = geomof(*p);
      if (std::hypot(g.startx - lead.x, g.starty - lead.y) <= 0.01f) {
        keep = *p;
        *p = keep->next;
        keep->next = nullptr;
        break;
      }
    }
    idelitemlist_impl(&pieces);
    if (keep == nullptr || (!across && itemlength(keep) > 1.5f * s.stepy)) {
      idelitemlist_impl(&keep);
      continue;
    }
    ashdr(keep)->typecode = 96;
    if (std::hypot(c.normal.x, c.normal.y) > kTol) {
      zlineitem* l = newlinexy(c.start.x, c.start.y, lead.x, lead.y);
      l->typecode = 99;
      appenditem(&out, l);
    }
    appenditem(&out, keep);
  }
  return out;
}

namespace {

// Where the point lies along the loop, when it lies on it.
bool positiononloop(const zitem* loop, zcoord_tag p, float* at) {
  float s = 0.0f;
  for (const zitem* it = loop; it != nullptr; it = it->next) {
    zcoord_tag foot{};
    float pos = 0.0f, d = 0.0f;
    if (it->type == ITEM_LINE && projectonitem(it, p, &pos, &d, &foot) && d <= 0.01f) {
      *at = s + std::max(0.0f, std::min(pos, itemlength(it)));
      return true;
    }
    s += itemlength(it);
  }
  return false;
}

bool atframe(zcoord_tag p, const zsize_tag& f) {
  return std::fabs(p.x - f.xmin) < 1 || std::fabs(p.x - f.xmax) < 1 || std::fabs(p.y - f.ymin) < 1 ||
         std::fabs(p.y - f.ymax) < 1;
}

}  // namespace

zitem* cutstretches(const std::vector<zchopregion>& all, const zitem* knives, const zsize_tag& frame, float far,
                    const zchopsettings& s) {
  std::vector<const zitem*> laid;
  for (const zitem* k = knives; k != nullptr; k = k->next)
    if (k->type == ITEM_LINE && ashdr(const_cast<zitem*>(k))->typecode != 99 && itemlength(k) > kTol) laid.push_back(k);
  const auto endof = [](const zitem* k) { return zcoord_tag{geomof(k).endx, geomof(k).endy}; };
  zitem* out = nullptr;
  for (const zitem* k : laid) {
    const zcoord_tag e = endof(k);
    if (atframe(e, frame)) continue;
    // A knife whose end meets another's leaves no stretch to cut.
    bool connected = false;
    for (const zitem* o : laid)
      if (o != k && std::hypot(endof(o).x - e.x, endof(o).y - e.y) < 12.7f) connected = true;
    if (connected) continue;
    const zgeomline& g = geomof(k);
    const float len = itemlength(k);
    const zcoord_tag u{(g.endx - g.startx) / len, (g.endy - g.starty) / len};
    // The region whose rule the knife ends on.
    const zchopregion* on = nullptr;
    float at = 0.0f;
    zsize_tag box{};
    for (const zchopregion& r : all) {
      if (r.sized) box = r.extent;
      else itemlistextent(r.items, &box);
      if (e.x < box.xmin - 0.01f || e.x > box.xmax + 0.01f || e.y < box.ymin - 0.01f || e.y > box.ymax + 0.01f) continue;
      if (positiononloop(r.items, e, &at)) {
        on = &r;
        break;
      }
    }
    if (on == nullptr) continue;
    const float perimeter = listlength(on->items);
    // Other knife ends on the same rule bound the stretch each way.
    std::vector<float> others;
    for (const zitem* o : laid) {
      const zcoord_tag oe = endof(o);
      if (o == k || oe.x < box.xmin - 0.01f || oe.x > box.xmax + 0.01f || oe.y < box.ymin - 0.01f ||
          oe.y > box.ymax + 0.01f)
        continue;
      float p = 0.0f;
      if (positiononloop(on->items, oe, &p)) others.push_back(p);
    }
    const float step = std::fabs(u.x) >= std::fabs(u.y) ? s.stepy : s.stepx;
    if (step <= kTol) continue;
    for (int sense : {1, -1}) {
      float limit = perimeter / 2.0f;
      for (float p : others) {
        float d = sense > 0 ? p - at : at - p;
        while (d < 0.0f) d += perimeter;
        limit = std::min(limit, d);
      }
      for (int n = 1; n < 200 && static_cast<float>(n) * step <= limit - step / 4.0f; ++n) {
        float pos = at + static_cast<float>(sense * n) * step;
        while (pos < 0.0f) pos += perimeter;
        while (pos >= perimeter) pos -= perimeter;
        zcoord_tag p{};
        pointalongchain(const_cast<zitem*>(on->items), pos, &p);
        // Back across the waste the knife crossed, as long as the stretch
        // keeps its width.
        const float run = std::min(far, withinframe(p, {-u.x, -u.y}, far, frame));
        if (run <= kTol) break;
        zitem* cut = chopclipped(newlinexy(p.x, p.y, p.x - u.x * run, p.y - u.y * run), *on, all);
        if (cut == nullptr || itemlength(cut) > 1.5f * len || atframe(endof(cut), frame)) {
          idelitemlist_impl(&cut);
          break;
        }
        ashdr(cut)->typecode = 96;
        reverseitem(cut);
        appenditem(&out, cut);
      }
    }
  }
  return out;
}
