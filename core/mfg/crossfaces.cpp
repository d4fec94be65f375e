// Loop sections of cross-section cuts.
#include "core/mfg/crossfaces.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemintersect.h"
#include "core/geom/projections.h"
#include "core/mfg/crossings.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/mfg/followpath.h"
#include "core/mfg/offsets.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/extent.h"
#include "core/lang/message.h"
#include "core/mfg/overlaps.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

namespace {

constexpr float kTol = 0.005f;

bool near(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

void ends(const zitem* i, zcoord_tag* s, zcoord_tag* e) {
  if (i->type == ITEM_BEZIER) {
    *s = asbezier(i)->p[0];
    *e = asbezier(i)->p[3];
    return;
  }
  const zgeomline& g = asline(i)->geom;
  *s = {g.startx, g.starty};
  *e = {g.endx, g.endy};
}

int classof(const zitem* chain) {
  const float a = calcchainarea(chain);
  const float l = listlength(chain);
  if (l * kTol > std::fabs(a)) return 0;
  return a < 0 ? -1 : 1;
}

char letterof(int cls) { return cls == 0 ? 'Z' : (cls < 0 ? 'C' : 'A'); }

int classofname(const zitemtree* section) {
  const char c = section->header != nullptr ? section->header->name[0] : 'A';
  return c == 'Z' ? 0 : (c == 'C' ? -1 : 1);
}

std::vector<zitemtree*> topsections(zitemtree* tree) {
  std::vector<zitemtree*> out;
  foreachsectionentry(tree, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_LEAF && n->firstnum >= 1 && n->firstnum <= 30000) out.push_back(n);
  });
  return out;
}

bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax + kTol && b.xmin <= a.xmax + kTol && a.ymin <= b.ymax + kTol && b.ymin <= a.ymax + kTol;
}

// Copies of a section's items in number order.
zitem* sectionitems(zitemtree* section) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item == nullptr) return;
    zitem* c = icopyitem_impl(n->item);
    c->next = nullptr;
    appenditemtail(c, &head, &tail);
  });
  return head;
}

int highestnumber(zitemtree* tree) {
  int high = 0;
  foreachsectionentry(tree, [&](zitemtree* n) { high = std::max<int>(high, n->lastnum); });
  return high;
}

void addnamed(zitemtree* tree, zitem* chain, char letter, int number) {
  if (chain == nullptr) return;
  zitemtree* sub = nullptr;
  treeadditems(nullptr, chain, 0, &sub);
  if (sub == nullptr) return;
  char name[16];
  std::snprintf(name, sizeof name, "%c%d", letter, number);
  addsectionnode(sub, name, number, tree);
}

bool inlist(const zitem* list, const zitem* item) {
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i == item) return true;
  return false;
}

}  // namespace

void unlinklistitem(zitem** list, zitem* at) {
  if (list == nullptr || *list == nullptr || at == nullptr || !inlist(*list, at)) return;
  zitem* after = at->next;
  zitem* head = *list;
  if (head == at) {
    head = after;
  } else {
    zitem* p = head;
    while (p->next != at) p = p->next;
    p->next = nullptr;
    if (after != nullptr) {
      zitem* t = after;
      while (t->next != nullptr) t = t->next;
      t->next = head;
      head = after;
    }
  }
  at->next = nullptr;
  ideleteitem_impl(&at);
  *list = head;
}

bool splicechains(zitem** first, zitem* a, zitem** second, zitem* b, bool keepretraces) {
  if (!inlist(*first, a) || !inlist(*second, b)) {
    idelitemlist_impl(first);
    idelitemlist_impl(second);
    return false;
  }
  unlinklistitem(first, a);
  unlinklistitem(second, b);
  if (*first == nullptr) {
    *first = *second;
  } else {
    zitem* t = *first;
    while (t->next != nullptr) t = t->next;
    t->next = *second;
  }
  *second = nullptr;
  if (!keepretraces && *first != nullptr) removeretraces(first);
  return true;
}

bool chainscross(const zitem* a, const zitem* b) {
  for (const zitem* i = a; i != nullptr; i = i->next) {
    if (i->type == ITEM_SECEND) continue;
    for (const zitem* j = b; j != nullptr; j = j->next) {
      if (j->type == ITEM_SECEND) continue;
      int16_t count = 0;
      intentry e[kMaxIntEntries];
      intitems(i, j, kTol, &count, e);
      for (int k = 0; k < count; ++k) {
        // A meeting at an end of either item is a joint, not a crossing.
        const zcoord_tag p{e[k].x, e[k].y};
        zcoord_tag is, ie, js, je;
        ends(i, &is, &ie);
        ends(j, &js, &je);
        if (!near(p, is) && !near(p, ie) && !near(p, js) && !near(p, je)) return true;
      }
    }
  }
  return false;
}

bool endsarestubs(const zitem* item, const zitem* section) {
  zcoord_tag s, e;
  ends(item, &s, &e);
  bool atstart = false, atend = false;
  for (const zitem* i = section; i != nullptr; i = i->next) {
    zcoord_tag is, ie;
    ends(i, &is, &ie);
    if (!near(is, ie)) continue;
    if (near(is, s)) atstart = true;
    if (near(is, e)) atend = true;
  }
  return atstart && atend;
}

void insertjointstubs(zitem* chain) {
  for (zitem* i = chain; i != nullptr && i->next != nullptr; i = i->next) {
    zitem* n = i->next;
    zcoord_tag is, ie, ns, ne;
    ends(i, &is, &ie);
    ends(n, &ns, &ne);
    const float li = std::hypot(ie.x - is.x, ie.y - is.y), ln = std::hypot(ne.x - ns.x, ne.y - ns.y);
    if (li < kTol || ln < kTol) continue;
    const float dot = ((ie.x - is.x) * (ne.x - ns.x) + (ie.y - is.y) * (ne.y - ns.y)) / (li * ln);
    if (dot >= -0.99f) continue;
    // The chain turns back on itself here: a stub keeps the joint's place.
    zitem* stub = newlinexy(ie.x, ie.y, ie.x, ie.y);
    stub->next = n;
    i->next = stub;
    i = stub;
  }
}

namespace {

// The item of the list joining the two points in that direction.
zitem* itemjoining(zitem* list, zcoord_tag from, zcoord_tag to) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    ends(i, &s, &e);
    if (near(s, from) && near(e, to)) return i;
  }
  return nullptr;
}

// The shared edge by which the chain may join the section: for a loop the
// first item of the chain that a section item runs back over; for a run of
// no area the first such item of length, else a lone zero-length one whose
// point the section marks with stubs.
bool findsharededge(zitem* k, zitem* items, int cls, const std::vector<zitem*>& taken, zitem** found) {
  zitem* zero = nullptr;
  int zeros = 0;
  for (zitem* a = k; a != nullptr; a = a->next) {
    if (std::find(taken.begin(), taken.end(), a) != taken.end()) continue;
    zcoord_tag as, ae;
    ends(a, &as, &ae);
    const bool point = near(as, ae);
    if (point && cls != 0) continue;
    for (zitem* b = items; b != nullptr; b = b->next) {
      zcoord_tag bs, be;
      ends(b, &bs, &be);
      if (!(near(as, be) && near(ae, bs))) continue;
      if (!point) {
        *found = a;
        return true;
      }
      if (zeros++ == 0) zero = a;
      break;
    }
  }
  if (cls == 0 && zeros == 1 && endsarestubs(zero, items)) {
    *found = zero;
    return true;
  }
  return false;
}

}  // namespace

void addclassedloop(zitem* chain, zitemtree* tree) {
  if (chain == nullptr || tree == nullptr) return;
  const int cls = classof(chain);
  zsize_tag box;
  itemlistextent(chain, &box);
  struct zfound {
    int number;           // sections are found again: unlinking moves nodes
    zcoord_tag from, to;  // the chain's item of the shared edge
  };
  std::vector<zfound> found;
  std::vector<zitem*> taken;
  for (zitemtree* s : topsections(tree)) {
    if (found.size() >= 4) break;
    if (classofname(s) != cls || !overlaps(s->extent, box)) continue;
    zitem* items = sectionitems(s);
    zitem* ik = nullptr;
    if (findsharededge(chain, items, cls, taken, &ik) && !chainscross(chain, items)) {
      zfound f{s->firstnum, {}, {}};
      ends(ik, &f.from, &f.to);
      found.push_back(f);
      taken.push_back(ik);
    }
    idelitemlist_impl(&items);
  }
  if (found.empty()) {
    addnamed(tree, chain, letterof(cls), highestnumber(tree) + 1);
    return;
  }
  const int number = found.front().number;
  zitem* merged = chain;
  for (size_t n = 0; n < found.size(); ++n) {
    const zfound& f = found[n];
    zitemtree* node = nullptr;
    for (zitemtree* s : topsections(tree))
      if (s->firstnum == f.number) node = s;
    if (node == nullptr) continue;
    zitem* items = sectionitems(node);
    zitem* ik = itemjoining(merged, f.from, f.to);
    zitem* is = itemjoining(items, f.to, f.from);
    if (ik == nullptr || is == nullptr || (n > 0 && cls != 0 && chainscross(merged, items))) {
      idelitemlist_impl(&items);
      continue;
    }
    unlinktreenode(node);
    ideletetree_impl(&node);
    if (!splicechains(&merged, ik, &items, is, cls == 0)) {
      merged = nullptr;
      break;
    }
  }
  if (merged == nullptr) return;
  int removed = 0;
  deleteshortitems(&merged, &removed, kTol);
  if (cls == 0) {
    insertjointstubs(merged);
  } else if (merged != nullptr) {
    removeretraces(&merged);
  }
  addnamed(tree, merged, letterof(cls), number);
}

void addclassedloops(zitem* list, zitemtree* tree) {
  while (list != nullptr) {
    zitem* run = list;
    zitem* last = list;
    while (last->next != nullptr) {
      zcoord_tag s, e, ns, ne;
      ends(last, &s, &e);
      ends(last->next, &ns, &ne);
      if (!near(e, ns)) break;
      last = last->next;
    }
    list = last->next;
    last->next = nullptr;
    addclassedloop(run, tree);
  }
}

void renumbersections(zitemtree** source, zitemtree** target) {
  if (source == nullptr || *source == nullptr || target == nullptr) return;
  if (*target == nullptr) {
    *target = *source;
    *source = nullptr;
    return;
  }
  int n = highestnumber(*target);
  for (zitemtree* s : topsections(*source)) {
    const char letter = s->header != nullptr && s->header->name[0] != ' ' ? s->header->name[0] : 'F';
    zitem* items = sectionitems(s);
    ++n;
    addnamed(*target, items, letter, n);
  }
  ideletetree_impl(source);
}

namespace {

zlineitem* halfcircle(zcoord_tag c, float r, float a0) {
  zlineitem* l = newlinexy(c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.x + r * std::cos(a0 + 3.1415927f),
                           c.y + r * std::sin(a0 + 3.1415927f));
  l->geom.radius = r;
  l->geom.centrex = c.x;
  l->geom.centrey = c.y;
  l->geom.sweep = 3.1415927f;
  l->geom.length = 3.1415927f * r;
  return l;
}

}  // namespace

zitem* slotaround(zcoord_tag a, zcoord_tag b, float w) {
  float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::hypot(dx, dy);
  if (len < kTol) {
    dx = 1;
    dy = 0;
  } else {
    dx /= len;
    dy /= len;
  }
  const zcoord_tag n{-dy * w, dx * w};
  const float along = std::atan2(dy, dx);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  appenditemtail(newlinexy(a.x - n.x, a.y - n.y, b.x - n.x, b.y - n.y), &head, &tail);
  appenditemtail(halfcircle(b, w, along - 1.5707964f), &head, &tail);
  appenditemtail(newlinexy(b.x + n.x, b.y + n.y, a.x + n.x, a.y + n.y), &head, &tail);
  appenditemtail(halfcircle(a, w, along + 1.5707964f), &head, &tail);
  return head;
}

namespace {

bool arcitem(const zitem* i) { return i->type == ITEM_LINE && asline(i)->geom.radius > 0 && asline(i)->geom.sweep != 0; }

// The item lengthened by d at both ends: along its line, or round its
// circle by the angle d / radius.
void lengthen(zitem* i, float d) {
  if (i->type != ITEM_LINE) return;
  zgeomline& g = asline(i)->geom;
  if (arcitem(i)) {
    const float da = d / g.radius * (g.sweep < 0 ? -1.0f : 1.0f);
    const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex) - da;
    const float a1 = std::atan2(g.endy - g.centrey, g.endx - g.centrex) + da;
    g.startx = g.centrex + g.radius * std::cos(a0);
    g.starty = g.centrey + g.radius * std::sin(a0);
    g.endx = g.centrex + g.radius * std::cos(a1);
    g.endy = g.centrey + g.radius * std::sin(a1);
    g.sweep += 2 * da;
  } else {
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    if (l <= 0) return;
    const float ux = (g.endx - g.startx) / l, uy = (g.endy - g.starty) / l;
    g.startx -= ux * d;
    g.starty -= uy * d;
    g.endx += ux * d;
    g.endy += uy * d;
  }
  calcgeomlength(&g);
}

bool hasgap(const zitem* list) {
  for (const zitem* i = list; i != nullptr && i->next != nullptr; i = i->next) {
    zcoord_tag s, e, ns, ne;
    ends(i, &s, &e);
    ends(i->next, &ns, &ne);
    if (!near(e, ns)) return true;
  }
  return false;
}

bool outgrows(const zitem* list, const zsize_tag& box) {
  zsize_tag e;
  itemlistextent(list, &e);
  return e.xmin < box.xmin - 0.1f || e.xmax > box.xmax + 0.1f || e.ymin < box.ymin - 0.1f || e.ymax > box.ymax + 0.1f;
}

zcoord_tag unitdir(const zitem* i) {
  zcoord_tag s, e;
  ends(i, &s, &e);
  const float l = std::hypot(e.x - s.x, e.y - s.y);
  return l > 0 ? zcoord_tag{(e.x - s.x) / l, (e.y - s.y) / l} : zcoord_tag{0, 0};
}

// The line through the middle of a thin outline: the walk from one end
// along its side, or the part between its two turning points.
zitem* centrepath(const zitem* outline, zcoord_tag from, zcoord_tag to, const zsize_tag& box) {
  const float across = std::atan2(to.y - from.y, to.x - from.x);
  zitem* path = nullptr;
  for (float tol : {0.008f, 0.012f, 0.018f}) {
    for (float turn : {-1.5707964f, 1.5707964f}) {
      zitemtree* tree = nullptr;
      treeadditems(nullptr, icopyitemlist_impl(outline, nullptr), 0, &tree);
      if (tree == nullptr) return nullptr;
      path = followpathdefault(tree, from, across + turn, to, 2, tol);
      ideletetree_impl(&tree);
      if (path == nullptr) continue;
      int removed = 0;
      deleteshortitems(&path, &removed, kTol);
      if (path != nullptr) removeretraces(&path);
      if (path != nullptr && path->next != nullptr) {
        // A first item running back over its neighbour goes too.
        const zcoord_tag a = unitdir(path), b = unitdir(path->next);
        if (a.x * b.x + a.y * b.y < -0.99f) delfirstitem(&path);
      }
      if (path != nullptr && path->next != nullptr) {
        zitem* before = path;
        while (before->next->next != nullptr) before = before->next;
        const zcoord_tag a = unitdir(before), b = unitdir(before->next);
        if (a.x * b.x + a.y * b.y < -0.99f) dellastitem(&path);
      }
      if (path != nullptr && outgrows(path, box)) idelitemlist_impl(&path);
      if (path != nullptr) break;
    }
    if (path != nullptr) break;
  }
  if (path == nullptr) {
    std::vector<const zitem*> v;
    for (const zitem* i = outline; i != nullptr; i = i->next) v.push_back(i);
    std::vector<size_t> turns;
    for (size_t k = 0; k < v.size(); ++k) {
      const zcoord_tag a = unitdir(v[k]), b = unitdir(v[(k + 1) % v.size()]);
      if (a.x * b.x + a.y * b.y < -0.99f) turns.push_back((k + 1) % v.size());
    }
    if (turns.size() == 2) {
      const size_t first = std::min(turns[0], turns[1]), last = std::max(turns[0], turns[1]);
      zitem* tail = nullptr;
      for (size_t k = first; k < last; ++k) {
        zitem* c = icopyitem_impl(v[k]);
        c->next = nullptr;
        appenditemtail(c, &path, &tail);
      }
    }
  }
  if (path != nullptr && countlist(path) == 2) {
    zcoord_tag s, e;
    chainends(path, &s, &e);
    if (near(s, e)) dellastitem(&path);
  }
  return path;
}

// The two sides of the path at the distance, each a little longer at both
// ends, joined into one closed outline.
zitem* bandaround(const zitem* path, float distance) {
  zitem* a = icopyitemlist_impl(path, nullptr);
  zitem* b = icopyitemlist_impl(path, nullptr);
  reverseitemlist(&b);
  if (offsetchain(distance, 0, 0, &a) != 0 || offsetchain(distance, 0, 0, &b) != 0 || a == nullptr || b == nullptr) {
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
    return nullptr;
  }
  for (zitem* side : {a, b}) {
    // Only the outer ends of each side grow.
    zitem* last = side;
    while (last->next != nullptr) last = last->next;
    zcoord_tag s0, e0, s1, e1;
    ends(side, &s0, &e0);
    ends(last, &s1, &e1);
    if (side == last) {
      lengthen(side, 0.005f);
      continue;
    }
    lengthen(side, 0.005f);
    setitemend(1, &e0, side);
    lengthen(last, 0.005f);
    setitemstart(&s1, last);
  }
  zcoord_tag as, ae, bs, be;
  chainends(a, &as, &ae);
  chainends(b, &bs, &be);
  zitem* out = a;
  zitem* t = a;
  while (t->next != nullptr) t = t->next;
  t->next = newlinexy(ae.x, ae.y, bs.x, bs.y);
  t = t->next;
  t->next = b;
  while (t->next != nullptr) t = t->next;
  t->next = newlinexy(be.x, be.y, as.x, as.y);
  return out;
}

}  // namespace

zitem* widenthinchain(const zitem* list, float w) {
  if (list == nullptr) return nullptr;
  const float total = listlength(list);
  zitem* kept = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (itemlength(i) <= total / 40) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditemtail(c, &kept, &tail);
  }
  if (kept != nullptr && kept->next != nullptr) {
    zitemtree* tree = nullptr;
    treeadditems(nullptr, kept, 0, &tree);
    kept = nullptr;
    if (tree != nullptr) {
      checkoverlapdefault(tree, tree, 0.01f);
      clearmsg();
      zitem* items = nullptr;
      gettreeitems(tree, &items);
      kept = icopyitemlist_impl(items, nullptr);
      ideletetree_impl(&tree);
    }
  }
  if (kept == nullptr || kept->next == nullptr) {
    idelitemlist_impl(&kept);
    return nullptr;
  }
  // The union of the slots round every item; more than one loop is no
  // outline. The items come in any order: a slot that meets nothing yet
  // waits for a later pass.
  std::vector<zitem*> slots;
  for (zitem* i = kept; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    ends(i, &s, &e);
    slots.push_back(slotaround(s, e, w));
  }
  idelitemlist_impl(&kept);
  zitem* result = slots.front();
  slots.erase(slots.begin());
  bool joined = true;
  while (!slots.empty() && joined && result != nullptr) {
    joined = false;
    for (size_t k = 0; k < slots.size();) {
      zholesec* loops = nullptr;
      // The union takes the slot it is given: a copy, as the slot may wait.
      combineloops(result, nullptr, icopyitemlist_impl(slots[k], nullptr), nullptr, 3, &loops);
      clearmsg();
      int n = 0;
      zitem* one = nullptr;
      for (zholesec* l = loops; l != nullptr; l = l->next) {
        zitem* items = l->items;
        if (items == nullptr && l->tree != nullptr) gettreeitems(l->tree, &items);
        if (items == nullptr) continue;
        ++n;
        if (n == 1) one = icopyitemlist_impl(items, nullptr);
      }
      deletelooplist(&loops);
      if (n != 1) {
        idelitemlist_impl(&one);
        ++k;
        continue;
      }
      idelitemlist_impl(&result);
      result = one;
      idelitemlist_impl(&slots[k]);
      slots.erase(slots.begin() + static_cast<long>(k));
      joined = true;
    }
  }
  if (!slots.empty()) idelitemlist_impl(&result);
  for (zitem*& slot : slots) idelitemlist_impl(&slot);
  return result;
}

void offsetthinoutline(zitem** chain, float distance) {
  if (chain == nullptr || *chain == nullptr) return;
  // The longest item is the axis; the extreme projections of the items'
  // starts are the outline's ends.
  zitem* axis = longestitem(*chain);
  zcoord_tag as, ae;
  ends(axis, &as, &ae);
  const float al = std::hypot(ae.x - as.x, ae.y - as.y);
  const zcoord_tag u = al > 0 ? zcoord_tag{(ae.x - as.x) / al, (ae.y - as.y) / al} : zcoord_tag{1, 0};
  float lo = 1e30f, hi = -1e30f;
  zcoord_tag plo{}, phi{};
  bool onaxis = true;
  for (zitem* i = *chain; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    ends(i, &s, &e);
    const float t = (s.x - as.x) * u.x + (s.y - as.y) * u.y;
    const float off = std::fabs(-(s.x - as.x) * u.y + (s.y - as.y) * u.x);
    if (off > 0.01f) onaxis = false;
    if (t < lo) {
      lo = t;
      plo = s;
    }
    if (t > hi) {
      hi = t;
      phi = s;
    }
  }
  zitem* result = nullptr;
  if (!onaxis) {
    zsize_tag box;
    itemlistextent(*chain, &box);
    if (zitem* path = centrepath(*chain, plo, phi, box)) {
      result = bandaround(path, distance);
      idelitemlist_impl(&path);
    }
    if (result == nullptr) {
      result = icopyitemlist_impl(*chain, nullptr);
      offsetclosedchain(distance, 0, &result);
      clearmsg();
      if (result != nullptr && hasgap(result)) idelitemlist_impl(&result);
      for (zitem* i = result; i != nullptr; i = i->next)
        if (arcitem(i) && std::fabs(asline(i)->geom.sweep) > 1.5707964f &&
            std::fabs(asline(i)->geom.sweep) < 4.712389f)
          fixarccentre(&asline(i)->geom);
      if (result != nullptr && outgrows(result, box)) {
        idelitemlist_impl(&result);
        result = widenthinchain(*chain, distance);
      }
    }
  }
  idelitemlist_impl(chain);
  *chain = result != nullptr ? result : slotaround(plo, phi, distance);
}

void keeplargestpart(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> items;
  for (zitem* i = *chain; i != nullptr; i = i->next) items.push_back(i);
  const size_t n = items.size();
  float best = -1;
  size_t bi = 0, bj = 0;
  for (size_t i = 0; i < n; ++i) {
    zcoord_tag si, ei;
    ends(items[i], &si, &ei);
    for (size_t j = i + 1; j < n; ++j) {
      zcoord_tag sj, ej;
      ends(items[j], &sj, &ej);
      if (!near(si, sj)) continue;
      // Items i .. j - 1 close on themselves.
      items[j - 1]->next = nullptr;
      const float a = std::fabs(calcchainarea(items[i]));
      const float l = listlength(items[i]);
      items[j - 1]->next = items[j];
      if (a >= kTol * l && a > best) {
        best = a;
        bi = i;
        bj = j;
      }
    }
  }
  if (best < 0) return;
  // The part kept must beat the rest of the chain too.
  for (size_t k = 0; k < n; ++k) items[k]->next = nullptr;
  zitem* kept = nullptr;
  zitem* ktail = nullptr;
  zitem* rest = nullptr;
  zitem* rtail = nullptr;
  for (size_t k = 0; k < n; ++k) {
    if (k >= bi && k < bj) {
      appenditemtail(items[k], &kept, &ktail);
    } else {
      appenditemtail(items[k], &rest, &rtail);
    }
  }
  const float restarea = rest != nullptr ? std::fabs(calcchainarea(rest)) : 0;
  if (restarea > best) std::swap(kept, rest);
  idelitemlist_impl(&rest);
  *chain = kept;
}

void dropclosingstub(zitem** chain) {
  if (chain == nullptr || *chain == nullptr || countlist(*chain) < 4) return;
  zitem* first = *chain;
  zitem* before = first;
  while (before->next->next != nullptr) before = before->next;
  zitem* last = before->next;
  if (last->type == ITEM_SECEND || static_cast<zitemhdr*>(last)->typecode != 99) return;
  zcoord_tag fs, fe, ls, le;
  ends(first, &fs, &fe);
  ends(last, &ls, &le);
  if (!(near(fs, le) && near(fe, ls))) return;
  before->next = nullptr;
  ideleteitem_impl(&last);
  *chain = first->next;
  first->next = nullptr;
  ideleteitem_impl(&first);
}

namespace {

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

zsize_tag extentof(const zitem* list) {
  zsize_tag e;
  itemlistextent(list, &e);
  return e;
}

float halfperimeter(const zsize_tag& e) { return (e.xmax - e.xmin) + (e.ymax - e.ymin); }

// Copies of the items v[from .. to) (indices taken round the end).
zitem* copyrange(const std::vector<zitem*>& v, size_t from, size_t count) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < count; ++k) {
    zitem* c = icopyitem_impl(v[(from + k) % v.size()]);
    c->next = nullptr;
    appenditemtail(c, &head, &tail);
  }
  return head;
}

zitem* linkvector(const std::vector<zitem*>& v) {
  for (size_t k = 0; k < v.size(); ++k) v[k]->next = k + 1 < v.size() ? v[k + 1] : nullptr;
  return v.empty() ? nullptr : v.front();
}

bool marked(const zitem* i) { return i->type != ITEM_SECEND && static_cast<const zitemhdr*>(i)->typecode >= kLoopMark; }

void unmark(const std::vector<zitem*>& items) {
  for (zitem* i : items) {
    if (i->type == ITEM_SECEND) continue;
    zitemhdr* h = ashdr(i);
    if (h->typecode >= kLoopMark) h->typecode = static_cast<int16_t>(h->typecode - kLoopMark);
  }
}

zitem* copyofsection(zitemtree* section) { return sectionitems(section); }

}  // namespace

void cutdetours(zitem** chain) {
  if (chain == nullptr || *chain == nullptr || countlist(*chain) < 3) return;
  makefirstitem(longestitem(*chain), chain);
  const float total = listlength(*chain);
  const zsize_tag whole = extentof(*chain);
  std::vector<zitem*> v;
  for (zitem* i = *chain; i != nullptr; i = i->next) v.push_back(i);
  size_t i = 0;
  while (i < v.size() && v.size() >= 3) {
    zcoord_tag si, ei;
    ends(v[i], &si, &ei);
    float walked = 0;
    bool cut = false;
    for (size_t j = i; j < v.size(); ++j) {
      walked += itemlength(v[j]);
      if (walked > 0.5f * total) break;
      zcoord_tag sj, ej;
      ends(v[j], &sj, &ej);
      if (j == i || dist(ej, si) > 0.02f) continue;
      const size_t count = j - i + 1;
      if (count + 1 >= v.size()) break;
      zitem* rest = copyrange(v, j + 1, v.size() - count);
      zitem* detour = copyrange(v, i, count);
      const zsize_tag re = extentof(rest);
      bool keeps = std::fabs(re.xmin - whole.xmin) <= 0.02f && std::fabs(re.xmax - whole.xmax) <= 0.02f &&
                   std::fabs(re.ymin - whole.ymin) <= 0.02f && std::fabs(re.ymax - whole.ymax) <= 0.02f;
      const float dl = listlength(detour);
      for (float share : {0.25f, 0.35f}) {
        if (!keeps) break;
        zcoord_tag p{};
        pointalongchain(detour, share * dl, &p);
        keeps = idistfromlines_impl(p, rest) <= 0.07f * dl + 0.03f;
      }
      idelitemlist_impl(&rest);
      idelitemlist_impl(&detour);
      if (!keeps) continue;
      for (size_t k = i; k <= j; ++k) ideleteitem_impl(&v[k]);
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i), v.begin() + static_cast<std::ptrdiff_t>(j + 1));
      // The item after the detour starts where the one before it ended.
      setitemstart(&si, v[i % v.size()]);
      cut = true;
      break;
    }
    if (!cut) ++i;
  }
  *chain = linkvector(v);
}

namespace {

// The items (owned) cut into pieces at the crossing marks, the marks taken
// off: the items turned to start at the first cut, each piece a run of
// them from its start to the next (the last start is the count). The
// pieces are not linked yet.
struct zsplititems {
  std::vector<zitem*> items;
  std::vector<size_t> starts;

  size_t count() const { return starts.empty() ? 0 : starts.size() - 1; }
  zitem* link(size_t k) const {
    const size_t from = starts[k], to = starts[k + 1];
    for (size_t i = from; i + 1 < to; ++i) items[i]->next = items[i + 1];
    items[to - 1]->next = nullptr;
    return items[from];
  }
};

zsplititems splitowned(const std::vector<zitem*>& v) {
  zsplititems out;
  if (v.empty()) return out;
  // Both items beside a crossing carry the mark; a break between two marked
  // items that meet at a plain corner only splits a piece that lies wholly
  // on one side anyway.
  const size_t n = v.size();
  std::vector<size_t> cuts;
  cuts.reserve(16);
  for (size_t k = 0; k < n; ++k)
    if (marked(v[k]) && marked(v[(k + 1) % n])) cuts.push_back((k + 1) % n);
  unmark(v);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  const size_t turn = cuts.empty() ? 0 : cuts.front();
  out.items.reserve(n);
  for (size_t k = 0; k < n; ++k) out.items.push_back(v[(turn + k) % n]);
  if (cuts.empty()) cuts.push_back(0);
  out.starts.reserve(cuts.size() + 1);
  for (size_t c : cuts) out.starts.push_back(c - turn);
  out.starts.push_back(n);
  return out;
}

}  // namespace

std::vector<zitem*> splitatcrossmarks(const zitem* chain) {
  std::vector<zitem*> v;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    v.push_back(c);
  }
  const zsplititems split = splitowned(v);
  std::vector<zitem*> out;
  for (size_t k = 0; k < split.count(); ++k) out.push_back(split.link(k));
  return out;
}

zitem* joinoutsidegroups(std::vector<zfacepiece>& pieces, size_t first) {
  if (first >= pieces.size() || pieces[first].used) return nullptr;
  std::vector<size_t> taken{first};
  std::vector<bool> used(pieces.size(), false);
  used[first] = true;
  zcoord_tag start{}, end{};
  chainends(pieces[first].items, &start, &end);
  // A piece's start is found once: finding it walks the piece, and the
  // pieces of a grown outline are long.
  std::vector<zcoord_tag> starts(pieces.size());
  std::vector<bool> known(pieces.size(), false);
  auto startof = [&](size_t k) {
    if (!known[k]) {
      zcoord_tag e{};
      chainends(pieces[k].items, &starts[k], &e);
      known[k] = true;
    }
    return starts[k];
  };
  int side = pieces[first].side;
  bool closed = false;
  for (size_t guard = 0; guard < pieces.size(); ++guard) {
    if (dist(start, end) < kTol && taken.size() > 1) {
      closed = true;
      break;
    }
    // The nearest start on the current outline and on the other, outside
    // pieces before pieces lying on the other outline.
    size_t best = pieces.size();
    float bestscore = 1e30f;
    for (int pass = 0; pass < 2; ++pass) {
      const int want = pass == 0 ? 1 - side : side;
      for (size_t k = 0; k < pieces.size(); ++k) {
        const zfacepiece& c = pieces[k];
        if (used[k] || c.used || c.side != want || (c.cls != 2 && c.cls != 0)) continue;
        const float d = dist(startof(k), end);
        if (d > 0.015f) continue;
        const float score = (d < kTol ? 0.0f : d) + (c.cls == 0 ? 0.001f : 0.0f);
        if (score < bestscore) {
          bestscore = score;
          best = k;
        }
      }
    }
    if (best == pieces.size()) break;
    used[best] = true;
    taken.push_back(best);
    zcoord_tag s{};
    chainends(pieces[best].items, &s, &end);
    side = pieces[best].side;
  }
  if (!closed && !(taken.size() == 1 && dist(start, end) < kTol)) return nullptr;
  zitem* out = nullptr;
  zitem* tail = nullptr;
  // A piece goes into one outline only: its items move there.
  for (size_t k : taken) {
    pieces[k].used = true;
    zitem* c = pieces[k].items;
    pieces[k].items = nullptr;
    zitem* last = c;
    if (c == nullptr) continue;
    if (tail == nullptr) {
      out = c;
    } else {
      tail->next = c;
    }
    tail = last != nullptr ? last : c;
    while (tail->next != nullptr) tail = tail->next;
  }
  return out;
}

namespace {

// The side of a point against a face outline's tree, as pointinlooptest
// gives it at the tolerance kTol, without the copies that test makes. For a
// point near no item that test winds the point round chords across the
// subtrees clear of it: each step's angle is that of a straight edge, so
// their sum is the winding number of the polygon of the chords' ends (less
// the small gap that closes the loop). That polygon is walked here with no
// angle taken; a point near an item or near a chord, a loop that breaks and
// one of other items are left to the test itself.
class zloopsides {
 public:
  explicit zloopsides(zitemtree* tree) : tree_(tree) {
    if (tree == nullptr) return;
    std::vector<const zitemtree*> stack;
    stack.reserve(32);
    stack.push_back(tree);
    bool first = true;
    zcoord_tag last{};
    plain_ = true;
    while (!stack.empty() && plain_) {
      const zitemtree* n = stack.back();
      stack.pop_back();
      if (n->kind != TREE_LEAF) {
        if (n->right != nullptr) stack.push_back(n->right);
        if (n->left != nullptr) stack.push_back(n->left);
        continue;
      }
      const zitem* i = n->item;
      if (i == nullptr) continue;
      if (i->type != ITEM_LINE) {
        plain_ = false;
        break;
      }
      zcoord_tag s{}, e{};
      ends(i, &s, &e);
      // A run that breaks is wound piece by piece by the test.
      if (!first && !(std::fabs(s.x - last.x) < kTol && std::fabs(s.y - last.y) < kTol)) plain_ = false;
      first = false;
      last = e;
    }
    if (first) plain_ = false;
    corners_.reserve(32);
  }

  // 1 inside, 2 outside, 0 on the outline.
  int side(zcoord_tag p) {
    if (!plain_ || !chords(p)) return pointinlooptest(p, tree_, kTol);
    const size_t n = corners_.size();
    if (n == 0) return 2;
    // The gap between the last chord's end and the first chord's start is
    // left out of the test's sum: it must be short and clear of the point.
    const zcoord_tag a = corners_.back(), b = corners_.front();
    constexpr float kGap = 4 * kTol;
    if (std::fabs(a.x - b.x) > kGap || std::fabs(a.y - b.y) > kGap ||
        !apart(std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.y, b.y), p, kGap))
      return pointinlooptest(p, tree_, kTol);
    int winding = 0;
    for (size_t k = 0; k < n; ++k) {
      const zcoord_tag u = corners_[k], v = corners_[(k + 1) % n];
      const double left = (static_cast<double>(v.x) - u.x) * (static_cast<double>(p.y) - u.y) -
                          (static_cast<double>(p.x) - u.x) * (static_cast<double>(v.y) - u.y);
      if (u.y <= p.y) {
        if (v.y > p.y && left > 0) ++winding;
      } else if (v.y <= p.y && left < 0) {
        --winding;
      }
    }
    return winding != 0 ? 1 : 2;
  }

 private:
  static bool apart(float xmin, float xmax, float ymin, float ymax, zcoord_tag p, float margin) {
    return xmin > p.x + margin || p.x - margin > xmax || ymin > p.y + margin || p.y - margin > ymax;
  }
  static bool apart(const zsize_tag& e, zcoord_tag p) { return apart(e.xmin, e.xmax, e.ymin, e.ymax, p, kTol); }

  // The chords' ends in order, the first chord's start first, as the test
  // lays them; false when the point is near an item or a chord.
  bool chords(zcoord_tag p) {
    corners_.clear();
    if (!descend(tree_, p)) return false;
    for (size_t k = 1; k < corners_.size(); ++k) {
      const zcoord_tag u = corners_[k - 1], v = corners_[k];
      if (!apart(std::fmin(u.x, v.x), std::fmax(u.x, v.x), std::fmin(u.y, v.y), std::fmax(u.y, v.y), p, kTol))
        return false;
    }
    return true;
  }

  bool descend(const zitemtree* node, zcoord_tag p) {
    while (node != nullptr && !apart(node->extent, p)) {
      if (node->kind == TREE_LEAF) return node->item == nullptr;
      if (node->left != nullptr && !descend(node->left, p)) return false;
      node = node->right;
    }
    if (node == nullptr) return true;
    const zitemtree* first = node;
    while (first != nullptr && first->kind != TREE_LEAF) first = first->left;
    const zitemtree* last = node;
    while (last != nullptr && last->kind != TREE_LEAF) last = last->right != nullptr ? last->right : last->left;
    if (first == nullptr || last == nullptr || first->item == nullptr || last->item == nullptr) return true;
    zcoord_tag a{}, b{}, unused{};
    ends(first->item, &a, &unused);
    ends(last->item, &unused, &b);
    if (std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol) return true;
    if (corners_.empty()) corners_.push_back(a);
    corners_.push_back(b);
    return true;
  }

  zitemtree* tree_;
  bool plain_ = false;
  std::vector<zcoord_tag> corners_;
};

// The items of a tree in tree order, cut into pieces at the crossing marks,
// with each piece's middle (taken while its items are linked as the piece).
struct zcutpieces {
  zsplititems split;
  std::vector<zcoord_tag> middles;
};

zcutpieces cutpieces(zitemtree* tree) {
  zcutpieces out;
  zitem* list = nullptr;
  gettreeitems(tree, &list);
  std::vector<zitem*> v;
  v.reserve(64);
  for (zitem* i = list; i != nullptr; i = i->next) v.push_back(i);
  out.split = splitowned(v);
  out.middles.reserve(out.split.count());
  for (size_t k = 0; k < out.split.count(); ++k) {
    zcoord_tag mid{};
    igetmidpt_impl(out.split.link(k), &mid);
    out.middles.push_back(mid);
  }
  return out;
}

// A face outline that grows by the faces merged into it. Between merges it
// is held in a tree of its own, the one the next merge cuts, and it goes
// back into its section once it has stopped growing: putting it back and
// building the tree again for every merge cost more than the merge itself.
struct zgrowing {
  zitemtree* section = nullptr;
  zitemtree* tree = nullptr;
  zitem* before = nullptr;  // the outline as it went into the tree
  bool grown = false;

  const zsize_tag& extent() const { return grown && tree != nullptr ? tree->extent : section->extent; }

  void putback() {
    if (!grown) return;
    cleartreenode(section);
    if (tree != nullptr) {
      zitem* items = gettreeitems(tree, nullptr);
      releasetree(&tree);
      insertitems(nullptr, items, section, 29900);
      // A section that cannot number the items refuses them all and leaves
      // them with us.
      if (lastitemnum(section) == 0) idelitemlist_impl(&items);
    }
    grown = false;
  }

  // What putting back leaves behind.
  void release() {
    ideletetree_impl(&tree);
    idelitemlist_impl(&before);
  }
};

// With inplace set the face's own section tree is cut rather than a copy:
// only a tree built as the tidy builds one walks as its copy would.
int mergeinto(zgrowing& g, zitemtree* q, bool inplace) {
  if (q == nullptr || q == g.section) return 0;
  if (!g.grown && g.tree == nullptr) {
    zitem* pa = copyofsection(g.section);
    if (pa != nullptr) treeadditems(nullptr, pa, 0, &g.tree);
  }
  zitemtree* pt = g.tree;
  if (pt == nullptr) return 0;
  inplace = inplace && q->kind != TREE_LEAF && (q->left != nullptr || q->right != nullptr);
  zitemtree* qt = inplace ? q : nullptr;
  if (!inplace) {
    zitem* qa = copyofsection(q);
    if (qa == nullptr) return 0;
    treeadditems(nullptr, qa, 0, &qt);
  }
  // No crossing cuts nothing: the outline's tree serves the next face.
  const int crossings = qt != nullptr ? intersecttreeslimit(100, pt, qt) : 0;
  if (crossings == 0) {
    if (!inplace) ideletetree_impl(&qt);
    return 0;
  }
  g.tree = nullptr;
  // The pieces and their middles are taken before either outline is tested
  // against: a test links the tested tree's items afresh.
  zloopsides pside(pt), qside(qt);
  zcutpieces pp = cutpieces(pt);
  zcutpieces qp = cutpieces(qt);
  std::vector<zfacepiece> pieces;
  bool poutside = false;
  const size_t np = pp.split.count(), nq = qp.split.count();
  pieces.reserve(np + nq);
  for (size_t k = 0; k < np; ++k) {
    const int cls = qside.side(pp.middles[k]);
    pieces.push_back({nullptr, cls, 0, false});
    if (cls == 2) poutside = true;
  }
  for (size_t k = 0; k < nq; ++k) pieces.push_back({nullptr, pside.side(qp.middles[k]), 1, false});
  releasetree(&pt);
  if (inplace) {
    releasetree(&q->left);
    releasetree(&q->right);
  } else {
    releasetree(&qt);
  }
  for (size_t k = 0; k < np; ++k) pieces[k].items = pp.split.link(k);
  for (size_t k = 0; k < nq; ++k) pieces[np + k].items = qp.split.link(k);
  auto score = [](const zitem* c) { return std::fabs(calcchainarea(c)) + 0.015f * listlength(c); };
  zitem* result = nullptr;
  if (poutside) {
    for (size_t k = 0; k < pieces.size(); ++k) {
      if (pieces[k].side != 0 || pieces[k].cls != 2 || pieces[k].used) continue;
      zitem* c = joinoutsidegroups(pieces, k);
      if (c == nullptr) continue;
      if (result == nullptr || score(c) > score(result)) std::swap(c, result);
      idelitemlist_impl(&c);
    }
  } else {
    // One outline inside the other: the longer one stands for both.
    float best = -1;
    for (int side = 0; side < 2; ++side) {
      zitem* all = nullptr;
      zitem* tail = nullptr;
      for (zfacepiece& piece : pieces) {
        if (piece.side != side) continue;
        zitem* last = nullptr;
        zitem* c = icopyitemlist_impl(piece.items, &last);
        for (zitem* i = c; i != nullptr;) {
          zitem* nx = i->next;
          i->next = nullptr;
          appenditemtail(i, &all, &tail);
          i = nx;
        }
      }
      const float l = all != nullptr ? listlength(all) : -1;
      if (l > best) {
        best = l;
        std::swap(all, result);
      }
      idelitemlist_impl(&all);
    }
  }
  for (zfacepiece& piece : pieces) idelitemlist_impl(&piece.items);
  // Nothing joined: the outline stays as it stood before this merge.
  if (result == nullptr) result = g.grown ? std::exchange(g.before, nullptr) : copyofsection(g.section);
  for (zitem* i = result; i != nullptr; i = i->next)
    if (i->type != ITEM_SECEND) ashdr(i)->typecode = 14;
  mergeandclose(&result, kTol, 0);
  if (result != nullptr && calcchainarea(result) < 0) reverseitemlist(&result);
  cleartreenode(q);
  g.grown = true;
  idelitemlist_impl(&g.before);
  if (result != nullptr) {
    zitem* last = nullptr;
    g.before = icopyitemlist_impl(result, &last);
    treeadditems(nullptr, result, 0, &g.tree);
  }
  return 1;
}

}  // namespace

int mergefaceoutlines(zitemtree* p, zitemtree* q) {
  if (p == nullptr || q == nullptr || p == q) return 0;
  zgrowing g{p};
  const int merged = mergeinto(g, q, false);
  g.putback();
  g.release();
  return merged;
}

namespace {

// The face sections of the tree in number order.
std::vector<zitemtree*> facesections(zitemtree* tree) {
  std::vector<zitemtree*> out;
  for (zitemtree* s : topsections(tree))
    if (s->header != nullptr && s->header->name[0] == 'F') out.push_back(s);
  return out;
}

// Taking a node out of a tree moves its sibling into the parent's record
// when the parent is a plain inner node: a held pointer to the sibling
// follows it there.
void unlinkfollowing(zitemtree* node, std::vector<zitemtree*>* held) {
  zitemtree* parent = node->parent;
  zitemtree* sibling = parent != nullptr ? (parent->left == node ? parent->right : parent->left) : nullptr;
  const bool moves = parent != nullptr && sibling != nullptr && parent->header == nullptr;
  unlinktreenode(node);
  if (moves)
    for (zitemtree*& h : *held)
      if (h == sibling) h = parent;
}

void mergeoverlappingfaces(zitemtree* tree) {
  // The faces whose sections a merge filled again (numbers): the others
  // still hold the trees the tidy built.
  std::vector<int> rebuilt;
  for (int pass = 0; pass <= 6; ++pass) {
    const float t = 0.9f - 0.15f * static_cast<float>(pass);
    std::vector<zitemtree*> faces = facesections(tree);
    std::vector<zsize_tag> extents;
    for (zitemtree* f : faces) extents.push_back(f->extent);
    auto fresh = [&](const zitemtree* f) {
      return std::find(rebuilt.begin(), rebuilt.end(), f->firstnum) == rebuilt.end();
    };
    for (size_t i = 0; i < faces.size(); ++i) {
      if (faces[i] == nullptr) continue;
      zgrowing grown{faces[i]};
      for (size_t j = i + 1; j < faces.size(); ++j) {
        if (faces[j] == nullptr) continue;
        const zsize_tag& ea = extents[i];
        const zsize_tag& eb = extents[j];
        if (!boxesoverlap(&ea, &eb, 0.0f)) continue;
        if (pass < 6) {
          zsize_tag both = ea;
          unionextent(&eb, &both);
          if (!(std::max(halfperimeter(ea), halfperimeter(eb)) > t * halfperimeter(both))) continue;
        }
        if (mergeinto(grown, faces[j], fresh(faces[j])) == 0) continue;
        zitemtree* q = faces[j];
        faces[j] = nullptr;
        unlinkfollowing(q, &faces);
        ideletetree_impl(&q);
        grown.section = faces[i];
        if (grown.tree == nullptr) {
          // Merged down to nothing: the emptied section takes the place.
          rebuilt.push_back(faces[i]->firstnum);
          grown.putback();
          extents[i] = faces[i]->extent;
        } else {
          extents[i] = grown.extent();
        }
        // The grown face is compared again with every face after it.
        j = i;
      }
      if (grown.grown) rebuilt.push_back(faces[i]->firstnum);
      grown.putback();
      grown.release();
    }
  }
}

}  // namespace

void tidyfaceoutlines(float distance, zitemtree* tree) {
  if (tree == nullptr) return;
  // The tidied faces go back once every face is out: adding while others
  // are still to be taken out could move them.
  std::vector<std::pair<int, zitem*>> tidied;
  std::vector<zitemtree*> faces = facesections(tree);
  for (size_t k = 0; k < faces.size(); ++k) {
    zitemtree* node = faces[k];
    faces[k] = nullptr;
    const int number = node->firstnum;
    zitem* items = sectionitems(node);
    unlinkfollowing(node, &faces);
    ideletetree_impl(&node);
    int removed = 0;
    deleteshortitems(&items, &removed, kTol);
    if (items == nullptr) continue;
    mergeandclose(&items, 0.02f, 0);
    keeplargestpart(&items);
    dropclosingstub(&items);
    if (items == nullptr) continue;
    cutdetours(&items);
    if (calcchainarea(items) < 0) reverseitemlist(&items);
    const float area = std::fabs(calcchainarea(items));
    if (listlength(items) * 0.01f > area) {
      offsetthinoutline(&items, distance);
    } else {
      zitem* keep = nullptr;
      zitem* last = nullptr;
      keep = icopyitemlist_impl(items, &last);
      offsetclosedchain(distance, 0, &items);
      if (items == nullptr) {
        items = keep;
        offsetthinoutline(&items, distance);
      } else {
        idelitemlist_impl(&keep);
      }
    }
    if (items == nullptr) continue;
    splitlargearcs(items);
    tidied.push_back({number, items});
  }
  for (const auto& [number, items] : tidied) addnamed(tree, items, 'F', number);
  mergeoverlappingfaces(tree);
}
