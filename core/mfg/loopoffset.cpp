// Loop by loop offset: every closed run of the items is offset item by item
// to the same side with round or mitred convex corners, and the offsets of
// all loops are combined into clean loops.
#include <cmath>
#include <vector>

#include "core/geom/mergechains.h"
#include "core/geom/simplifychain.h"
#include "core/geom/offsets.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsetcleanup.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/ruleitems.h"

namespace {

constexpr float kTol = 0.005f;

const zgeomline& geomof(const zitem* i) { return asline(i)->geom; }
zgeomline& geomof(zitem* i) { return asline(i)->geom; }
zcoord_tag gstart(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag gend(const zgeomline& g) { return {g.endx, g.endy}; }

bool sameperaxis(zcoord_tag a, zcoord_tag b) {
  return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol;
}

float hyp(float x, float y) { return static_cast<float>(std::sqrt(double(x) * x + double(y) * y)); }

// The unit normal to the right of the direction of travel.
zcoord_tag rightnormal(const zgeomline& g, bool atend) {
  if (g.radius < 0.0f) {
    const float len = hyp(g.endx - g.startx, g.endy - g.starty);
    if (len <= 0.0f) return {0.0f, 0.0f};
    return {(g.endy - g.starty) / len, (g.startx - g.endx) / len};
  }
  const zcoord_tag p = atend ? gend(g) : gstart(g);
  zcoord_tag n{(p.x - g.centrex) / g.radius, (p.y - g.centrey) / g.radius};
  if (g.sweep <= 0.0f) n = {-n.x, -n.y};
  return n;
}

zcoord_tag tangentof(zcoord_tag normal) { return {-normal.y, normal.x}; }

void makestraight(zgeomline& g, zcoord_tag p, zcoord_tag q) {
  g.radius = -1.0f;
  g.sweep = 0.0f;
  g.startx = p.x;
  g.starty = p.y;
  g.endx = q.x;
  g.endy = q.y;
  g.centrex = 0.5f * (p.x + q.x);
  g.centrey = 0.5f * (p.y + q.y);
  g.length = hyp(q.x - p.x, q.y - p.y);
}

zitem* cornercopy(const zitem* from) {
  zitem* c = icopyitem_impl(from);
  c->next = nullptr;
  setitembridges(nullptr, c);
  return c;
}

// Every field a number of sane size.
bool usablegeom(const zgeomline& g) {
  const float v[] = {g.length, g.radius, g.startx, g.starty, g.endx, g.endy, g.centrex, g.centrey, g.sweep};
  for (float f : v)
    if (!std::isfinite(f) || std::fabs(f) > 1e12f) return false;
  return true;
}

struct zloopiece {
  zitem* item;
  bool corner;
};

// A corner item takes the rule type and pointage of a neighbour that
// continues it smoothly (the earlier when strictly longer); with none it
// keeps its own item's.
void retypecorners(std::vector<zloopiece>& ring) {
  const size_t n = ring.size();
  if (n < 2) return;
  auto smooth = [](const zitem* a, const zitem* b) {
    const zgeomline& ga = geomof(a);
    const zgeomline& gb = geomof(b);
    if (!sameperaxis(gend(ga), gstart(gb))) return false;
    const zcoord_tag ta = tangentof(rightnormal(ga, true)), tb = tangentof(rightnormal(gb, false));
    return ta.x * tb.x + ta.y * tb.y > 0.995f;
  };
  std::vector<zlineitem*> from(n, nullptr);
  for (size_t k = 0; k < n; ++k) {
    if (!ring[k].corner) continue;
    const zloopiece& before = ring[(k + n - 1) % n];
    const zloopiece& after = ring[(k + 1) % n];
    const bool b = !before.corner && smooth(before.item, ring[k].item);
    const bool a = !after.corner && smooth(ring[k].item, after.item);
    if (b && a) from[k] = geomof(before.item).length > geomof(after.item).length ? asline(before.item) : asline(after.item);
    else if (b) from[k] = asline(before.item);
    else if (a) from[k] = asline(after.item);
  }
  for (size_t k = 0; k < n; ++k) {
    if (from[k] == nullptr) continue;
    asline(ring[k].item)->typecode = from[k]->typecode;
    asline(ring[k].item)->pointage = from[k]->pointage;
  }
}

// The offset pieces of one closed loop with its convex corners.
std::vector<zloopiece> offsetoneloop(const std::vector<zitem*>& loop, bool sharp, float d) {
  std::vector<zloopiece> pieces;
  const zitem* prev = loop.back();
  zcoord_tag prevnormal = rightnormal(geomof(prev), true);
  zcoord_tag prevend{geomof(prev).endx + d * prevnormal.x, geomof(prev).endy + d * prevnormal.y};
  bool prevempty = false;
  for (zitem* item : loop) {
    const zgeomline& g = geomof(item);
    const zcoord_tag normal = rightnormal(g, false);
    const float cross = prevnormal.x * normal.y - prevnormal.y * normal.x;
    const float dot = prevnormal.x * normal.x + prevnormal.y * normal.y;
    const float s = cross * d;
    bool convex = false;
    bool gap = prevempty;
    auto reversal = [&]() {
      // Which side the earlier leg lies on decides whether the turn back is
      // a convex cap.
      const zgeomline& pg = geomof(prev);
      zcoord_tag q;
      if (pg.radius > 0) {
        const double a = pg.sweep * 0.25;
        const double dx = pg.startx - pg.centrex, dy = pg.starty - pg.centrey;
        q = {static_cast<float>(pg.centrex + std::cos(a) * dx - std::sin(a) * dy),
             static_cast<float>(pg.centrey + std::sin(a) * dx + std::cos(a) * dy)};
      } else {
        q = {pg.startx + 0.25f * (pg.endx - pg.startx), pg.starty + 0.25f * (pg.endy - pg.starty)};
      }
      zcoord_tag near;
      float pos, sd;
      iprojpoint_impl(q, &g, &near, &pos, &sd);
      if (g.radius > 0 && g.sweep > 0) sd = -sd;
      if ((sd > 0) != (d > 0)) {
        convex = false;
        gap = true;
      }
    };
    if (s < -kTol) {
      gap = true;
    } else if (s > kTol) {
      convex = true;
      if (dot < -0.99f) reversal();
    } else if (dot < -0.5f) {
      convex = true;
      if (dot < -0.99f) reversal();
    }
    zitem* off = nullptr;
    zcoord_tag ostart, oend;
    offsetitem(item, d, 0, kTol, &off, &ostart, &oend);
    (void)gap;
    if (convex && !sameperaxis(prevend, ostart)) {
      float angle = (std::fabs(dot) + std::fabs(cross) < 1e-6f) ? HALFPI_F : std::atan2(cross, dot);
      if (angle < 0) angle += TWOPI_F;
      if (d <= 0 && angle > 0) angle -= TWOPI_F;
      const zcoord_tag vertex = gstart(g);
      if (!sharp) {
        zitem* arc = cornercopy(item);
        zgeomline& a = geomof(arc);
        a.radius = std::fabs(d);
        a.startx = prevend.x;
        a.starty = prevend.y;
        a.endx = ostart.x;
        a.endy = ostart.y;
        a.centrex = vertex.x;
        a.centrey = vertex.y;
        a.sweep = angle;
        a.length = std::fabs(angle) * std::fabs(d);
        pieces.push_back({arc, true});
      } else {
        const float h = 0.5f * angle;
        float t = std::tan(h);
        if (std::fabs(std::cos(h)) < 0.1f || std::fabs(t) > 2.0f) t = 2.0f;
        const float m = std::fabs(t * d);
        const zcoord_tag pt = tangentof(prevnormal), ct = tangentof(normal);
        const zcoord_tag p1{prevend.x + m * pt.x, prevend.y + m * pt.y};
        zcoord_tag p2{ostart.x - m * ct.x, ostart.y - m * ct.y};
        const bool bevel = hyp(p1.x - p2.x, p1.y - p2.y) > kTol;
        if (!bevel) p2 = p1;
        zitem* m1 = cornercopy(item);
        makestraight(geomof(m1), prevend, p1);
        pieces.push_back({m1, true});
        if (bevel) {
          zitem* b = cornercopy(item);
          makestraight(geomof(b), p1, p2);
          pieces.push_back({b, true});
        }
        zitem* m2 = cornercopy(item);
        makestraight(geomof(m2), p2, ostart);
        pieces.push_back({m2, true});
      }
    } else if (!pieces.empty() && off != nullptr && !sameperaxis(prevend, ostart) && !gap) {
      // A small step between offsets that meet tangentially.
      zitem* step = cornercopy(item);
      makestraight(geomof(step), prevend, ostart);
      pieces.push_back({step, false});
    }
    if (off != nullptr) pieces.push_back({off, false});
    prevempty = off == nullptr;
    prev = item;
    prevnormal = rightnormal(g, true);
    prevend = oend;
  }
  retypecorners(pieces);
  return pieces;
}

}  // namespace

void offsetloops(int countermode, int sharpcorners, float d, const zitem* items, zitem** result) {
  *result = nullptr;
  if (countermode != 0) {
    setmsg("NOTIMP");
    return;
  }
  if (items == nullptr) return;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type != ITEM_LINE) return;
  // Closed runs of connected items, from copies.
  zitem* copy = icopyitemlist_impl(items, nullptr);
  std::vector<std::vector<zitem*>> loops;
  std::vector<zitem*> open;
  std::vector<zitem*> run;
  auto endrun = [&](bool closed) {
    if (closed) loops.push_back(run);
    else open.insert(open.end(), run.begin(), run.end());
    run.clear();
  };
  for (zitem* i = copy; i != nullptr;) {
    zitem* nx = i->next;
    i->next = nullptr;
    if (!usablegeom(geomof(i))) {
      open.push_back(i);
      i = nx;
      continue;
    }
    if (geomof(i).length < kTol && run.empty()) {
      open.push_back(i);
      i = nx;
      continue;
    }
    run.push_back(i);
    const zcoord_tag e = gend(geomof(i));
    if (sameperaxis(e, gstart(geomof(run.front())))) endrun(true);
    else if (nx == nullptr || !sameperaxis(gstart(geomof(nx)), e)) endrun(false);
    i = nx;
  }
  if (!run.empty()) endrun(false);
  std::vector<std::vector<zitem*>> groups;
  std::vector<uint8_t> closed, orientation;
  std::vector<const zitem*> source;
  for (std::vector<zitem*>& loop : loops) {
    // Items that vanish give no offset and no corner.
    std::vector<zitem*> usable;
    for (zitem* i : loop)
      if (geomof(i).length >= kTol) usable.push_back(i);
    if (usable.empty()) continue;
    std::vector<zloopiece> pieces = offsetoneloop(usable, sharpcorners != 0, d);
    std::vector<zitem*> g;
    for (zloopiece& p : pieces) g.push_back(p.item);
    if (g.empty()) continue;
    for (const zitem* i : usable) source.push_back(i);
    groups.push_back(std::move(g));
    closed.push_back(1);
    orientation.push_back(1);
  }
  if (!groups.empty()) cleanoffsetitems(groups, closed, orientation, source, true, d, result);
  for (std::vector<zitem*>& loop : loops)
    for (zitem*& i : loop) ideleteitem_impl(&i);
  for (zitem*& i : open) ideleteitem_impl(&i);
  if (*result != nullptr) {
    int count = 0;
    deleteshortitems(result, &count, kTol);
    if (*result != nullptr) simplifychain(*result, kTol);
  }
}
