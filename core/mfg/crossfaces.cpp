// Loop sections of cross-section cuts.
#include "core/mfg/crossfaces.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/mfg/offsets.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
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

// The items of the two chains that join the same points in opposite
// directions (the first such pair).
bool sharededge(zitem* k, zitem* s, zitem** ik, zitem** is) {
  for (zitem* a = k; a != nullptr; a = a->next) {
    zcoord_tag as, ae;
    ends(a, &as, &ae);
    if (near(as, ae)) continue;
    for (zitem* b = s; b != nullptr; b = b->next) {
      zcoord_tag bs, be;
      ends(b, &bs, &be);
      if (near(as, be) && near(ae, bs)) {
        *ik = a;
        *is = b;
        return true;
      }
    }
  }
  return false;
}

bool inlist(const zitem* list, const zitem* item) {
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i == item) return true;
  return false;
}

}  // namespace

bool splicechains(zitem** first, zitem* a, zitem** second, zitem* b, bool keepretraces) {
  if (!inlist(*first, a) || !inlist(*second, b)) {
    idelitemlist_impl(first);
    idelitemlist_impl(second);
    return false;
  }
  auto rotate = [](zitem** list, zitem* at) {
    // The list starts just after the item, which leaves it.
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
  };
  rotate(first, a);
  rotate(second, b);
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

void addclassedloop(zitem* chain, zitemtree* tree) {
  if (chain == nullptr || tree == nullptr) return;
  const int cls = classof(chain);
  zsize_tag box;
  itemlistextent(chain, &box);
  struct zfound {
    zitemtree* section;
  };
  std::vector<zfound> found;
  for (zitemtree* s : topsections(tree)) {
    if (found.size() >= 4) break;
    if (classofname(s) != cls || !overlaps(s->extent, box)) continue;
    zitem* items = sectionitems(s);
    zitem* ik = nullptr;
    zitem* is = nullptr;
    if (sharededge(chain, items, &ik, &is)) found.push_back({s});
    idelitemlist_impl(&items);
  }
  if (found.empty()) {
    addnamed(tree, chain, letterof(cls), highestnumber(tree) + 1);
    return;
  }
  const int number = found.front().section->firstnum;
  zitem* merged = chain;
  for (const zfound& f : found) {
    zitem* items = sectionitems(f.section);
    zitem* ik = nullptr;
    zitem* is = nullptr;
    if (!sharededge(merged, items, &ik, &is)) {
      idelitemlist_impl(&items);
      continue;
    }
    zitemtree* node = f.section;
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
  if (!onaxis) {
    zitem* copy = nullptr;
    zitem* last = nullptr;
    copy = icopyitemlist_impl(*chain, &last);
    offsetclosedchain(distance, 0, &copy);
    bool gap = false;
    for (zitem* i = copy; i != nullptr && i->next != nullptr; i = i->next) {
      zcoord_tag s, e, ns, ne;
      ends(i, &s, &e);
      ends(i->next, &ns, &ne);
      if (!near(e, ns)) gap = true;
    }
    if (copy != nullptr && !gap) {
      idelitemlist_impl(chain);
      *chain = copy;
      return;
    }
    idelitemlist_impl(&copy);
  }
  idelitemlist_impl(chain);
  *chain = slotaround(plo, phi, distance);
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

void tidyfaceoutlines(float distance, zitemtree* tree) {
  if (tree == nullptr) return;
  for (zitemtree* s : topsections(tree)) {
    if (s->header == nullptr || s->header->name[0] != 'F') continue;
    const int number = s->firstnum;
    zitem* items = sectionitems(s);
    zitemtree* node = s;
    unlinktreenode(node);
    ideletetree_impl(&node);
    int removed = 0;
    deleteshortitems(&items, &removed, kTol);
    if (items == nullptr) continue;
    mergeandclose(&items, 0.02f, 0);
    keeplargestpart(&items);
    dropclosingstub(&items);
    if (items == nullptr) continue;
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
    addnamed(tree, items, 'F', number);
  }
}
