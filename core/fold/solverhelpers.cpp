/*
 * Works on linked lists of line items and on groups of them: finds the fold or marker end nearest
 * to a point, cuts lines, trims an inset path against neighbouring runs, splits doubled groups in
 * two and gathers an outline into runs. Most of it changes the caller's lists in place, a cut
 * adding its second half right after the item. When an end is set, 1 means where the item finishes
 * and 2 where it starts. outlineruns builds on nearestfold and splititemhalf and hands back groups
 * of copies, though it also trims the outline it was given.
 */
#include "core/fold/solverhelpers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/fold/edgefolds.h"
#include "core/fold/extralines.h"
#include "core/fold/foldscene.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/listhelpers.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/mfg/offsets.h"
#include "core/model/itemlist.h"
#include "core/style/ruleitems.h"
#include "korvid/context.h"

namespace {

constexpr float kFoldReach = 3.0f;
constexpr int16_t kMarkerRule = 107;

// A copy of the line item after it, the item ending and the copy starting at p.
void splitlineat(zitem* item, zcoord_tag p) {
  zitem* copy = icopyitem_impl(item);
  copy->next = item->next;
  item->next = copy;
  setitemend(1, &p, item);
  setitemend(2, &p, copy);
}

}  // namespace

// Walks the folds by masterlink and keeps the closest; of two equally close the earlier one stays.
// A fold at a distance of 3 or more does not count, and a design without folds gives null.
zfold* nearestfold(const zfolddesign* design, zcoord_tag point) {
  if (design == nullptr) return nullptr;
  zfold* best = nullptr;
  float bestd = 1e10f;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->items == nullptr) continue;
    const float d = idistfromlines_impl(point, f->items);
    if (d < bestd) {
      bestd = d;
      best = f;
    }
  }
  return bestd < kFoldReach ? best : nullptr;
}

void splititemhalf(zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  const zgeomline& g = asline(item)->geom;
  zcoord_tag m{g.startx, g.starty};
  // A line shorter than 0.001 is cut at its start point instead of at a computed middle.
  if (!(g.length < 0.001f)) ipointonline_impl(&g, g.length / 2.0f, &m);
  splitlineat(item, m);
}

// Cuts the items where the first item of each group ends and where its last item starts. With a
// single item in the group these are its own end and start.
void splitatgroupends(const zitemgroup* groups, zitem* items) {
  for (const zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const zitem* last = g->items;
    while (last->next != nullptr) last = last->next;
    zcoord_tag points[2];
    itemendpt(g->items, &points[0]);
    itemstartpt(last, &points[1]);
    for (const zcoord_tag& p : points) {
      // Looked up anew for each point, because the cut for the first point may have put a new line
      // into the list.
      zitem* on = nearestitem(items, p, nullptr, nullptr);
      if (on == nullptr || on->type != ITEM_LINE) continue;
      const zgeomline& line = asline(on)->geom;
      zcoord_tag q{};
      float position = 0.0f, side = 0.0f;
      iprojpoint_impl(p, &line, &q, &position, &side);
      const double at = position;
      // Cuts within 0.1 of either end are left out, so no slivers arise: a line of length 5 is cut
      // only between 0.1 and 4.9. The cut is at the projection q, not at the point itself.
      if (at > 0.1 && at < static_cast<double>(line.length) - 0.1) splitlineat(on, q);
    }
  }
}

// Without a marker line, out keeps the value the caller gave it.
void nearestmarkerend(const zfoldface* face, zcoord_tag point, zcoord_tag* out) {
  if (face == nullptr || out == nullptr) return;
  float best = 1e10f;
  for (const zitem* i = face->insidelines; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->typecode != kMarkerRule) continue;
    const zgeomline& g = asline(i)->geom;
    zcoord_tag d{};
    if (g.radius > 0.0f) {
      // The tangent at the start, turned with the sense of the sweep.
      const float rx = g.startx - g.centrex, ry = g.starty - g.centrey;
      // With the radius pointing along (1, 0), a positive sweep gives the direction (0, 1) and a
      // negative one (0, -1).
      const float s = g.sweep < 0.0f ? -1.0f : 1.0f;
      const float l = std::hypot(rx, ry);
      if (l > 0.0f) d = {-ry / l * s, rx / l * s};
    } else if (g.length > 0.0f) {
      d = {(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
    }
    for (const zcoord_tag e : {zcoord_tag{g.startx, g.starty}, zcoord_tag{g.endx, g.endy}}) {
      const float wx = point.x - e.x, wy = point.y - e.y;
      // Distance along the marker's direction weighs three times the distance across it: an end 1
      // away along it scores 3 and loses to one 2 away across it, which scores 2.
      const float score = 3.0f * std::fabs(wx * d.x + wy * d.y) + std::fabs(wx * d.y - wy * d.x);
      if (score < best) {
        best = score;
        *out = e;
      }
    }
  }
}

namespace {

int16_t runrule(const zitem* i) { return i != nullptr && i->type == ITEM_LINE ? asline(i)->typecode : -1; }

zitemgroup* lastgroupof(zitemgroup* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

zitem* lastitemof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// Intersections of the line with the items, as positions along the line.
template <class F>
void eachcrossing(const zgeomline& line, zitem* items, F&& take) {
  // Crossings come in the order of the items, not sorted by position, so each caller keeps the
  // best one itself.
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    int16_t count = 0;
    zcoord_tag p[2] = {};
    iintersect_impl(&line, &asline(i)->geom, &count, &p[0], &p[1]);
    for (int k = 0; k < count && k < 2; ++k) {
      zcoord_tag q{};
      float position = 0.0f, side = 0.0f;
      iprojpoint_impl(p[k], &line, &q, &position, &side);
      take(p[k], position);
    }
  }
}

}  // namespace

// Fits the inset of a run to its neighbours in the ring of runs, where the last run comes before
// the first. A neighbour counts only when its first item has rule 1. The inset is cut where it
// meets that neighbour, and the run itself is drawn out to the neighbour's end point.
void trimruninset(zitemgroup* runs, zitemgroup* run, float width, zitem* inset, bool* trimmedstart,
                  bool* trimmedend) {
  *trimmedstart = false;
  *trimmedend = false;
  // Both flags are already false here, so they can be read after an early return. A single run has
  // no neighbour to trim against.
  if (runs == nullptr || run == nullptr || inset == nullptr || runs->next == nullptr) return;
  if (runrule(inset) == 1 || inset->type != ITEM_LINE || run->items == nullptr) return;
  zitemgroup* before = nullptr;
  for (zitemgroup* g = runs; g != nullptr; g = g->next)
    if (g->next == run) before = g;
  // No group points at the head of the list, so for the first run the one before is the last.
  if (before == nullptr) before = lastgroupof(runs);
  zitemgroup* after = run->next != nullptr ? run->next : runs;
  // A width of 2 gives a reach of 2.805.
  const float reach = width * 1.4f + 0.005f;

  if (before != nullptr && before != run && before->items != nullptr && runrule(before->items) == 1) {
    // A copy, so that lengthening it to look for a crossing leaves the inset alone when none is
    // found.
    zgeomline line = asline(inset)->geom;
    const float half = line.length / 2.0f;
    zcoord_tag back{};
    ipointonline_impl(&line, -reach, &back);
    setgeomlineend(2, &back, &line);
    float best = -1.0f;
    zcoord_tag at{};
    eachcrossing(line, before->items, [&](zcoord_tag p, float position) {
      // Positions count from the start that was moved back, so the old middle is at half + reach:
      // length 10 and reach 1 give 6. The crossing furthest along before that middle wins.
      if (position > best && position < half + reach) {
        best = position;
        at = p;
      }
    });
    if (best > -1.0f) {
      *trimmedstart = true;
      setitemend(2, &at, inset);
      zcoord_tag e{};
      itemendpt(lastitemof(before->items), &e);
      setitemend(2, &e, run->items);
    }
  }
  if (after != nullptr && after != run && after->items != nullptr && runrule(after->items) == 1) {
    // When the inset is one item, this is the line whose start may just have been trimmed, and
    // half is taken from its new length.
    zitem* last = lastitemof(inset);
    if (last->type != ITEM_LINE) return;
    zgeomline line = asline(last)->geom;
    const float half = line.length / 2.0f;
    zcoord_tag on{};
    ipointonline_impl(&line, line.length + reach, &on);
    setgeomlineend(1, &on, &line);
    const float extended = line.length;
    // Larger than any position accepted below, so it stands for no crossing found.
    float best = extended + 1.0f;
    zcoord_tag at{};
    eachcrossing(line, after->items, [&](zcoord_tag p, float position) {
      // Here only the far end was moved, so the middle needs no shift. The first crossing past it
      // wins.
      if (position > half && position < best) {
        best = position;
        at = p;
      }
    });
    if (best <= extended) {
      *trimmedend = true;
      setitemend(1, &at, last);
      zcoord_tag s{};
      itemstartpt(after->items, &s);
      setitemend(1, &s, lastitemof(run->items));
    }
  }
}

namespace {

constexpr int16_t kDoubledKind = 5;
constexpr int16_t kDoubledRule = 105;

// N's end lies on R's line, and (unless the group holds rule-105 items)
// N runs back over R to as far again beyond R's start.
bool doubles(const zitem* r, const zitem* n, bool any105) {
  if (r->type != ITEM_LINE || n->type != ITEM_LINE) return false;
  const zgeomline& g = asline(r)->geom;
  zcoord_tag e{}, q{};
  itemendpt(n, &e);
  float position = 0.0f, across = 0.0f;
  iprojpoint_impl(e, &g, &q, &position, &across);
  // Written as a negated test so that an offset that is not a number also fails.
  if (!(std::fabs(across) < 0.005f)) return false;
  return any105 || std::fabs(static_cast<double>(position) - 2.0 * static_cast<double>(g.length)) < 0.005;
}

float linelength(const zitem* i) { return i->type == ITEM_LINE ? asline(i)->geom.length : 0.0f; }

}  // namespace

// Splits a group of kind 5 in two when it has more than four items and exactly two doubled pairs.
// Both halves are closed by the same path, run in opposite directions, and the short lines across
// that path are added to lines.
void splitdoubledgroups(zitemgroup* groups, zitem** lines) {
  if (lines == nullptr) return;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->uservals[0] != kDoubledKind || g->items == nullptr) continue;
    int n = 0;
    bool any105 = false;
    for (const zitem* i = g->items; i != nullptr; i = i->next) {
      ++n;
      if (i->type == ITEM_LINE && asline(i)->typecode == kDoubledRule) any105 = true;
    }
    zitem* r1 = nullptr;
    zitem* r2 = nullptr;
    int counted = 0;
    // Only neighbours in the list are compared; the last item is not tried against the first.
    for (zitem* r = g->items; r != nullptr && r->next != nullptr; r = r->next) {
      if (!doubles(r, r->next, any105)) continue;
      if (++counted == 1) r1 = r;
      else if (counted == 2) r2 = r;
    }
    if (n <= 4 || counted != 2) continue;
    zcoord_tag p1{}, p2{};
    itemendpt(r1, &p1);
    itemendpt(r2, &p2);
    // Two pairs that end at the same point leave no path between them to split along.
    if (!(std::fabs(p1.x - p2.x) >= 0.005f || std::fabs(p1.y - p2.y) >= 0.005f)) continue;
    // Rotated to start after R1: G keeps R1's successor up to R2, H takes
    // what follows R2 round to R1.
    zitem* head = g->items;
    // The items A R1 B C R2 D become B C R2 D A R1; the group keeps B C R2 and the new one takes D
    // A R1. Since a pair needs a successor, neither part is empty.
    zitem* start = r1->next;
    zitem* tail = start;
    while (tail->next != nullptr) tail = tail->next;
    if (start != head) {
      tail->next = head;
      r1->next = nullptr;
    }
    zitem* rest = r2->next;
    r2->next = nullptr;
    g->items = start;
    zitemgroup* h = allocitemgroup();
    h->items = rest;
    h->uservals[0] = kDoubledKind;
    h->extent = g->extent;
    h->next = g->next;
    g->next = h;
    const float width = std::min(linelength(r1), linelength(r2));
    // The path between R1's successor and R2, moved in by the width.
    zitem* path = nullptr;
    zitem* ptail = nullptr;
    // Leaves out both R1's successor and R2, so the path is empty when nothing lies between them.
    for (const zitem* i = start->next; i != nullptr && i != r2; i = i->next) {
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      appenditemtail(c, &path, &ptail);
    }
    if (path != nullptr) {
      // Kept because the offset replaces path, while the cross lines need the place it came from.
      zitem* plain = icopyitemlist_impl(path, nullptr);
      if (offsetchain(-width, 1, 0, &path) == 0 && path != nullptr) {
        zitem* last = path;
        while (last->next != nullptr) last = last->next;
        // Pins the moved path to the ends of R1 and R2, so that it closes both groups.
        setitemend(2, &p1, path);
        setitemend(1, &p2, last);
        for (const zitem* i = path->next; i != nullptr; i = i->next) {
          zcoord_tag e{}, q{};
          itemstartpt(i, &e);
          nearestitem(plain, e, &q, nullptr);
          // The line runs from the old path through the joint and as far again beyond: q (0, 0)
          // and e (1, 2) give (2, 4).
          const zcoord_tag far{2.0f * e.x - q.x, 2.0f * e.y - q.y};
          appenditem(lines, newlineitem(&q, &far));
        }
      }
      idelitemlist_impl(&plain);
    }
    if (path == nullptr) path = newlineitem(&p1, &p2);
    // The first group ends with R2, so it needs the path from p2 back to p1; the second ends with
    // R1 and takes it from p1 to p2. Each owns its own copy.
    zitem* back = icopyitemlist_impl(path, nullptr);
    reverseitemlist(&back);
    iappitemlist_impl(back, &g->items);
    iappitemlist_impl(path, &h->items);
    g = h;  // the group made here is not visited
  }
}

namespace {

constexpr int kMaxRunRules = 51;
// How far from a corner a connector starts or ends on the run that is shortened for it.
constexpr float kConnectorStep = 0.03f;

int16_t itemcode(const zitem* i) { return i != nullptr && i->type == ITEM_LINE ? asline(i)->typecode : -1; }

zcoord_tag tangentof(const zitem* i, bool atend) {
  if (i == nullptr || i->type != ITEM_LINE) return {0, 0};
  const zgeomline* g = &asline(i)->geom;
  const float a = atend ? ifinishang_impl(g) : iatang_impl(g);
  return {std::cos(a), std::sin(a)};
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// The distance along the outline of the point's projection.
float alongoutline(zitem* outline, zcoord_tag p) {
  zcoord_tag q{};
  float at = 0.0f;
  nearestitem(outline, p, &q, &at);
  // A distance that is not finite becomes 0, since a NaN would break the ordering that the sort
  // relies on.
  return std::isfinite(at) ? at : 0.0f;
}

// For unit tangents, cross is the sine and dot the cosine of the turn from the end of a to the
// start of b; a positive cross turns anticlockwise.
void turn(const zitem* a, const zitem* b, float* cross, float* dot) {
  const zcoord_tag t1 = tangentof(a, true), t2 = tangentof(b, false);
  *cross = t1.x * t2.y - t1.y * t2.x;
  *dot = t1.x * t2.x + t1.y * t2.y;
}

}  // namespace

// Returns the runs in outline order, owned by the caller, or null when none of them needs support.
// Apart from the copies it returns, it may shorten outline items and insert connectors among them.
zitemgroup* outlineruns(const zfolddesign* design, zitem* outline) {
  if (design == nullptr || outline == nullptr) return nullptr;
  std::vector<zitemgroup*> runs;
  int16_t handled[kMaxRunRules];
  int nhandled = 0;
  int ordinary = 0, unsupported = 0;
  for (const zitem* it = outline; it != nullptr; it = it->next) {
    const int16_t u = itemcode(it);
    // Each rule is gathered once, at its first item, for the whole outline.
    if (u < 0 || std::find(handled, handled + nhandled, u) != handled + nhandled) continue;
    if (nhandled == kMaxRunRules) break;
    const bool fold = isfoldtype(u) != 0;
    zitem* copies = copyitemsoftype(u, outline);
    zitemgroup* chains = copies != nullptr ? groupitemchains(getcurdoc(), &copies, 1, fold ? 0.01f : 0.22f, 0.005f)
                                           : nullptr;
    idelitemlist_impl(&copies);
    if (chains == nullptr) continue;
    // Kept over all chains of one rule: once one of them lies at a fold held flat, the later ones
    // count as ordinary too.
    bool candidate = (u == 1 && design->edgecrush != 0) || fold;
    while (chains != nullptr) {
      zitemgroup* c = chains;
      chains = c->next;
      c->next = nullptr;
      zcoord_tag m{};
      pointalongchain(c->items, listlength(c->items) / 2.0f, &m);
      // The place of the chain's middle along the outline is its sort key.
      sortpos(c) = alongoutline(outline, m);
      if (candidate) {
        const zfold* f = nearestfold(design, m);
        if (f != nullptr && foldheldflat(f)) candidate = false;
        else ++unsupported;
      }
      if (!candidate) ++ordinary;
      runs.push_back(c);
    }
    handled[nhandled++] = u;
  }
  // Each run raised exactly one of the two counts, so runs go on from here only if at least one is
  // unsupported. Otherwise the copies are freed.
  if (runs.empty() || (ordinary > 0 && unsupported == 0)) {
    for (zitemgroup* r : runs) {
      idelitemlist_impl(&r->items);
      freeitemgroup(&r);
    }
    return nullptr;
  }
  std::stable_sort(runs.begin(), runs.end(), [](zitemgroup* a, zitemgroup* b) { return sortpos(a) < sortpos(b); });
  // Runs that continue one another, round the outline.
  for (size_t i = 0; i < runs.size() && runs.size() > 1;) {
    // The wrap lets the last run join the first one.
    const size_t j = (i + 1) % runs.size();
    zitem* a = lastof(runs[i]->items);
    zitem* b = runs[j]->items;
    float cross = 0.0f, dot = 0.0f;
    turn(a, b, &cross, &dot);
    const int16_t v = itemcode(a);
    // Runs of one rule join when they go straight on or turn anticlockwise. For rule 1 a clockwise
    // turn of up to about 25 degrees passes as well.
    if (v == itemcode(b) && (cross >= 0.0f || (v == 1 && dot > 0.9f))) {
      iappitemlist_impl(runs[j]->items, &runs[i]->items);
      runs[j]->items = nullptr;
      freeitemgroup(&runs[j]);
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(j));
      // After a wrap the run removed is the first, which moves the current one down a place. The
      // index then stays, so the longer run is tried against its new neighbour.
      if (j < i) --i;
      continue;
    }
    ++i;
  }
  // Corners where a run would turn the wrong way into the next.
  for (size_t i = 0; i < runs.size() && runs.size() > 1; ++i) {
    zitem* a = lastof(runs[i]->items);
    zitem* b = runs[(i + 1) % runs.size()]->items;
    if (a == nullptr || b == nullptr || a->type != ITEM_LINE || b->type != ITEM_LINE) continue;
    const bool acut = itemcode(a) == 1, bcut = itemcode(b) == 1;
    float cross = 0.0f, dot = 0.0f;
    turn(a, b, &cross, &dot);
    // Between rule 1 and another rule a clockwise turn or one of less than about 66 degrees gets a
    // connector. Between two others only a clear clockwise turn does, and between two of rule 1
    // none.
    const bool connect = acut != bcut ? (cross < 0.0f || dot > 0.4f) : (!acut && cross < -0.1f);
    if (!connect) continue;
    const zgeomline& ga = asline(a)->geom;
    zcoord_tag I{}, J{};
    ipointonline_impl(&ga, ga.length - kConnectorStep, &I);
    zcoord_tag q{};
    zitem* n = nearestitem(outline, I, &q, nullptr);
    if (n == nullptr) continue;
    // The run that is not rule 1 gives way: either a stops 0.03 short and the connector leads to
    // b's start, or b starts 0.03 later and it leads from a's end. The outline item nearest the
    // cut is trimmed along with the copy.
    if (!(acut && !bcut)) {
      setitemend(1, &I, a);
      setitemend(1, &I, n);
      itemstartpt(b, &J);
    } else {
      ipointonline_impl(&asline(b)->geom, kConnectorStep, &J);
      zitem* m = nearestitem(outline, J, &q, nullptr);
      setitemend(2, &J, b);
      if (m != nullptr) setitemend(2, &J, m);
      itemendpt(a, &I);
    }
    zlineitem* line = newlineitem(&I, &J);
    // The connector goes into the outline, not into a run, and is then cut into two items.
    line->next = n->next;
    n->next = line;
    splititemhalf(line);
  }
  zitemgroup* head = nullptr;
  // Linked from the back so that the list keeps the sorted order.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    (*it)->next = head;
    head = *it;
  }
  return head;
}
