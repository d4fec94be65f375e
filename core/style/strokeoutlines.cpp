#include "core/style/strokeoutlines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/fonts.h"
#include "korvid/context.h"

namespace {

constexpr const char* kSample = "Standard text 012345";
constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;
constexpr int kMarkerEvery = 500;

bool isgroupstart(const zitem* i) { return i != nullptr && i->type == ITEM_SECTION; }
bool ispath(const zitem* i) {
  return (i->type == ITEM_LINE || i->type == ITEM_BEZIER) && static_cast<const zitemhdr*>(i)->typecode < 98;
}

// The end item that closes the group started by the item.
zitem* groupend(zitem* start) {
  int depth = 0;
  for (zitem* i = start->next; i != nullptr; i = i->next) {
    if (i->type == ITEM_SECTION) ++depth;
    if (i->type == ITEM_SECEND) {
      if (depth == 0) return i;
      --depth;
    }
  }
  return nullptr;
}

zcoord_tag startof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[0];
  return zcoord_tag{asline(i)->geom.startx, asline(i)->geom.starty};
}
zcoord_tag endof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[3];
  return zcoord_tag{asline(i)->geom.endx, asline(i)->geom.endy};
}
float distance(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

void scaleitems(zitem* first, const zitem* stop, float f) {
  ztransform_tag t = identitytrans;
  scaletransmatrix(f, &t);
  for (zitem* i = first; i != nullptr && i != stop; i = i->next) itranspitem_impl(&t, i);
}

zitem* line14(zcoord_tag p, zcoord_tag q) {
  zlineitem* l = newplainline(&p, &q);
  l->typecode = 14;
  return l;
}

// A half circle from p to q bulging towards the direction d.
zitem* halfcircle(zcoord_tag p, zcoord_tag q, zcoord_tag d) {
  zlineitem* l = newplainline(&p, &q);
  l->typecode = 14;
  zgeomline& g = l->geom;
  g.centrex = (p.x + q.x) / 2.0f;
  g.centrey = (p.y + q.y) / 2.0f;
  g.radius = distance(p, q) / 2.0f;
  const float a = std::atan2(p.y - g.centrey, p.x - g.centrex);
  // The arc's middle lies a quarter turn on from its start.
  const float ccw = std::cos(a + kPi / 2) * d.x + std::sin(a + kPi / 2) * d.y;
  g.sweep = ccw >= 0.0f ? kPi : -kPi;
  g.length = g.radius * kPi;
  return l;
}

// The cap from p (end of one side) to q (start of the other); d points away
// from the path.
zitem* cap(int kind, zcoord_tag p, zcoord_tag q, zcoord_tag d, float w) {
  if (kind == 1) return halfcircle(p, q, d);
  if (kind == 2) {
    const zcoord_tag a{p.x + d.x * w / 2, p.y + d.y * w / 2};
    const zcoord_tag b{q.x + d.x * w / 2, q.y + d.y * w / 2};
    zitem* first = line14(p, a);
    first->next = line14(a, b);
    first->next->next = line14(b, q);
    return first;
  }
  return line14(p, q);
}

zcoord_tag unit(zcoord_tag a, zcoord_tag b) {
  const float n = distance(a, b);
  return n > 0.0f ? zcoord_tag{(b.x - a.x) / n, (b.y - a.y) / n} : zcoord_tag{0.0f, 0.0f};
}

// The unit direction of travel at the item's start (atend false) or end.
zcoord_tag tangentat(const zitem* i, bool atend) {
  const zgeomline& g = asline(i)->geom;
  if (g.radius < 0.0f) return unit(zcoord_tag{g.startx, g.starty}, zcoord_tag{g.endx, g.endy});
  const float px = atend ? g.endx : g.startx;
  const float py = atend ? g.endy : g.starty;
  const float rx = px - g.centrex, ry = py - g.centrey;
  const float n = std::hypot(rx, ry);
  if (n <= 0.0f) return zcoord_tag{0.0f, 0.0f};
  // Counter-clockwise arcs travel a quarter turn on from the radius.
  return g.sweep >= 0.0f ? zcoord_tag{-ry / n, rx / n} : zcoord_tag{ry / n, -rx / n};
}

// The item cut at its middle; returns the second half (unlinked).
zitem* splitathalf(zitem* i) {
  zitem* second = icopyitem_impl(i);
  second->next = nullptr;
  zgeomline& g = asline(i)->geom;
  zgeomline& h = asline(second)->geom;
  if (g.radius >= 0.0f) {
    const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2.0f;
    g.endx = g.centrex + g.radius * std::cos(a);
    g.endy = g.centrey + g.radius * std::sin(a);
    g.sweep /= 2.0f;
  } else {
    g.endx = (g.startx + g.endx) / 2.0f;
    g.endy = (g.starty + g.endy) / 2.0f;
  }
  g.length /= 2.0f;
  h.startx = g.endx;
  h.starty = g.endy;
  h.sweep = g.sweep;
  h.length = g.length;
  return second;
}

struct zbox {
  float x0, x1, y0, y1;
};
zbox boxof(const zitem* i, float grow) {
  const zgeomline& g = asline(i)->geom;
  zbox b{std::fmin(g.startx, g.endx), std::fmax(g.startx, g.endx), std::fmin(g.starty, g.endy),
         std::fmax(g.starty, g.endy)};
  if (g.radius >= 0.0f) b = zbox{g.centrex - g.radius, g.centrex + g.radius, g.centrey - g.radius, g.centrey + g.radius};
  return zbox{b.x0 - grow, b.x1 + grow, b.y0 - grow, b.y1 + grow};
}

// An end point of b lies within reach of a, beside a's length (not at its
// ends).
bool endbeside(const zitem* a, const zitem* b, float reach) {
  for (zcoord_tag p : {startof(b), endof(b)}) {
    zcoord_tag nearest;
    float position = 0.0f, d = 0.0f;
    if (!projpointitem(p, a, &nearest, &position, &d)) continue;
    if (d < reach && position > kTol && position < asline(a)->geom.length - kTol) return true;
  }
  return false;
}

// Two items of the path come within reach of each other: an end of one
// beside the other, or a crossing (one shared end point of neighbours is
// no approach, nor is a neighbour running straight on).
bool comeclose(const zitem* a, const zitem* b, bool neighbours, float reach) {
  if (endbeside(a, b, reach) || endbeside(b, a, reach)) return true;
  int16_t count = 0;
  zcoord_tag p1{}, p2{};
  intwithin(&asline(a)->geom, &asline(b)->geom, kTol, &count, &p1, &p2);
  if (count == 0) return false;
  if (!neighbours) return true;
  if (count < 0) {
    const zcoord_tag t1 = tangentat(a, true), t2 = tangentat(b, false);
    return t1.x * t2.x + t1.y * t2.y < 0.0f;
  }
  auto shared = [&](zcoord_tag p) {
    return (samepoint(p, endof(a)) && samepoint(p, startof(b))) || (samepoint(p, startof(a)) && samepoint(p, endof(b)));
  };
  if (count == 1) return !shared(p1);
  return !(shared(p1) && shared(p2));
}

// Where the path comes close to itself within the stroke width it is broken
// (a break before the flagged item) so that no outline overlaps itself.
// Items may be cut at their middles so that breaks fall where the path runs
// straight on.
void closenessbreaks(float w, std::vector<zitem*>* items, std::vector<bool>* breakbefore) {
  const size_t n = items->size();
  const float reach = w + kTol;
  std::vector<zbox> boxes(n);
  std::vector<size_t> order(n);
  for (size_t k = 0; k < n; ++k) {
    boxes[k] = boxof((*items)[k], reach / 2.0f);
    order[k] = k;
  }
  // Only pairs whose grown boxes overlap are compared.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].x0 < boxes[b].x0; });
  const bool closed = n > 2 && samepoint(startof((*items)[0]), endof((*items)[n - 1]));
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t s = 0; s < n; ++s) {
    const size_t a = order[s];
    for (size_t t = s + 1; t < n && boxes[order[t]].x0 <= boxes[a].x1; ++t) {
      const size_t b = order[t];
      if (boxes[b].y0 > boxes[a].y1 || boxes[a].y0 > boxes[b].y1) continue;
      const size_t i = std::min(a, b), j = std::max(a, b);
      const bool neighbours = j == i + 1 || (closed && i == 0 && j == n - 1);
      if (comeclose((*items)[i], (*items)[j], neighbours, reach)) pairs.emplace_back(i, j);
    }
  }
  if (pairs.empty()) return;
  std::sort(pairs.begin(), pairs.end());
  // Breaks by original item: after the item, or inside it (cut in half).
  std::vector<bool> after(n, false), inside(n, false);
  for (const auto& [i, j] : pairs) {
    bool have = false;
    for (size_t k = i; k <= j && !have; ++k) have = inside[k] || (k < j && after[k]) || (k > i && (*breakbefore)[k]);
    if (have) continue;
    const size_t k = (i + j) / 2;
    const bool bends = k + 1 >= n || [&] {
      const zcoord_tag t1 = tangentat((*items)[k], true), t2 = tangentat((*items)[k + 1], false);
      return t1.x * t2.x + t1.y * t2.y < 0.9999f;
    }();
    if (bends) inside[k] = true;
    else after[k] = true;
  }
  std::vector<zitem*> out;
  std::vector<bool> flags;
  for (size_t k = 0; k < n; ++k) {
    out.push_back((*items)[k]);
    flags.push_back((*breakbefore)[k]);
    if (inside[k]) {
      out.push_back(splitathalf((*items)[k]));
      flags.push_back(true);
    }
    if (after[k] && k + 1 < n) (*breakbefore)[k + 1] = true;
  }
  *items = std::move(out);
  *breakbefore = std::move(flags);
}

// Arcs of the offsets that sweep nearly round become straight.
void straightenloops(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline& g = asline(i)->geom;
    if (g.radius >= 0.0f && std::fabs(g.sweep) > 5.969026f) {
      g.radius = -1.0f;
      g.sweep = 0.0f;
      g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
    }
  }
}

void setlistattrs14(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE || i->type == ITEM_BEZIER) static_cast<zitemhdr*>(i)->typecode = 14;
}

enum class zsegresult { done, split, none, failed };

// One segment outlined at width w: the offsets on both sides closed by caps.
zsegresult outlinesegment(const zitem* segment, float w, int capkind, int join, zitem** out) {
  *out = nullptr;
  zitem* tail = nullptr;
  zitem* reversed = icopyitemlist_impl(segment, &tail);
  reverseitemlist(&reversed);
  zitem* a = offsetchaincopy(w / 2.0f, join, 0, segment);
  zitem* b = msgok() ? offsetchaincopy(w / 2.0f, join, 0, reversed) : nullptr;
  idelitemlist_impl(&reversed);
  if (!msgok()) {
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
    return zsegresult::failed;
  }
  if (b == nullptr || a == nullptr) {
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
    return zsegresult::none;
  }
  const zcoord_tag as = startof(a), ae = endof(lastof(a));
  const zcoord_tag bs = startof(b), be = endof(lastof(b));
  const float reach = 1.05f * w + 0.005f;
  if (samepoint(as, ae) || samepoint(bs, be) || distance(ae, bs) > reach || distance(be, as) > reach) {
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
    return zsegresult::split;
  }
  if (samepoint(as, bs) || samepoint(ae, be)) {
    // Both sides meet: the stroke is a dot.
    idelitemlist_impl(&a);
    const zcoord_tag c{(bs.x + be.x) / 2.0f, (bs.y + be.y) / 2.0f};
    idelitemlist_impl(&b);
    zlineitem* circle = newcircle(&c, w, 14);
    *out = circle;
    return zsegresult::done;
  }
  straightenloops(a);
  straightenloops(b);
  // Outward at the segment's ends: along the path's direction of travel at
  // its end and against it at its start (on an arc, its tangent there).
  const zitem* last = lastof(const_cast<zitem*>(segment));
  zcoord_tag dout = tangentat(last, true);
  if (dout.x == 0.0f && dout.y == 0.0f) dout = unit(startof(last), endof(last));
  zcoord_tag din = tangentat(segment, false);
  din = din.x == 0.0f && din.y == 0.0f ? unit(endof(segment), startof(segment)) : zcoord_tag{-din.x, -din.y};
  zitem* list = a;
  iappitemlist_impl(cap(capkind, ae, bs, dout, w), &list);
  iappitemlist_impl(b, &list);
  iappitemlist_impl(cap(capkind, be, as, din, w), &list);
  setlistattrs14(list);
  *out = list;
  return zsegresult::done;
}

// Outlines of one path, each wrapped in its own outline group.
bool outlinepath(zitem* path, float w, int capkind, int join, int colour, int* segment, int* groupnum,
                 zitem** out) {
  // Arcs sweeping more than half a turn are halved, a marker between.
  std::vector<zitem*> items;
  for (zitem* i = path; i != nullptr; i = i->next) items.push_back(i);
  std::vector<bool> breakbefore(items.size(), false);
  closenessbreaks(w, &items, &breakbefore);
  std::vector<std::vector<zitem*>> segments(1);
  int count = 0;
  const int total = static_cast<int>(items.size());
  int every = kMarkerEvery;
  {
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    for (zitem* i : items) {
      for (zcoord_tag p : {startof(i), endof(i)}) {
        e.xmin = std::fmin(e.xmin, p.x);
        e.xmax = std::fmax(e.xmax, p.x);
        e.ymin = std::fmin(e.ymin, p.y);
        e.ymax = std::fmax(e.ymax, p.y);
      }
    }
    const float span = (e.xmax - e.xmin) + (e.ymax - e.ymin);
    if (span > w && w > distance(startof(items.front()), endof(items.back())))
      every = std::min((total + 1) / 2, kMarkerEvery);
    if (every < 1) every = 1;
  }
  for (size_t k = 0; k < items.size(); ++k) {
    zitem* i = items[k];
    if (breakbefore[k] && !segments.back().empty()) {
      segments.emplace_back();
      count = 0;
    }
    if (i->type == ITEM_LINE && asline(i)->geom.radius >= 0.0f && std::fabs(asline(i)->geom.sweep) > kPi) {
      zitem* second = icopyitem_impl(i);
      zgeomline& g = asline(i)->geom;
      const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2.0f;
      g.endx = g.centrex + g.radius * std::cos(a);
      g.endy = g.centrey + g.radius * std::sin(a);
      g.sweep /= 2.0f;
      g.length /= 2.0f;
      zgeomline& h = asline(second)->geom;
      h.startx = g.endx;
      h.starty = g.endy;
      h.sweep = g.sweep;
      h.length = g.length;
      second->next = nullptr;
      segments.back().push_back(i);
      segments.emplace_back();
      segments.back().push_back(second);
      count = 1;
      continue;
    }
    if (count >= every) {
      segments.emplace_back();
      count = 0;
    }
    segments.back().push_back(i);
    ++count;
  }
  int attempts = total + 1;
  bool ok = true;
  for (size_t k = 0; k < segments.size() && attempts > 0; ++k, --attempts) {
    std::vector<zitem*>& seg = segments[k];
    if (seg.empty()) continue;
    for (size_t j = 0; j + 1 < seg.size(); ++j) seg[j]->next = seg[j + 1];
    seg.back()->next = nullptr;
    zitem* outline = nullptr;
    const zsegresult r = outlinesegment(seg.front(), w, capkind, join, &outline);
    if (r == zsegresult::failed) {
      ok = false;
      break;
    }
    if (r == zsegresult::split && seg.size() > 1) {
      // Split at the middle item and try the two halves.
      const size_t mid = seg.size() / 2;
      std::vector<zitem*> second(seg.begin() + static_cast<long>(mid), seg.end());
      seg.resize(mid);
      segments.insert(segments.begin() + static_cast<long>(k) + 1, second);
      --k;
      continue;
    }
    if (r != zsegresult::done || outline == nullptr) continue;
    // The outline group: "P" and the segment number, numbered by tens.
    ++*segment;
    zitem* start = nullptr;
    allocitem(&start, ITEM_SECTION);
    zsectionitem* g = assection(start);
    *groupnum += 10;
    g->itemnum = static_cast<uint16_t>(*groupnum);
    g->typecode = static_cast<int16_t>(colour);
    std::memset(g->name, ' ', sizeof g->name);
    char name[16];
    std::snprintf(name, sizeof name, "P%d", *segment);
    std::memcpy(g->name, name, std::strlen(name) < 10 ? std::strlen(name) : 10);
    g->u.sub.strokecode = 20;
    g->u.sub.strokewidth = 0.0f;
    g->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    const int n = countlist(outline);
    const int step = n > 299 ? 10 : 100;
    int number = step;
    for (zitem* i = outline; i != nullptr; i = i->next) {
      ashdr(i)->itemnum = static_cast<uint16_t>(number);
      number += step;
    }
    zitem* end = nullptr;
    allocitem(&end, ITEM_SECEND);
    iappitemlist_impl(start, out);
    iappitemlist_impl(outline, out);
    iappitemlist_impl(end, out);
  }
  // The path's items were linked into segments: link them for freeing.
  zitem* all = nullptr;
  zitem* tail = nullptr;
  for (auto& seg : segments)
    for (zitem* i : seg) {
      i->next = nullptr;
      appenditemtail(i, &all, &tail);
    }
  idelitemlist_impl(&all);
  return ok;
}

}  // namespace

zitem* strokegroup(zitem* group) {
  if (!isgroupstart(group)) return group;
  zsectionitem* sec = assection(group);
  int style = sec->u.sub.strokecode;
  float width = sec->u.sub.strokewidth;
  if (style % 10 <= 0) return group;
  zitem* end = groupend(group);
  if (end == nullptr) return group;
  // The work is done on a copy: a failure leaves the group as it was.
  zitem* after = end->next;
  end->next = nullptr;
  zitem* tail = nullptr;
  zitem* work = icopyitemlist_impl(group, &tail);
  end->next = after;
  zsectionitem* head = assection(work);
  head->u.sub.strokecode = 10;
  head->u.sub.strokewidth = 0.0f;
  // Thin strokes are outlined at a size the offsets can resolve.
  float factor = 1.0f;
  if (width < 0.1f && width > 0.0f) {
    factor = width < 0.0001f ? 1000.0f : 0.1f / width;
    width *= factor;
  }
  // A group holding only another group stands for it.
  for (;;) {
    zitem* inner = work->next;
    if (!isgroupstart(inner)) break;
    zitem* innerend = groupend(inner);
    if (innerend == nullptr || innerend->next == nullptr || innerend->next->type != ITEM_SECEND ||
        innerend->next->next != nullptr)
      break;
    const int code = ashdr(inner)->typecode;
    if (code >= 1000 && code <= 1999) head->typecode = static_cast<int16_t>(code);
    zitem* before = work;
    while (before->next != innerend) before = before->next;
    before->next = innerend->next;
    ideleteitem_impl(&innerend);
    work->next = inner->next;
    ideleteitem_impl(&inner);
  }
  zitem* target = work;
  zitem* fillpart = nullptr;
  if (style >= 10) {
    style %= 10;
    // The group keeps its fill; a copy named with "S" takes the outline.
    fillpart = work;
    zitem* t2 = nullptr;
    target = icopyitemlist_impl(work, &t2);
    zsectionitem* copy = assection(target);
    copy->itemnum = static_cast<uint16_t>(copy->itemnum + 1);
    int last = -1;
    for (int k = 0; k < 9; ++k)
      if (copy->name[k] != ' ' && copy->name[k] != '\0') last = k;
    copy->name[last + 1] = 'S';
  }
  const int capkind = (style - 1) / 3;
  const int join = (style - 1) % 3;
  const int colour = assection(target)->typecode;
  zitem* targetend = lastof(target);
  if (factor != 1.0f) scaleitems(target->next, targetend, factor);
  // Paths: runs of path items that meet end to start.
  std::vector<zitem*> paths;
  zitem* current = nullptr;
  zitem* currenttail = nullptr;
  for (zitem* i = target->next; i != nullptr && i != targetend;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (ispath(i)) {
      if (current != nullptr && !samepoint(endof(currenttail), startof(i))) {
        paths.push_back(current);
        current = currenttail = nullptr;
      }
      appenditemtail(i, &current, &currenttail);
    } else {
      ideleteitem_impl(&i);
    }
    i = next;
  }
  if (current != nullptr) paths.push_back(current);
  target->next = nullptr;
  zitem* outlines = nullptr;
  int segment = 0;
  int groupnum = 0;
  bool ok = true;
  for (zitem*& path : paths) {
    if (ok) {
      expandbeziers(getcurdoc(), &path);
      ok = outlinepath(path, width, capkind, join, colour, &segment, &groupnum, &outlines);
    } else {
      idelitemlist_impl(&path);
    }
  }
  if (!ok) {
    idelitemlist_impl(&outlines);
    ideleteitem_impl(&targetend);
    ideleteitem_impl(&target);
    idelitemlist_impl(&fillpart);
    return group;
  }
  if (factor != 1.0f) scaleitems(outlines, nullptr, 1.0f / factor);
  target->next = outlines;
  lastof(target)->next = targetend;
  targetend->next = nullptr;
  // The converted group (after the filled one when there is one).
  zitem* result = target;
  if (fillpart != nullptr) {
    lastof(fillpart)->next = target;
    result = fillpart;
  }
  zitem* resultlast = lastof(result);
  // The new chain takes the old one's place; the group's own record is kept
  // (the caller links to it) and takes the new header's contents.
  zitem* newitems = result->next;
  zitem* olditems = group->next;
  std::swap(*assection(group), *assection(result));
  group->next = newitems;
  resultlast->next = after;
  result->next = olditems;
  end->next = nullptr;
  idelitemlist_impl(&result);
  return group;
}

void outlinestrokes(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isgroupstart(i)) continue;
    const int code = ashdr(i)->typecode;
    const zsectionitem* s = assection(i);
    if (code >= 1000 && code <= 1999 && s->include == 0 && s->u.sub.strokecode % 10 > 0) {
      strokegroup(i);
      if (!msgok()) return;
    }
    // Groups inside a converted or plain group are walked on; the outermost
    // stroked one is converted first and its outlines are not stroked.
  }
}

int builtinfonttext(zdoc_tag* doc, ztextitem* text) {
  if (text == nullptr) return 0;
  zfont* font = getfont(doc, text->typecode);
  if (font == nullptr) return 0;
  zfont* builtin = getfont(doc, 0);
  text->typecode = 0;
  const int n = static_cast<int>(std::strlen(kSample));
  const float w = substringwidth(font, kSample, 0, n, 0.0f, 1.0f);
  const float wb = substringwidth(builtin, kSample, 0, n, 0.0f, 1.0f);
  if (wb > 0.005f) {
    const float e = w / wb;
    text->cell.size *= e;
    const float m = 0.98f * (1.0f - e) * text->cell.size;
    text->cell.anchorx -= std::sin(text->cell.angle) * m;
    text->cell.anchory += std::cos(text->cell.angle) * m;
    measuretextitem(builtin, text);
  }
  return 1;
}
