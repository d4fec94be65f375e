/*
 * Shoots rays from a point at lines, arcs and curves, and uses such probes to find room for a
 * label inside a loop. The ray functions share intstage: stageray fills it, rayhitstaged
 * intersects what it holds, and failure is reported through the message state, which rayhititem
 * reads to decide on a second, looser try. The free-distance probes instead intersect bounded
 * segments and return plain lengths, which placelabelinloop turns into scores.
 */
#include "core/geom/rays.h"

#include <algorithm>
#include <cmath>

#include "core/geom/intersect.h"
#include "core/geom/itemintersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kRayLength = 100.0f;

void stageray(zcoord_tag origin, float angle, const zgeomline* line) {
  zgeomline ray{};
  ray.radius = -1.0f;
  ray.length = kRayLength;
  ray.startx = origin.x;
  ray.starty = origin.y;
  zcoord_tag end{};
  icoordbyang_impl(origin, kRayLength, angle, &end);
  ray.endx = end.x;
  ray.endy = end.y;
  // The ray is staged as the first line and unbounded, so posa1 and posa2 are positions along it
  // from the origin, and kRayLength does not limit its reach.
  intstage.linea = ray;
  intstage.unbounda = 1;
  intstage.lineb = *line;
  intstage.unboundb = 0;
  intstage.tol = GEOMTOL;
}

// The nearest hit beyond 0.005 of a segment from p on the item, or -1.
float hitdistance(const zgeomline* segment, const zitem* item, zcoord_tag p) {
  float best = -1.0f;
  auto take = [&](zcoord_tag q) {
    const float d = pointdistance(p, q);
    // Hits at p itself are dropped, since a probe may start on the item it is tested against.
    if (d > GEOMTOL && (best < 0.0f || d < best)) best = d;
  };
  if (item->type == ITEM_LINE) {
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(segment, &asline(item)->geom, &count, &p1, &p2);
    if (count >= 1) take(p1);
    if (count == 2) take(p2);
    return best;
  }
  // The general intersection takes items, so the segment is wrapped in a temporary line item,
  // which is owned here and must be deleted before returning.
  zlineitem* seg = newlineitem(&p, &p);
  seg->geom = *segment;
  intentry entries[kMaxIntEntries];
  int16_t count = 0;
  intitemsdef(seg, item, &count, entries);
  for (int i = 0; i < count; ++i) take({entries[i].x, entries[i].y});
  zitem* s = seg;
  ideleteitem_impl(&s);
  return best;
}

// The direction must be a unit vector, or the stored length and the end point disagree.
zgeomline segmentfrom(zcoord_tag p, zcoord_tag dir, float length) {
  zgeomline g{};
  g.radius = -1.0f;
  g.length = length;
  g.startx = p.x;
  g.starty = p.y;
  g.endx = p.x + length * dir.x;
  g.endy = p.y + length * dir.y;
  return g;
}

}  // namespace

// Needs both lines in intstage beforehand. Positions down to -0.005 still count as ahead of the
// origin.
void rayhitstaged(bool acceptbehind, bool secondunbounded, zcoord_tag* hit) {
  zintstage& s = intstage;
  s.unboundb = secondunbounded ? 1 : 0;
  s.tol = GEOMTOL;
  const int count = intortouch();
  auto behind = [](float pos) { return pos < -GEOMTOL; };
  if (count <= 0) {
    setmsg("UILCON");
    return;
  }
  if (count == 1) {
    *hit = s.pta1;
    if (behind(s.posa1) && !acceptbehind) setmsg("UILCON");
    return;
  }
  // With both hits ahead the nearer one is wanted: positions 3 and 8 give the first, 0 and 8 the
  // second.
  if (!behind(s.posa1)) {
    if (behind(s.posa2)) {
      *hit = s.pta1;
    } else {
      // A first hit at the origin is where the ray starts, not where it goes.
      const zcoord_tag origin{s.linea.startx, s.linea.starty};
      const bool atorigin = pointdistance(origin, s.pta1) < GEOMTOL;
      *hit = atorigin || s.posa1 > s.posa2 ? s.pta2 : s.pta1;
    }
    return;
  }
  if (!behind(s.posa2)) {
    *hit = s.pta2;
    return;
  }
  *hit = s.posa1 > s.posa2 ? s.pta1 : s.pta2;
  // With both hits behind, positions -2 and -7 give the one at -2. The point is written even when
  // the message is set.
  if (!acceptbehind) setmsg("UILCON");
}

void rayhititem(zcoord_tag origin, const zgeomline* line, float angle, bool unbounded,
                bool degenerate, zcoord_tag* hit) {
  stageray(origin, angle, line);
  if (degenerate && line->length < GEOMTOL) {
    zcoord_tag on{};
    float pos = 0.0f, sd = 0.0f;
    iprojpoint_impl({line->startx, line->starty}, &intstage.linea, &on, &pos, &sd);
    *hit = on;
    return;
  }
  rayhitstaged(false, unbounded, hit);
  if (msgok()) return;
  clearmsg();
  // The stage is filled afresh so the second try does not depend on what the first left there.
  // This try accepts hits behind the origin and beyond the line's ends.
  stageray(origin, angle, line);
  rayhitstaged(true, true, hit);
}

void rayitemintersect(zcoord_tag point, float angle, const zgeomline* line, int choice, zcoord_tag* out) {
  rayhititem(point, line, angle, choice != 0, false, out);
}

int iisitemintersect_impl(zcoord_tag p, zcoord_tag q, const zitem* item, zcoord_tag r, float d,
                          zcoord_tag* hit) {
  if (item == nullptr) return 0;
  zgeomline g{};
  bool unbounded = false;
  if (item->type == ITEM_LINE) {
    g = asline(item)->geom;
  } else if (item->type == ITEM_CONLINE) {
    const zconline con = conlineofitem(static_cast<const zconitem*>(item));
    icongeomline_impl(&con, &g);
    unbounded = true;
  } else {
    return 0;
  }
  float dist = 0.0f, angle = 0.0f;
  distangle(p, q, &dist, &angle);
  zcoord_tag at{};
  rayhititem(p, &g, angle, unbounded, false, &at);
  if (!msgok()) {
    clearmsg();
    return 0;
  }
  *hit = at;
  // The hit may lie off the item after the looser try, so its distance from r is graded: with r
  // (0,0) and a hit at (3,4), d = 5 gives 1 and d = 4.9 gives 2.
  return d >= pointdistance(r, at) ? 1 : 2;
}

float freedistance(const zitem* list, const zitem* excluded, float limit, zcoord_tag p,
                   zcoord_tag dir) {
  if (!(limit > 0.0f)) return limit;
  const zgeomline forward = segmentfrom(p, dir, limit);
  const zgeomline backward = segmentfrom(p, {-dir.x, -dir.y}, limit);
  float best = limit;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i == excluded || (i->type != ITEM_LINE && i->type != ITEM_BEZIER)) continue;
    float d = hitdistance(&forward, i, p);
    // Without an excluded item the probe looks both ways, but backward only where this item is
    // missed forward.
    if (d < 0.0f && excluded == nullptr) d = hitdistance(&backward, i, p);
    if (d > GEOMTOL && d < best) best = d;
  }
  return best;
}

float placelabelinloop(zitemtree* node, zcoord_tag* out, float a) {
  zitem* chain = node == nullptr ? nullptr : gettreeitems(node, nullptr);
  const float limit = 5.0f * a;
  float best = 0.0f;
  float angle = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    if (!(g.length > 0.7f * a)) continue;
    zcoord_tag mid{};
    ipointonline_impl(&g, g.length * 0.5f, &mid);
    zcoord_tag travel{};
    if (g.radius < 0.0f) {
      travel = {(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
    } else {
      const float r = pointdistance({g.centrex, g.centrey}, mid);
      if (!(r > 0.0f)) continue;
      zcoord_tag radial{(mid.x - g.centrex) / r, (mid.y - g.centrey) / r};
      travel = {-radial.y, radial.x};
      if (g.sweep < 0.0f) travel = {-travel.x, -travel.y};
    }
    // The left normal of the travel direction, which points into a loop that runs
    // counter-clockwise.
    const zcoord_tag n{-travel.y, travel.x};
    const float k = freedistance(chain, i, limit, mid, n);
    // Halfway between the edge and whatever faces it, or half the limit away when nothing does.
    const zcoord_tag z{mid.x + 0.5f * k * n.x, mid.y + 0.5f * k * n.y};
    const zcoord_tag across[2] = {{0.0f, 1.0f}, n};
    const zcoord_tag along[2] = {{1.0f, 0.0f}, {n.y, -n.x}};
    for (int o = 0; o < 2; ++o) {
      const float h = freedistance(chain, nullptr, limit, z, across[o]);
      const float g2 = std::min(0.9f * h, 0.5f * a);
      const zcoord_tag up{z.x + g2 * across[o].x, z.y + g2 * across[o].y};
      const zcoord_tag down{z.x - g2 * across[o].x, z.y - g2 * across[o].y};
      const float room = std::min({freedistance(chain, nullptr, limit, z, along[o]),
                                   freedistance(chain, nullptr, limit, up, along[o]),
                                   freedistance(chain, nullptr, limit, down, along[o])});
      // For a = 10 and a 40 by 40 square run counter-clockwise, the bottom edge gives z (20,20), h
      // 20 and room 20, so the level score is 20 - 3.5 = 16.5.
      float score = std::min(std::min(room, 2.5f * a) - 0.35f * a, h);
      // The text direction along the edge has to beat the level one by more than a tenth of a.
      if (o == 1) score -= 0.1f * a;
      if (score > best) {
        best = score;
        *out = z;
        float len = 0.0f;
        distangle({0.0f, 0.0f}, along[o], &len, &angle);
      }
    }
  }
  if (best > 0.0f) return angle;
  findinsidepointchain(chain, out);
  return 0.0f;
}
