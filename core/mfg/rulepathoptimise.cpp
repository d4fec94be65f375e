// The parts of the rule path optimisation that make small closed shapes one
// piece of rule and give closed paths a good place to start.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/geom/congruence.h"
#include "core/geom/curves.h"
#include "core/geom/mergechains.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/loops.h"
#include "core/mfg/rulepathmake.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;

bool coincide(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }

zitem* last(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

void ends(const zitem* list, zcoord_tag* s, zcoord_tag* e) {
  *s = {};
  *e = {};
  if (list == nullptr) return;
  zcoord_tag d{};
  itemendpts(list, s, &d);
  const zitem* l = list;
  while (l->next != nullptr) l = l->next;
  itemendpts(l, &d, e);
}

void append(zitem** list, zitem* add) {
  if (add == nullptr) return;
  if (*list == nullptr) {
    *list = add;
  } else {
    last(*list)->next = add;
  }
}

void refresh(zitemgroup* g) {
  for (zitem* i = g->items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& l = asline(i)->geom;
    if ((l.radius > 0.0f && l.length + kSame > 6.2831853f * l.radius)) continue;
    zitem* next = i->next;
    i->next = nullptr;
    straightenflatarcs(i);
    i->next = next;
  }
  itemlistextent(g->items, &g->extent);
  g->extent.xmin -= kSame;
  g->extent.xmax += kSame;
  g->extent.ymin -= kSame;
  g->extent.ymax += kSame;
}

void setrule(zitem* list, int code, int pointage) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    ashdr(i)->typecode = static_cast<int16_t>(code);
    asline(i)->pointage = static_cast<int16_t>(pointage);
    asline(i)->bridgeset = 0;
  }
}

// The item cut at the distance from its start: the item ends there and the
// returned copy starts there, each keeping the bridges that lie on it.
zitem* cutitem(zitem* item, float d) {
  const float before = itemlength(item);
  zcoord_tag p{};
  ipointonline_impl(&asline(item)->geom, d, &p);
  zitem* second = icopyitem_impl(item);
  second->next = item->next;
  item->next = second;
  setitemend(1, &p, item);
  setitemend(2, &p, second);
  placebridges(4, item, before);
  placebridges(5, second, before);
  return second;
}

// Arcs of one circle that follow each other become one arc.
void mergecirclearcs(zitem* items, float tolerance) {
  for (zitem* a = items; a != nullptr && a->next != nullptr;) {
    zitem* b = a->next;
    zgeomline& ga = asline(a)->geom;
    const zgeomline& gb = asline(b)->geom;
    bool merge = a->type == ITEM_LINE && b->type == ITEM_LINE && ga.radius > 0.0f && gb.radius > 0.0f &&
                 std::fabs(ga.radius - gb.radius) < tolerance && (ga.sweep >= 0.0f) == (gb.sweep >= 0.0f) &&
                 std::fabs(ga.sweep + gb.sweep) < 6.2831853f;
    if (merge) {
      // The circle through the first's start, the joint and the second's end
      // must hold both midpoints.
      zgeomline c{};
      const zcoord_tag p0{ga.startx, ga.starty}, p1{ga.endx, ga.endy}, p2{gb.endx, gb.endy};
      zcoord_tag ma{}, mb{};
      igetmidpt_impl(a, &ma);
      igetmidpt_impl(b, &mb);
      const double ax = p0.x, ay = p0.y, bx = p1.x, by = p1.y, cx = p2.x, cy = p2.y;
      const double d = 2.0 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
      if (std::fabs(d) < 1e-12) {
        merge = false;
      } else {
        const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d;
        const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d;
        const double r = std::hypot(ax - ux, ay - uy);
        merge = std::fabs(std::hypot(ma.x - ux, ma.y - uy) - r) < tolerance &&
                std::fabs(std::hypot(mb.x - ux, mb.y - uy) - r) < tolerance;
        c.centrex = static_cast<float>(ux);
        c.centrey = static_cast<float>(uy);
        c.radius = static_cast<float>(r);
      }
      if (merge) {
        ga.endx = gb.endx;
        ga.endy = gb.endy;
        ga.centrex = c.centrex;
        ga.centrey = c.centrey;
        ga.radius = c.radius;
        ga.sweep += gb.sweep;
        ga.length = std::fabs(ga.sweep) * ga.radius;
        a->next = b->next;
        b->next = nullptr;
        ideleteitem_impl(&b);
        continue;
      }
    }
    a = b;
  }
}

// A straight item long enough that a mirror symmetry of the path maps onto
// itself: the path then starts in its middle, symmetric about the start.
zitem* symmetricstartitem(const zrulepathparams* params, zitem* items, zcoord_tag k) {
  for (int axis = 0; axis < 2; ++axis) {
    ztransform_tag t{};
    if (axis == 0) {
      t = {2.0f * k.x, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f};
    } else {
      t = {0.0f, 2.0f * k.y, 1.0f, 0.0f, 0.0f, -1.0f};
    }
    if (!listsmatch(items, &t, 0.02f, items)) continue;
    const float least = 2.0f * (axis == 0 ? params->flatvertical : params->rotaryhorizontal) - kSame;
    zitem* found = nullptr;
    for (zitem* i = items; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      if (g.radius >= 0.0f || g.length < least) continue;
      zcoord_tag s{}, e{};
      transpoint(g.startx, g.starty, &t, &s);
      transpoint(g.endx, g.endy, &t, &e);
      const zcoord_tag os{g.startx, g.starty}, oe{g.endx, g.endy};
      if ((coincide(s, os) && coincide(e, oe)) || (coincide(s, oe) && coincide(e, os))) found = i;
    }
    if (found != nullptr) return found;
  }
  return nullptr;
}

zcoord_tag startof(const zitem* l) {
  zcoord_tag s{}, e{};
  ends(l, &s, &e);
  return s;
}
zcoord_tag endof(const zitem* l) {
  zcoord_tag s{}, e{};
  ends(l, &s, &e);
  return e;
}

// A chain of the candidates that goes on from the point in the direction:
// one end at the point and its tangent there running on (dot above 0.99).
zitemgroup* continuingchain(const std::vector<zitemgroup*>& chains, zcoord_tag point, zcoord_tag dir,
                            const zitemgroup* except) {
  for (zitemgroup* c : chains) {
    if (c == except || c->items == nullptr) continue;
    zcoord_tag t{};
    if (coincide(startof(c->items), point)) {
      itemtangentat(c->items, 0, &t);
    } else if (coincide(endof(c->items), point)) {
      itemtangentat(last(c->items), 1, &t);
      t = {-t.x, -t.y};
    } else {
      continue;
    }
    if (dotprod(t, dir) > 0.99f) return c;
  }
  return nullptr;
}

// The chain's items oriented to end at the point (reversed when they start
// there).
zitem* endingat(zitem* items, zcoord_tag point) {
  if (!coincide(endof(items), point)) reverseitemlist(&items);
  return items;
}

// The chains of a list found by their ends: a die holds thousands of them,
// and walking the whole list for every loop made the closing of small loops
// quadratic. Cells are twice the tolerance wide, so two ends that coincide
// lie in the same or a neighbouring cell. Entries go stale when a chain's
// ends change or it leaves; each answer is checked against the chain as it
// stands, and answers come in list order.
class zchainends {
 public:
  void add(zitemgroup* g) {
    if (order_.find(g) == order_.end()) order_[g] = next_++;
    index(g);
  }
  // The chain's ends changed: it keeps its place in the list.
  void index(zitemgroup* g) {
    if (g->items == nullptr) return;
    zcoord_tag s{}, e{};
    ends(g->items, &s, &e);
    cells_[key(s)].push_back(g);
    cells_[key(e)].push_back(g);
  }
  void remove(const zitemgroup* g) { order_.erase(g); }
  // The chains still listed with an end at the point, in list order.
  std::vector<zitemgroup*> at(zcoord_tag p) const {
    std::vector<zitemgroup*> out;
    const long cx = cell(p.x), cy = cell(p.y);
    for (long dx = -1; dx <= 1; ++dx)
      for (long dy = -1; dy <= 1; ++dy) {
        const auto found = cells_.find(pack(cx + dx, cy + dy));
        if (found == cells_.end()) continue;
        for (zitemgroup* g : found->second) {
          if (order_.find(g) == order_.end() || g->items == nullptr) continue;
          if (std::find(out.begin(), out.end(), g) != out.end()) continue;
          zcoord_tag s{}, e{};
          ends(g->items, &s, &e);
          if (coincide(s, p) || coincide(e, p)) out.push_back(g);
        }
      }
    sort(&out);
    return out;
  }
  // Listed chains in list order.
  void sort(std::vector<zitemgroup*>* chains) const {
    std::sort(chains->begin(), chains->end(),
              [this](const zitemgroup* a, const zitemgroup* b) { return order_.at(a) < order_.at(b); });
  }

 private:
  static long cell(float v) { return static_cast<long>(std::floor(static_cast<double>(v) / (2.0 * kSame))); }
  static long long pack(long x, long y) { return (static_cast<long long>(x) << 32) ^ (static_cast<long long>(y) & 0xffffffffLL); }
  static long long key(zcoord_tag p) { return pack(cell(p.x), cell(p.y)); }
  std::unordered_map<long long, std::vector<zitemgroup*>> cells_;
  std::unordered_map<const zitemgroup*, long> order_;
  long next_ = 0;
};

// Single lines of the list that close a gap between two chains of the
// group, and single-item group chains between two chains of the list, are
// merged with them. Whether anything merged. The list's chains are found
// through the index, which follows every change made to the list.
bool bridgesinglelines(std::vector<zitemgroup*>& group, zitemgroup** list, zchainends* listed) {
  bool any = false;
  zsize_tag u{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitemgroup* g : group) {
    u.xmin = std::min(u.xmin, g->extent.xmin - kSame);
    u.xmax = std::max(u.xmax, g->extent.xmax + kSame);
    u.ymin = std::min(u.ymin, g->extent.ymin - kSame);
    u.ymax = std::max(u.ymax, g->extent.ymax + kSame);
  }
  // (a) A line of the list between two chains of the group joins them.
  // Only a chain of the list that ends where a chain of the group ends can
  // be one; merging moves no group end to a new place, so the lines found
  // first are all there are, taken in list order.
  std::vector<zitemgroup*> lines;
  for (const zitemgroup* g : group) {
    zcoord_tag gs{}, ge{};
    ends(g->items, &gs, &ge);
    for (const zcoord_tag p : {gs, ge})
      for (zitemgroup* c : listed->at(p))
        if (std::find(lines.begin(), lines.end(), c) == lines.end()) lines.push_back(c);
  }
  listed->sort(&lines);
  for (zitemgroup* l : lines) {
    zitem* li = l->items;
    const bool line = li != nullptr && li->next == nullptr && li->type == ITEM_LINE && asline(li)->geom.radius < 0.0f;
    zsize_tag e{};
    if (line) itemlistextent(li, &e);
    if (!line || e.xmin < u.xmin || e.xmax > u.xmax || e.ymin < u.ymin || e.ymax > u.ymax) continue;
    zcoord_tag d{};
    itemtangentat(li, 0, &d);
    const zcoord_tag s = startof(li), t = endof(li);
    zitemgroup* a = continuingchain(group, s, {-d.x, -d.y}, nullptr);
    zitemgroup* b = continuingchain(group, t, d, nullptr);
    if (a == nullptr || b == nullptr) continue;
    zitemgroup** link = list;
    while (*link != nullptr && *link != l) link = &(*link)->next;
    if (*link == nullptr) continue;
    *link = l->next;
    listed->remove(l);
    zitem* joined = endingat(a->items, s);
    a->items = nullptr;
    last(joined)->next = l->items;
    l->items = nullptr;
    if (b != a) {
      zitem* rest = b->items;
      if (!coincide(startof(rest), t)) reverseitemlist(&rest);
      last(joined)->next = rest;
      b->items = nullptr;
      group.erase(std::find(group.begin(), group.end(), b));
      freeitemgroup(&b);
    }
    a->items = joined;
    refresh(a);
    freeitemgroup(&l);
    any = true;
  }
  // (b) A single-item group chain between two chains of the list.
  for (size_t k = 0; k < group.size();) {
    zitemgroup* g = group[k];
    zitem* gi = g->items;
    if (gi == nullptr || gi->next != nullptr) {
      ++k;
      continue;
    }
    zcoord_tag d0{}, d1{};
    itemtangentat(gi, 0, &d0);
    itemtangentat(gi, 1, &d1);
    const zcoord_tag s = startof(gi), t = endof(gi);
    zitemgroup* a = continuingchain(listed->at(s), s, {-d0.x, -d0.y}, nullptr);
    zitemgroup* b = continuingchain(listed->at(t), t, d1, a);
    if (a == nullptr || b == nullptr || a == b) {
      ++k;
      continue;
    }
    zitem* joined = endingat(a->items, s);
    a->items = nullptr;
    last(joined)->next = gi;
    g->items = nullptr;
    zitem* rest = b->items;
    if (!coincide(startof(rest), t)) reverseitemlist(&rest);
    last(joined)->next = rest;
    b->items = nullptr;
    a->items = joined;
    refresh(a);
    listed->index(a);
    // b leaves the list.
    for (zitemgroup** link = list; *link != nullptr; link = &(*link)->next)
      if (*link == b) {
        *link = b->next;
        break;
      }
    listed->remove(b);
    freeitemgroup(&b);
    group.erase(group.begin() + static_cast<long>(k));
    freeitemgroup(&g);
    any = true;
  }
  return any;
}

}  // namespace

void closesmallloops(const zrulepathparams* params, zitemgroup** list) {
  if (params == nullptr || list == nullptr) return;
  // 1. Chains on closed loops of cuts or on one-up outlines are taken out.
  zitemgroup* taken = nullptr;
  zitemgroup* keep = nullptr;
  // The list's last chain while chains are appended one by one; none when
  // it has to be found again.
  zitemgroup* tail = nullptr;
  zchainends listed;
  auto push = [&](zitemgroup** to, zitemgroup* g) {
    g->next = nullptr;
    if (*to == nullptr) {
      *to = g;
    } else {
      zitemgroup* t = tail != nullptr ? tail : *to;
      while (t->next != nullptr) t = t->next;
      t->next = g;
    }
    tail = g;
    listed.add(g);
  };
  for (zitemgroup* c = *list; c != nullptr;) {
    zitemgroup* next = c->next;
    const int cls = c->uservals[kChainClass];
    if (cls == 2 || cls == 3) {
      c->next = taken;
      taken = c;
    } else {
      push(&keep, c);
    }
    c = next;
  }
  *list = keep;
  // The taken chains in their order, found by their ends: the first of
  // them (the longer than 0.1 first) continues a loop.
  std::vector<zitemgroup*> waiting;
  for (zitemgroup* c = taken; c != nullptr; c = c->next) waiting.push_back(c);
  for (zitemgroup* c : waiting) c->next = nullptr;
  zchainends byend;
  for (zitemgroup* c : waiting) byend.add(c);
  size_t cursor = 0;
  std::vector<bool> gone(waiting.size(), false);
  std::unordered_map<const zitemgroup*, size_t> place;
  for (size_t k = 0; k < waiting.size(); ++k) place[waiting[k]] = k;
  auto takeout = [&](zitemgroup* c) {
    gone[place.at(c)] = true;
    byend.remove(c);
  };
  // 2. Each loop gathered from the chains that continue one another.
  for (;;) {
    while (cursor < waiting.size() && gone[cursor]) ++cursor;
    if (cursor >= waiting.size()) break;
    zitemgroup* y = waiting[cursor];
    takeout(y);
    std::vector<zitemgroup*> group{y};
    zitem* copy = icopyitemlist_impl(y->items, nullptr);
    bool closed = false;
    for (;;) {
      zcoord_tag s{}, e{};
      ends(copy, &s, &e);
      if (coincide(s, e)) {
        closed = true;
        break;
      }
      zitemgroup* found = nullptr;
      bool atend = false;
      const std::vector<zitemgroup*> near = byend.at(e);
      for (int pass = 0; pass < 2 && found == nullptr; ++pass)
        for (zitemgroup* c : near) {
          if (pass == 0 && listlength(c->items) <= 0.1f) continue;
          zcoord_tag cs{}, ce{};
          ends(c->items, &cs, &ce);
          // Listed at the point: it touches with its start or its end.
          found = c;
          atend = !coincide(cs, e);
          break;
        }
      if (found == nullptr) break;
      zitem* more = icopyitemlist_impl(found->items, nullptr);
      if (atend) reverseitemlist(&more);
      append(&copy, more);
      takeout(found);
      group.push_back(found);
    }
    if (!closed) {
      idelitemlist_impl(&copy);
      for (zitemgroup* m : group) push(list, m);
      continue;
    }
    zsize_tag ext{};
    itemlistextent(copy, &ext);
    const float w = ext.xmax - ext.xmin, h = ext.ymax - ext.ymin;
    // Joining single lines takes chains out of the list.
    tail = nullptr;
    if (bridgesinglelines(group, list, &listed)) {
      idelitemlist_impl(&copy);
      for (zitemgroup* m : group) push(list, m);
      continue;
    }
    const bool rotary = w < params->rotarywidth, flat = h < params->flatheight;
    if (!rotary && !flat) {
      // Too large for one piece: left as several paths.
      idelitemlist_impl(&copy);
      for (zitemgroup* m : group) {
        m->uservals[kChainClass] = 6;
        push(list, m);
      }
      continue;
    }
    const int16_t alt = static_cast<int16_t>(rotary && flat ? h >= w : rotary);
    const zitemgroup* source = group.front();
    for (const zitemgroup* m : group)
      if (m->uservals[kChainAlternate] == alt) source = m;
    const int code = source->items != nullptr ? ashdr(source->items)->typecode : 0;
    const int pointage = source->items != nullptr && source->items->type == ITEM_LINE ? asline(source->items)->pointage : 0;
    setrule(copy, code, pointage);
    for (size_t k = 1; k < group.size(); ++k) {
      idelitemlist_impl(&group[k]->items);
      freeitemgroup(&group[k]);
    }
    zitemgroup* first = group.front();
    idelitemlist_impl(&first->items);
    first->items = copy;
    first->uservals[kChainAlternate] = alt;
    refresh(first);
    push(list, first);
  }
}

void choosepathstart(const zrulepathparams* params, zitemgroup* const* rows, int rowcount, zitemgroup* chain) {
  if (params == nullptr || chain == nullptr || chain->items == nullptr) return;
  zcoord_tag s{}, e{};
  ends(chain->items, &s, &e);
  if (!coincide(s, e)) return;
  for (zitem* i = chain->items; i != nullptr; i = i->next)
    if (i->type != ITEM_LINE) return;
  mergeandclose(&chain->items, 0.015f, 0);
  clearmsg();
  mergecirclearcs(chain->items, 0.1f);
  if (calcchainarea(chain->items) < 0.0f) reverseitemlist(&chain->items);
  zsize_tag ext{};
  itemlistextent(chain->items, &ext);
  const zcoord_tag k{(ext.xmin + ext.xmax) / 2.0f, (ext.ymin + ext.ymax) / 2.0f};
  // The longest item, or of equally long ones the one that starts running
  // most along the way out from the middle.
  auto outward = [&](const zitem* i) {
    zcoord_tag m{}, t{}, u{};
    igetmidpt_impl(i, &m);
    float d = 0.0f;
    unitvecdist(k, m, &u, &d);
    if (d < kSame) return 0.0f;
    itemtangentat(i, 0, &t);
    return dotprod(t, u);
  };
  zitem* choice = symmetricstartitem(params, chain->items, k);
  for (int pass = 0; pass < 3 && choice == nullptr; ++pass) {
    const float h = pass == 2 ? params->flatvertical / 2.0f : params->flatvertical;
    const bool straight = pass != 1;
    float bestout = 0.0f;
    for (zitem* i = chain->items; i != nullptr; i = i->next) {
      if (straight && asline(i)->geom.radius > 0.0f) continue;
      const float l = itemlength(i);
      const float threshold = choice != nullptr ? itemlength(choice) - kSame : h - 0.01f;
      if (!(l > threshold)) continue;
      const float o = outward(i);
      if (choice == nullptr || l > itemlength(choice) + kSame || o > bestout) {
        choice = i;
        bestout = o;
      }
    }
  }
  if (choice == nullptr) return;
  // The middle of the item unless another path ends there.
  const float l = itemlength(choice);
  const float m = l / 2.0f;
  float lower = 0.0f, upper = l;
  bool blocked = false;
  for (int r = 0; r < rowcount; ++r)
    for (const zitemgroup* c = rows[r]; c != nullptr; c = c->next) {
      if (c == chain || c->items == nullptr) continue;
      zcoord_tag pts[2];
      ends(c->items, &pts[0], &pts[1]);
      for (const zcoord_tag& p : pts) {
        zcoord_tag foot{};
        float pos = 0.0f, sd = 0.0f;
        iprojpoint_impl(p, &asline(choice)->geom, &foot, &pos, &sd);
        if (pos < -1.5f || pos > l + 1.5f || pointdistance(p, foot) > 1.5f) continue;
        if (std::fabs(pos - m) <= 1.5f) {
          blocked = true;
        } else if (pos < m) {
          lower = std::max(lower, pos);
        } else {
          upper = std::min(upper, pos);
        }
      }
    }
  float split = m;
  if (blocked) split = upper - m > m - lower ? (m + upper) / 2.0f : (m + lower) / 2.0f;
  if (choice == chain->items && split < kSame) return;
  zgeomline& cg = asline(choice)->geom;
  if (choice->next == nullptr && choice == chain->items && cg.radius > 0.0f &&
      cg.length + kSame > 6.2831853f * cg.radius) {
    // A whole circle starts anew where it is cut and stays one item.
    zcoord_tag p{};
    ipointonline_impl(&cg, split, &p);
    cg.startx = cg.endx = p.x;
    cg.starty = cg.endy = p.y;
    refresh(chain);
    return;
  }
  // Cut there and start the chain with the part after the cut.
  zitem* second = split < kSame ? choice : (split > l - kSame ? choice->next : cutitem(choice, split));
  if (second == nullptr || second == chain->items) return;
  zitem* before = chain->items;
  while (before->next != second) before = before->next;
  before->next = nullptr;
  zitem* head = second;
  last(head)->next = chain->items;
  chain->items = head;
  refresh(chain);
}
