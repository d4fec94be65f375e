#include "3d/edit/outlinefill.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chainhelpers.h"
#include "core/geom/geomtypes.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kOnLine = 0.005f;
constexpr float kCloseGap = 0.015f;
// A notch cut out of more items than this is no notch of a tool outline.
constexpr size_t kMostNotchItems = 64;

bool straight(const zitem* i) { return i->type == ITEM_LINE && asline(i)->geom.sweep == 0.0f; }

zcoord_tag startof(const zitem* i) {
  zcoord_tag s{}, e{};
  itemends(i, &s, &e);
  return s;
}
zcoord_tag endof(const zitem* i) {
  zcoord_tag s{}, e{};
  itemends(i, &s, &e);
  return e;
}

double dist(zcoord_tag a, zcoord_tag b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

// Distance of the point from the infinite line through the item's ends.
double fromline(const zitem* line, zcoord_tag p) {
  const zcoord_tag a = startof(line), b = endof(line);
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = std::hypot(dx, dy);
  if (!(len > 0.0)) return dist(a, p);
  return std::fabs((double(p.x) - a.x) * dy - (double(p.y) - a.y) * dx) / len;
}

// Distance of the point from the segment a-b.
double fromsegment(zcoord_tag a, zcoord_tag b, zcoord_tag p) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, l2 = dx * dx + dy * dy;
  double t = l2 > 0.0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// The two straight items run the same way.
bool samesense(const zitem* p, const zitem* q) {
  const zcoord_tag a = startof(p), b = endof(p), c = startof(q), d = endof(q);
  return (double(b.x) - a.x) * (double(d.x) - c.x) + (double(b.y) - a.y) * (double(d.y) - c.y) > 0.0;
}

// Where the two straight items cross, both within their lengths.
bool crossing(const zitem* p, const zitem* q, zcoord_tag* at) {
  const zcoord_tag a = startof(p), b = endof(p), c = startof(q), d = endof(q);
  const double rx = double(b.x) - a.x, ry = double(b.y) - a.y, sx = double(d.x) - c.x, sy = double(d.y) - c.y;
  const double den = rx * sy - ry * sx;
  if (!(std::fabs(den) >= 1e-12)) return false;
  const double t = ((double(c.x) - a.x) * sy - (double(c.y) - a.y) * sx) / den;
  const double u = ((double(c.x) - a.x) * ry - (double(c.y) - a.y) * rx) / den;
  if (!(t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0)) return false;
  *at = {static_cast<float>(a.x + t * rx), static_cast<float>(a.y + t * ry)};
  return true;
}

zitem* lineof(zcoord_tag p, zcoord_tag q, const zitem* like) {
  zlineitem* l = newlineitem(&p, &q);
  l->typecode = asline(like)->typecode;
  return l;
}

std::vector<zitem*> itemsof(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* i = list; i != nullptr; i = i->next) v.push_back(i);
  return v;
}

// The list started at its longest item, the items before it going last.
void startatlongest(zitem** list) {
  zitem* longest = longestitem(*list);
  if (longest == nullptr || longest == *list) return;
  zitem* before = *list;
  while (before->next != longest) before = before->next;
  zitem* tail = longest;
  while (tail->next != nullptr) tail = tail->next;
  before->next = nullptr;
  tail->next = *list;
  *list = longest;
}

// The points of the part cut out between items a and b that must lie inside
// the joined outline: the middles and inner ends of the items between, those
// on the join itself left out.
std::vector<zcoord_tag> cutpoints(const std::vector<zitem*>& v, size_t a, size_t b, zcoord_tag from, zcoord_tag to) {
  std::vector<zcoord_tag> pts;
  auto add = [&](zcoord_tag p) {
    if (fromsegment(from, to, p) > kOnLine) pts.push_back(p);
  };
  for (size_t k = a + 1; k < b; ++k) {
    zcoord_tag m{};
    igetmidpt_impl(v[k], &m);
    add(m);
    if (k + 1 < b) add(endof(v[k]));
  }
  if (from.x != endof(v[a]).x || from.y != endof(v[a]).y) add(endof(v[a]));
  if (to.x != startof(v[b]).x || to.y != startof(v[b]).y) add(startof(v[b]));
  return pts;
}

bool allinside(const zitem* outline, const std::vector<zcoord_tag>& pts) {
  if (pts.empty()) return false;
  for (const zcoord_tag& p : pts)
    if (!pointinsidechain(outline, p)) return false;
  return true;
}

// One notch no wider than w filled; false when none is found.
bool fillone(zitem** list, float w) {
  const std::vector<zitem*> v = itemsof(*list);
  const size_t n = v.size();
  for (size_t a = 0; a < n; ++a) {
    if (!straight(v[a])) continue;
    for (size_t b = a + 2; b < n && b - a - 1 <= kMostNotchItems; ++b) {
      if (!straight(v[b])) continue;
      const zcoord_tag ea = endof(v[a]), sb = startof(v[b]);
      if (!(dist(ea, sb) <= w)) continue;
      zitem* before = a > 0 ? v[a - 1] : nullptr;
      zitem* after = v[b]->next;
      if (fromline(v[a], startof(v[b])) < kOnLine && fromline(v[a], endof(v[b])) < kOnLine &&
          samesense(v[a], v[b])) {
        // Two pieces of one edge: the join runs along it.
        zitem* join = lineof(ea, sb, v[a]);
        v[a]->next = join;
        join->next = v[b];
        if (allinside(*list, cutpoints(v, a, b, ea, sb))) {
          for (size_t k = a + 1; k < b; ++k) {
            zitem* gone = v[k];
            gone->next = nullptr;
            ideleteitem_impl(&gone);
          }
          return true;
        }
        v[a]->next = v[a + 1];
        ideleteitem_impl(&join);
        continue;
      }
      zcoord_tag at{};
      if (!crossing(v[a], v[b], &at) || !(dist(at, ea) <= w)) continue;
      // The later edge comes back across this one: both end at the crossing.
      zitem* first = lineof(startof(v[a]), at, v[a]);
      zitem* second = lineof(at, endof(v[b]), v[b]);
      first->next = second;
      second->next = after;
      if (before != nullptr) before->next = first;
      else *list = first;
      if (allinside(*list, cutpoints(v, a, b, at, at))) {
        for (size_t k = a; k <= b; ++k) {
          zitem* gone = v[k];
          gone->next = nullptr;
          ideleteitem_impl(&gone);
        }
        return true;
      }
      if (before != nullptr) before->next = v[a];
      else *list = v[a];
      second->next = nullptr;
      idelitemlist_impl(&first);
    }
  }
  return false;
}

}  // namespace

int notchwidths(float extentsum, float widths[6]) {
  static const float all[6] = {6, 10, 16, 25, 40, 65};
  int n = 0;
  for (int k = 0; k < 6; ++k) {
    if (k >= 4 && !(all[k] <= 0.06f * extentsum)) break;
    widths[n++] = all[k];
  }
  return n;
}

int fillnotches(zitem** list) {
  if (list == nullptr || *list == nullptr) return 0;
  mergeandclose(list, kCloseGap, 0);
  if (*list == nullptr) return 0;
  startatlongest(list);
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (const zitem* i = *list; i != nullptr; i = i->next)
    for (const zcoord_tag& p : {startof(i), endof(i)}) {
      lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
      lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
    }
  float widths[6];
  const int count = notchwidths((hi[0] - lo[0]) + (hi[1] - lo[1]), widths);
  int filled = 0;
  for (int k = 0; k < count; ++k)
    while (fillone(list, widths[k])) ++filled;
  return filled;
}
