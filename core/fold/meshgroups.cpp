#include "core/fold/meshgroups.h"

#include <cmath>
#include <cstring>

#include "core/fold/edgefolds.h"
#include "core/fold/pointtree.h"
#include "core/fold/rangefault.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/model/item.h"

namespace {

void cleared(zmeshgroup* g) {
  std::memset(g, 0, sizeof *g);
  for (int32_t& p : g->points) p = -1;
  g->partner = -1;
  g->fold = g->fold2 = -1;
}

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The clearance of a rule-105 point item: its neighbours' spacing, the room
// to the nearest cut of the outline and its own length, whichever is least.
float clearance(const zitem* before, const zitem* item, const zitem* after, const zitem* outline) {
  const zcoord_tag s = itemstart(item);
  const zcoord_tag a = itemstart(before != nullptr ? before : item);
  const zcoord_tag b = itemstart(after != nullptr ? after : item);
  // A lone item has no neighbour spacing: its own start twice is no room.
  float best = dist(a, b) > 0.0f ? dist(a, b) : 1e10f;
  const zcoord_tag t = starttangent(item);
  float cut = 1e10f;
  for (const zitem* o = outline; o != nullptr; o = o->next) {
    const int r = itemrule(o);
    if ((r != 1 && r != 261) || o->type != ITEM_LINE) continue;
    zcoord_tag n{0, 0};
    float pos = 0.0f, d = 0.0f;
    if (!projpointitem(s, o, &n, &pos, &d)) continue;
    d = std::fabs(d);
    const float along = std::fabs((n.x - s.x) * t.x + (n.y - s.y) * t.y);
    if (d > 0.05f && along > 0.05f && d < cut) cut = d;
  }
  if (cut < 1e10f) best = std::fmin(best, 1.3f * cut);
  return std::fmin(best, 3.8f * itemlength(item));
}

}  // namespace

void makeslitgroups(const zitemlistnode* slits, zpointtree* index, int32_t first, zmeshgroup* groups,
                    int32_t* pointgroups) {
  int32_t g = first;
  int k = 0;
  for (const zitemlistnode* s = slits; s != nullptr; s = s->next, ++g, ++k) {
    zmeshgroup* r = &groups[k];
    cleared(r);
    float total = 0.0f;
    for (const zitem* it = s->items; it != nullptr; it = it->next) total += itemlength(it);
    r->measure = total;
    r->rule = itemrule(s->items);
    zcoord_tag pts[6];
    const zitem* it = s->items;
    limitcheck(it != nullptr, "slitg");
    pts[0] = itemstart(it);
    for (int j = 1; j <= 5; ++j) {
      limitcheck(it != nullptr, "slitg");
      pts[j] = itemend(it);
      if (j == 2) {
        r->ref[0] = pts[2].x, r->ref[1] = pts[2].y;
        const zcoord_tag t = starttangent(it);
        r->dir[0] = t.x, r->dir[1] = t.y;
      }
      it = it->next;
    }
    for (int j = 0; j < 6; ++j) {
      const float q[2] = {pts[j].x, pts[j].y};
      const int32_t i = lookuppoint(index, q);
      limitcheck(i >= 0, "slitg");
      r->points[j] = i;
      pointgroups[i] = g;
    }
  }
}

void makepointgroups(const zitem* items, const zitem* outline, zpointtree* index, int32_t first, int32_t before,
                     zmeshgroup* groups, int32_t* pointgroups) {
  int32_t g = first + before;
  const zitem* prev = nullptr;
  int k = before;
  for (const zitem* it = items; it != nullptr; prev = it, it = it->next, ++g, ++k) {
    zmeshgroup* r = &groups[k];
    cleared(r);
    r->measure = itemlength(it);
    r->rule = itemrule(it);
    const zcoord_tag s = itemstart(it), e = itemend(it);
    zcoord_tag m{0, 0};
    if (r->rule == 105) {
      m = pointalongitem(it, 0.5f * itemlength(it));
      r->measure = clearance(prev, it, it->next, outline);
    } else {
      igetmidpt_impl(it, &m);
    }
    r->ref[0] = e.x, r->ref[1] = e.y;
    const zcoord_tag t = starttangent(it);
    r->dir[0] = t.x, r->dir[1] = t.y;
    const zcoord_tag pts[3] = {s, m, e};
    for (int j = 0; j < 3; ++j) {
      const float q[2] = {pts[j].x, pts[j].y};
      const int32_t i = lookuppoint(index, q);
      limitcheck(i >= 0 && i < index->npoints, "pgroupptindex");
      r->points[j] = i;
      pointgroups[i] = g;
    }
  }
}
