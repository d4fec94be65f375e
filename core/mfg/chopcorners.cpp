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
#include "core/mfg/followpath.h"
#include "core/mfg/offsets.h"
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

namespace {

// The direction a corner's knife runs in: its axis, tilted by the grid's
// angle of that axis unless the corner lies close to the frame.
zcoord_tag tiltedaxis(int direction, bool tilted, const zchopsettings& s) {
  float a = std::atan2(axis(direction).y, axis(direction).x);
  if (tilted) a += direction % 2 == 0 ? s.atangle : s.atturn;
  return {std::cos(a), std::sin(a)};
}

zcoord_tag knifeaxis(const zchopcorner& c, const zsize_tag& frame, const zchopsettings& s) {
  const float nearframe = std::min({c.point.x - frame.xmin, frame.xmax - c.point.x, c.point.y - frame.ymin,
                                    frame.ymax - c.point.y});
  return tiltedaxis(c.direction, nearframe >= s.stripwidth, s);
}

float knifestep(int direction, const zchopsettings& s) { return direction % 2 == 0 ? s.stepx : s.stepy; }

// Of the pieces the one that starts at the point (within 0.01); the others
// are deleted.
zitem* piecefrom(zitem* pieces, zcoord_tag from) {
  zitem* keep = nullptr;
  while (pieces != nullptr) {
    zitem* p = pieces;
    pieces = p->next;
    p->next = nullptr;
    const zgeomline& g = geomof(p);
    if (keep == nullptr && itemlength(p) > kTol && std::hypot(g.startx - from.x, g.starty - from.y) <= 0.01f) keep = p;
    else ideleteitem_impl(&p);
  }
  return keep;
}

bool atframe(zcoord_tag p, const zsize_tag& f) {
  return std::fabs(p.x - f.xmin) < 1 || std::fabs(p.x - f.xmax) < 1 || std::fabs(p.y - f.ymin) < 1 ||
         std::fabs(p.y - f.ymax) < 1;
}

bool onpath(const zitem* path, zcoord_tag p, float tol) {
  for (const zitem* it = path; it != nullptr; it = it->next) {
    zcoord_tag foot{};
    float pos = 0.0f, d = 0.0f;
    if (it->type == ITEM_LINE && projectonitem(it, p, &pos, &d, &foot) && d <= tol && pos >= -tol &&
        pos <= itemlength(it) + tol)
      return true;
  }
  return false;
}

int countof(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

zcoord_tag firstpoint(const zitem* l) { return {geomof(l).startx, geomof(l).starty}; }
zcoord_tag lastpoint(const zitem* l) {
  while (l->next != nullptr) l = l->next;
  return {geomof(l).endx, geomof(l).endy};
}

bool closedpath(const zitem* path) {
  const zcoord_tag a = firstpoint(path), b = lastpoint(path);
  return std::hypot(a.x - b.x, a.y - b.y) <= 0.01f;
}

// A corner knife while paths are chopped.
struct cornerknife {
  zchopcorner corner;
  size_t region = 0;
  zitem* lead = nullptr;   // rule type 99; none without a side normal
  zitem* line = nullptr;   // the knife; none while it is free
  int state = 0;           // 0 free, 1 connected, 2 open
};

// A path met before: the same ends (within 1) and length; a closed one is
// the same loop when it is as long and starts on the other.
struct metpath {
  zcoord_tag start, end;
  float length;
  const zitem* items;
  zsize_tag extent;
};

bool within(const zsize_tag& e, zcoord_tag p, float tol) {
  return p.x >= e.xmin - tol && p.x <= e.xmax + tol && p.y >= e.ymin - tol && p.y <= e.ymax + tol;
}

}  // namespace

bool laycornerknife(const zchopcorner& c, const zchopregion& region, const std::vector<zchopregion>& all,
                    const zsize_tag& frame, float far, const zchopsettings& s, zitem** lead, zitem** knife) {
  *lead = *knife = nullptr;
  const zcoord_tag from{c.start.x + c.normal.x, c.start.y + c.normal.y};
  const zcoord_tag u = knifeaxis(c, frame, s);
  // Round an outline the waste reaches the frame: the knife stops there.
  const float run = withinframe(from, u, far, frame);
  if (run <= kTol) return false;
  zitem* keep = chopclipped(newlinexy(from.x, from.y, from.x + u.x * run, from.y + u.y * run), region, all);
  keep = piecefrom(keep, from);
  if (keep == nullptr || (c.direction % 2 != 0 && itemlength(keep) > 1.5f * s.stepy)) {
    idelitemlist_impl(&keep);
    return false;
  }
  ashdr(keep)->typecode = 96;
  if (std::hypot(c.normal.x, c.normal.y) > kTol) {
    zlineitem* l = newlinexy(c.start.x, c.start.y, from.x, from.y);
    l->typecode = 99;
    *lead = l;
  }
  *knife = keep;
  return true;
}

namespace {

class pathchopper {
 public:
  pathchopper(const std::vector<zchopregion>& all, std::vector<cornerknife>& knives, const zsize_tag& frame,
              float far, const zchopsettings& s)
      : all_(all), knives_(knives), frame_(frame), far_(far), s_(s) {
    for (size_t i = 0; i < knives_.size(); ++i) {
      if (knives_[i].state != 0) continue;
      byx_.push_back(i);
      span_ = std::max(span_, std::fabs(knives_[i].corner.start.x - knives_[i].corner.point.x));
    }
    std::sort(byx_.begin(), byx_.end(), [&](size_t a, size_t b) { return leftof(knives_[a]) < leftof(knives_[b]); });
  }
  ~pathchopper() {
    for (metpath& m : met_) {
      zitem* l = const_cast<zitem*>(m.items);
      idelitemlist_impl(&l);
    }
    idelitemlist_impl(&out_);
  }

  // The region whose rule the point lies on.
  const zchopregion* regionat(zcoord_tag p) const {
    for (const zchopregion& r : all_) {
      const zsize_tag& b = r.extent;
      if (r.sized && (p.x < b.xmin - 0.01f || p.x > b.xmax + 0.01f || p.y < b.ymin - 0.01f || p.y > b.ymax + 0.01f))
        continue;
      if (onpath(r.items, p, 0.01f)) return &r;
    }
    return nullptr;
  }

  // The path is kept when it was not met before (it is then owned here).
  bool firstmeeting(zitem* path) {
    const zcoord_tag a = firstpoint(path), b = lastpoint(path);
    const float len = listlength(path);
    const bool closed = closedpath(path);
    zsize_tag e{};
    itemlistextent(path, &e);
    for (const metpath& m : met_) {
      if (std::fabs(m.length - len) > 0.01f || !within(m.extent, a, 1.0f)) continue;
      const bool ends = std::hypot(m.start.x - a.x, m.start.y - a.y) <= 1.0f && std::hypot(m.end.x - b.x, m.end.y - b.y) <= 1.0f;
      if (ends || (closed && closedpath(m.items) && onpath(m.items, a, 0.01f))) return false;
    }
    met_.push_back({a, b, len, path, e});
    return true;
  }

  void chop(zitem* path, const zchopregion& region);

  zitem* takeknives() {
    zitem* o = out_;
    out_ = nullptr;
    return o;
  }
  std::vector<zitem*> gridpaths;

 private:
  // The free knife trimmed against the path: inside a hole's path, else
  // through the waste round the outlines.
  zitem* trimmed(const cornerknife& k, const zitem* path, const zchopregion& region) const {
    const zcoord_tag from{k.corner.start.x + k.corner.normal.x, k.corner.start.y + k.corner.normal.y};
    const zcoord_tag u = knifeaxis(k.corner, frame_, s_);
    zitem* line = newlinexy(from.x, from.y, from.x + u.x * far_, from.y + u.y * far_);
    if (!region.hole) return piecefrom(chopclipped(line, region, all_), from);
    clipitemsbyloops(path, 1, &line);
    clearmsg();
    return piecefrom(line, from);
  }
  void emit(zitem* item) { appenditem(&out_, item); }
  // The closed path split by the chain that runs across it from a point on
  // it: the two paths either side (none when the walk fails).
  std::vector<zitem*> split(const zitem* path, const zitem* across) const;
  // The cuts across the path in the knife's direction at whole steps from
  // the far side of its extent (only the first for a hole's path); each cut
  // comes with the line across the path it splits the path by.
  void cuts(const cornerknife& k, const zitem* path, const zchopregion& region, bool first, zitem** made,
            zitem** splitters) const;

  const std::vector<zchopregion>& all_;
  std::vector<cornerknife>& knives_;
  zsize_tag frame_;
  float far_;
  const zchopsettings& s_;
  static float leftof(const cornerknife& k) { return std::min(k.corner.start.x, k.corner.point.x); }

  std::vector<metpath> met_;
  zitem* out_ = nullptr;
  std::vector<size_t> byx_;  // the free knives by the left of their corner
  float span_ = 0.0f;        // the widest a corner's start lies off it across
};

std::vector<zitem*> pathchopper::split(const zitem* path, const zitem* across) const {
  std::vector<zitem*> parts;
  zitemtree* t = nullptr;
  zitem* items = icopyitemlist_impl(path, nullptr);
  iappitemlist_impl(icopyitemlist_impl(across, nullptr), &items);
  treeadditems(nullptr, items, 0, &t);
  if (t == nullptr) return parts;
  const zgeomline& g = geomof(across);
  const zcoord_tag a{g.startx, g.starty};
  const float angle = std::atan2(g.endy - g.starty, g.endx - g.startx);
  for (int side : {0, 1}) {
    zitem* part = followpathdefault(t, a, angle, a, side, kTol);
    clearmsg();
    if (part != nullptr && closedpath(part) && countof(part) >= 2) parts.push_back(part);
    else idelitemlist_impl(&part);
  }
  ideletetree_impl(&t);
  return parts;
}

void pathchopper::cuts(const cornerknife& k, const zitem* path, const zchopregion& region, bool first, zitem** made,
                       zitem** splitters) const {
  const zcoord_tag u = tiltedaxis(k.corner.direction, true, s_);
  const zcoord_tag v{-u.y, u.x};
  const float st = knifestep(k.corner.direction, s_);
  if (st <= kTol) return;
  zsize_tag e{};
  itemlistextent(path, &e);
  float lo = 1e30f, hi = -1e30f;
  for (zcoord_tag p : {zcoord_tag{e.xmin, e.ymin}, zcoord_tag{e.xmax, e.ymin}, zcoord_tag{e.xmin, e.ymax},
                       zcoord_tag{e.xmax, e.ymax}}) {
    lo = std::min(lo, p.x * v.x + p.y * v.y);
    hi = std::max(hi, p.x * v.x + p.y * v.y);
  }
  const zcoord_tag from{k.corner.start.x + k.corner.normal.x, k.corner.start.y + k.corner.normal.y};
  const float at = from.x * v.x + from.y * v.y;
  // From the side farther from the knife towards it, a quarter step short.
  const float farside = hi - at > at - lo ? hi : lo;
  const float sense = farside == hi ? -1.0f : 1.0f;
  zitem* inner = nullptr;
  if (region.hole) {
    zitem* ccw = icopyitemlist_impl(path, nullptr);
    if (calcchainarea(ccw) < 0.0f) reverseitemlist(&ccw);
    inner = s_.slant > kTol ? offsetchaincopy(-s_.slant, 0, 1, ccw) : nullptr;
    clearmsg();
    if (inner == nullptr) inner = ccw;
    else idelitemlist_impl(&ccw);
  } else if (s_.slant > kTol) {
    inner = offsetchaincopy(s_.slant, 0, 1, region.items);
    clearmsg();
  }
  for (int n = 1; n < 200; ++n) {
    const float pos = farside + sense * static_cast<float>(n) * st;
    if ((at - pos) * sense < st / 4.0f) break;
    const zcoord_tag q{from.x + (pos - at) * v.x, from.y + (pos - at) * v.y};
    if (region.hole) {
      zitem* cut = newlinexy(q.x - u.x * far_, q.y - u.y * far_, q.x + u.x * far_, q.y + u.y * far_);
      zitem* whole = newlinexy(q.x - u.x * far_, q.y - u.y * far_, q.x + u.x * far_, q.y + u.y * far_);
      clipitemsbyloops(inner, 1, &cut);
      clipitemsbyloops(path, 1, &whole);
      clearmsg();
      for (zitem* c = cut; c != nullptr; c = c->next) ashdr(c)->typecode = 96;
      iappitemlist_impl(cut, made);
      iappitemlist_impl(whole, splitters);
    } else {
      // Round an outline: from where the line leaves the grown outline on
      // the knife's side, through the waste.
      zitem* line = newlinexy(q.x - u.x * far_, q.y - u.y * far_, q.x + u.x * far_, q.y + u.y * far_);
      clipitemsbyloops(inner != nullptr ? inner : region.items, 0, &line);
      clearmsg();
      zitem* start = nullptr;
      float best = 1e30f;
      for (zitem* c = line; c != nullptr; c = c->next) {
        const zgeomline& g = geomof(c);
        const float t = (g.startx - q.x) * u.x + (g.starty - q.y) * u.y;
        if (t > -far_ + 0.01f && std::fabs(t) < best) best = std::fabs(t), start = c;
      }
      zitem* cut = nullptr;
      if (start != nullptr) {
        const zgeomline& g = geomof(start);
        const zcoord_tag a{g.startx, g.starty};
        const float run = withinframe(a, u, far_, frame_);
        if (run > kTol) cut = chopclipped(newlinexy(a.x, a.y, a.x + u.x * run, a.y + u.y * run), region, all_);
      }
      idelitemlist_impl(&line);
      if (cut != nullptr) {
        ashdr(cut)->typecode = 96;
        appenditem(made, cut);
      }
    }
    if (first) break;
  }
  idelitemlist_impl(&inner);
}

void pathchopper::chop(zitem* path, const zchopregion& region) {
  // Parts of the path still to chop; the first part of a split goes first.
  std::vector<zitem*> todo{path};
  std::vector<zitem*> owned;
  int rounds = 0;
  while (!todo.empty()) {
    zitem* p = todo.back();
    todo.pop_back();
    owned.push_back(p);
    if (countof(p) < 2 || ++rounds > 400) continue;
    cornerknife* best = nullptr;
    zitem* bestline = nullptr;
    zsize_tag pe{};
    itemlistextent(p, &pe);
    // Only the free knives whose corner falls across the path's extent.
    const auto first = std::lower_bound(byx_.begin(), byx_.end(), pe.xmin - 0.01f - span_,
                                        [&](size_t i, float x) { return leftof(knives_[i]) < x; });
    for (auto at = first; at != byx_.end() && leftof(knives_[*at]) <= pe.xmax + 0.01f; ++at) {
      cornerknife& k = knives_[*at];
      if (k.state != 0 || (!within(pe, k.corner.start, 0.01f) && !within(pe, k.corner.point, 0.01f))) continue;
      if ((!onpath(p, k.corner.start, kTol) && !onpath(p, k.corner.point, kTol))) continue;
      zitem* t = trimmed(k, p, region);
      if (t == nullptr) {
        // It leaves the corner through no waste: of no use on any path.
        k.state = 1;
        continue;
      }
      if (bestline == nullptr || itemlength(t) < itemlength(bestline)) {
        idelitemlist_impl(&bestline);
        bestline = t, best = &k;
      } else {
        idelitemlist_impl(&t);
      }
    }
    if (best == nullptr) {
      // Nothing to break it from: a hole's piece goes to the grid; round an
      // outline the inside of the path is the product.
      if (region.hole && closedpath(p)) {
        zitem* piece = icopyitemlist_impl(p, nullptr);
        if (calcchainarea(piece) < 0.0f) reverseitemlist(&piece);
        gridpaths.push_back(piece);
      }
      continue;
    }
    const bool closed = region.hole && closedpath(p);
    if (itemlength(bestline) <= 1.5f * knifestep(best->corner.direction, s_)) {
      best->state = 1;
      zitem* across = nullptr;
      if (std::hypot(best->corner.normal.x, best->corner.normal.y) > kTol) {
        const zcoord_tag f{best->corner.start.x + best->corner.normal.x, best->corner.start.y + best->corner.normal.y};
        zlineitem* lead = newlinexy(best->corner.start.x, best->corner.start.y, f.x, f.y);
        lead->typecode = 99;
        appenditem(&across, icopyitemlist_impl(lead, nullptr));
        emit(lead);
      }
      appenditem(&across, icopyitemlist_impl(bestline, nullptr));
      emit(bestline);
      std::vector<zitem*> parts = closed ? split(p, across) : std::vector<zitem*>{};
      idelitemlist_impl(&across);
      // A path the knife does not split goes on as it is.
      if (parts.empty()) todo.push_back(icopyitemlist_impl(p, nullptr));
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) todo.push_back(*it);
      continue;
    }
    idelitemlist_impl(&bestline);
    zitem* made = nullptr;
    zitem* splitters = nullptr;
    cuts(*best, p, region, closed, &made, &splitters);
    if (made == nullptr || !closed) {
      // Round an outline every cut is made at once; a hole's path that
      // takes no more cut leaves the knife to the grid.
      best->state = 1;
      iappitemlist_impl(made, &out_);
      idelitemlist_impl(&splitters);
      todo.push_back(icopyitemlist_impl(p, nullptr));
      continue;
    }
    iappitemlist_impl(made, &out_);
    // The part beyond the cut, away from the knife, first; the part that
    // holds the knife goes on.
    std::vector<zitem*> parts = splitters != nullptr ? split(p, splitters) : std::vector<zitem*>{};
    idelitemlist_impl(&splitters);
    if (parts.empty()) {
      best->state = 1;
      todo.push_back(icopyitemlist_impl(p, nullptr));
      continue;
    }
    std::stable_sort(parts.begin(), parts.end(), [&](zitem* a, zitem* b) {
      return onpath(a, best->corner.start, kTol) && !onpath(b, best->corner.start, kTol);
    });
    for (zitem* q : parts) todo.push_back(q);
  }
  for (zitem* o : owned)
    if (o != path) idelitemlist_impl(&o);
}

}  // namespace

zitem* followcornerknives(const std::vector<zchopregion>& all, const std::vector<std::vector<zchopcorner>>& corners,
                          const zsize_tag& frame, float far, const zchopsettings& s, std::vector<bool>* cornered,
                          std::vector<zitem*>* gridpaths) {
  std::vector<cornerknife> knives;
  cornered->assign(all.size(), false);
  for (size_t r = 0; r < all.size() && r < corners.size(); ++r)
    for (const zchopcorner& c : corners[r]) {
      cornerknife k;
      k.corner = c;
      k.region = r;
      if (laycornerknife(c, all[r], all, frame, far, s, &k.lead, &k.line)) {
        k.state = itemlength(k.line) > kTol ? 2 : 1;
        (*cornered)[r] = true;
      }
      knives.push_back(k);
    }
  // Knives that meet end to end break the waste between them already.
  for (const cornerknife& k : knives) {
    if (k.line == nullptr) continue;
    const zcoord_tag e{geomof(k.line).endx, geomof(k.line).endy};
    for (cornerknife& o : knives) {
      if (&o == &k || o.line == nullptr) continue;
      const zcoord_tag oe{geomof(o.line).endx, geomof(o.line).endy};
      if (std::hypot(oe.x - e.x, oe.y - e.y) < 12.7f) o.state = 1;
    }
  }
  zitem* out = nullptr;
  {
    pathchopper chopper(all, knives, frame, far, s);
    zitemtree* rules = nullptr;
    zitem* copies = nullptr;
    for (const zchopregion& r : all) iappitemlist_impl(icopyitemlist_impl(r.items, nullptr), &copies);
    treeadditems(nullptr, copies, 0, &rules);
    for (size_t i = 0; i < knives.size() && rules != nullptr; ++i) {
      if (knives[i].state != 2) continue;
      const zgeomline& g = geomof(knives[i].line);
      const zcoord_tag e{g.endx, g.endy};
      if (atframe(e, frame)) continue;
      const zchopregion* region = chopper.regionat(e);
      if (region == nullptr) continue;
      const float angle = std::atan2(g.endy - g.starty, g.endx - g.startx);
      // Along the rule the knife ends on, both ways: turning left from the
      // knife keeps to the left at every junction, turning right to the
      // right.
      for (int side : {0, 1}) {
        zitem* path = followpathdefault(rules, e, angle + (side == 0 ? 1.0f : -1.0f) * kPi / 2.0f, e, side, kTol);
        clearmsg();
        if (path == nullptr) continue;
        if (!chopper.firstmeeting(path)) {
          idelitemlist_impl(&path);
          continue;
        }
        chopper.chop(path, *region);
      }
    }
    if (rules != nullptr) ideletetree_impl(&rules);
    for (cornerknife& k : knives) {
      if (k.line == nullptr) continue;
      if (k.lead != nullptr) appenditem(&out, k.lead);
      appenditem(&out, k.line);
    }
    iappitemlist_impl(chopper.takeknives(), &out);
    for (zitem* p : chopper.gridpaths) gridpaths->push_back(p);
  }
  return out;
}
