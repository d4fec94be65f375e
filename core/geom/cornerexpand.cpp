// A rounded corner is stored as the arc that rounds it: its two ends are where
// the corner's legs leave the arc, and the legs' tangents meet at the sharp
// corner point. The corner size is the radius the corner is to be drawn with;
// a smaller size draws a tighter rounding in the same corner, so the legs run
// on along the arc's tangents to the smaller arc.
#include "core/geom/cornerexpand.h"

#include <cmath>

#include "core/geom/geomtypes.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"

namespace {

constexpr double kSame = 0.005;

zlineitem* straight(double sx, double sy, double ex, double ey) {
  zlineitem* l = newlinexy(static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(ex),
                           static_cast<float>(ey));
  return l;
}

bool finite(const zgeomline& g) {
  return std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy) &&
         std::isfinite(g.centrex) && std::isfinite(g.centrey) && std::isfinite(g.radius) &&
         std::isfinite(g.sweep);
}

}  // namespace

// The mode is the caller's; the drawn corner does not depend on it.
zitem* expandcorner(const zgeomline* line, float size, int /*mode*/) {
  if (line == nullptr || !finite(*line) || !std::isfinite(size)) return nullptr;
  const zgeomline& g = *line;
  const double r = g.radius;
  const double theta = g.sweep;
  // A straight rule has no corner to draw; a turn of half a circle or more
  // has no corner point; a size that is not below the arc's radius leaves
  // the corner as it is.
  if (!(r > kSame) || !(size > kSame) || !(size < r - kSame)) return nullptr;
  if (!(std::fabs(theta) > 1e-4) || !(std::fabs(theta) < 3.1415926535897932 - 1e-3)) return nullptr;
  const double sense = theta > 0 ? 1.0 : -1.0;
  // Directions of travel at the arc's ends.
  const double usx = sense * (g.centrey - g.starty) / r, usy = sense * (g.startx - g.centrex) / r;
  const double uex = sense * (g.centrey - g.endy) / r, uey = sense * (g.endx - g.centrex) / r;
  const double leg = r * std::tan(std::fabs(theta) / 2.0);
  const double px = g.startx + leg * usx, py = g.starty + leg * usy;
  // The smaller rounding is the arc shrunk towards the corner point.
  const double k = size / r;
  const double ax = px - k * leg * usx, ay = py - k * leg * usy;
  const double bx = px + k * leg * uex, by = py + k * leg * uey;
  const double cx = px + k * (g.centrex - px), cy = py + k * (g.centrey - py);

  zlineitem* arc = straight(ax, ay, bx, by);
  arc->geom.radius = size;
  arc->geom.centrex = static_cast<float>(cx);
  arc->geom.centrey = static_cast<float>(cy);
  arc->geom.sweep = g.sweep;
  arc->geom.length = static_cast<float>(size * std::fabs(theta));
  // A leg too short to draw is left out.
  zitem* head = arc;
  if ((1.0 - k) * leg > kSame) {
    zlineitem* first = straight(g.startx, g.starty, ax, ay);
    first->next = arc;
    head = first;
    arc->next = straight(bx, by, g.endx, g.endy);
    arc->next->next = nullptr;
  } else {
    arc->next = nullptr;
  }
  return head;
}
