// The rule between the bridges of a line: one piece from the rule's start
// (or a gap's far end) to the next gap's near end, each gap the bridge's
// width about its centre held to the rule.
#include <algorithm>
#include <cmath>

#include "core/geom/itempieces.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;

}  // namespace

// The distances a and b run along the rule from its start, with a below b. The piece gets the
// given rule code but keeps the line's second code.
zitem* linepiece(const zlineitem* line, int rulecode, float a, float b) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_LINE);
  zlineitem* l = asline(it);
  l->itemnum = line->itemnum;
  l->typecode = static_cast<int16_t>(rulecode);
  l->pointage = line->pointage;
  l->bridgeset = 0;
  l->bridgekind = 0;
  l->bridge = nullptr;
  const zgeomline& g = line->geom;
  l->geom = g;
  zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
  // An end that coincides with the rule's own keeps its exact coordinates instead of being
  // computed again.
  if (a > 0.0f) ipointonline_impl(&g, a, &s);
  if (b < g.length) ipointonline_impl(&g, b, &e);
  l->geom.startx = s.x;
  l->geom.starty = s.y;
  l->geom.endx = e.x;
  l->geom.endy = e.y;
  if (g.radius > 0.0f) {
    // On radius 10 a piece from 5 to 15 sweeps 1 radian, turned the way the rule turns.
    const float sweep = (b - a) / g.radius;
    l->geom.sweep = g.sweep < 0.0f ? -sweep : sweep;
  }
  calcgeomlength(&l->geom);
  return it;
}

void cutatbridges(const zitem* item, int rulecode, zitem** out) {
  *out = nullptr;
  if (item == nullptr || item->type != ITEM_LINE) return;
  const zlineitem* line = asline(item);
  static zbridgedata rec;  // large; the core runs on one thread
  copybridgedata(line->bridgekind, line->bridge, &rec);
  const float len = line->geom.length;
  // Any other kind counts as having no gaps, so the line comes back as one piece.
  const int n = rec.kind >= 1 && rec.kind <= 3 ? std::min<int>(rec.count, kMaxBridges) : 0;
  zitem* tail = nullptr;
  float from = 0.0f;
  for (int k = 0; k <= n; ++k) {
    float to = len, next = len;
    if (k < n) {
      const float c = bridgecentre(&rec, k, len);
      const float half = (rec.varying ? rec.widths[k] : rec.width) * 0.5f;
      to = std::clamp(c - half, 0.0f, len);
      next = std::clamp(c + half, 0.0f, len);
    }
    if (to - from >= kSame) appenditemtail(linepiece(line, rulecode, from, to), out, &tail);
    // A gap inside an earlier one must not pull the start back: after a gap from 6 to 14, one from
    // 10 to 12 leaves it at 14.
    from = std::max(from, next);
  }
}

// The arc itself becomes the first half and the returned item the second; the caller has to link
// it. If no copy can be made the arc stays unchanged.
zitem* halvearcitem(zitem* arc) {
  zitem* half = icopyitem_impl(arc);
  if (half == nullptr) return nullptr;
  zgeomline& g = static_cast<zlineitem*>(arc)->geom;
  zgeomline& h = static_cast<zlineitem*>(half)->geom;
  // Adding half the signed sweep to the start's angle finds the middle for either direction of
  // turn.
  const double a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2.0;
  const float mx = static_cast<float>(g.centrex + g.radius * std::cos(a));
  const float my = static_cast<float>(g.centrey + g.radius * std::sin(a));
  g.endx = h.startx = mx;
  g.endy = h.starty = my;
  g.sweep /= 2;
  h.sweep = g.sweep;
  g.length /= 2;
  h.length = g.length;
  return half;
}
