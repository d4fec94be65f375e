/*
 * Collects the lines and construction lines that pass within 0.005 of a point and gives for each
 * up to four directions a quarter turn apart, each with a reference text that names it. A near
 * search started from a zero-length probe line delivers the items one by one. Each is projected on
 * the point, its section path and item number go into the reference, and merge() files the
 * directions in the caller's array. Directions that coincide share one entry, so two items can
 * yield fewer than eight.
 */
#include "korvid/snapangles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/func/numformat.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr int kPathMax = 255;
constexpr int kNumberMax = 11;
constexpr int kTextMax = kSnapTextSize - 1;

float anglediff(float a, float b) {
  float d = std::fabs(a - b);
  // Takes the short way round the circle: 6.28 and 0.01 differ by about 0.013, not by 6.27.
  if (d > PI_F) d = TWOPI_F - d;
  return d;
}

// Reuses an entry within 1e-5 radians and otherwise appends without testing the capacity, so the
// caller must have room left. For a shared direction the kind decides: an odd kind replaces an
// even one and a lower odd kind a higher one. Thus 1 replaces 3 and 3 replaces 2, while a new even
// kind leaves the stored entry as it is.
void merge(zsnapangle* entries, int* count, float angle, int kind, const char* text) {
  int match = -1;
  for (int i = 0; i < *count; ++i)
    if (anglediff(entries[i].angle, angle) < 1e-5f) match = i;
  int slot = match;
  if (match >= 0) {
    const int old = entries[match].kind;
    const bool replace = (old % 2 == 0 && kind % 2 == 1) || (old % 2 == 1 && kind % 2 == 1 && kind < old);
    if (!replace) return;
  } else {
    slot = (*count)++;
  }
  entries[slot].angle = angle;
  entries[slot].kind = static_cast<int16_t>(kind);
  std::memcpy(entries[slot].text, text, std::strlen(text) + 1);
}

}  // namespace

int igetsnapangletangents_impl(zcoord_tag point, zsnapangle* entries, int capacity, const char* text) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || entries == nullptr || capacity <= 0 || doc->workenv.node == nullptr) return 0;
  const char* caller = text != nullptr ? text : "";
  zlineitem* probe = newlinexy(point.x, point.y, point.x, point.y);
  probe->geom.length = 0.0f;
  probe->geom.radius = -1.0f;
  zsearch* state = nullptr;
  startnearsearch(&doc->workenv, probe, 0.005f, view != nullptr ? &view->viewfilter : nullptr, 0, nullptr, 1,
                  &state);
  int count = 0;
  zitem* item = nullptr;
  while (state != nullptr) {
    zsearch* current = state;
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    zgeomline g{};
    bool isline = false;
    if (item->type == ITEM_LINE) {
      g = asline(item)->geom;
      isline = true;
    } else if (item->type == ITEM_CONLINE) {
      const zconline con = conlineofitem(ascon(item));
      icongeomline_impl(&con, &g);
    } else {
      idelitemlist_impl(&item);
      continue;
    }
    zcoord_tag foot{};
    float position = 0.0f, distance = 0.0f;
    iprojpoint_impl(point, &g, &foot, &position, &distance);
    const bool near = std::fabs(distance) <= 0.005f;
    // One item can add four entries, so with a capacity of 10 items are taken up to a count of 6.
    const bool room = count <= capacity - 4;
    // Only a drawn line is limited to its length; a construction line counts at any position.
    const bool within = !isline || (position >= -0.005f && position <= g.length + 0.005f);
    char path[kRefTextSize];
    path[0] = '\0';
    if (near && room && within) pathfromworking(current, path, static_cast<int>(sizeof path));
    // Read before the item is released on the next line.
    const int number = getitemnumber(item);
    idelitemlist_impl(&item);
    if (!near || !room || !within) continue;
    char numtext[kNumTextSize];
    int numlength = 0;
    formatreal('.', 0, 2, numtext, 0, &numlength, number / 100.0);
    // A reference that does not fit an entry would be cut into a wrong one:
    // the item offers no directions.
    if (static_cast<int>(std::strlen(path)) > kPathMax || numlength > kNumberMax) continue;
    numtext[numlength] = '\0';
    zcoord_tag t{};
    itangentvec_impl(&g, &point, &t);
    float base = ratan2(t.y, t.x);
    if (base < 0.0f) base += TWOPI_F;
    std::string reference;
    bool radial = false;
    if (g.radius < 0.0f || position < 0.005f) {
      reference = std::string("AT(") + path + "," + numtext + ")";
    } else if (position > g.length - 0.005f) {
      reference = std::string("FIN(") + path + "," + numtext + ")";
    } else {
      radial = true;
      float d = 0.0f;
      distangle({g.centrex, g.centrey}, point, &d, &base);
      reference = std::string("ANGLE(CEN(") + path + "," + numtext + ")," + (caller[0] != '\0' ? caller : "(#X,#Y)") + ")";
    }
    static const char* const kTurns[4] = {"", "+90", "+180", "-90"};
    // Here the turns start from the centre's direction to the point, which gets kind 2; the turn
    // of -90 gets kind 1.
    static const int kRadialKinds[4] = {2, 3, 4, 1};
    // Keeps room for the longest suffix, "+180": a reference of 127 characters passes, one of 128
    // does not.
    if (static_cast<int>(reference.size()) + 4 > kTextMax) continue;
    float angle = base;
    for (int w = 0; w < 4; ++w) {
      if (w > 0) {
        angle += HALFPI_F;
        if (angle >= TWOPI_F) angle -= TWOPI_F;
      }
      const std::string candidate = reference + kTurns[w];
      merge(entries, &count, angle, radial ? kRadialKinds[w] : w + 1, candidate.c_str());
    }
  }
  if (state != nullptr) endsearch(&state);
  idelitemlist_impl(reinterpret_cast<zitem**>(&probe));
  return count;
}
