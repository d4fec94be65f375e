/*
 * Edits linked lists of outline items in place: turning a ring to a new start, splitting lines and
 * arcs, cutting one closed outline into two, and tying outline items to the folds they lie on. A
 * split copies the item and then resets ends and sweep, so the parts start out as copies of one
 * item. cutgroupoutline uses the splitters: it opens the ring at two places with startat, closes
 * one part with a cut and the other with its reversed copy, and leaves two groups. Places along a
 * list are item lengths summed from its head.
 */
#include "core/fold/outlinehelpers.h"

#include <algorithm>
#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/fold/foldscene.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kTwoPi = 6.28318531f;

bool iscut(const zitem* i) {
  if (i->type != ITEM_LINE) return false;
  const int16_t t = static_cast<const zitemhdr*>(i)->typecode;
  return t == 1 || t == 261;
}

zgeomline* geomof(zitem* i) { return i->type == ITEM_LINE ? &static_cast<zlineitem*>(i)->geom : nullptr; }
const zgeomline* geomof(const zitem* i) { return i->type == ITEM_LINE ? &static_cast<const zlineitem*>(i)->geom : nullptr; }

// Unit tangent of a line or arc item at its start (end with atend).
zcoord_tag tangent(const zitem* i, bool atend) {
  const zgeomline* g = geomof(i);
  if (g == nullptr) return {0, 0};
  const float a = atend ? ifinishang_impl(g) : iatang_impl(g);
  return {std::cos(a), std::sin(a)};
}

// The point at distance d from the start along the item.
zcoord_tag pointat(const zgeomline* g, float d) {
  // A negative radius marks a straight item, and an item without length gives its start point. On
  // an arc the distance turns into an angle, d / radius, added or taken off by the sign of the
  // sweep: radius 10 and d 5 turn by 0.5 radians.
  if (g->radius < 0 || g->length <= 0) {
    const float f = g->length > 0 ? d / g->length : 0;
    return {g->startx + f * (g->endx - g->startx), g->starty + f * (g->endy - g->starty)};
  }
  float a = g->radius < 1e-6f ? 1.5707964f : std::atan2(g->starty - g->centrey, g->startx - g->centrex);
  if (a < 0) a += kTwoPi;
  const float turn = g->radius > 0 ? d / g->radius : 0;
  a += g->sweep < 0 ? -turn : turn;
  return {g->centrex + g->radius * std::cos(a), g->centrey + g->radius * std::sin(a)};
}

// Callers give an arc its new sweep before this, since just the end points are written here and
// the length is then worked out anew. The item must be a line item.
void setends(zitem* i, zcoord_tag s, zcoord_tag e) {
  zgeomline* g = geomof(i);
  g->startx = s.x;
  g->starty = s.y;
  g->endx = e.x;
  g->endy = e.y;
  calcgeomlength(g);
}

}  // namespace

void startatcorner(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zitem* last = *list;
  while (last->next != nullptr) last = last->next;
  zitem* best = nullptr;
  float bestlength = 0;
  zitem* prev = last;
  for (zitem* i = *list; i != nullptr; prev = i, i = i->next) {
    if (!iscut(i) || !(itemlength(i) > bestlength)) continue;
    // An item after a non-cut counts as beginning a corner; between two cuts the directions must
    // differ by about 46 degrees or more, as cos 46 is just under 0.7.
    bool corner = !iscut(prev);
    if (!corner) {
      const zcoord_tag a = tangent(prev, true), b = tangent(i, false);
      corner = a.x * b.x + a.y * b.y <= 0.7f;
    }
    if (corner) {
      best = i;
      bestlength = itemlength(i);
    }
  }
  if (best == nullptr || best == *list) return;
  zitem* before = *list;
  while (before->next != best) before = before->next;
  // The ring is closed from last to head and opened before the new start, so no item is copied.
  last->next = *list;
  before->next = nullptr;
  *list = best;
}

void splititemequal(zitem* item, int n) {
  zgeomline* g = item != nullptr ? geomof(item) : nullptr;
  if (g == nullptr || n <= 0) return;
  // The geometry is kept before the item is shortened, because the later pieces are placed on the
  // full curve. With length 8 and n = 3, d is 2 and the splits fall at 2, 4 and 6.
  const zgeomline whole = *g;
  const float d = whole.length / static_cast<float>(n + 1);
  const float sweep = whole.sweep / static_cast<float>(n + 1);
  zcoord_tag from{whole.startx, whole.starty};
  zcoord_tag to = pointat(&whole, d);
  if (whole.radius >= 0) g->sweep = sweep;
  setends(item, from, to);
  zitem* after = item;
  for (int k = 1; k <= n; ++k) {
    zitem* piece = icopyitem_impl(item);
    from = to;
    // The last piece takes the stored end point, so rounding opens no gap to the next item.
    to = k == n ? zcoord_tag{whole.endx, whole.endy} : pointat(&whole, static_cast<float>(k + 1) * d);
    setends(piece, from, to);
    piece->next = after->next;
    after->next = piece;
    after = piece;
  }
}

void splitatcutters(const zitem* cutters, zitem* list) {
  int guard = 0;
  for (zitem* p = list; p != nullptr;) {
    zgeomline* g = geomof(p);
    if (g == nullptr) {
      p = p->next;
      continue;
    }
    bool split = false;
    zcoord_tag at{};
    for (const zitem* c = cutters; c != nullptr; c = c->next) {
      int16_t count = 0;
      intentry hits[kMaxIntEntries];
      intitemsdef(p, c, &count, hits);
      if (count <= 0) continue;
      const float along = hits[0].t1 * g->length;
      // The last cutter that qualifies sets the split point. The walk then stays on the shortened
      // first part and comes to the copy after it, so other crossings are met in later rounds.
      if (along > 0.5f && along < g->length - 0.5f) {
        split = true;
        at = {hits[0].x, hits[0].y};
      }
    }
    // Each split shortens the first part by at least 0.5.
    if (!split || ++guard > 100000) {
      p = p->next;
      continue;
    }
    zitem* q = icopyitem_impl(p);
    const zcoord_tag end{g->endx, g->endy};
    const zcoord_tag start{g->startx, g->starty};
    if (g->radius >= 0) {
      zgeomline* h = geomof(q);
      const float total = g->sweep;
      zcoord_tag nearest{};
      float pos = 0, dist = 0;
      // An arc's sweep is shared by the place of the split along it: at 4 of length 10 the first
      // part gets 0.4 of the sweep and the copy the remainder, so the two add up to the old one.
      projpointitem(at, p, &nearest, &pos, &dist);
      const float f = g->length > 0 ? std::fmin(std::fmax(pos / g->length, 0.0f), 1.0f) : 0.5f;
      g->sweep = total * f;
      h->sweep = total - g->sweep;
    }
    setends(p, start, at);
    setends(q, at, end);
    q->next = p->next;
    p->next = q;
  }
}

namespace {

bool foldrule(int t) {
  return (t >= 2 && t <= 6) || t == 8 || t == 9 || t == 15 || t == 206 || t == 223 || t == 224 ||
         (t >= 251 && t <= 256) || t == 101 || t == 103 || t == 108 || t == 109;
}

zcoord_tag tangentat(const zitem* i, zcoord_tag p) {
  const zgeomline* g = geomof(i);
  if (g == nullptr) return {0, 0};
  if (g->radius < 0) return tangent(i, false);
  zcoord_tag t{};
  itangentvec_impl(g, &p, &t);
  return t;
}

}  // namespace

void setfoldsides(zfolddesign* design, zfoldface* face) {
  if (design == nullptr || face == nullptr) return;
  const zfold* last = nullptr;
  for (zitem* item = face->outlineitems; item != nullptr; item = item->next) {
    if (item->type != ITEM_LINE || !foldrule(static_cast<const zitemhdr*>(item)->typecode) || itemlength(item) < 1.5f)
      continue;
    zcoord_tag m{};
    igetmidpt_impl(item, &m);
    zfold* winner = nullptr;
    float best = 1e10f;
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
      if (f->sourceitem == nullptr) continue;
      const float d = iperplinedist_impl(m, f->sourceitem);
      if (d < best) {
        best = d;
        winner = f;
      }
    }
    // An item matching the same fold as the match before it is passed over, so a run of items
    // along one fold is tried once, with its first item.
    if (winner == nullptr || winner == last || best > 0.15f) continue;
    last = winner;
    zcoord_tag along{};
    if (winner->items != nullptr) {
      zitem* lines = winner->items2 != nullptr ? winner->items2 : winner->items;
      zcoord_tag nearest{};
      zitem* near = nearestitem(lines, m, &nearest, nullptr);
      // The match must also hold on the fold's own lines, within 0.02 of the midpoint, and their
      // direction at that point is the one compared below.
      if (near == nullptr || std::hypot(nearest.x - m.x, nearest.y - m.y) > 0.02f) continue;
      along = tangentat(near, m);
    } else {
      if (best > 0.02f) continue;
      const float dx = winner->end[0] - winner->start[0], dy = winner->end[1] - winner->start[1];
      const float l = std::hypot(dx, dy);
      along = l < 0.005f ? zcoord_tag{0, 0} : zcoord_tag{dx / l, dy / l};
    }
    if (idistfromlines_impl({winner->refpoint[0], winner->refpoint[1]}, face->outlineitems) > 0.15f) continue;
    const zcoord_tag t = tangentat(item, m);
    // Equal directions give side 0, opposite ones side 1: along (1, 0) with t (-1, 0) gives -1 and
    // side 1. A fold without length has direction (0, 0) and also lands on side 1.
    const int side = along.x * t.x + along.y * t.y > 0 ? 0 : 1;
    winner->sideface[side] = face;
    winner->sideitem[side] = item;
  }
}

namespace {

// Makes an item of the list start at the position along it (splitting the
// item that holds it) and returns that item; none at the list's end.
zitem* startat(zitem** list, float position) {
  float along = 0;
  for (zitem* p = *list; p != nullptr; p = p->next) {
    const float l = itemlength(p);
    if (position <= along + 1e-4f) return p;
    if (position < along + l - 1e-4f) {
      zgeomline* g = geomof(p);
      if (g == nullptr) return p->next;
      const zgeomline whole = *g;
      const zcoord_tag at = pointat(&whole, position - along);
      zitem* q = icopyitem_impl(p);
      if (whole.radius >= 0) {
        const float f = whole.length > 0 ? (position - along) / whole.length : 0.5f;
        g->sweep = whole.sweep * f;
        geomof(q)->sweep = whole.sweep - g->sweep;
      }
      setends(p, {whole.startx, whole.starty}, at);
      setends(q, at, {whole.endx, whole.endy});
      q->next = p->next;
      p->next = q;
      return q;
    }
    along += l;
  }
  return nullptr;
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

}  // namespace

bool cutgroupoutline(const zitem* line, const zitem* cutters, float step, zitemgroup* group) {
  if (line == nullptr || group == nullptr || group->items == nullptr || geomof(line) == nullptr) return false;
  const zgeomline* g = geomof(line);
  zcoord_tag a{}, b{};
  float pa = 0, pb = 0;
  const zcoord_tag s{g->startx, g->starty}, e{g->endx, g->endy};
  if (nearestitem(group->items, s, &a, &pa) == nullptr || nearestitem(group->items, e, &b, &pb) == nullptr) return false;
  if (std::hypot(a.x - s.x, a.y - s.y) > 0.15f || std::hypot(b.x - e.x, b.y - e.y) > 0.15f) return false;
  if (pa > pb) {
    std::swap(a, b);
    std::swap(pa, pb);
  }
  // A cut that meets the outline at one point leaves it whole.
  if (pb - pa < 0.005f || std::hypot(b.x - a.x, b.y - a.y) < 0.005f) return false;
  zitem* atb = startat(&group->items, pb);
  zitem* ata = startat(&group->items, pa);
  // Part one runs from A to B, part two from B round through the start to A.
  zitem* part1 = ata;
  zitem* part2 = atb;
  // atb is null when B is the list's end; the walk then stops at the last item, and part two is
  // made of the items before A alone.
  zitem* beforeb = part1;
  while (beforeb != nullptr && beforeb->next != atb) beforeb = beforeb->next;
  if (beforeb != nullptr) beforeb->next = nullptr;
  if (ata != group->items) {
    zitem* beforea = group->items;
    while (beforea->next != ata) beforea = beforea->next;
    beforea->next = nullptr;
    if (part2 != nullptr) lastof(part2)->next = group->items;
    else part2 = group->items;
  }
  // The cut runs from B back to A and closes part one; its reversed copy runs from A to B and
  // closes part two, so both outlines keep the old direction.
  zlineitem* cut = newlinexy(b.x, b.y, a.x, a.y);
  cut->typecode = 14;
  zitem* pieces = cut;
  if (cutters != nullptr) {
    splitatcutters(cutters, pieces);
  } else if (step > 0.005f) {
    // A cut of length 10 with step 3 gives m = 3 and four pieces of 2.5.
    const int m = static_cast<int>(cut->geom.length / step);
    if (m >= 1) splititemequal(pieces, std::min(m, 10));
  }
  zitem* back = icopyitemlist_impl(pieces, nullptr);
  reverseitemlist(&back);
  lastof(part1)->next = pieces;
  if (part2 != nullptr) lastof(part2)->next = back;
  else part2 = back;
  group->items = part1;
  zitemgroup* other = allocitemgroup();
  other->items = part2;
  other->uservals[0] = group->uservals[0];
  other->next = group->next;
  group->next = other;
  itemlistextent(group->items, &group->extent);
  itemlistextent(other->items, &other->extent);
  return true;
}
