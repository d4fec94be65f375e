// The edge waste bands. The region (pushed out past the sheet edge where it
// lies on it, so that the edge itself never counts as narrow) is opened:
// shrunk by the band offset and grown back a little further. What of the
// region the opening does not cover are its necks; the opening's outline
// where it runs inside the region cuts them off.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/geom/boxcells.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/ringsides.h"
#include "core/geom/segmentarcs.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bandhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/wastechop.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kTol = 0.005f;

struct pt {
  float x, y;
};

float dist(pt a, pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

int16_t ruleof(const zitem* i) { return ashdr(const_cast<zitem*>(i))->typecode; }

pt startof(const zitem* i) {
  zcoord_tag p;
  itemstartpt(i, &p);
  return {p.x, p.y};
}
pt endof(const zitem* i) {
  zcoord_tag p;
  itemendpt(i, &p);
  return {p.x, p.y};
}

std::vector<pt> polyof(const zitem* chain) {
  std::vector<pt> v;
  for (const zitem* i = chain; i != nullptr; i = i->next) v.push_back(startof(i));
  return v;
}

bool inpoly(const std::vector<pt>& poly, pt p, const zringsides* sides = nullptr) {
  return ringcontains(poly, p.x, p.y, sides);
}

// The nearest point of the closed ring, its distance and its position
// along the ring from its first point.
// The foot of the point on the ring's side k, and its fraction along it.
inline pt sidefoot(const std::vector<pt>& ring, size_t k, pt p, float* t, float* l2) {
  const pt a = ring[k], b = ring[k + 1 < ring.size() ? k + 1 : 0];
  const float dx = b.x - a.x, dy = b.y - a.y;
  *l2 = dx * dx + dy * dy;
  *t = *l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / *l2, 0.0f, 1.0f) : 0;
  return {a.x + *t * dx, a.y + *t * dy};
}

float nearestonring(const std::vector<pt>& ring, pt p, pt* foot, float* along) {
  float best = 1e30f, run = 0;
  for (size_t k = 0; k < ring.size(); ++k) {
    float t, l2;
    const pt q = sidefoot(ring, k, p, &t, &l2);
    const float d = dist(p, q);
    if (d < best) {
      best = d;
      if (foot != nullptr) *foot = q;
      if (along != nullptr) *along = run + t * std::sqrt(l2);
    }
    run += std::sqrt(l2);
  }
  return best;
}

// nearestonring's distance and foot when the nearest side lies within the
// reach; else a distance over the reach. With the ring's sides filed only
// those whose boxes lie so near are tried, in ring order: any other lies
// farther than the reach, so the first of the nearest is the walk's.
float nearestwithin(const std::vector<pt>& ring, const zringsides* sides, pt p, float reach, pt* foot) {
  if (sides == nullptr || !sides->indexed() || !zringsides::placeable(p.x, p.y))
    return nearestonring(ring, p, foot, nullptr);
  std::vector<int> near;
  sides->meeting({p.x, p.x, p.y, p.y}, reach, &near);
  std::sort(near.begin(), near.end());
  float best = 1e30f;
  for (int k : near) {
    float t, l2;
    const pt q = sidefoot(ring, static_cast<size_t>(k), p, &t, &l2);
    const float d = dist(p, q);
    if (d < best) {
      best = d;
      *foot = q;
    }
  }
  return best;
}

// A foot within kTol on both axes lies within kTol times the root of two:
// a nearest side farther off than twice kTol cannot give one.
bool onboundary(const std::vector<pt>& ring, pt p, const zringsides* sides = nullptr) {
  pt f{};
  if (!(nearestwithin(ring, sides, p, 2 * kTol, &f) <= 2 * kTol)) return false;
  return std::fabs(f.x - p.x) <= kTol && std::fabs(f.y - p.y) <= kTol;
}

// The point at half the chain's length.
pt middleof(const zitem* chain) {
  const float half = listlength(chain) / 2;
  float run = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    const float l = itemlength(i);
    if (run + l >= half) {
      zcoord_tag m;
      if (i->type == ITEM_LINE && asline(i)->geom.radius < 0) {
        const pt s = startof(i), e = endof(i);
        const float f = l > 0 ? (half - run) / l : 0;
        return {s.x + f * (e.x - s.x), s.y + f * (e.y - s.y)};
      }
      igetmidpt_impl(i, &m);
      return {m.x, m.y};
    }
    run += l;
  }
  return chain != nullptr ? startof(chain) : pt{0, 0};
}

// The parts of the segment inside the polygon: the segment is cut where it
// crosses the edges that `eachedge` offers, and the pieces whose middles
// `inside` accepts are kept, touching pieces joined.
template <class EachEdge, class Inside>
std::vector<std::pair<pt, pt>> clipsegment(const std::vector<pt>& poly, pt a, pt b, EachEdge&& eachedge,
                                           Inside&& inside) {
  std::vector<float> ts{0, 1};
  const float rx = b.x - a.x, ry = b.y - a.y;
  const size_t n = poly.size();
  eachedge([&](size_t k) {
    const pt p = poly[k], q = poly[k + 1 < n ? k + 1 : 0];
    const float sx = q.x - p.x, sy = q.y - p.y;
    const float den = rx * sy - ry * sx;
    if (std::fabs(den) < 1e-12f) return;
    const float wx = p.x - a.x, wy = p.y - a.y;
    const float t = (wx * sy - wy * sx) / den, u = (wx * ry - wy * rx) / den;
    if (t > 0 && t < 1 && u >= 0 && u <= 1) ts.push_back(t);
  });
  std::sort(ts.begin(), ts.end());
  std::vector<std::pair<pt, pt>> out;
  for (size_t k = 0; k + 1 < ts.size(); ++k) {
    if (ts[k + 1] - ts[k] < 1e-6f) continue;
    const float m = (ts[k] + ts[k + 1]) / 2;
    if (!inside(pt{a.x + m * rx, a.y + m * ry})) continue;
    const pt s{a.x + ts[k] * rx, a.y + ts[k] * ry}, e{a.x + ts[k + 1] * rx, a.y + ts[k + 1] * ry};
    if (!out.empty() && dist(out.back().second, s) < 1e-4f)
      out.back().second = e;
    else
      out.push_back({s, e});
  }
  return out;
}

std::vector<std::pair<pt, pt>> clipinside(const std::vector<pt>& poly, pt a, pt b) {
  return clipsegment(
      poly, a, b,
      [&](auto&& visit) {
        for (size_t k = 0; k < poly.size(); ++k) visit(k);
      },
      [&](pt m) { return inpoly(poly, m); });
}

// The polygon's edges in horizontal slabs, each edge in every slab its
// height touches: the row through a point meets only edges of its slab,
// and a segment only edges of the slabs it spans. Used where one polygon
// is tested against many segments; the answers are those of the walks.
class zpolyslabs {
 public:
  explicit zpolyslabs(const std::vector<pt>& poly) : poly_(poly) {
    const size_t n = poly.size();
    float ymin = 1e30f, ymax = -1e30f;
    bool finite = true;
    for (const pt& p : poly) {
      finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
    if (!finite || n < 32) return;
    y0_ = ymin;
    count_ = static_cast<int>(std::min<size_t>(n, 4096));
    h_ = std::max((ymax - ymin) / static_cast<float>(count_), 1e-3f);
    slabs_.resize(static_cast<size_t>(count_));
    for (uint32_t k = 0; k < n; ++k) {
      const pt& a = poly[k];
      const pt& b = poly[k + 1 < n ? k + 1 : 0];
      for (int s = slab(std::min(a.y, b.y)); s <= slab(std::max(a.y, b.y)); ++s) slabs_[static_cast<size_t>(s)].push_back(k);
    }
    seen_.assign(n, 0);
  }
  bool ok() const { return count_ > 0; }
  // Every edge (by the index of its first point) of the slabs from y0 to
  // y1, each once.
  template <typename F>
  void edges(float y0, float y1, F visit) {
    if (++stamp_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      stamp_ = 1;
    }
    for (int s = slab(y0); s <= slab(y1); ++s)
      for (uint32_t k : slabs_[static_cast<size_t>(s)])
        if (seen_[k] != stamp_) {
          seen_[k] = stamp_;
          visit(k);
        }
  }
  bool inside(pt p) {
    if (!ok() || !std::isfinite(p.y)) return inpoly(poly_, p);
    const size_t n = poly_.size();
    bool in = false;
    edges(p.y, p.y, [&](uint32_t e) {
      // inpoly's pair: the point after the edge's first and that one.
      const pt& a = poly_[e + 1 < n ? e + 1 : 0];
      const pt& b = poly_[e];
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    });
    return in;
  }
  const std::vector<pt>& poly() const { return poly_; }

 private:
  int slab(float y) const {
    const float f = std::floor((y - y0_) / h_);
    if (!(f > 0)) return 0;
    return f >= static_cast<float>(count_ - 1) ? count_ - 1 : static_cast<int>(f);
  }
  const std::vector<pt>& poly_;
  std::vector<std::vector<uint32_t>> slabs_;
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
  float y0_ = 0, h_ = 1;
  int count_ = 0;
};

// clipinside over the slabs.
std::vector<std::pair<pt, pt>> clipinside(zpolyslabs& slabs, pt a, pt b) {
  const std::vector<pt>& poly = slabs.poly();
  if (!slabs.ok() || !std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
    return clipinside(poly, a, b);
  // Nearly parallel edges a little off the segment can round into a crossing.
  const float margin = 0.05f + 1e-5f * (std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y));
  return clipsegment(
      poly, a, b,
      [&](auto&& visit) {
        slabs.edges(std::min(a.y, b.y) - margin, std::max(a.y, b.y) + margin, [&](uint32_t k) { visit(k); });
      },
      [&](pt m) { return slabs.inside(m); });
}

zitem* lineof(pt a, pt b, int16_t rule) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  l->typecode = rule;
  return l;
}

float readlength(zdoc_tag* doc, const char* name, float unit) {
  float v = 0;
  const bool wasok = msgok();
  if (varexists(doc, name) && getrealvarbyname(doc, name, &v) == 0) v = 0;
  if (wasok) clearmsg();
  return std::isfinite(v) ? v * unit : 0;
}

bool hasrule(const zitem* chain, int16_t rule) {
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (ruleof(i) == rule) return true;
  return false;
}

// The region grown past the sheet edge by 30 where it lies on it: the
// first run of sheet-edge items offset outwards and joined to the rest.
zitem* pushedoutboundary(const zitem* boundary) {
  std::vector<const zitem*> items;
  for (const zitem* i = boundary; i != nullptr; i = i->next) items.push_back(i);
  const size_t n = items.size();
  size_t first = n;
  for (size_t k = 0; k < n; ++k)
    if (ruleof(items[k]) == 14 && ruleof(items[(k + n - 1) % n]) != 14) {
      first = k;
      break;
    }
  if (first == n) return icopyitemlist_impl(boundary, nullptr);
  size_t end = first;
  while (ruleof(items[end % n]) == 14 && end < first + n) ++end;
  zitem* edge = nullptr;
  zitem* etail = nullptr;
  for (size_t k = first; k < end; ++k) appenditemtail(icopyitem_impl(items[k % n]), &edge, &etail);
  zitem* rest = nullptr;
  zitem* rtail = nullptr;
  for (size_t k = end; k < first + n; ++k) {
    const zitem* i = items[k % n];
    if (itemlength(i) < kTol) continue;
    appenditemtail(icopyitem_impl(i), &rest, &rtail);
  }
  if (rest == nullptr) {
    idelitemlist_impl(&edge);
    return icopyitemlist_impl(boundary, nullptr);
  }
  zitem* out = offsetchaincopy(30, 1, 0, edge);
  idelitemlist_impl(&edge);
  if (out == nullptr) {
    idelitemlist_impl(&rest);
    return icopyitemlist_impl(boundary, nullptr);
  }
  const int restcount = countlist(rest);
  bridgeopenends(&rest, out);
  int k = 0;
  for (zitem* i = rest; i != nullptr; i = i->next, ++k)
    if (k >= restcount) ashdr(i)->typecode = 14;
  return rest;
}

// The chains of the opening's outline that run inside the region, each
// a chain of rule-101 lines.
zitemgroup* bandchains(const zitem* opening, const std::vector<pt>& poly) {
  zitemgroup* groups = nullptr;
  zitemgroup* cur = nullptr;
  zitem* tail = nullptr;
  pt last{1e30f, 1e30f};
  zpolyslabs slabs(poly);
  for (const zitem* i = opening; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    for (const auto& [a, b] : clipinside(slabs, startof(i), endof(i))) {
      if (cur == nullptr || dist(last, a) > kTol) {
        cur = allocitemgroup();
        appenditemgroup(cur, &groups);
        tail = nullptr;
      }
      appenditemtail(lineof(a, b, 101), &cur->items, &tail);
      last = b;
    }
  }
  // The outline is closed: a chain running over its start joins the first.
  if (groups != nullptr && groups != cur && cur != nullptr && groups->items != nullptr &&
      dist(last, startof(groups->items)) <= kTol) {
    zitem* lastitem = cur->items;
    while (lastitem->next != nullptr) lastitem = lastitem->next;
    lastitem->next = groups->items;
    groups->items = cur->items;
    cur->items = nullptr;
    unlinkitemgroup(cur, &groups);
    freeitemgroup(&cur);
  }
  for (zitemgroup* g = groups; g != nullptr; g = g->next) itemlistextent(g->items, &g->extent);
  return groups;
}

// A chain cutting off a piece that is unwanted (see thinbandpiece): it goes.
bool unwantedpiece(const zpathlist* region, const zitem* chain, float limit, const zitemgroup* edgestrips) {
  zitem* pa = nullptr;
  zitem* pb = nullptr;
  if (!splitboundarybycut(region->items, chain, &pa, &pb)) return true;
  const bool drop = thinbandpiece(edgestrips, listlength(pa) <= listlength(pb) ? pa : pb, limit);
  idelitemlist_impl(&pa);
  idelitemlist_impl(&pb);
  return drop;
}

// Distance of the point to the straight segment.
float todistance(pt p, pt a, pt b) {
  const float dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const float t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0f, 1.0f) : 0;
  return dist(p, {a.x + t * dx, a.y + t * dy});
}

// The items of a list of regions by the cells of their starts, for finding
// an item with given ends without walking every region. A start within
// kTol of a point lies in the point's cell or a neighbour (cells of twice
// kTol, placed in double); starts too far out for a cell are tried by
// every query, and starts not finite can meet no point.
class zitemsbystart {
 public:
  explicit zitemsbystart(zpathlist* list) {
    size_t place = 0;
    for (zpathlist* r = list; r != nullptr; r = r->next, ++place)
      for (const zitem* i = r->items; i != nullptr; i = i->next) {
        const pt a = startof(i);
        int64_t cx, cy;
        if (cellof(a, &cx, &cy)) cells_[key(cx, cy)].push_back({place, r, i});
        else if (std::isfinite(a.x) && std::isfinite(a.y)) far_.push_back({place, r, i});
      }
  }
  // The last region of the list holding an item from s to e or from e to
  // s, both ends within kTol, or none.
  zpathlist* lastjoining(pt s, pt e) const {
    const zentry* best = nullptr;
    auto consider = [&](const zentry& x) {
      const pt a = startof(x.item), b = endof(x.item);
      if (((dist(a, s) <= kTol && dist(b, e) <= kTol) || (dist(a, e) <= kTol && dist(b, s) <= kTol)) &&
          (best == nullptr || x.place >= best->place))
        best = &x;
    };
    for (const pt q : {s, e}) {
      int64_t cx, cy;
      if (!cellof(q, &cx, &cy)) continue;
      for (int64_t i = cx - 1; i <= cx + 1; ++i)
        for (int64_t j = cy - 1; j <= cy + 1; ++j) {
          auto c = cells_.find(key(i, j));
          if (c != cells_.end())
            for (const zentry& x : c->second) consider(x);
        }
    }
    for (const zentry& x : far_) consider(x);
    return best != nullptr ? best->region : nullptr;
  }

 private:
  struct zentry {
    size_t place;
    zpathlist* region;
    const zitem* item;
  };
  static bool cellof(pt p, int64_t* cx, int64_t* cy) {
    const double x = std::floor(static_cast<double>(p.x) / (2.0 * kTol)), y = std::floor(static_cast<double>(p.y) / (2.0 * kTol));
    if (!(std::fabs(x) < 1e15 && std::fabs(y) < 1e15)) return false;
    *cx = static_cast<int64_t>(x);
    *cy = static_cast<int64_t>(y);
    return true;
  }
  static uint64_t key(int64_t cx, int64_t cy) {
    return (static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(cy);
  }
  std::unordered_map<uint64_t, std::vector<zentry>> cells_;
  std::vector<zentry> far_;
};

// The last region of the list holding an item from s to e or from e to s,
// walking every item.
zpathlist* lastjoiningwalk(zpathlist* list, pt s, pt e) {
  zpathlist* found = nullptr;
  for (zpathlist* r = list; r != nullptr; r = r->next)
    for (const zitem* i = r->items; i != nullptr; i = i->next) {
      const pt a = startof(i), b = endof(i);
      if ((dist(a, s) <= kTol && dist(b, e) <= kTol) || (dist(a, e) <= kTol && dist(b, s) <= kTol)) found = r;
    }
  return found;
}

void markcutoff(zdoc_tag* doc, float gap, zpathlist* added, zpathlist* list) {
  // Made with the first strip line: the list's items stay as they are.
  std::optional<zitemsbystart> starts;
  for (zpathlist* n = added; n != nullptr; n = n->next) {
    n->mark = 1;
    if (gap <= 0) markmaleregion(doc, n);
    // A strip line on its boundary: a corridor region across it becomes
    // class B.
    const zitem* strip = nullptr;
    for (const zitem* i = n->items; i != nullptr; i = i->next)
      if (ruleof(i) == 93) strip = i;
    if (strip == nullptr) continue;
    if (!starts) starts.emplace(list);
    zpathlist* found = starts->lastjoining(startof(strip), endof(strip));
    if (found != nullptr && found->kind == WASTE_CONFLICT) found->kind = WASTE_CLASSB;
  }
}

// The loops of a list (one after the other) turned so that those inside
// an odd number of others run clockwise, the rest counter-clockwise: the
// one-ups' loops stay holes for the offset that follows.
// For each loop, how many of the others (of three points or more) hold its
// first point. indexed tries only the loops whose boxes, grown past the
// crossing test's rounding (1e-5 of their largest coordinate), hold the
// point: outside such a box a row through the point crosses the loop an
// even number of times or not at all. Loops with a point not finite or
// too far out for that are always tried.
std::vector<int> nestingdepths(const std::vector<std::vector<pt>>& polys, bool indexed) {
  const size_t n = polys.size();
  std::vector<int> depth(n, 0);
  std::vector<zsize_tag> boxes(n);
  std::vector<int> always;
  std::vector<zsize_tag> sized;
  if (indexed) {
    for (size_t j = 0; j < n; ++j) {
      zsize_tag b{1e30f, -1e30f, 1e30f, -1e30f};
      float big = 0;
      bool finite = true;
      for (const pt& q : polys[j]) {
        finite = finite && std::isfinite(q.x) && std::isfinite(q.y);
        b = {std::min(b.xmin, q.x), std::max(b.xmax, q.x), std::min(b.ymin, q.y), std::max(b.ymax, q.y)};
        big = std::max(big, std::max(std::fabs(q.x), std::fabs(q.y)));
      }
      if (!finite || !(big < 1e15f)) {
        boxes[j] = {1, -1, 1, -1};
        always.push_back(static_cast<int>(j));
        continue;
      }
      const float m = 1e-5f * big + 1e-30f;
      boxes[j] = {b.xmin - m, b.xmax + m, b.ymin - m, b.ymax + m};
      sized.push_back(boxes[j]);
    }
  }
  zboxcells cells(zboxcells::widthfor(sized));
  if (indexed)
    for (size_t j = 0; j < n; ++j)
      if (boxes[j].xmin <= boxes[j].xmax) cells.insert(static_cast<int>(j), boxes[j]);
  std::vector<int> found;
  for (size_t k = 0; k < n; ++k) {
    if (polys[k].empty()) continue;
    const pt p = polys[k].front();
    auto tryloop = [&](size_t j) {
      if (j != k && polys[j].size() >= 3 && inpoly(polys[j], p)) ++depth[k];
    };
    if (!indexed || !std::isfinite(p.x) || !std::isfinite(p.y)) {
      for (size_t j = 0; j < n; ++j) tryloop(j);
      continue;
    }
    found.clear();
    cells.meeting({p.x, p.x, p.y, p.y}, 0, &found);
    found.insert(found.end(), always.begin(), always.end());
    for (int j : found) tryloop(static_cast<size_t>(j));
  }
  return depth;
}

// Takes the items of a list of loops, one after the other, apart into their
// loops: a loop ends where the next item does not start at its end.
std::vector<zitem*> takeloops(zitem** list) {
  std::vector<zitem*> loops;
  zitem* tail = nullptr;
  while (*list != nullptr) {
    zitem* i = *list;
    *list = i->next;
    i->next = nullptr;
    if (tail != nullptr && dist(endof(tail), startof(i)) <= kTol) {
      tail->next = i;
    } else {
      loops.push_back(i);
    }
    tail = i;
  }
  return loops;
}

void orientnested(zitem** list) {
  std::vector<zitem*> loops = takeloops(list);
  std::vector<std::vector<pt>> polys;
  for (zitem* l : loops) polys.push_back(polyof(l));
  const std::vector<int> depths = nestingdepths(polys, true);
  for (size_t k = 0; k < loops.size(); ++k) {
    const float a = calcchainarea(loops[k]);
    if ((depths[k] % 2 == 1) == (a > 0)) reverseitemlist(&loops[k]);
  }
  zitem* head = nullptr;
  for (zitem* l : loops) iappitemlist_impl(l, &head);
  *list = head;
}

// The islands of an oriented list (loops inside an even number of others,
// a pocket of waste inside a one-up's hole among them) that enclose less
// than a tenth of the largest one's area go, with the loops inside them: a
// small pocket behind a neck is then no opening of its own but part of the
// neck that the band cuts off.
void dropsmallislands(zitem** list) {
  std::vector<zitem*> loops = takeloops(list);
  std::vector<std::vector<pt>> polys;
  for (zitem* l : loops) polys.push_back(polyof(l));
  const std::vector<int> depths = nestingdepths(polys, true);
  float largest = 0;
  for (size_t k = 0; k < loops.size(); ++k)
    if (depths[k] % 2 == 0) largest = std::max(largest, std::fabs(calcchainarea(loops[k])));
  std::vector<size_t> dropped;
  for (size_t k = 0; k < loops.size(); ++k)
    if (depths[k] % 2 == 0 && std::fabs(calcchainarea(loops[k])) < 0.1f * largest) dropped.push_back(k);
  zitem* head = nullptr;
  for (size_t k = 0; k < loops.size(); ++k) {
    bool gone = false;
    for (size_t j : dropped)
      gone = gone || j == k || (polys[j].size() >= 3 && !polys[k].empty() && inpoly(polys[j], polys[k].front()));
    if (gone) idelitemlist_impl(&loops[k]);
    else iappitemlist_impl(loops[k], &head);
  }
  *list = head;
}

// A point inside the closed ring: the middle between the first two
// crossings of a row through it.
bool ringinside(const std::vector<pt>& poly, pt* out) {
  if (poly.size() < 3) return false;
  float y0 = 1e30f, y1 = -1e30f;
  for (const pt& p : poly) {
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  for (int attempt = 1; attempt < 8; ++attempt) {
    const float y = y0 + (y1 - y0) * (attempt % 2 == 1 ? 0.5f : 0.5f - 0.07f * attempt);
    std::vector<float> xs;
    for (size_t k = 0, l = poly.size() - 1; k < poly.size(); l = k++) {
      const pt& a = poly[k];
      const pt& b = poly[l];
      if ((a.y > y) != (b.y > y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2)
      if (xs[k + 1] - xs[k] > 1e-3f) {
        *out = {(xs[k] + xs[k + 1]) / 2, y};
        return true;
      }
  }
  return false;
}

// The closed loops of the female board's fixed die outline, when it has
// one.
std::vector<std::vector<pt>> fixeddieloops(zdoc_tag* doc) {
  std::vector<std::vector<pt>> loops;
  if (doc == nullptr) return loops;
  const bool wasok = msgok();
  zitem* items = sectionrulelist(doc, ":FSTRIP:STRIPOUT:DIE:FIXED", 175);
  if (wasok) clearmsg();
  if (items == nullptr) return loops;
  segmentarcs(&items, 0.0f, 0.5f);
  zitemgroup* chains = linkitemchains(items);
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zitem* last = g->items;
    while (last->next != nullptr) last = last->next;
    if (dist(startof(g->items), endof(last)) > kTol) continue;
    std::vector<pt> poly = polyof(g->items);
    if (poly.size() >= 3) loops.push_back(std::move(poly));
  }
  freeitemgroups(chains);
  return loops;
}

// chordsmallarcs over each loop of a list of loops (one after the other),
// so that a chord's neighbours are those of its own loop.
void chordloopsarcs(zitem** list, float limit) {
  std::vector<zitem*> loops = takeloops(list);
  zitem* head = nullptr;
  for (zitem* l : loops) {
    chordsmallarcs(l, limit);
    iappitemlist_impl(l, &head);
  }
  *list = head;
}

}  // namespace

bool piecescrosstree(const zitemgroup* pieces, const zitem* items) {
  if (items == nullptr) return false;
  zsize_tag box;
  itemlistextent(items, &box);
  for (const zitemgroup* g = pieces; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zsize_tag e;
    itemlistextent(g->items, &e);
    if (e.xmax < box.xmin - kTol || e.xmin > box.xmax + kTol || e.ymax < box.ymin - kTol || e.ymin > box.ymax + kTol)
      continue;
    for (const zitem* p = g->items; p != nullptr; p = p->next) {
      const pt a = startof(p), b = endof(p);
      const float rx = b.x - a.x, ry = b.y - a.y, rl = std::hypot(rx, ry);
      if (rl < kTol) continue;
      for (const zitem* q = items; q != nullptr; q = q->next) {
        const pt c = startof(q), d = endof(q);
        const float sx = d.x - c.x, sy = d.y - c.y, sl = std::hypot(sx, sy);
        if (sl < kTol) continue;
        const float den = rx * sy - ry * sx;
        // Parallel or lying along one another: no crossing.
        if (std::fabs(den) <= 1e-6f * rl * sl) continue;
        const float wx = c.x - a.x, wy = c.y - a.y;
        const float t = (wx * sy - wy * sx) / den, u = (wx * ry - wy * rx) / den;
        if (t * rl > kTol && (1 - t) * rl > kTol && u * sl > kTol && (1 - u) * sl > kTol) return true;
      }
    }
  }
  return false;
}

bool thinbandpiece(const zitemgroup* edgestrips, const zitem* piece, float limit) {
  if (piece == nullptr) return true;
  const float area = std::fabs(calcchainarea(piece));
  const float perimeter = listlength(piece);
  float band = 0;
  std::vector<const zitem*> items;
  for (const zitem* i = piece; i != nullptr; i = i->next) {
    items.push_back(i);
    if (ruleof(i) == 101) band += itemlength(i);
  }
  zsize_tag e;
  itemlistextent(piece, &e);
  bool drop = area < 0.05f * perimeter;
  if (!drop && band >= 0.28f * perimeter)
    drop = !(e.xmax - e.xmin > limit && e.ymax - e.ymin > limit && band < 0.38f * perimeter);
  if (!drop && e.xmax - e.xmin < limit && e.ymax - e.ymin < limit) {
    // A round blob rather than a neck.
    zitem* shrunk = offsetchaincopy(-0.4f * std::sqrt(area / 3.14159265f), 0, 1, piece);
    drop = shrunk != nullptr && std::fabs(calcchainarea(shrunk)) > 0.12f * area;
    idelitemlist_impl(&shrunk);
  }
  if (!drop && band > 0) {
    // Pinched: the boundary comes back close to the band edge away from
    // where the band edge meets it.
    const size_t n = items.size();
    std::vector<pt> bandends;
    for (size_t k = 0; k < n; ++k) {
      const bool in = ruleof(items[k]) == 101;
      if (in && ruleof(items[(k + n - 1) % n]) != 101) bandends.push_back(startof(items[k]));
      if (in && ruleof(items[(k + 1) % n]) != 101) bandends.push_back(endof(items[k]));
    }
    const float near = 0.2f * limit, far = 3 * near;
    for (size_t k = 0; k < n && !drop; ++k) {
      if (ruleof(items[k]) == 101) continue;
      for (const pt p : {startof(items[k]), endof(items[k])}) {
        float d = 1e30f;
        for (const zitem* b : items)
          if (ruleof(b) == 101) d = std::min(d, todistance(p, startof(b), endof(b)));
        if (d >= near) continue;
        bool away = true;
        for (const pt& q : bandends) away = away && dist(p, q) > far;
        if (away) {
          drop = true;
          break;
        }
      }
    }
  }
  return drop || piecescrosstree(edgestrips, piece);
}

bool dropthinpieces(const zitemgroup* edgestrips, zitemgroup** pieces, float limit) {
  if (pieces == nullptr) return false;
  for (zitemgroup* g = *pieces; g != nullptr;) {
    zitemgroup* next = g->next;
    if (thinbandpiece(edgestrips, g->items, limit)) {
      idelitemlist_impl(&g->items);
      unlinkitemgroup(g, pieces);
      freeitemgroup(&g);
    }
    g = next;
  }
  return *pieces != nullptr;
}

void connectbandends(zitemgroup* chains, const zpathlist* region, float width) {
  if (region == nullptr) return;
  const std::vector<pt> ring = polyof(region->items);
  if (ring.size() < 3) return;
  const size_t n = ring.size();
  // The side of the ring nearest the point (the first of equals).
  auto nearestside = [&](pt p) {
    size_t best = 0;
    float bestd = 1e30f;
    for (size_t k = 0; k < n; ++k) {
      float t, l2;
      const float d = dist(p, sidefoot(ring, k, p, &t, &l2));
      if (d < bestd) {
        bestd = d;
        best = k;
      }
    }
    return best;
  };
  auto foot = [&](size_t k, pt p) {
    float t, l2;
    return sidefoot(ring, k, p, &t, &l2);
  };
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const pt s = startof(g->items);
    zitem* last = g->items;
    while (last->next != nullptr) last = last->next;
    const pt e = endof(last);
    const size_t ks = nearestside(s), ke = nearestside(e);
    // An end close to a corner of its side starts from the corner.
    const float reach = dist(s, e) / 4 + 0.1f * width;
    auto snapped = [&](size_t k, pt p) {
      const pt a = ring[k], b = ring[(k + 1) % n];
      const pt q = dist(p, a) <= dist(p, b) ? a : b;
      return dist(p, q) < reach ? q : foot(k, p);
    };
    const pt s1 = snapped(ks, s), e1 = snapped(ke, e);
    // Straight across to the far side from either end: the shorter.
    pt fs = s1, fe = foot(ke, s1);
    const pt bs = foot(ks, e1);
    if (dist(bs, e1) < dist(fs, fe)) {
      fs = bs;
      fe = e1;
    }
    if (dist(fs, s) > width / 2 || dist(fe, e) > width / 2 || dist(fs, fe) <= kTol) continue;
    // The straight line must stay inside the region.
    float inside = 0;
    for (const auto& [a, b] : clipinside(ring, fs, fe)) inside += dist(a, b);
    if (dist(fs, fe) - inside > 0.01f) continue;
    const int16_t rule = ruleof(g->items);
    idelitemlist_impl(&g->items);
    g->items = lineof(fs, fe, rule);
    itemlistextent(g->items, &g->extent);
  }
}

void cutregionbychains(zdoc_tag* doc, zitemgroup** chains, zpathlist* region, zpathlist** added) {
  if (chains == nullptr) return;
  if (region == nullptr || region->items == nullptr) {
    freeitemgroups(*chains);
    *chains = nullptr;
    return;
  }
  struct ordered {
    zitemgroup* g;
    float span;
  };
  std::vector<ordered> order;
  {
    const std::vector<pt> ring = polyof(region->items);
    for (zitemgroup* g = *chains; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      zitem* last = g->items;
      while (last->next != nullptr) last = last->next;
      float as = 0, ae = 0;
      nearestonring(ring, startof(g->items), nullptr, &as);
      nearestonring(ring, endof(last), nullptr, &ae);
      if (ae < as) {
        reverseitemlist(&g->items);
        std::swap(as, ae);
      }
      order.push_back({g, ae - as});
    }
  }
  std::stable_sort(order.begin(), order.end(), [](const ordered& a, const ordered& b) { return a.span < b.span; });
  zpathlist** tail = added;
  while (*tail != nullptr) tail = &(*tail)->next;
  const std::vector<std::vector<pt>> fixed = order.empty() ? std::vector<std::vector<pt>>{} : fixeddieloops(doc);
  for (const ordered& o : order) {
    const std::vector<pt> ring = polyof(region->items);
    zitem* chain = o.g->items;
    zitem* last = chain;
    while (last->next != nullptr) last = last->next;
    if (!onboundary(ring, startof(chain)) || !onboundary(ring, endof(last))) continue;
    zitem* pa = nullptr;
    zitem* pb = nullptr;
    if (!splitboundarybycut(region->items, chain, &pa, &pb)) continue;
    // A chain that leaves the region on the way makes a piece turned
    // inside out: no cut.
    if (calcchainarea(pa) <= 0 || calcchainarea(pb) <= 0 ||
        std::fabs(calcchainarea(pa) + calcchainarea(pb) - calcchainarea(region->items)) >
            0.01f * std::fabs(calcchainarea(region->items)) + 0.01f) {
      idelitemlist_impl(&pa);
      idelitemlist_impl(&pb);
      continue;
    }
    if (listlength(pa) < listlength(pb)) std::swap(pa, pb);
    if (region->tree != nullptr) {
      ideletetree_impl(&region->tree);
      region->items = nullptr;
    }
    idelitemlist_impl(&region->items);
    region->items = pa;
    itemlistextent(pa, &region->extent);
    zpathlist* n = newpathnode();
    n->kind = WASTE_CLASSB;
    n->items = pb;
    itemlistextent(pb, &n->extent);
    // Off the female board's fixed die: covered by a female loop.
    pt inside{};
    if (!fixed.empty() && ringinside(polyof(pb), &inside)) {
      bool in = false;
      for (const std::vector<pt>& loop : fixed) in = in || inpoly(loop, inside);
      if (!in) n->kind = WASTE_FEMALE;
    }
    *tail = n;
    tail = &n->next;
  }
  freeitemgroups(*chains);
  *chains = nullptr;
}

void makeedgebands(zdoc_tag* doc, int mode, float gap, const zitemgroup* edgestrips, zpathlist** list) {
  if (list == nullptr || *list == nullptr) return;
  const float unit = doc != nullptr ? doc->unitscale : 25.4f;
  const float w = gap > 0 ? gap : readlength(doc, "MSTRP.SLOTW", unit);
  const float g = gap > 0 ? 0 : readlength(doc, "MSTRP.GLOFF", unit);
  float d = w / 2 + g + 0.005f;
  if (d < 4 && gap <= 0) d = 4;
  // The strip chains of "STRIP" that band cuts follow.
  const bool wasok = msgok();
  zitem* lines = (mode < 3 || mode == 6) ? sectionrulelist(doc, ":STRIP", 96) : nullptr;
  zitem* marks = sectionrulelist(doc, ":STRIP", 94);
  if (wasok) clearmsg();
  if (mode == 5) droplongitems(&marks, w + 0.005f);
  // Strip lines drawn twice or over one another would link into no chain
  // (or two on one place): each kind resolved against itself first.
  if (lines != nullptr && lines->next != nullptr) checkitemlistoverlap(kTol, &lines);
  if (marks != nullptr && marks->next != nullptr) checkitemlistoverlap(kTol, &marks);
  // The regions' boundaries and the cuts through them are straight.
  segmentarcs(&lines, 0.0f, 0.5f);
  segmentarcs(&marks, 0.0f, 0.5f);
  iappitemlist_impl(marks, &lines);
  zitemgroup* strips = linkitemchains(lines);
  // The strip chains by their extents: each region takes only those near
  // it, in the chains' order.
  std::vector<zitemgroup*> stripat;
  std::vector<zsize_tag> stripboxes;
  for (zitemgroup* s = strips; s != nullptr; s = s->next)
    if (s->items != nullptr) {
      stripat.push_back(s);
      stripboxes.push_back(s->extent);
    }
  // A box not finite passes no test that would leave its chain out.
  auto finitebox = [](const zsize_tag& b) {
    return std::isfinite(b.xmin) && std::isfinite(b.xmax) && std::isfinite(b.ymin) && std::isfinite(b.ymax);
  };
  zboxcells stripcells(zboxcells::widthfor(stripboxes));
  std::vector<int> oddstrips;
  for (size_t k = 0; k < stripat.size(); ++k) {
    if (finitebox(stripboxes[k])) stripcells.insert(static_cast<int>(k), stripboxes[k]);
    else oddstrips.push_back(static_cast<int>(k));
  }
  std::vector<int> nearstrips;
  zpathlist* cutoff = nullptr;
  std::vector<zpathlist*> regions;
  for (zpathlist* r = *list; r != nullptr; r = r->next) regions.push_back(r);
  for (zpathlist* r : regions) {
    if (r->items == nullptr) continue;
    const bool edge = hasrule(r->items, 14);
    if (edge) r->mark = 2;
    if (!edge && mode != 5) continue;
    const float a0 = std::fabs(calcchainarea(r->items));
    zpathlist* added = nullptr;
    // Band cuts along the strip chains that cross the region.
    {
      const std::vector<pt> ring = polyof(r->items);
      // A long boundary's sides by their boxes: every strip chain near the
      // region is tested against it.
      std::optional<zringsides> sides;
      zitemgroup* take = nullptr;
      nearstrips.clear();
      if (finitebox(r->extent)) {
        // Grown past the test below, which the chains found still make.
        stripcells.meeting(r->extent, 0.02f, &nearstrips);
        nearstrips.insert(nearstrips.end(), oddstrips.begin(), oddstrips.end());
      } else {
        for (size_t k = 0; k < stripat.size(); ++k) nearstrips.push_back(static_cast<int>(k));
      }
      std::sort(nearstrips.begin(), nearstrips.end());
      for (int at : nearstrips) {
        zitemgroup* s = stripat[static_cast<size_t>(at)];
        const zsize_tag& e = s->extent;
        if (e.xmax < r->extent.xmin - 0.01f || e.xmin > r->extent.xmax + 0.01f || e.ymax < r->extent.ymin - 0.01f ||
            e.ymin > r->extent.ymax + 0.01f)
          continue;
        zitem* last = s->items;
        while (last->next != nullptr) last = last->next;
        if (!sides) sides.emplace(ring);
        if (!onboundary(ring, startof(s->items), &*sides) || !onboundary(ring, endof(last), &*sides)) continue;
        const pt m = middleof(s->items);
        pt f{};
        if (!inpoly(ring, m, &*sides) || nearestwithin(ring, &*sides, m, 0.01f, &f) <= 0.01f) continue;
        zitemgroup* c = allocitemgroup();
        c->items = icopyitemlist_impl(s->items, nullptr);
        c->extent = s->extent;
        appenditemgroup(c, &take);
      }
      if (take != nullptr) {
        cutregionbychains(doc, &take, r, &added);
        r->kind = WASTE_CLASSB;
        if (gap <= 0) markmaleregion(doc, r);
      }
    }
    // The band: the necks that an opening by the band offset leaves.
    zitem* grown = pushedoutboundary(r->items);
    // The keyhole cuts taken out: the outline and the one-ups' loops
    // offset together.
    for (zitem** link = &grown; *link != nullptr;) {
      if (ruleof(*link) == 99) {
        zitem* gone = *link;
        *link = gone->next;
        gone->next = nullptr;
        ideleteitem_impl(&gone);
      } else {
        link = &(*link)->next;
      }
    }
    zitem* shrunk = nullptr;
    const float used = offsetwithretries(d, [&](float by) {
      zitem* out = nullptr;
      const bool wasfine = msgok();
      offsetloops(0, 1, -by, grown, &out);
      if (wasfine) clearmsg();
      return out;
    }, &shrunk);
    const float restlength = listlength(grown);
    idelitemlist_impl(&grown);
    bool large = shrunk != nullptr;
    if (large) {
      const float l = listlength(shrunk), a = std::fabs(calcchainarea(shrunk));
      large = gap > 0 ? (l >= 0.02f * restlength && a >= 0.004f * a0) : (l >= 0.3f * restlength && a >= 0.3f * a0);
    }
    zitem* opening = nullptr;
    if (large) {
      orientnested(&shrunk);
      dropsmallislands(&shrunk);
    }
    if (large) {
      const bool wasfine = msgok();
      offsetloops(0, 1, used + 0.1f, shrunk, &opening);
      if (wasfine) clearmsg();
    }
    idelitemlist_impl(&shrunk);
    if (opening != nullptr) {
      // Rubber cuts no small arcs: in its mode they become chords.
      if (mode == 5) chordloopsarcs(&opening, used + 0.1f);
      segmentarcs(&opening, 0.0f, 0.5f);
      const std::vector<pt> ring = polyof(r->items);
      zitemgroup* chains = bandchains(opening, ring);
      connectbandends(chains, r, w);
      const float limit = 0.8f * used;
      for (zitemgroup* c = chains; c != nullptr;) {
        zitemgroup* next = c->next;
        if (c->items == nullptr || unwantedpiece(r, c->items, limit, edgestrips)) {
          idelitemlist_impl(&c->items);
          unlinkitemgroup(c, &chains);
          freeitemgroup(&c);
        }
        c = next;
      }
      if (chains != nullptr) {
        cutregionbychains(doc, &chains, r, &added);
        r->kind = WASTE_CLASSB;
        if (gap <= 0) markmaleregion(doc, r);
      }
      idelitemlist_impl(&opening);
    }
    appendpathlist(&cutoff, added);
  }
  freeitemgroups(strips);
  markcutoff(doc, gap, cutoff, *list);
  appendpathlist(list, cutoff);
}

int ringpointtests(const std::vector<zcoord_tag>& ring, zcoord_tag p, bool indexed) {
  std::vector<pt> poly;
  for (const zcoord_tag& c : ring) poly.push_back({c.x, c.y});
  if (poly.empty()) return 0;
  const zringsides sides = indexed ? zringsides(poly) : zringsides();
  const pt q{p.x, p.y};
  pt f{};
  return (onboundary(poly, q, &sides) ? 1 : 0) | (nearestwithin(poly, &sides, q, 0.01f, &f) <= 0.01f ? 2 : 0) |
         (inpoly(poly, q, &sides) ? 4 : 0);
}

int lastjoiningregion(zpathlist* list, zcoord_tag s, zcoord_tag e, bool indexed) {
  const zpathlist* found =
      indexed ? zitemsbystart(list).lastjoining({s.x, s.y}, {e.x, e.y}) : lastjoiningwalk(list, {s.x, s.y}, {e.x, e.y});
  int place = 0;
  for (const zpathlist* r = list; r != nullptr; r = r->next, ++place)
    if (r == found) return place;
  return -1;
}

std::vector<int> loopnestingdepths(const std::vector<std::vector<zcoord_tag>>& loops, bool indexed) {
  std::vector<std::vector<pt>> polys;
  for (const std::vector<zcoord_tag>& l : loops) {
    polys.emplace_back();
    for (const zcoord_tag& c : l) polys.back().push_back({c.x, c.y});
  }
  return nestingdepths(polys, indexed);
}
