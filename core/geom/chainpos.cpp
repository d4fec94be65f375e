/*
 * Finds points and tangents at a distance along a chain, and builds, reorders and marks lists of
 * line and Bezier items. Walks use up the length of one item after another until the distance
 * falls within one, and a distance past the end settles on the end. Straight lines and arcs share
 * one record: a negative radius marks a straight line, and the sign of the sweep gives the turning
 * direction of an arc. The two methods that renew bridges first try the service on a copy, so a
 * failure there leaves the list untouched.
 */
#include "core/geom/chainpos.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/geom/bezierexpand.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgereset.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr int16_t kKeepCode = 99;
constexpr float kOneBridgeFloor = 0.5f;

zcoord_tag startof(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag endof(const zgeomline& g) { return {g.endx, g.endy}; }

// The item's own link is left as it is, so callers pass a newly made item that heads no other
// list.
zitem* appendnew(zitem* item, zitem** list) {
  zitem* last = nullptr;
  lastitem(*list, &last);
  if (last == nullptr) *list = item;
  else last->next = item;
  return item;
}

void dropbridges(zitem* item) {
  if (item->type != ITEM_LINE) return;
  setitembridges(nullptr, item);
  asline(item)->bridgekind = 0;
}

void setflag(zitem* item, int flag) {
  if (item->type == ITEM_LINE) asline(item)->bridgeset = static_cast<uint8_t>(flag);
  else if (item->type == ITEM_BEZIER) asbezier(item)->flag = static_cast<uint8_t>(flag);
}

void setcodes(zitem* item, int pointage, int rulecode) {
  if (item->type == ITEM_LINE) {
    asline(item)->typecode = static_cast<int16_t>(rulecode);
    asline(item)->pointage = static_cast<int16_t>(pointage);
  } else if (item->type == ITEM_BEZIER) {
    asbezier(item)->typecode = static_cast<int16_t>(rulecode);
    asbezier(item)->pointage = static_cast<int16_t>(pointage);
  }
}

// Only the low byte of the setting counts, and a null document means no automatic bridging.
bool autobridging(const zdoc_tag* doc) { return doc != nullptr && (doc->bridging.autobridging & 0xff) != 0; }

// resetitembridges tried on a copy of the item (with the given codes when
// set): false, with the code, when the service fails.
bool bridgingworks(zdoc_tag* doc, const zitem* item, int pointage, int rulecode, bool setcode) {
  // The outcome is read from the message state, so a failure already pending before the call also
  // gives false.
  zitem* copy = icopyitem_impl(item);
  if (setcode) setcodes(copy, pointage, rulecode);
  resetitembridges(doc, copy);
  ideleteitem_impl(&copy);
  return msgok();
}

// Tangent of a line item at a point of it; (0, 0) when it has none.
zcoord_tag linetangent(const zgeomline& g, zcoord_tag p) {
  if (g.radius <= 0.0f) {
    if (!(g.length > 0.0f)) return {0.0f, 0.0f};
    return {(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
  }
  // The radius vector is turned by a right angle: with centre (0, 0), radius 2 and the point (2,
  // 0) this gives (0, 1), the counterclockwise direction. A negative sweep flips it to (0, -1).
  zcoord_tag t{(g.centrey - p.y) / g.radius, (p.x - g.centrex) / g.radius};
  if (g.sweep < 0.0f) t = {-t.x, -t.y};
  return t;
}

}  // namespace

// With lines of length 3 and 4, a distance of 5 gives the point 2 along the second, and exactly 3
// stays on the first. Beziers are passed over and add no length. Without any line the result is
// null and the point is not written.
zitem* pointalongchain(zitem* chain, float distance, zcoord_tag* out) {
  zitem* last = nullptr;
  float before = 0.0f;
  for (zitem* i = chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    last = i;
    if (before + g.length >= distance) {
      ipointonline_impl(&g, distance - before, out);
      return i;
    }
    before += g.length;
  }
  if (last != nullptr) *out = endof(asline(last)->geom);
  return last;
}

bool pointtangentatdist(zdoc_tag* doc, const zitem* item, float distance, zcurvepoint* out) {
  if (item->type == ITEM_BEZIER) {
    // Equal steps of a Bezier's parameter are not equal lengths. The curve is therefore expanded
    // into line pieces, the distance is walked along these, and the point found is projected back
    // to get the parameter for the exact tangent.
    zitem* pieces = nullptr;
    expandbezier(doc, 0, 0.0254f, 0, 0, 0, asbezier(item)->p, &pieces);
    if (!msgok()) return false;
    zcoord_tag p{};
    if (pointalongchain(pieces, distance, &p) == nullptr) p = asbezier(item)->p[0];
    idelitemlist_impl(&pieces);
    float t = 0.0f;
    zcoord_tag on{};
    projpointbezier(&p, 0.02f, item, &t, &on);
    zcurveseg seg;
    itemgeom(item, &seg);
    curvepointtan(&seg, t, out);
    return true;
  }
  if (item->type != ITEM_LINE) return false;
  const zgeomline& g = asline(item)->geom;
  zcoord_tag p{};
  ipointonline_impl(&g, distance, &p);
  const zcoord_tag t = linetangent(g, p);
  out->t = g.length > 0.0f ? distance / g.length : 0.0f;
  out->x = p.x;
  out->y = p.y;
  out->tx = t.x;
  out->ty = t.y;
  // For a line the parameter is the fraction of its length, so the speed is the length itself: a
  // distance of 2 on a line of 8 gives t = 0.25 and speed 8.
  out->speed = g.length;
  return true;
}

bool pointtangentalonglist(zdoc_tag* doc, const zitem* list, float distance, zcoord_tag* point,
                           zcoord_tag* tangent) {
  const zitem* i = list;
  while (i != nullptr && i->type != ITEM_LINE && i->type != ITEM_BEZIER) i = i->next;
  // With no line or Bezier in the list only the tangent gets a value; the point keeps what the
  // caller had in it.
  if (i == nullptr) {
    *tangent = {1.0f, 0.0f};
    return false;
  }
  for (;;) {
    const float len = itemlength(i);
    const zitem* next = i->next;
    while (next != nullptr && next->type != ITEM_LINE && next->type != ITEM_BEZIER) next = next->next;
    // A distance exactly at a joint stays on the earlier item. With lengths 3 and 4, a distance of
    // 9 leaves 6 for the last item and is cut to 4, its end. Beziers count with their length here.
    if (!(distance > len) || next == nullptr) {
      if (distance > len) distance = len;
      break;
    }
    distance -= len;
    i = next;
  }
  zcurvepoint cp{};
  if (!pointtangentatdist(doc, i, distance, &cp)) return false;
  *point = {cp.x, cp.y};
  *tangent = {cp.tx, cp.ty};
  return true;
}

void splitchainatpoint(zcoord_tag point, zitem** chain) {
  float fraction = 0.0f;
  zcoord_tag on{};
  zitem* item = nearestchainitem(*chain, point, &fraction, &on);
  if (item == nullptr) return;
  zitem* before = nullptr;
  zitem* after = nullptr;
  splitchainatitem(*chain, on, fraction, item, &before, &after);
  // The halves are built beside the old chain, which is replaced only after success; on failure
  // they are freed and the chain stays. Success frees the old items, so pointers into the chain
  // held by a caller no longer hold.
  if (!msgok()) {
    idelitemlist_impl(&before);
    idelitemlist_impl(&after);
    return;
  }
  iappitemlist_impl(before, &after);
  idelitemlist_impl(chain);
  *chain = after;
}

// Turns the list round without changing its cyclic order: a, b, c, d with c chosen becomes c, d,
// a, b. An item that is not in the list changes nothing.
void makefirstitem(zitem* item, zitem** chain) {
  if (item == nullptr || *chain == nullptr || item == *chain) return;
  zitem* previous = *chain;
  while (previous->next != nullptr && previous->next != item) previous = previous->next;
  if (previous->next != item) return;
  zitem* last = item;
  while (last->next != nullptr) last = last->next;
  previous->next = nullptr;
  last->next = *chain;
  *chain = item;
}

// The kind of chain picks the point: the centre of the extent when there is a gap between
// neighbours, an inner point when the chain closes, and the point at half its length when it is
// connected but open.
bool chainrefpoint(const zitem* chain, zcoord_tag* out) {
  if (out == nullptr) return false;
  if (chain == nullptr) {
    *out = {0.0f, 0.0f};
    return false;
  }
  for (const zitem* i = chain; i->next != nullptr; i = i->next) {
    zcoord_tag e{}, s{};
    itemendpt(i, &e);
    itemstartpt(i->next, &s);
    if (!samepoint(e, s)) {
      zsize_tag ext{};
      iitemextent_impl(chain, &ext);
      *out = {(ext.xmin + ext.xmax) * 0.5f, (ext.ymin + ext.ymax) * 0.5f};
      return true;
    }
  }
  zcoord_tag start{}, end{};
  chainends(chain, &start, &end);
  if (samepoint(start, end)) {
    zcoord_tag inside{};
    findinsidepointchain(chain, &inside);
    if (!msgok()) return false;
    *out = inside;
    return true;
  }
  zcoord_tag half{};
  // The cast only serves the signature: pointalongchain does not change the items.
  if (pointalongchain(const_cast<zitem*>(chain), listlength(chain) * 0.5f, &half) == nullptr) return false;
  *out = half;
  return true;
}

zlineitem* newchordarc(float sx, float sy, float ex, float ey, float radius) {
  const zcoord_tag s{sx, sy}, e{ex, ey};
  zlineitem* l = newlineitem(&s, &e);
  const float chord = pointdistance(s, e);
  const float half = chord * 0.5f;
  float r = std::fabs(radius);
  // A circle through both ends cannot have a radius below half the chord, so a smaller one is
  // raised to it, which makes a half circle. The arc never turns further than that.
  if (r < half) r = half;
  float h = realsqrt(r * r - half * half);
  float sweep = 2.0f * ratan2(half, h);
  // From (0, 0) to (6, 0) with radius 5, half is 3 and h is 4, so the centre is (3, 4), the sweep
  // about 1.287 and the length about 6.435. Radius -5 mirrors this to centre (3, -4) and sweep
  // -1.287.
  if (radius < 0.0f) {
    sweep = -sweep;
    h = -h;
  }
  zcoord_tag u{};
  // For a chord shorter than GEOMTOL the direction stays zero, which avoids the division and puts
  // the centre at the midpoint.
  if (chord >= GEOMTOL) u = {(ex - sx) / chord, (ey - sy) / chord};
  zgeomline& g = l->geom;
  g.centrex = (sx + ex) * 0.5f - h * u.y;
  g.centrey = (sy + ey) * 0.5f + h * u.x;
  g.radius = r;
  g.sweep = sweep;
  g.length = std::fabs(sweep) * r;
  return l;
}

namespace {

// The two points span the diameter and the sweep is positive, so their order picks the side: from
// (0, 0) to (4, 0) the arc has radius 2 and runs through (2, -2).
void halfcircle(zgeomline* g, zcoord_tag p, zcoord_tag q) {
  g->startx = p.x;
  g->starty = p.y;
  g->endx = q.x;
  g->endy = q.y;
  g->radius = pointdistance(p, q) * 0.5f;
  g->centrex = (p.x + q.x) * 0.5f;
  g->centrey = (p.y + q.y) * 0.5f;
  g->sweep = PI_F;
  g->length = g->radius * PI_F;
}

}  // namespace

zlineitem* makesemicircle(zcoord_tag p, zcoord_tag q) {
  zlineitem* l = newlineitem(&p, &q);
  halfcircle(&l->geom, p, q);
  return l;
}

// The copy keeps the codes of the given item and only its geometry is replaced. It is linked in
// behind *tail, but *tail itself is not moved on; the caller gets the copy through out.
void semicirclecopy(zitem** tail, const zitem* item, zcoord_tag p, zcoord_tag q, zitem** out) {
  *out = nullptr;
  if (item == nullptr || item->type != ITEM_LINE) return;
  zitem* copy = icopyitem_impl(item);
  halfcircle(&asline(copy)->geom, p, q);
  if (tail != nullptr && *tail != nullptr) {
    copy->next = (*tail)->next;
    (*tail)->next = copy;
  }
  *out = copy;
}

void makequad(zcoord_tag p, zcoord_tag q, zcoord_tag r, zcoord_tag s, zitem** out) {
  *out = nullptr;
  const zcoord_tag corners[4] = {p, q, r, s};
  zitem* first = newlineitem(&corners[0], &corners[1]);
  zitem* list = first;
  zitem* tail = first;
  for (int k = 1; k < 4; ++k) {
    zitem* c = icopyitem_impl(first);
    zgeomline& g = asline(c)->geom;
    g.startx = corners[k].x;
    g.starty = corners[k].y;
    g.endx = corners[(k + 1) % 4].x;
    g.endy = corners[(k + 1) % 4].y;
    // The copy still carries the length of the first side, so it has to be set along with the
    // ends.
    g.length = pointdistance(corners[k], corners[(k + 1) % 4]);
    appenditemtail(c, &list, &tail);
  }
  const float area = calcchainarea(list);
  if (!msgok()) {
    idelitemlist_impl(&list);
    return;
  }
  // Corners listed in the order that gives a negative area are turned round, so callers may name
  // them in either direction. A zero area keeps the given order.
  if (area < 0.0f) reverseitemlist(&list);
  *out = list;
}

zitem* appendlineitem(int rulecode, zcoord_tag p, zcoord_tag q, zitem** list) {
  zlineitem* l = newlineitem(&p, &q);
  l->typecode = static_cast<int16_t>(rulecode);
  return appendnew(l, list);
}

zitem* appendgeomitem(const zgeomline* g, int rulecode, zitem** list) {
  const zcoord_tag s = startof(*g);
  // The start point given twice only serves to create the item; the whole geometry, with radius
  // and sweep, is then copied over it.
  zlineitem* l = newlineitem(&s, &s);
  l->typecode = static_cast<int16_t>(rulecode);
  l->geom = *g;
  return appendnew(l, list);
}

void setlisttype(zitem* list, int pointage, int rulecode, bool clearflag) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    setcodes(i, pointage, rulecode);
    if (clearflag) setflag(i, 0);
    dropbridges(i);
  }
}

void setlisttypekeep99(zitem* list, int pointage, int rulecode, bool clearflag) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    // Items with the kept code retain codes and flag, but their bridges are dropped like those of
    // the others.
    if (static_cast<zitemhdr*>(i)->typecode != kKeepCode) {
      setcodes(i, pointage, rulecode);
      if (clearflag) setflag(i, 0);
    }
    dropbridges(i);
  }
}

void setlisttypeall(zitem* list, int pointage, int rulecode) { setlisttype(list, pointage, rulecode, true); }

void setlisttypebridged(zdoc_tag* doc, zitem* list, int pointage, int rulecode, bool single) {
  const bool automatic = autobridging(doc);
  if (automatic) {
    for (const zitem* i = list; i != nullptr; i = i->next) {
      if (i->type == ITEM_LINE && asline(i)->geom.radius < 0.0f) {
        // The trial runs before any code is written, so this return leaves the whole list
        // unchanged. One straight line stands for all; a later failure in the main loop leaves the
        // items before it already changed.
        if (!bridgingworks(doc, i, pointage, rulecode, true)) return;
        break;
      }
    }
  }
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    setcodes(i, pointage, rulecode);
    setflag(i, 0);
    // Arcs and Beziers get the codes and a cleared flag, but their bridges are not touched.
    if (i->type != ITEM_LINE || asline(i)->geom.radius >= 0.0f) continue;
    if (automatic) {
      resetitembridges(doc, i);
      if (!msgok()) return;
    } else {
      dropbridges(i);
    }
  }
  if (!single || !automatic) return;
  zlineitem* longest = nullptr;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    // The single bridge is only a fallback: one line that already has a bridge ends the step.
    if (asline(i)->bridge != nullptr) return;
    // Arcs compete here too, and of equally long lines the first wins.
    if (longest == nullptr || asline(i)->geom.length > longest->geom.length) longest = asline(i);
  }
  if (longest == nullptr) return;
  const float w = doc != nullptr ? bridgewidthbylength(&doc->bridging, longest->geom.length) : 0.0f;
  if (!(w > kOneBridgeFloor)) return;
  // All calls share this record, so it is cleared before each use and calls must not overlap.
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = 1;
  rec.count = 1;
  rec.width = w;
  setitembridges(&rec, longest);
  // The kind follows what the line really holds, so it stays 0 when no bridge was set.
  longest->bridgekind = static_cast<uint8_t>(longest->bridge != nullptr ? rec.kind : 0);
}

void setlistattrs(zitem* list, int pointage, int rulecode, int flag) {
  setitemsattrs(list, static_cast<int16_t>(pointage), static_cast<int16_t>(rulecode), static_cast<uint8_t>(flag));
}

void setlistflag(zitem* list, int flag) {
  for (zitem* i = list; i != nullptr; i = i->next) setflag(i, flag);
}

void clearlistbridges(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) dropbridges(i);
}

void resetlistbridges(zdoc_tag* doc, zitem* list) {
  if (doc != nullptr) {
    for (const zitem* i = list; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      // As the first line is tried on a copy, a service that fails for it leaves every bridge in
      // place.
      if (!bridgingworks(doc, i, 0, 0, false)) return;
      break;
    }
  }
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    if (doc == nullptr) {
      dropbridges(i);
      continue;
    }
    resetitembridges(doc, i);
    if (!msgok()) return;
  }
}

int itemruletype(const zitem* item) {
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return 0;
  return static_cast<const zitemhdr*>(item)->typecode;
}

int itempointage(const zitem* item) {
  if (item == nullptr) return 0;
  if (item->type == ITEM_LINE) return asline(item)->pointage;
  if (item->type == ITEM_BEZIER) return asbezier(item)->pointage;
  return 0;
}

// Pointage 2 gives 0.7112. The value 255 is no multiple but a special case, as wide as a pointage
// of one and a half would be.
float rulewidth(int pointage) { return pointage == 255 ? 0.5334f : static_cast<float>(pointage) * 0.3556f; }

// The offset is a fraction of the cell size, turned by the cell's angle about its anchor. With
// size 10 and not compact it is (5, 4.5) at angle 0 and (-4.5, 5) after a quarter turn.
void textanchorpoint(const ztextitem* text, bool compact, zcoord_tag* out) {
  const float s = text->cell.size;
  const double a = text->cell.angle;
  const float c = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
  const float u = compact ? 0.4f : 0.5f;
  const float v = compact ? 0.38f : 0.45f;
  out->x = text->cell.anchorx + s * (u * c - v * sn);
  out->y = text->cell.anchory + s * (u * sn + v * c);
}

int parselayercode(const char* name, int* second) {
  *second = 0;
  // The characters are tested from left to right, so a short name fails at its terminator and
  // nothing behind it is read. "S3A2C" sets second to 2 and returns 4; text after the C is
  // ignored. Matches return 3 to 10, leaving 0 free for no match.
  if (name == nullptr || name[0] != 'S' || name[1] < '2' || name[1] > '9' || name[2] != 'A' || name[3] < '1' ||
      name[3] > '9' || name[4] != 'C')
    return 0;
  *second = name[3] - '0';
  return name[1] - '0' + 1;
}

int varkindofcode(int32_t packed) {
  // Widening comes first because the magnitude of the lowest 32-bit value does not fit into 32
  // bits. The sign is ignored: 76 leaves 37 and gives 1, and -77 leaves 38 and gives 2.
  const int64_t rest = std::llabs(static_cast<int64_t>(packed)) % 39;
  return rest == 37 ? 1 : rest == 38 ? 2 : 0;
}
