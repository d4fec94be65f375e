// Hole walls and strip joints of a face mesh.
#include <array>
#include <cmath>
#include <vector>

#include "core/fold/creaseprofile.h"
#include "core/fold/edgefolds.h"
#include "core/fold/fitfold.h"
#include "core/fold/foldscene.h"
#include "core/fold/facemeshbuild.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/fold/unfolded.h"
#include "core/geom/intersect.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/style/ruleitems.h"
#include "core/fold/facevertices.h"
#include "core/geom/chainpos.h"

#include <cstring>

namespace {

zcoord_tag leftnormal(const zitem* item, float at) {
  // The left of the direction of travel at the position along the item.
  const zgeomline& g = asline(item)->geom;
  if (g.radius < 0.0f) {
    const zcoord_tag t = starttangent(item);
    return {-t.y, t.x};
  }
  const zcoord_tag p = pointalongitem(item, at);
  float rx = p.x - g.centrex, ry = p.y - g.centrey;
  const float l = std::hypot(rx, ry);
  if (l >= 1e-6f) rx /= l, ry /= l;
  return g.sweep > 0 ? zcoord_tag{-rx, -ry} : zcoord_tag{rx, ry};
}

void translateitem(zitem* item, float dx, float dy) {
  zitem* next = item->next;
  item->next = nullptr;
  translateitems(item, dx, dy);
  item->next = next;
}

std::vector<zitem*> itemsof(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* i = list; i != nullptr; i = i->next) v.push_back(i);
  return v;
}

// The item split at m with an out-and-back spike of the depth along n
// between its two parts.
void spikeat(zitem* item, zcoord_tag m, zcoord_tag n, float depth) {
  const zcoord_tag tip{m.x + depth * n.x, m.y + depth * n.y};
  zitem* second = icopyitem_impl(item);
  setitemend(1, &m, item);
  setitemend(2, &m, second);
  zitem* out = straightline(m, tip, itemrule(item));
  zitem* back = straightline(tip, m, itemrule(item));
  second->next = item->next;
  back->next = second;
  out->next = back;
  item->next = out;
}

}  // namespace

void midspike(zitem* item, float depth) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  const float len = itemlength(item);
  const float at = len < 0.001f ? 0.0f : 0.5f * len;
  spikeat(item, pointalongitem(item, at), leftnormal(item, at), depth);
}

bool stripsjoin(const zitemlistnode* r, const zitemlistnode* s) {
  if (r == nullptr || s == nullptr || r->items == nullptr || s->items == nullptr) return false;
  if (itemrule(r->items) == itemrule(s->items)) return false;
  const zcoord_tag e = itemend(r->items), b = itemstart(s->items);
  if (std::fabs(e.x - b.x) >= 0.005f || std::fabs(e.y - b.y) >= 0.005f) return false;
  const zcoord_tag t1 = endtangent(r->items), t2 = starttangent(s->items);
  if (!(t1.x * t2.x + t1.y * t2.y > 0.96f)) return false;
  return r->value == 2 && s->value == 2 && countlist(r->items) == 12 && countlist(s->items) == 12;
}

namespace {

// The item of the list passing through the point, within 0.005 on both axes.
zitem* itemthrough(zitem* list, zcoord_tag p) {
  zcoord_tag q{0, 0};
  zitem* it = nearestitem(list, p, &q, nullptr);
  if (it == nullptr || std::fabs(q.x - p.x) >= 0.005f || std::fabs(q.y - p.y) >= 0.005f) return nullptr;
  return it;
}

float distancetoline(zcoord_tag p, const zitem* item) {
  const zcoord_tag a = itemstart(item), b = itemend(item);
  const float dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
  if (!(l > 0.0f)) return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / l;
}

// A region beside the joint takes the strips' new corners G and H as
// vertices, so that its outline meets the joint strip's far side. Where the
// two items through them run on in one line they become one item first.
void splitregionatjoint(zitemlistnode* region, zcoord_tag g, zcoord_tag h) {
  zitem* a = itemthrough(region->items, g);
  zitem* b = itemthrough(region->items, h);
  if (a == nullptr || b == nullptr) return;
  zitem* after = a->next != nullptr ? a->next : region->items;
  if (after == b && a != b && a->type == ITEM_LINE && b->type == ITEM_LINE && !(asline(a)->geom.radius > 0.0f) &&
      !(asline(b)->geom.radius > 0.0f) && distancetoline(itemstart(a), b) < 0.005f) {
    const zcoord_tag e = itemend(b);
    setitemend(1, &e, a);
    zitem** slot = &region->items;
    while (*slot != b) slot = &(*slot)->next;
    *slot = b->next;
    b->next = nullptr;
    ideleteitem_impl(&b);
  }
  splitlistatpoint(g, region->items);
  splitlistatpoint(h, region->items);
}

}  // namespace

// Strips that meet in line are pulled apart by 0.02 at the joint and a joint
// strip is put between them; the outline closes over the joint.
void joinedgefolds(zitem** outline, zitemlistnode* chain) {
  for (zitemlistnode* r = chain; r != nullptr && r->next != nullptr; r = r->next) {
    zitemlistnode* s = r->next;
    if (!stripsjoin(r, s)) continue;
    std::vector<zitem*> a = itemsof(r->items), b = itemsof(s->items);
    const zcoord_tag rend = itemend(a[0]), sstart = itemstart(b[0]);
    const zcoord_tag m = pointalongitem(a[0], itemlength(a[0]) - 0.02f);
    const zcoord_tag u = pointalongitem(b[0], 0.02f);
    setitemend(1, &m, a[0]);
    setitemend(2, &u, b[0]);
    const zcoord_tag vr{m.x - rend.x, m.y - rend.y}, vs{u.x - sstart.x, u.y - sstart.y};
    for (int k = 1; k <= 5; ++k) translateitem(a[static_cast<size_t>(k)], vr.x, vr.y);
    for (int k = 7; k <= 11; ++k) translateitem(b[static_cast<size_t>(k)], vs.x, vs.y);
    const zcoord_tag g0 = itemstart(a[6]);
    const zcoord_tag g{g0.x + vr.x, g0.y + vr.y};
    setitemend(2, &g, a[6]);
    const zcoord_tag h0 = itemend(b[6]);
    const zcoord_tag h{h0.x + vs.x, h0.y + vs.y};
    setitemend(1, &h, b[6]);
    zitem* joint = straightline(m, u, 104);
    // Each row copied in its own order, then run backwards as a chain: the
    // joint strip leaves u along s's row and comes back to m along r's.
    auto reversedrow = [](const std::vector<zitem*>& items, int from, int to) {
      zitem* head = nullptr;
      zitem** slot = &head;
      for (int k = from; k <= to; ++k) {
        *slot = icopyitem_impl(items[static_cast<size_t>(k)]);
        (*slot)->next = nullptr;
        slot = &(*slot)->next;
      }
      reverseitemlist(&head);
      return head;
    };
    zitem* row = reversedrow(b, 7, 11);
    zitem* row2 = reversedrow(a, 1, 5);
    zitem* items = joint;
    joint->next = row;
    zitem* t = joint;
    while (t->next != nullptr) t = t->next;
    t->next = straightline(h, g, 14);
    t->next->next = row2;
    zitemlistnode* j = alloclistnode();
    j->items = items;
    j->value = 2;
    j->next = s;
    r->next = j;
    // The outline closes over the joint.
    for (zitem* o = *outline; o != nullptr; o = o->next) {
      const zcoord_tag e = itemend(o);
      if (std::fabs(e.x - rend.x) < 0.005f && std::fabs(e.y - rend.y) < 0.005f && o->next != nullptr) {
        setitemend(1, &m, o);
        setitemend(2, &u, o->next);
        zitem* l = straightline(m, u, 1);
        l->next = o->next;
        o->next = l;
        break;
      }
    }
    for (zitemlistnode* region = chain; region != nullptr; region = region->next)
      if (region->value == 0 && region->items != nullptr) splitregionatjoint(region, g, h);
    r = j;
  }
  for (zitem* o = *outline; o != nullptr; o = o->next)
    if (itemrule(o) == 103) setitemrule(o, 1);
}

zitem* holecornerline(zcoord_tag p, zcoord_tag q) {
  zitem* l = straightline(p, q, 14);
  const float len = itemlength(l);
  if (len > 0.025f && len < 0.035f) midspike(l, 0.021f);
  return l;
}

void pointspikes(const zitem* points, zitem* target) {
  for (const zitem* p = points; p != nullptr; p = p->next) {
    const zcoord_tag at = itemstart(p);
    zcoord_tag q{0, 0};
    zitem* near = nearestitem(target, at, &q, nullptr);
    if (near == nullptr || near->type != ITEM_LINE) continue;
    // A point projecting onto an end of the item splits nothing: the spike
    // would stand on a joint of the wall.
    const float d = std::hypot(q.x - itemstart(near).x, q.y - itemstart(near).y);
    const float len = itemlength(near);
    if (!(d > 0.001f && d < len - 0.001f)) continue;
    spikeat(near, q, leftnormal(near, d), 0.01f);
  }
}

namespace {

void appendlist(zitem** list, zitem* add) {
  zitem** slot = list;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = add;
}

bool apart(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) > 0.005f || std::fabs(a.y - b.y) > 0.005f; }

zitem* reversedcopy(const zitem* l) {
  zitem* c = icopyitemlist_impl(l, nullptr);
  reverseitemlist(&c);
  return c;
}

// One run of a hole wall: the run, its offset (reversed, plain lines) and
// the two sides joining them.
struct wallentry {
  zitem* run = nullptr;
  zitem* offset = nullptr;    // from the offset's end back to its start
  zitem* endside = nullptr;   // run end to offset end
  zitem* startside = nullptr; // offset start to run start
  zcoord_tag runstart{}, runend{}, offstart{}, offend{};
  int flags[2] = {0, 0};
  int index = 0;  // the run's place in the ring
  bool cut = false;
};

bool cutrule(int code) { return code == 1 || code == 261; }

// Where the item list crosses the other, nearest to the point.
bool nearestcrossing(const zitem* list, const zitem* other, zcoord_tag from, zcoord_tag* out) {
  float best = 1e30f;
  for (const zitem* a = list; a != nullptr; a = a->next) {
    if (a->type != ITEM_LINE) continue;
    for (const zitem* b = other; b != nullptr; b = b->next) {
      if (b->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag x{0, 0}, y{0, 0};
      iintersect_impl(&asline(a)->geom, &asline(b)->geom, &n, &x, &y);
      for (int k = 0; k < n && k < 2; ++k) {
        const zcoord_tag c = k == 0 ? x : y;
        const float d = std::hypot(c.x - from.x, c.y - from.y);
        if (d < best) best = d, *out = c;
      }
    }
  }
  return best < 1e30f;
}

}  // namespace

zitemlistnode* holeruns(const zfolddesign*, const zitem* items) {
  std::vector<const zitem*> v;
  for (const zitem* i = items; i != nullptr; i = i->next) v.push_back(i);
  const size_t n = v.size();
  if (n == 0) return nullptr;
  // A run breaks where the rule type changes, the ring has a gap or turns a
  // corner; a wall that is not a cut breaks at every item, since the mesh
  // lays each such wall as one strip of two rows over a single item. The
  // first run starts at a break so that none wraps past the ring's start.
  auto breaks = [&](size_t k) {
    const zitem* prev = v[(k + n - 1) % n];
    if (itemrule(prev) != itemrule(v[k]) || apart(itemend(prev), itemstart(v[k]))) return true;
    if (!cutrule(itemrule(v[k]))) return true;
    const zcoord_tag a = endtangent(prev), b = starttangent(v[k]);
    return !(a.x * b.x + a.y * b.y > 0.985f);
  };
  std::vector<size_t> starts;
  for (size_t k = 0; k < n; ++k)
    if (n > 1 && breaks(k)) starts.push_back(k);
  // A smooth ring of one rule type has no break of its own: it is parted
  // in two halves, so that no wall closes on itself.
  zitem* halves = nullptr;
  if (starts.empty() && n > 1) {
    const float total = listlength(items);
    float along = 0.0f;
    size_t half = 1;
    for (size_t k = 0; k + 1 < n; ++k) {
      along += itemlength(v[k]);
      half = k + 1;
      if (along >= 0.5f * total) break;
    }
    starts = {0, half};
  } else if (n == 1) {
    halves = icopyitem_impl(v[0]);
    halves->next = nullptr;
    const float len = itemlength(halves);
    if (!(len > 0.01f) || !std::isfinite(len)) {
      idelitemlist_impl(&halves);
      return nullptr;
    }
    const zcoord_tag m = pointalongitem(halves, 0.5f * len);
    zitem* second = icopyitem_impl(halves);
    second->next = nullptr;
    setitemend(1, &m, halves);
    setitemend(2, &m, second);
    halves->next = second;
  }
  zitemlistnode* head = nullptr;
  zitemlistnode** slot = &head;
  if (halves != nullptr) {
    for (zitem* h = halves; h != nullptr;) {
      zitem* next = h->next;
      h->next = nullptr;
      zitemlistnode* g = alloclistnode();
      g->items = h;
      *slot = g;
      slot = &g->next;
      h = next;
    }
    return head;
  }
  for (size_t j = 0; j < starts.size(); ++j) {
    const size_t from = starts[j], to = j + 1 < starts.size() ? starts[j + 1] : starts[0] + n;
    zitemlistnode* g = alloclistnode();
    *slot = g;
    slot = &g->next;
    zitem* tail = nullptr;
    for (size_t k = from; k < to; ++k) {
      zitem* c = icopyitem_impl(v[k % n]);
      c->next = nullptr;
      appenditemtail(c, &g->items, &tail);
    }
  }
  return head;
}

void fitwallends(const zitemlistnode* runs, const zitemlistnode* run, float caliper, zitem** offset, int flags[2],
                 const float* widths) {
  flags[0] = flags[1] = 0;
  if (runs == nullptr || run == nullptr || *offset == nullptr || runs->next == nullptr) return;
  const float reach = 1.4f * caliper + 0.005f;
  const zitemlistnode* prev = nullptr;
  for (const zitemlistnode* r = runs; r != nullptr; r = r->next)
    if (r->next == run || (r->next == nullptr && run == runs)) prev = r;
  const zitemlistnode* next = run->next != nullptr ? run->next : runs;
  zcoord_tag s{0, 0}, e{0, 0}, x{0, 0}, rs{0, 0}, re{0, 0};
  chainends(*offset, &s, &e);
  chainends(run->items, &rs, &re);
  const float width = std::hypot(s.x - rs.x, s.y - rs.y);
  // Cuts the offset back at its crossing with the list nearest to the end
  // (the far end when atend), when that lies within the limit.
  auto cut = [&](const zitem* list, bool atend, float limit) {
    chainends(*offset, &s, &e);
    const zcoord_tag from = atend ? e : s;
    if (list == nullptr || !nearestcrossing(*offset, list, from, &x)) return false;
    if (!(std::hypot(x.x - from.x, x.y - from.y) <= limit) || !apart(x, from)) return false;
    zitem* rest = cutchainatpoint(x, offset);
    if (*offset == nullptr || rest == nullptr) {
      // The crossing was an end after all: the offset stays whole.
      appendlist(offset, rest);
      return false;
    }
    if (atend) {
      idelitemlist_impl(&rest);
    } else {
      idelitemlist_impl(offset);
      *offset = rest;
    }
    return true;
  };
  // An offset end that crosses the neighbouring run (a sharp inner corner)
  // is cut back to the crossing, so the wall stays on the board. Where the
  // walls of an inner corner overlap instead, the offset ends where it
  // meets the neighbour's offset, so that the two walls share their side.
  // Where the two offsets part at an outer corner instead (the runs meet
  // at one point, turning away from the wall), a straight offset end is
  // drawn on to where the neighbour's offset, drawn on too, meets it: the
  // two walls then share a mitred side and leave no gap at the corner.
  auto extend = [&](const zitem* theirs, bool atend, float limit) {
    if (theirs == nullptr) return false;
    zitem* mine = atend ? lastitem(*offset) : *offset;
    const zitem* their = atend ? theirs : lastitem(const_cast<zitem*>(theirs));
    if (mine == nullptr || their == nullptr || asline(mine)->geom.radius > 0.0f) return false;
    const zcoord_tag p = atend ? itemend(mine) : itemstart(mine);
    const zcoord_tag q = atend ? itemstart(their) : itemend(their);
    // Both directions point away from the offsets, over the corner.
    zcoord_tag u = atend ? endtangent(mine) : starttangent(mine);
    zcoord_tag v = atend ? starttangent(their) : endtangent(their);
    if (!atend) u = {-u.x, -u.y};
    if (atend) v = {-v.x, -v.y};
    const float den = u.x * v.y - u.y * v.x;
    if (!(std::fabs(den) > 1e-4f)) return false;
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float a = (dx * v.y - dy * v.x) / den, b = (dx * u.y - dy * u.x) / den;
    if (!(a > 0.001f && b > 0.001f && a <= limit && b <= limit)) return false;
    const zcoord_tag x{p.x + a * u.x, p.y + a * u.y};
    setitemend(atend ? 1 : 2, &x, mine);
    return true;
  };
  for (const bool atend : {true, false}) {
    const zitemlistnode* other = atend ? next : prev;
    if (other == nullptr || other == run || *offset == nullptr) continue;
    bool fitted = cut(other->items, atend, reach);
    float wide = width;
    if (widths != nullptr) {
      int k = 0;
      for (const zitemlistnode* r = runs; r != nullptr && r != other; r = r->next) ++k;
      if (widths[k] > 0.0f && std::isfinite(widths[k])) wide = widths[k];
    }
    if (!fitted && width > 0.0f) {
      zitem* theirs = icopyitemlist_impl(other->items, nullptr);
      if (offsetchain(-wide, 1, 0, &theirs) != 0) idelitemlist_impl(&theirs);
      const float limit = std::fmax(reach, 2.0f * std::fmax(width, wide));
      fitted = cut(theirs, atend, limit);
      zcoord_tag os{0, 0}, oe{0, 0};
      chainends(other->items, &os, &oe);
      const bool meeting = atend ? !apart(re, os) : !apart(rs, oe);
      if (!fitted && meeting) fitted = extend(theirs, atend, limit);
      idelitemlist_impl(&theirs);
    }
    if (fitted) flags[atend ? 1 : 0] = 1;
  }
}

zitemlistnode* makeholewalls(zfolddesign* design, zholesec* holes, zholesec** wallloops, zitem** pending) {
  zitemlistnode* result = nullptr;
  zitemlistnode** tail = &result;
  const bool crush = design->edgecrush > 0;
  const float caliper = design->caliper();
  std::vector<wallentry> entries;
  zitem* scratch = nullptr;
  zitem** sides = pending != nullptr ? pending : &scratch;
  for (zholesec* h = holes; h != nullptr; h = h->next) {
    if (h->items == nullptr) continue;
    // The hole is reworked where it stands (it is the mesh's own copy of
    // the face's hole): items that continue each other merged, its search
    // tree released over the old order, turned clockwise.
    mergechain(h->items, 0, 0.005f);
    releasetree(&h->tree);
    if (calcchainarea(h->items) > 0.0f) reverseitemlist(&h->items);
    zitemlistnode* runs = holeruns(design, h->items);
    entries.clear();
    std::vector<float> widths;
    std::vector<std::array<float, 6>> profiles;
    for (zitemlistnode* r = runs; r != nullptr; r = r->next) {
      std::array<float, 6> profile{};
      float width = 0.0f;
      if (r->items != nullptr) {
        if (cutrule(itemrule(r->items))) {
          width = crush ? edgewidth(design) : 0.02f;
        } else if (bendprofile(design, itemrule(r->items), nullptr, profile.data())) {
          width = profile[5];
        }
      }
      widths.push_back(width);
      profiles.push_back(profile);
    }
    int index = 0;
    for (zitemlistnode* r = runs; r != nullptr; r = r->next, ++index) {
      if (r->items == nullptr) continue;
      const int code = itemrule(r->items);
      const bool cut = cutrule(code);
      const float width = widths[static_cast<size_t>(index)];
      float* profile = profiles[static_cast<size_t>(index)].data();
      if (!(width > 0.0f) || !std::isfinite(width)) continue;
      zitem* off = icopyitemlist_impl(r->items, nullptr);
      if (offsetchain(-width, 1, 0, &off) != 0) idelitemlist_impl(&off);
      if (off == nullptr) continue;
      wallentry w;
      w.index = index;
      fitwallends(runs, r, caliper, &off, w.flags, widths.data());
      if (off == nullptr) continue;
      w.cut = cut;
      w.run = icopyitemlist_impl(r->items, nullptr);
      chainends(w.run, &w.runstart, &w.runend);
      chainends(off, &w.offstart, &w.offend);
      reverseitemlist(&off);
      for (zitem* i = off; i != nullptr; i = i->next) setitemrule(i, 14);
      w.offset = off;
      w.endside = straightline(w.runend, w.offend, 1);
      w.startside = straightline(w.offstart, w.runstart, 1);
      asline(w.endside)->pointage = 2;
      asline(w.startside)->pointage = 2;
      if (!cut) {
        resamplebyprofile(profile, false, &w.endside);
        resamplebyprofile(profile, true, &w.startside);
      } else if (crush) {
        recordstripside(w.endside, code, true, sides);
        recordstripside(w.startside, code, false, sides);
      }
      entries.push_back(w);
    }
    int nruns = 0;
    for (const zitemlistnode* r = runs; r != nullptr; r = r->next) ++nruns;
    freelistchain(&runs);
    zitemlistnode* made = nullptr;
    zitemlistnode** mtail = &made;
    auto add = [&](zitem* items, int kind) {
      zitemlistnode* g = alloclistnode();
      g->items = items;
      g->value = kind;
      *mtail = g;
      mtail = &g->next;
    };
    const size_t n = entries.size();
    for (size_t k = 0; k < n; ++k) {
      wallentry& w = entries[k];
      wallentry& v = entries[(k + 1) % n];
      if (crush || !w.cut) {
        zitem* items = icopyitemlist_impl(w.run, nullptr);
        appendlist(&items, icopyitemlist_impl(w.endside, nullptr));
        appendlist(&items, icopyitemlist_impl(w.offset, nullptr));
        appendlist(&items, icopyitemlist_impl(w.startside, nullptr));
        add(items, w.cut ? 5 : 2);
      }
      const bool nextcut = itemrule(v.run) == 1 || itemrule(v.run) == 261;
      if (!(crush || !w.cut || !nextcut)) continue;
      // Across a run that has no wall the corner would span that run.
      if (v.index != (w.index + 1) % nruns) continue;
      if (!apart(w.runend, v.runstart)) {
        // Runs that meet at an outer corner whose offsets the fitting could
        // not bring together (the corner too sharp for the reach, or an
        // offset ending in an arc): the wedge between the two walls' sides
        // is a corner group of its own, as between runs that do not meet,
        // so that the walls frame the hole all round.
        if (!apart(w.offend, v.offstart)) continue;
        const zcoord_tag t1 = endtangent(lastitem(w.run)), t2 = starttangent(v.run);
        if (!(t1.x * t2.y - t1.y * t2.x < 0.0f)) continue;
        zitem* items = reversedcopy(v.startside);
        appendlist(&items, straightline(v.offstart, w.offend, 14));
        appendlist(&items, reversedcopy(w.endside));
        int removed = 0;
        deleteshortitems(&items, &removed, 0.005f);
        if (items != nullptr && std::fabs(calcchainarea(items)) > 0.005f * listlength(items)) {
          add(items, 0);
        } else {
          idelitemlist_impl(&items);
        }
        continue;
      }
      // The corner between the two runs; a notch-sized gap gets spikes
      // that mark where its wall may be split.
      zitem* items = holecornerline(w.runend, v.runstart);
      const bool spiked = items->next != nullptr;
      appendlist(&items, reversedcopy(v.startside));
      if (spiked) {
        const zcoord_tag d{v.runstart.x - w.runend.x, v.runstart.y - w.runend.y};
        const bool single = v.startside->next == nullptr;
        const zcoord_tag last = itemend(lastitem(items));
        const zcoord_tag s = single ? zcoord_tag{w.offend.x + d.x, w.offend.y + d.y}
                                    : zcoord_tag{last.x - d.x, last.y - d.y};
        zitem* V = straightline(v.offstart, s, 14);
        zitem* W = straightline(s, w.offend, 14);
        if (single) {
          midspike(W, 0.015f);
          pointspikes(w.endside, V);
        } else {
          midspike(V, 0.015f);
          pointspikes(v.startside, W);
        }
        appendlist(&items, V);
        appendlist(&items, W);
      } else {
        appendlist(&items, straightline(v.offstart, w.offend, 14));
      }
      appendlist(&items, reversedcopy(w.endside));
      int removed = 0;
      deleteshortitems(&items, &removed, 0.005f);
      if (items != nullptr && std::fabs(calcchainarea(items)) > 0.005f * listlength(items)) {
        add(items, 0);
      } else {
        idelitemlist_impl(&items);
      }
    }
    for (wallentry& w : entries) {
      idelitemlist_impl(&w.run);
      idelitemlist_impl(&w.offset);
      idelitemlist_impl(&w.endside);
      idelitemlist_impl(&w.startside);
    }
    entries.clear();
    // The regions keep clear of the walls. The hole and its walls go to
    // them as one ring, which keeps the walls' outer vertices: cutting a
    // region by every wall on its own would join each of them with the hole
    // again, over a region holding every hole cut before. A wall the ring
    // cannot take stays a loop of its own.
    zholesec** lslot = wallloops;
    while (*lslot != nullptr) lslot = &(*lslot)->next;
    auto addloop = [&](zitem* items) {
      zholesec* l = allocholesec();
      l->items = items;
      *lslot = l;
      lslot = &l->next;
    };
    zitem* joined = made != nullptr ? icopyitemlist_impl(h->items, nullptr) : nullptr;
    bool took = false;
    for (zitemlistnode* g = made; g != nullptr; g = g->next) {
      zitem* wider = joinedloop(joined, g->items);
      if (wider != nullptr) {
        idelitemlist_impl(&joined);
        joined = wider;
        took = true;
      } else {
        addloop(icopyitemlist_impl(g->items, nullptr));
      }
    }
    if (took) {
      addloop(joined);
    } else {
      idelitemlist_impl(&joined);
    }
    *tail = made;
    while (*tail != nullptr) tail = &(*tail)->next;
  }
  idelitemlist_impl(&scratch);
  return result;
}
