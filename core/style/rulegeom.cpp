/*
 * Evaluates points, unit tangents and sub-ranges of lines and arcs by distance from their start,
 * and treats a chain of line items as one continuous axis. A negative radius marks a straight
 * line, and the functions branch on that sign. The chain map copies the geometry when it is built,
 * so it stays usable whatever later happens to the items.
 */
#include "core/style/rulegeom.h"

#include <cmath>

#include "core/geom/arcs.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/item.h"

zcoord_tag pointat(const zgeomline& g, float d) {
  zcoord_tag p{};
  ipointonline_impl(&g, d, &p);
  return p;
}

zcoord_tag tangentat(const zgeomline& g, float d) {
  if (g.radius < 0.0f) {
    // A line too short to have a direction yields (1, 0) instead of dividing by zero.
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::sqrt(dx * dx + dy * dy);
    if (l < 1e-9f) return zcoord_tag{1.0f, 0.0f};
    return zcoord_tag{dx / l, dy / l};
  }
  const zcoord_tag p = pointat(g, d);
  const float rx = p.x - g.centrex, ry = p.y - g.centrey;
  const float r = std::sqrt(rx * rx + ry * ry);
  if (r < 1e-9f) return zcoord_tag{1.0f, 0.0f};
  // Counter-clockwise travel (positive sweep) turns left of the radius.
  return g.sweep > 0.0f ? zcoord_tag{-ry / r, rx / r} : zcoord_tag{ry / r, -rx / r};
}

zgeomline partof(const zgeomline& g, float d0, float d1) {
  zgeomline out = g;
  const zcoord_tag a = pointat(g, d0), b = pointat(g, d1);
  out.startx = a.x;
  out.starty = a.y;
  out.endx = b.x;
  out.endy = b.y;
  out.length = d1 - d0;
  // The sweep is the distance over the radius, with the sign of the source arc: 5 along a
  // clockwise arc of radius 10 gives -0.5. d0 must not exceed d1, or the length turns negative.
  if (g.radius >= 0.0f && g.radius > 0.0f) {
    const float turn = (d1 - d0) / g.radius;
    out.sweep = g.sweep >= 0.0f ? turn : -turn;
  } else if (g.radius < 0.0f) {
    out.sweep = 0.0f;
  }
  return out;
}

zgeomline straightline(zcoord_tag a, zcoord_tag b) {
  zgeomline g{};
  makegeomline(&a, &b, &g);
  g.sweep = 0.0f;
  return g;
}

zgeomline arcthrough(zcoord_tag a, zcoord_tag m, zcoord_tag b) {
  zgeomline g{};
  arc3points(&a, &m, &b, &g);
  if (g.radius < 0.0f) {
    g = straightline(a, b);
  }
  return g;
}

zcoord_tag midpointof(const zgeomline& g) { return pointat(g, g.length / 2.0f); }

zitem* pieceof(const zitem* line, const zgeomline& g) {
  zitem* piece = icopyitem_impl(line);
  piece->next = nullptr;
  zlineitem* l = asline(piece);
  if (l->bridge != nullptr) setitembridges(nullptr, piece);
  l->bridge = nullptr;
  l->bridgekind = 0;
  l->geom = g;
  return piece;
}

zchainmap::zchainmap(const zitem* chain) {
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    // Only line items take up distance; start is the summed length of those before.
    parts_.push_back(zpart{g, total_});
    total_ += g.length;
  }
}

zcoord_tag zchainmap::map(float x, float y) const {
  if (parts_.empty()) return zcoord_tag{x, y};
  // With lengths 10 and 5, x = 12 lands in the second part at d = 2. An x outside the chain stays
  // on the first or last part.
  size_t k = 0;
  while (k + 1 < parts_.size() && x >= parts_[k].start + parts_[k].g.length) ++k;
  const zpart& part = parts_[k];
  const float d = x - part.start;
  const zcoord_tag p = pointat(part.g, d);
  zcoord_tag t = tangentat(part.g, d);
  if (d >= part.g.length - 0.005f && k + 1 < parts_.size()) t = tangentat(parts_[k + 1].g, 0.0f);
  const zcoord_tag n = leftof(t);
  return zcoord_tag{p.x + y * n.x, p.y + y * n.y};
}
