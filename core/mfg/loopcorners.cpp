// Turning a closed chain so that it starts at a corner.
#include <cmath>

#include "core/mfg/loops.h"
#include "core/model/item.h"

namespace {

zcoord_tag tangent(const zgeomline& g, bool atend) {
  if (g.radius < 0.0f) {
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    return l > 0 ? zcoord_tag{(g.endx - g.startx) / l, (g.endy - g.starty) / l} : zcoord_tag{0, 0};
  }
  const float px = (atend ? g.endx : g.startx) - g.centrex, py = (atend ? g.endy : g.starty) - g.centrey;
  const float r = std::hypot(px, py);
  if (r <= 0) return {0, 0};
  return g.sweep > 0 ? zcoord_tag{-py / r, px / r} : zcoord_tag{py / r, -px / r};
}

// The joint from a to b turns, or changes between a line and an arc.
bool corner(const zitem* a, const zitem* b) {
  if (a->type != ITEM_LINE || b->type != ITEM_LINE) return true;
  const zgeomline& ga = asline(a)->geom;
  const zgeomline& gb = asline(b)->geom;
  if ((ga.radius < 0) != (gb.radius < 0)) return true;
  if (ga.radius > 0 && (std::fabs(ga.radius - gb.radius) > 0.005f || std::fabs(ga.centrex - gb.centrex) > 0.005f ||
                        std::fabs(ga.centrey - gb.centrey) > 0.005f))
    return true;
  const zcoord_tag ta = tangent(ga, true), tb = tangent(gb, false);
  return ta.x * tb.x + ta.y * tb.y < 0.9999f;
}

}  // namespace

void loopstartatcorner(zitem** chain) {
  if (chain == nullptr || *chain == nullptr || (*chain)->next == nullptr) return;
  zitem* last = *chain;
  while (last->next != nullptr) last = last->next;
  zitem* prev = last;
  zitem* before = nullptr;  // the item before the new start in list order
  for (zitem* i = *chain; i != nullptr; before = i, i = i->next) {
    if (corner(prev, i)) {
      if (before == nullptr) return;
      before->next = nullptr;
      last->next = *chain;
      *chain = i;
      return;
    }
    prev = i;
  }
}
