/*
 * Fills a face's region record in steps that build on each other. The second list's nodes are
 * numbered, then merged where a long outline line runs past one of them along another; only after
 * that do the first list's nodes, the triangles and the outline items copy those numbers, so the
 * order must stay. Nodes are picked by distance to their item chains, and triangles first by a
 * winding test. The outline items are last divided into runs that end wherever a break code is
 * set.
 */
#include "core/fold/triangleregions.h"

#include <cmath>

#include "core/fold/displaydata.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"

namespace {

constexpr float kTouch = 0.005f;

// The box starts inverted, so one built from no items holds no point, and the first point added
// sets all four sides.
struct box {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool holds(zcoord_tag p, float grow) const {
    return p.x >= x0 - grow && p.x <= x1 + grow && p.y >= y0 - grow && p.y <= y1 + grow;
  }
};

box extentof(const zitem* items) {
  box b;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{};
    itemstartpt(i, &s);
    itemendpt(i, &e);
    for (const zcoord_tag& p : {s, e}) {
      b.x0 = std::fmin(b.x0, p.x);
      b.y0 = std::fmin(b.y0, p.y);
      b.x1 = std::fmax(b.x1, p.x);
      b.y1 = std::fmax(b.y1, p.y);
    }
  }
  return b;
}

// The distance of the point from the item alone.
float itemdistance(zitem* i, zcoord_tag p) {
  // Unlinked for the call, so the distance routine sees a chain of one item. The link must go back
  // before returning, or the rest of the list is lost.
  zitem* rest = i->next;
  i->next = nullptr;
  const float d = idistfromlines_impl(p, i);
  i->next = rest;
  return d;
}

float nodedistance(const zregionnode* n, zcoord_tag p) {
  // A node without items lies at 1e30, which the callers' strict comparisons do not accept as
  // nearest.
  return n->items != nullptr ? idistfromlines_impl(p, n->items) : 1e30f;
}

// The winding of the outline's item starts round the point: inside or on.
bool nodeholds(const zregionnode* n, zcoord_tag p) {
  if (n->items == nullptr) return false;
  // Points on the boundary are settled first, because the angles below jump when the point lies on
  // the outline.
  if (idistfromlines_impl(p, n->items) <= kTouch) return true;
  double wind = 0.0;
  for (const zitem* i = n->items; i != nullptr; i = i->next) {
    const zcoord_tag a = itemstartpoint(i);
    const zcoord_tag b = itemstartpoint(i->next != nullptr ? i->next : n->items);
    // Each turn is brought between -pi and pi. The turns then add up to about 2 pi either way for
    // a point inside and about 0 for one outside, so the direction of the outline does not matter.
    double d = std::atan2(b.y - p.y, b.x - p.x) - std::atan2(a.y - p.y, a.x - p.x);
    while (d > M_PI) d -= 2 * M_PI;
    while (d < -M_PI) d += 2 * M_PI;
    wind += d;
  }
  return std::fabs(wind) > M_PI;
}

zcoord_tag middle(const zitem* i) {
  zcoord_tag s{}, e{};
  itemstartpt(i, &s);
  itemendpt(i, &e);
  return {(s.x + e.x) * 0.5f, (s.y + e.y) * 0.5f};
}

// The unit direction from start to end (the chord for curved items).
zcoord_tag direction(const zitem* i) {
  zcoord_tag s{}, e{};
  itemstartpt(i, &s);
  itemendpt(i, &e);
  const float l = std::hypot(e.x - s.x, e.y - s.y);
  // An item without chord length gets the zero vector. Its dot products are 0, so it fails the
  // parallel test for merging and counts as a sharp break in the outline.
  return l > 0.0f ? zcoord_tag{(e.x - s.x) / l, (e.y - s.y) / l} : zcoord_tag{0.0f, 0.0f};
}

// The node of the list nearest the point: among those whose extent (grown)
// holds it when any does, else among all; none past the limit.
const zregionnode* nearestnode(const zregionnode* list, zcoord_tag p, float grow, float limit, float* distance) {
  const zregionnode* best = nullptr;
  float bestd = limit;
  for (int pass = 0; pass < 2 && best == nullptr; ++pass)
    for (const zregionnode* n = list; n != nullptr; n = n->next) {
      if (pass == 0 && !extentof(n->items).holds(p, grow)) continue;
      const float d = nodedistance(n, p);
      if (d < bestd) {
        bestd = d;
        best = n;
      }
    }
  if (distance != nullptr) *distance = bestd;
  return best;
}

bool touching(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kTouch && std::fabs(a.y - b.y) <= kTouch; }

}  // namespace

void triangleregions(const zfacemesh* mesh, zmeshregions* r) {
  if (r == nullptr || !r->triangles.empty()) return;
  zregionnode* regions = r->lists[1];
  int32_t count = 0;
  for (zregionnode* n = regions; n != nullptr; n = n->next) n->region = count++;
  // Counted before merging. Merged regions share a number and the rest are not renumbered, so this
  // bounds the numbers rather than counting the distinct ones.
  r->nregions = count;
  // Regions meeting along a long outline item become one.
  for (zitem* i = r->outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zcoord_tag m = middle(i);
    float d = 0.0f;
    const zregionnode* home = nearestnode(regions, m, kTouch, 10.0f, &d);
    if (home == nullptr) continue;
    zitem* line = nullptr;
    float ld = 1e30f;
    for (zitem* k = home->items; k != nullptr; k = k->next) {
      const float kd = itemdistance(k, m);
      if (kd < ld) {
        ld = kd;
        line = k;
      }
    }
    if (line == nullptr) continue;
    const zcoord_tag u = direction(i), v = direction(line);
    const float li = itemlength(i);
    // Only a near parallel line, within about 2.5 degrees, that is clearly longer than the
    // region's own edge can reach into a neighbour. For example, an outline line from 0 to 100
    // over a home edge from 0 to 60 also covers a neighbour's edge from 60 to 100, and that
    // neighbour takes home's number.
    if (!(std::fabs(u.x * v.x + u.y * v.y) > 0.999f) || !(li > itemlength(line) + 0.1f)) continue;
    zcoord_tag s{}, e{};
    itemstartpt(i, &s);
    itemendpt(i, &e);
    if (!(nodedistance(home, s) > 0.5f || nodedistance(home, e) > 0.5f)) continue;
    // Along the item: across it within the distance, along it within its
    // length.
    const auto along = [&](zcoord_tag p) {
      const float t = (p.x - s.x) * u.x + (p.y - s.y) * u.y;
      const float a = std::fabs((p.x - s.x) * u.y - (p.y - s.y) * u.x);
      return a <= d + kTouch && t >= -kTouch && t <= li + kTouch;
    };
    for (zregionnode* n = regions; n != nullptr; n = n->next) {
      if (n == home) continue;
      for (const zitem* k = n->items; k != nullptr; k = k->next) {
        zcoord_tag ks{}, ke{};
        itemstartpt(k, &ks);
        itemendpt(k, &ke);
        if (along(ks) && along(ke)) {
          n->region = home->region;
          break;
        }
      }
    }
  }
  // The first list's nodes take the number of the region they lie in.
  for (zregionnode* n = r->lists[0]; n != nullptr; n = n->next) {
    n->region = 0;
    if (n->items == nullptr) continue;
    zcoord_tag p{};
    // A failed search shows only in the message state. If that was already not ok before the call,
    // the point is taken as found and the earlier state is left alone; otherwise it is cleared
    // afterwards.
    const bool clean = msgok();
    findinsidepointchain(n->items, &p);
    const bool found = !clean || msgok();
    if (clean) clearmsg();
    if (!found) continue;
    const zregionnode* h = nearestnode(regions, p, 0.0f, 1e30f, nullptr);
    if (h != nullptr) n->region = h->region;
  }
  // Every triangle by its centroid: the last region holding it, else the
  // nearest.
  const int nt = mesh != nullptr && mesh->triangles != nullptr && mesh->points != nullptr ? mesh->ntriangles : 0;
  r->triangles.assign(static_cast<size_t>(nt), 0);
  for (int t = 0; t < nt; ++t) {
    zcoord_tag c{0.0f, 0.0f};
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      const int v = mesh->triangles[3 * t + k];
      // A triangle with a point index out of range is skipped and keeps region 0.
      if (v < 0 || v >= mesh->npoints) valid = false;
      if (!valid) break;
      c.x += mesh->points[2 * v] / 3.0f;
      c.y += mesh->points[2 * v + 1] / 3.0f;
    }
    if (!valid) continue;
    const zregionnode* holder = nullptr;
    const zregionnode* nearest = nullptr;
    float nd = 1e30f;
    // The first list is walked last, so where outlines of both lists hold the centroid, the first
    // list's node decides.
    for (const zregionnode* list : {r->lists[1], r->lists[0]})
      for (const zregionnode* n = list; n != nullptr; n = n->next) {
        if (nodeholds(n, c)) holder = n;
        const float d = nodedistance(n, c);
        if (d < nd) {
          nd = d;
          nearest = n;
        }
      }
    if (holder == nullptr) holder = nearest;
    if (holder != nullptr) r->triangles[static_cast<size_t>(t)] = static_cast<int16_t>(holder->region);
  }
  // The outline items, and where their runs break.
  std::vector<zitem*> items;
  for (zitem* i = r->outline; i != nullptr; i = i->next) items.push_back(i);
  const size_t ni = items.size();
  r->itemregion.assign(ni, 0);
  r->itemrun.assign(ni, 0);
  r->itembreak.assign(ni, 0);
  for (size_t k = 0; k < ni; ++k) {
    const zregionnode* h = nearestnode(regions, middle(items[k]), kTouch, 1e30f, nullptr);
    if (h != nullptr) r->itemregion[k] = static_cast<int16_t>(h->region);
  }
  int32_t breaks = 0;
  for (size_t k = 0; k < ni; ++k) {
    zcoord_tag end{};
    itemendpt(items[k], &end);
    // The following item in the list is tried first, wrapping from the last to the first. Only if
    // it does not start where this one ends are the others searched.
    size_t next = (k + 1) % ni;
    bool searched = false;
    if (!touching(end, itemstartpoint(items[next]))) {
      searched = true;
      next = ni;
      for (size_t j = 0; j < ni && next == ni; ++j)
        if (j != k && touching(end, itemstartpoint(items[j]))) next = j;
    }
    uint8_t code;
    if (next == ni) {
      code = 1;
    } else {
      const zcoord_tag a = direction(items[k]), b = direction(items[next]);
      // A dot product below 0.9 is a turn of more than about 26 degrees between the chords.
      if (a.x * b.x + a.y * b.y < 0.9f) code = 1;
      else if (r->itemregion[k] == r->itemregion[next]) code = searched ? 3 : 0;
      else code = 2;
    }
    r->itembreak[k] = code;
    if (code != 0) ++breaks;
  }
  r->nruns = breaks;
  int32_t running = 0;
  for (size_t k = 0; k < ni; ++k) {
    // The modulo joins the items after the last break to run 0, since the outline closes on
    // itself. Five items with breaks after the second and fourth get runs 0, 0, 1, 1, 0.
    r->itemrun[k] = static_cast<int16_t>(breaks > 0 ? running % breaks : 0);
    if (r->itembreak[k] != 0) ++running;
  }
}
