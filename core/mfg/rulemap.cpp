/*
 * Decides which of two rules a piece of a path gets from the direction it runs in. Rule names are
 * first resolved to codes in a table whose rows also hold a switch angle. usealternate then
 * compares the slope of an item with that angle, reading an arc only at its middle.
 * splitarcatangle cuts an arc where its tangent passes the angle, so that a piece's middle can
 * stand for the whole piece.
 */
#include "core/mfg/rulemap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/rulepathlayer.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/style/ruletypes.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Position along the arc of the point on its circle (the angle swept from
// the start in the arc's sense, times the radius).
double arcposition(const zgeomline& g, double px, double py) {
  const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const double a = std::atan2(py - g.centrey, px - g.centrex);
  double turn = g.sweep >= 0.0f ? a - a0 : a0 - a;
  // Wraps the turn into one full circle: from 170 to -170 degrees in the positive sense gives
  // -340, which becomes 20.
  turn -= kTwoPi * std::floor(turn / kTwoPi);
  return turn * g.radius;
}

}  // namespace

int specialrulecode(zdoc_tag* doc, const char* name) {
  if (doc == nullptr || name == nullptr) return -1;
  // The special rules are numbered without gaps: the first missing name
  // ends the list. Names are compared as the rule type data gave them.
  for (int n = 1; n <= kLastSpecialCode - 40; ++n) {
    char var[32];
    std::snprintf(var, sizeof var, "TYPES.TP%d.NAME$", n);
    char text[kRuleNameSize] = {};
    const bool found = varexists(doc, var) && gettextvarbyname(doc, var, text, kRuleNameSize - 1) != 0;
    clearmsg();
    if (!found) return -1;
    // The code follows from the position in the list: the third name gives 43.
    if (std::strncmp(text, name, kRuleNameSize) == 0) return 40 + n;
  }
  return -1;
}

void buildrulemaptable(zdoc_tag* doc, const zrulemapentry* entries, int count, const zrulepathparams* params,
                       zrulemaptable* table) {
  *table = zrulemaptable{};
  const int n = std::clamp(count, 0, kMaxRuleMapRows);
  for (int i = 0; i < n; ++i) {
    const zrulemapentry& e = entries[i];
    zrulemaprow& r = table->rows[i];
    // An unknown name leaves -1 in the row. The row is kept, so row numbers stay equal to entry
    // numbers.
    r.primarycode = static_cast<int16_t>(specialrulecode(doc, e.primary));
    r.alternatecode = static_cast<int16_t>(specialrulecode(doc, e.alternate));
    r.primarypointage = e.primarypointage;
    r.alternatepointage = e.alternatepointage;
    r.primarysubtype = e.primarysubtype;
    r.alternatesubtype = e.alternatesubtype;
    r.angle = e.switchangle * 0.01745329f;
  }
  table->count = static_cast<int16_t>(n);
  const float unit = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  table->maxcirclediameter = params != nullptr ? params->circlediameter / unit : 127.0f;
}

bool usealternate(const zrulemaptable* table, int row, const zitem* item) {
  if (table == nullptr || row < 0 || row >= table->count || item == nullptr || item->type != ITEM_LINE) return false;
  const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
  const bool arc = g.radius > 0.0f;
  // A full circle up to the largest diameter takes the alternate rule whatever the angle; a larger
  // one goes on to the slope test.
  if (arc && g.length + 0.005f > kTwoPi * g.radius && 2.0f * g.radius <= table->maxcirclediameter + 0.005f)
    return true;
  double tx = g.endx - g.startx, ty = g.endy - g.starty;
  if (arc) {
    // The tangent at the middle of the arc: square to the radius there.
    const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const double mid = a0 + g.sweep / 2.0;
    tx = -std::sin(mid);
    ty = std::cos(mid);
    if (g.sweep < 0.0f) {
      tx = -tx;
      ty = -ty;
    }
  }
  const double l = std::hypot(tx, ty);
  if (l <= 0.0) return false;
  // Absolute values make the direction of travel irrelevant: 135 degrees counts as 45.
  const double c = std::fabs(tx / l), s = std::fabs(ty / l);
  const double theta = table->rows[row].angle;
  // True when the item is steeper than the switch angle, written without a division so that
  // vertical items work. At 45 degrees a line of (3, 4) compares 0.566 with 0.424 and takes the
  // alternate; a line exactly at the angle is meant to stay with the primary.
  return s * std::cos(theta) > c * std::sin(theta);
}

void splitarcatangle(zitem* item, float angle) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  zlineitem* arc = static_cast<zlineitem*>(item);
  const zgeomline g = arc->geom;
  if (g.radius <= 0.0f) return;
  // Offsets from the centre to the points whose tangent lies at the angle to the x axis. The angle
  // is in radians, as in the table rows.
  const double e = g.radius * std::sin(angle), d = g.radius * std::cos(angle);
  // Near 0 or 90 degrees the split points run together in pairs, so the arc is left whole.
  if (d < 0.1 || e < 0.1) return;
  struct zsplit {
    double position;
    zcoord_tag point;
  };
  std::vector<zsplit> splits;
  const double L = g.length;
  for (const double sx : {e, -e})
    for (const double sy : {d, -d}) {
      const zcoord_tag p{static_cast<float>(g.centrex + sx), static_cast<float>(g.centrey + sy)};
      const double pos = arcposition(g, p.x, p.y);
      // Points beyond the arc's end get a position past its length and drop out, as do those
      // within 0.1 of either end, which would leave slivers.
      if (pos > 0.1 && pos < L - 0.1) splits.push_back({pos, p});
    }
  // The loop below cuts from start to end and measures each cut from the previous one, so the
  // order matters.
  std::sort(splits.begin(), splits.end(), [](const zsplit& a, const zsplit& b) { return a.position < b.position; });
  zlineitem* current = arc;
  double done = 0.0;  // length before the current piece
  const float sign = g.sweep >= 0.0f ? 1.0f : -1.0f;
  for (const zsplit& s : splits) {
    // Read before the cut, because the recalculation overwrites it and both the remaining sweep
    // and the bridge calls need it.
    const float before = current->geom.length;
    // Copied before the end point moves, so the rest keeps the old end and the other properties of
    // the arc.
    zlineitem* rest = static_cast<zlineitem*>(icopyitem_impl(current));
    const double first = s.position - done;
    current->geom.endx = s.point.x;
    current->geom.endy = s.point.y;
    // For radius 10, a half circle from 0 to 180 degrees and a 45 degree angle, the cuts lie at
    // 7.85 and 23.56 and leave lengths of 7.85, 15.71 and 7.85.
    current->geom.sweep = sign * static_cast<float>(first / g.radius);
    calcgeomlength(&current->geom);
    rest->geom.startx = s.point.x;
    rest->geom.starty = s.point.y;
    rest->geom.sweep = sign * static_cast<float>((before - first) / g.radius);
    calcgeomlength(&rest->geom);
    placebridges(4, current, before);
    placebridges(5, rest, before);
    rest->next = current->next;
    current->next = rest;
    // The next cut falls in the remainder; the caller's item stays the first piece, with the
    // others linked behind it.
    current = rest;
    done = s.position;
  }
}
