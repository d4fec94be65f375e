#include "core/mfg/pocketpaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;

zcoord_tag startof(const zitem* i) {
  const zgeomline& g = asline(i)->geom;
  return {g.startx, g.starty};
}
zcoord_tag endof(const zitem* i) {
  const zgeomline& g = asline(i)->geom;
  return {g.endx, g.endy};
}

// Unit tangent at the start (at_end false) or end of a line or arc.
zcoord_tag tangent(const zitem* i, bool atend) {
  const zgeomline& g = asline(i)->geom;
  if (g.radius > 0.0f) {
    const float px = atend ? g.endx : g.startx, py = atend ? g.endy : g.starty;
    const float rx = px - g.centrex, ry = py - g.centrey, l = std::hypot(rx, ry);
    if (l <= 0) return {1, 0};
    const float s = g.sweep >= 0 ? 1.0f : -1.0f;
    return {-ry / l * s, rx / l * s};
  }
  const float dx = g.endx - g.startx, dy = g.endy - g.starty, l = std::hypot(dx, dy);
  return l > 0 ? zcoord_tag{dx / l, dy / l} : zcoord_tag{1, 0};
}

zitem* copyof(const zitem* list) { return list != nullptr ? icopyitemlist_impl(list, nullptr) : nullptr; }

std::vector<zitem*> itemsof(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* i = list; i != nullptr; i = i->next) v.push_back(i);
  return v;
}

bool closedloop(const zitem* list) {
  if (list == nullptr) return false;
  zcoord_tag s, e;
  chainends(list, &s, &e);
  return std::fabs(s.x - e.x) < kSame && std::fabs(s.y - e.y) < kSame;
}

}  // namespace

std::vector<zitem*> closedpocketloops(const zitem* items) {
  std::vector<zitem*> out;
  zholesec* loops = nullptr;
  chainstoloops(false, 0, false, items, &loops);
  clearmsg();
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    if (!closedloop(l->items)) continue;
    out.push_back(copyof(l->items));
  }
  CleanUpHoleSecStruct_impl(&loops);
  return out;
}

namespace {

// The loop offset inwards by d; none when nothing is left.
zitem* inwards(const zitem* loop, float d) {
  const float area = std::fabs(calcchainarea(loop));
  for (const float sign : {1.0f, -1.0f}) {
    zitem* c = copyof(loop);
    offsetclosedchain(sign * d, 0, &c);
    clearmsg();
    if (c != nullptr && closedloop(c) && std::fabs(calcchainarea(c)) < area) return c;
    idelitemlist_impl(&c);
  }
  return nullptr;
}

void markpath(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zlineitem* l = asline(i);
    l->typecode = 109;
    l->pointage = 10;
    l->bridgeset = 0;
    setitembridges(nullptr, i);
  }
}

void appendlist(zitem** list, zitem* more) {
  if (more == nullptr) return;
  if (*list == nullptr) {
    *list = more;
    return;
  }
  zitem* t = *list;
  while (t->next != nullptr) t = t->next;
  t->next = more;
}

}  // namespace

float pocketstep(const zpockettool* tool, float diameter) {
  const float d = std::max(diameter, 0.4f);
  float s = tool != nullptr ? tool->step : 0.0f;
  if (d - s < 0.2f) s = d - 0.2f;
  return s;
}

void addcornerstrokes(zitem* a, zitem* b, float offset, float halfstep, int sense) {
  if (a == nullptr || b == nullptr || a->type != ITEM_LINE || b->type != ITEM_LINE) return;
  const zcoord_tag corner = endof(a), bs = startof(b);
  if (std::fabs(corner.x - bs.x) >= kSame || std::fabs(corner.y - bs.y) >= kSame) return;
  const zcoord_tag u = tangent(a, true), v = tangent(b, false);
  // The corner must turn the way the contour runs: material is left there.
  const float turn = (u.x * v.y - u.y * v.x) * static_cast<float>(sense);
  if (turn < 0.005f) return;
  const float k = std::hypot((u.x + v.x) / 2, (u.y + v.y) / 2);
  if (k < 0.005f) return;
  const float depth = (1.0f / k - 1.0f) * offset + halfstep;
  if (depth < 0.005f) return;
  float dx = u.x - v.x, dy = u.y - v.y;
  const float l = std::hypot(dx, dy);
  if (l <= 0) return;
  dx /= l;
  dy /= l;
  const zcoord_tag tip{corner.x + dx * depth, corner.y + dy * depth};
  zlineitem* in = newlinexy(corner.x, corner.y, tip.x, tip.y);
  zlineitem* out = newlinexy(tip.x, tip.y, corner.x, corner.y);
  out->next = a->next;
  in->next = out;
  a->next = in;
}

namespace {

// The shorter way round the closed boundary from point a to point b, as
// copies running from a to b; none when either point is off the boundary
// or the way is not shorter than the limit.
zitem* boundarylink(const zitem* boundary, zcoord_tag a, zcoord_tag b, float limit) {
  zitem* ring = copyof(boundary);
  zitem* ia = splitchainat(ring, a);
  zitem* ib = ia != nullptr ? splitchainat(ring, b) : nullptr;
  // Splitting at b may have cut the item that ended at a: find it again.
  if (ib != nullptr) ia = splitchainat(ring, a);
  clearmsg();
  zitem* out = nullptr;
  // One closed ring only: a region with holes has no single way round.
  bool ring1 = ring != nullptr;
  for (zitem* i = ring; i != nullptr && ring1; i = i->next) {
    const zcoord_tag e = endof(i), s2 = startof(i->next != nullptr ? i->next : ring);
    ring1 = std::fabs(e.x - s2.x) < 0.01f && std::fabs(e.y - s2.y) < 0.01f;
  }
  if (ring1 && ia != nullptr && ib != nullptr && ia != ib) {
    std::vector<zitem*> items;
    for (zitem* i = ring; i != nullptr; i = i->next) items.push_back(i);
    const auto at = [&](zitem* x) { return static_cast<size_t>(std::find(items.begin(), items.end(), x) - items.begin()); };
    const size_t n = items.size(), pa = at(ia), pb = at(ib);
    // Forward: the items after a's up to b's; backward: the rest, reversed.
    float forward = 0, total = 0;
    for (size_t k = 0; k < n; ++k) total += asline(items[k])->geom.length;
    for (size_t k = (pa + 1) % n; k != (pb + 1) % n; k = (k + 1) % n) forward += asline(items[k])->geom.length;
    const bool ahead = forward <= total - forward;
    if (std::min(forward, total - forward) < limit) {
      if (ahead) {
        for (size_t k = (pa + 1) % n; k != (pb + 1) % n; k = (k + 1) % n) appendlist(&out, icopyitem_impl(items[k]));
      } else {
        for (size_t k = (pb + 1) % n; k != (pa + 1) % n; k = (k + 1) % n) appendlist(&out, icopyitem_impl(items[k]));
        reverseitemlist(&out);
      }
    }
  }
  idelitemlist_impl(&ring);
  return out;
}

}  // namespace

zitem* zigzagfill(const zpockettool* tool, const zitem* region, float diameter, float step) {
  if (region == nullptr) return nullptr;
  const int code = tool != nullptr ? tool->direction : 0;
  const float degrees = code == 0 ? 270.0f : code == 1 ? 90.0f : code == 2 ? 0.0f : 180.0f;
  const float angle = degrees * static_cast<float>(std::numbers::pi) / 180.0f;
  zitem* shape = copyof(region);
  // Strokes run along x in the turned region.
  rotatelistorigin(shape, -angle);
  zsize_tag box{};
  itemlistextent(shape, &box);
  const float pitch = diameter - step;
  struct zstroke {
    zcoord_tag a, b;
  };
  std::vector<zstroke> strokes;
  if (pitch > 0.005f) {
    for (int k = 1; box.ymin + k * pitch < box.ymax; ++k) {
      const float y = box.ymin + k * pitch;
      zitem* line = newlinexy(box.xmin - 1, y, box.xmax + 1, y);
      clipitemsbyregions(shape, true, false, &line);
      clearmsg();
      for (zitem* p = line; p != nullptr; p = p->next)
        if (p->type == ITEM_LINE) {
          zcoord_tag s = startof(p), e = endof(p);
          if (s.x > e.x) std::swap(s, e);
          if (e.x - s.x > kSame) strokes.push_back({s, e});
        }
      idelitemlist_impl(&line);
    }
  }
  // Columns: a stroke goes under the first column whose last stroke it
  // overlaps in x and lies close below.
  std::vector<std::vector<zstroke>> columns;
  for (const zstroke& s : strokes) {
    bool placed = false;
    for (auto& c : columns) {
      const zstroke& last = c.back();
      if (s.a.x < last.b.x && last.a.x < s.b.x && std::fabs(s.a.y - last.a.y) < 3 * diameter &&
          s.a.y > last.a.y) {
        c.push_back(s);
        placed = true;
        break;
      }
    }
    if (!placed) columns.push_back({s});
  }
  zitem* out = nullptr;
  for (const auto& c : columns) {
    zcoord_tag at{};
    for (size_t i = 0; i < c.size(); ++i) {
      zcoord_tag from = c[i].a, to = c[i].b;
      if (i % 2 == 1) std::swap(from, to);
      // Neighbouring strokes of a column are joined along the boundary when
      // that way is short; otherwise the tool lifts there.
      if (i > 0) appendlist(&out, boundarylink(shape, at, from, 3 * diameter));
      appendlist(&out, newlinexy(from.x, from.y, to.x, to.y));
      at = to;
    }
  }
  idelitemlist_impl(&shape);
  rotatelistorigin(out, angle);
  return out;
}

zitem* makepocketpaths(const zpockettool* tool, zitem* channels, float diameter, float offset) {
  const float d = std::max(diameter, 0.4f);
  const float s = pocketstep(tool, d);
  std::vector<zitem*> loops = closedpocketloops(channels);
  idelitemlist_impl(&channels);
  zitem* paths = nullptr;
  for (zitem* loop : loops) {
    zitem* previous = loop;
    zitem* first = inwards(previous, offset);
    if (first == nullptr) {
      idelitemlist_impl(&loop);
      continue;
    }
    // Pass 1 with its corner strokes.
    zitem* pass1 = copyof(first);
    const int sense = calcchainarea(pass1) >= 0 ? 1 : -1;
    std::vector<zitem*> items = itemsof(pass1);
    for (size_t i = 0; i < items.size(); ++i) {
      zitem* a = items[i];
      zitem* b = items[(i + 1) % items.size()];
      // The last item's strokes, into the corner it makes with the first,
      // go after it at the end of the list.
      addcornerstrokes(a, b, offset, s / 2, sense);
    }
    clipitemsbyregions(previous, true, false, &pass1);
    clearmsg();
    appendlist(&paths, pass1);
    zitem* second = inwards(first, d / 2);
    if (second != nullptr) {
      zitem* pass2 = copyof(second);
      clipitemsbyregions(first, true, false, &pass2);
      clearmsg();
      appendlist(&paths, pass2);
      appendlist(&paths, zigzagfill(tool, second, d, s));
      idelitemlist_impl(&second);
    }
    idelitemlist_impl(&first);
    idelitemlist_impl(&loop);
  }
  markpath(paths);
  return paths;
}
