/*
 * Carries bridges from a chain of line items to the target items lying beside it, matching bridge
 * by bridge. For each bridged source item, transferbridges gathers the targets that run alongside,
 * strips their bridges, then scores them against every bridge point by distance and overhang. The
 * winner goes to addfacingbridge, which merges the new position into the list the target holds by
 * then. Candidates must therefore be stripped before the first bridge of that source item is
 * placed, or old and new bridges would mix.
 */
#include "core/mfg/bridgetransfer.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/model/item.h"

namespace {

constexpr size_t kMaxCandidates = 100;

// The type test has to come first, since asline is valid for line items alone; a radius of 0 or
// below means a straight rule.
bool isarc(const zitem* item) { return item->type == ITEM_LINE && asline(item)->geom.radius > 0.0f; }

// The start, end and middle of an item: a line's chord middle, an arc's
// point at half its sweep, a Bezier's point at one half.
void itempoints(const zitem* item, zcoord_tag out[3]) {
  if (item->type == ITEM_LINE) {
    const zgeomline& g = asline(item)->geom;
    out[0] = {g.startx, g.starty};
    out[1] = {g.endx, g.endy};
    if (g.radius > 0.0f) {
      // Half the signed sweep is added to the start angle, so the point stays on the arc in both
      // directions: start angle 0, sweep pi/2 and radius 10 around the origin give (7.07, 7.07).
      const double a = std::atan2(static_cast<double>(g.starty - g.centrey), static_cast<double>(g.startx - g.centrex)) +
                       g.sweep / 2.0;
      out[2] = {static_cast<float>(g.centrex + g.radius * std::cos(a)), static_cast<float>(g.centrey + g.radius * std::sin(a))};
    } else {
      out[2] = {g.startx + (g.endx - g.startx) / 2.0f, g.starty + (g.endy - g.starty) / 2.0f};
    }
    return;
  }
  // Whatever is not a line is read as a Bezier, so callers must filter other types out, as
  // transferbridges does.
  const zbezieritem* b = static_cast<const zbezieritem*>(item);
  out[0] = b->p[0];
  out[1] = b->p[3];
  out[2] = {(b->p[0].x + 3 * b->p[1].x + 3 * b->p[2].x + b->p[3].x) / 8.0f,
            (b->p[0].y + 3 * b->p[1].y + 3 * b->p[2].y + b->p[3].y) / 8.0f};
}

// All three sample points must project onto the source within reach, so a target that starts close
// and then swings away is refused. The negated comparison also refuses a distance that is not a
// number.
bool faces(const zitem* source, const zitem* target, float reach) {
  zcoord_tag points[3];
  itempoints(target, points);
  for (const zcoord_tag& p : points) {
    zcoord_tag nearest;
    float position = 0.0f, distance = 1e11f;
    if (!projpointitem(p, source, &nearest, &position, &distance) || !(std::fabs(distance) < reach)) return false;
  }
  return true;
}

}  // namespace

// Only the last digit of the type selects the taper; the tens are ignored. Type 12 with width 2
// gives 2 + (2 * 0.577 * 2 + 2), about 6.31, while a last digit of 0 or 1 gives twice the width.
float bridgefootprint(int type, float width) {
  const int u = type % 10;
  float taper;
  if (u == 0) taper = width;
  else if (u == 4) taper = 1.8229166f * width;
  else if (u <= 1) taper = std::tan(0.0f) * 2.0f * width + width;
  else if (u == 2) taper = std::tan(0.5235987f) * 2.0f * width + width;
  else taper = std::tan(0.7853981f) * 2.0f * width + width;
  return width + taper;
}

int transferbridges(const zitem* source, zitem* targets, int mode, float distance) {
  // The targets are numbered afresh, as a working tree of them would be.
  size_t n = 0;
  for (const zitem* t = targets; t != nullptr; t = t->next) ++n;
  // The step shrinks so that numbers stay below 30000 and fit the 16-bit field: 299 targets end at
  // 29900, 2990 targets at 29990.
  const unsigned step = n < 300 ? 100u : n <= 2990 ? 10u : 1u;
  unsigned number = 100;
  for (zitem* t = targets; t != nullptr; t = t->next, number += step) ashdr(t)->itemnum = static_cast<uint16_t>(number);
  const float reach = 2.0f * distance;
  const float limit = mode != 0 ? distance : 15.0f;
  auto rec = std::make_unique<zbridgedata>();
  int placed = 0;
  for (const zitem* s = source; s != nullptr; s = s->next) {
    if (s->type != ITEM_LINE) continue;
    igetbridgedata_impl(s, rec.get());
    // An unbridged source item is left before the target search, so it strips nothing from its
    // neighbours.
    if (rec->count <= 0) continue;
    // A source item takes at most kMaxCandidates facing targets; those
    // beyond keep their own bridges.
    std::vector<zitem*> candidates;
    for (zitem* t = targets; t != nullptr && candidates.size() < kMaxCandidates; t = t->next) {
      if ((t->type != ITEM_LINE && t->type != ITEM_BEZIER) || t == s) continue;
      if (!faces(s, t, reach)) continue;
      // Done ahead of the next test, so facing targets that are then refused end up without
      // bridges too.
      setitembridges(nullptr, t);
      if (ashdr(t)->typecode == 1 || (isarc(t) && !isarc(s))) continue;
      candidates.push_back(t);
    }
    if (candidates.empty()) continue;
    const float e = bridgefootprint(rec->style, rec->width);
    const zgeomline& g = asline(s)->geom;
    for (int k = 1; k <= rec->count; ++k) {
      zcoord_tag a, b;
      // Bridges count from 1 here, whereas bridgecentre in addfacingbridge counts from 0.
      const float d = getbridgepoints(&g, rec.get(), k, &a, &b, false);
      zcoord_tag p;
      ipointonline_impl(&g, d, &p);
      zitem* best = nullptr;
      float bestscore = 0.0f;
      for (zitem* c : candidates) {
        zcoord_tag nearest;
        float h = 0.0f, f = 1e11f;
        if (!projpointitem(p, c, &nearest, &h, &f)) continue;
        f = std::fabs(f);
        const float length = itemlength(c);
        if (!(f < reach) || !(e < length)) continue;
        float overhang = 0.0f;
        // How far the footprint sticks out past the nearer end: on a target of length 50 with
        // footprint 10, h = 3 gives 2 and h = 48 gives 3.
        if (e / 2.0f > h) overhang = e / 2.0f - h;
        else if (h > length - e / 2.0f) overhang = h + e / 2.0f - length;
        if (!(overhang < limit)) continue;
        // A strict comparison, so on equal scores the earlier target in the chain wins.
        if (best == nullptr || overhang + f < bestscore) {
          best = c;
          bestscore = overhang + f;
        }
      }
      if (best == nullptr) continue;
      ++placed;
      addfacingbridge(s, mode, d, e, best);
    }
  }
  return placed;
}

void addfacingbridge(const zitem* source, int mode, float position, float footprint, zitem* target) {
  if (target == nullptr || target->type != ITEM_LINE) return;
  const zgeomline& tg = asline(target)->geom;
  const float length = tg.length;
  // With footprint 10 a target of length 100 takes positions 15 to 85; at length 20 the margin
  // becomes 10 and both clamps below meet in the middle.
  float margin = 1.5f * footprint;
  if (margin > length * 0.5f) margin = length * 0.5f;
  zcoord_tag p{0.0f, 0.0f};
  if (source != nullptr && source->type == ITEM_LINE) ipointonline_impl(&asline(source)->geom, position, &p);
  zcoord_tag nearest;
  float f = 0.0f, side = 0.0f;
  iprojpoint_impl(p, &tg, &nearest, &f, &side);
  if (f < margin) f = margin;
  if (f > length - margin) f = length - margin;
  auto copy = std::make_unique<zbridgedata>();
  igetbridgedata_impl(source, copy.get());
  const int h = copy->style;
  // Type 12 with mode 3 becomes 32; types outside 10 to 29 keep their number.
  if (mode > 0 && h > 0 && (h / 10 == 1 || h / 10 == 2)) copy->style = static_cast<int16_t>(h % 10 + mode * 10);
  auto own = std::make_unique<zbridgedata>();
  igetbridgedata_impl(target, own.get());
  std::vector<float> positions;
  // Positions placed by rule are turned into explicit ones here, because the merged list is stored
  // as kind 3.
  for (int i = 0; i < own->count; ++i) positions.push_back(bridgecentre(own.get(), i, length));
  // A full list leaves the target as it is; one more entry would run past the record's arrays.
  if (static_cast<int>(positions.size()) >= kMaxBridges) return;
  // The new position goes behind equal ones and before the first larger one; placebridges relies
  // on ascending order when it reads the first and last entries as the extremes.
  size_t at = 0;
  while (at < positions.size() && !(positions[at] > f)) ++at;
  positions.insert(positions.begin() + static_cast<long>(at), f);
  copy->count = static_cast<int16_t>(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    copy->centres[i] = positions[i];
    copy->widths[i] = copy->width;
  }
  copy->kind = 3;
  copy->varying = 0;
  setitembridges(copy.get(), target);
}
