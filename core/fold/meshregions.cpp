// The regions of a face mesh with the holes and loops of the face taken out
// of them: a region a loop crosses loses what the loop covers (and may fall
// apart into several regions of its kind), a loop wholly inside a region
// stays in it as a hole joined to its outline by a doubled bridge line, so
// that the triangulator reads every region as one path.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/conversion3d.h"
#include "core/fold/curvefolds.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/manyholes.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

// From core/mfg/crossings.h, whose curve types clash with the fold curve
// helpers' own.
void treescross(zitemtree* a, zitemtree* b, bool* found);

namespace {

constexpr float kTol = 0.005f;

zitem* copyof(const zitem* list) { return list != nullptr ? icopyitemlist_impl(list, nullptr) : nullptr; }
bool near5(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }
float areaof(const zitem* l) { return l != nullptr ? std::fabs(calcchainarea(l)) : 0.0f; }

zsize_tag boxof(const zitem* l) {
  zsize_tag b{1e30f, -1e30f, 1e30f, -1e30f};
  if (l != nullptr) itemlistextent(l, &b);
  return b;
}
bool overlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}
bool boxinside(const zsize_tag& in, const zsize_tag& out) {
  return in.xmin >= out.xmin && in.xmax <= out.xmax && in.ymin >= out.ymin && in.ymax <= out.ymax;
}

// A tree over a copy of a list, for the crossing and point tests; freed
// with its copy.
struct ztree {
  zitemtree* t = nullptr;
  ztree() = default;
  explicit ztree(const zitem* l) { make(l); }
  ztree(const ztree&) = delete;
  ztree& operator=(const ztree&) = delete;
  ztree(ztree&& o) noexcept : t(o.t) { o.t = nullptr; }
  ~ztree() {
    if (t != nullptr) ideletetree_impl(&t);
  }
  void make(const zitem* l) {
    zitem* c = copyof(l);
    if (c != nullptr) buildlooptree(&c, &t);
  }
};

bool treescrossing(ztree& a, ztree& b) {
  bool found = false;
  if (a.t != nullptr && b.t != nullptr) treescross(a.t, b.t, &found);
  return found;
}
// 1 inside, 2 outside, 0 on the outline, 3 no tree.
int16_t pointin(zcoord_tag p, ztree& t) {
  if (t.t == nullptr || !std::isfinite(p.x) || !std::isfinite(p.y)) return 3;
  return pointinloop(&p, t.t, kTol);
}
zcoord_tag insidepoint(const zitem* l) {
  zcoord_tag p{std::nanf(""), std::nanf("")};
  if (l != nullptr) findinsidepointchain(l, &p);
  return p;
}

zholesec* recordof(zitem* items) {
  zholesec* r = allocholesec();
  r->items = items;
  return r;
}
void append(zholesec** list, zholesec* r) {
  while (*list != nullptr) list = &(*list)->next;
  *list = r;
}
int countof(const zholesec* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}
bool hasrule(const zitem* l, int code) {
  for (; l != nullptr; l = l->next)
    if (itemrule(l) == code) return true;
  return false;
}
void orient(zitem** items, bool clockwise) {
  if (*items == nullptr) return;
  const float a = calcchainarea(*items);
  if ((clockwise && a > 0.0f) || (!clockwise && a < 0.0f)) reverseitemlist(items);
}

// The closed loops the items form (each a copy, counter-clockwise), the
// largest (width plus height) first.
std::vector<zitem*> formedloops(const zitem* items) {
  std::vector<zitem*> out;
  zitem* copy = copyof(items);
  if (copy == nullptr) return out;
  zitemtree* tree = nullptr;
  buildlooptree(&copy, &tree);
  if (tree == nullptr) return out;
  zitem* gaps = nullptr;
  zholesec* loops = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  int16_t count = 0, stroke = 0;
  formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gaps);
  for (const zholesec* l = loops; l != nullptr; l = l->next)
    if (l->items != nullptr) {
      zitem* c = copyof(l->items);
      orient(&c, false);
      out.push_back(c);
    }
  CleanUpHoleSecStruct_impl(&loops);
  if (tree != nullptr) ideletetree_impl(&tree);
  auto size = [](const zitem* l) {
    const zsize_tag b = boxof(l);
    return (b.xmax - b.xmin) + (b.ymax - b.ymin);
  };
  std::stable_sort(out.begin(), out.end(), [&](const zitem* a, const zitem* b) { return size(a) > size(b); });
  return out;
}
void freeall(std::vector<zitem*>* lists) {
  for (zitem*& l : *lists) idelitemlist_impl(&l);
  lists->clear();
}

// The loops nested into outer loops with their holes bridged in: a loop
// inside an odd number of the others is a hole of the innermost one around
// it, every other loop an outer loop. The list is replaced by one record
// per outer loop, in list order, each read as one path.
void nestandmerge(zholesec** loops) {
  std::vector<zitem*> all;
  for (zholesec* l = *loops; l != nullptr; l = l->next) {
    if (l->items != nullptr) all.push_back(l->items);
    l->items = nullptr;
  }
  CleanUpHoleSecStruct_impl(loops);
  const size_t n = all.size();
  std::vector<zsize_tag> boxes;
  for (const zitem* l : all) boxes.push_back(boxof(l));
  std::vector<ztree> trees(n);
  std::vector<int> depth(n, 0), owner(n, -1);
  for (size_t i = 0; i < n; ++i) {
    bool haspoint = false;
    zcoord_tag p{0, 0};
    for (size_t j = 0; j < n; ++j) {
      if (i == j || !boxinside(boxes[i], boxes[j])) continue;
      if (!haspoint) p = insidepoint(all[i]), haspoint = true;
      if (trees[j].t == nullptr) trees[j].make(all[j]);
      if (pointin(p, trees[j]) != 1) continue;
      ++depth[i];
      // The innermost container has the smallest extent.
      const auto size = [&](size_t k) { return (boxes[k].xmax - boxes[k].xmin) + (boxes[k].ymax - boxes[k].ymin); };
      if (owner[i] < 0 || size(j) < size(static_cast<size_t>(owner[i]))) owner[i] = static_cast<int>(j);
    }
  }
  zholesec** slot = loops;
  for (size_t i = 0; i < n; ++i) {
    if (depth[i] % 2 == 1) continue;
    zitem* outer = all[i];
    all[i] = nullptr;
    orient(&outer, false);
    zholesec* group = recordof(outer);
    int holes = 0;
    for (size_t k = 0; k < n; ++k)
      if (all[k] != nullptr && depth[k] % 2 == 1 && owner[k] == static_cast<int>(i)) {
        orient(&all[k], true);
        append(&group, recordof(all[k]));
        all[k] = nullptr;
        ++holes;
      }
    if (holes > 0) {
      int16_t counter = 0;
      nestloops(1, &group, &counter);
      mergeloopgroups(group);
      // Only the first record holds the bridged path.
      if (group != nullptr) CleanUpHoleSecStruct_impl(&group->next);
    }
    if (group == nullptr) continue;
    *slot = group;
    slot = &group->next;
  }
  for (zitem*& l : all) idelitemlist_impl(&l);
}

// The region takes the first loop's items; every further loop becomes a
// region of its kind after it. The records are freed.
void takeloops(zitemlistnode* region, zholesec** loops) {
  idelitemlist_impl(&region->items);
  zitemlistnode* tail = region;
  bool first = true;
  for (zholesec* l = *loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    zitem* items = l->items;
    l->items = nullptr;
    if (first) {
      region->items = items;
      first = false;
      continue;
    }
    zitemlistnode* g = alloclistnode();
    g->items = items;
    g->value = region->value;
    g->next = tail->next;
    tail->next = g;
    tail = g;
  }
  CleanUpHoleSecStruct_impl(loops);
}

}  // namespace

void dropsliverloops(float size, float ratio, zholesec** loops) {
  for (zholesec** at = loops; *at != nullptr;) {
    zholesec* l = *at;
    bool drop = l->items == nullptr;
    if (!drop) {
      const zsize_tag b = boxof(l->items);
      const float w = b.xmax - b.xmin, h = b.ymax - b.ymin;
      drop = !(w >= size) || !(h >= size) || !(areaof(l->items) >= ratio * (w + h));
    }
    if (!drop) {
      at = &l->next;
      continue;
    }
    *at = l->next;
    l->next = nullptr;
    CleanUpHoleSecStruct_impl(&l);
  }
}

void sortloopsbyextent(zholesec** loops) {
  std::vector<std::pair<float, zholesec*>> order;
  for (zholesec* l = *loops; l != nullptr; l = l->next) order.push_back({boxof(l->items).xmax, l});
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  zholesec** slot = loops;
  for (auto& [x, l] : order) {
    *slot = l;
    slot = &l->next;
  }
  *slot = nullptr;
}

bool splitpinchedloops(zholesec* loops) {
  auto cut = [](const zitem* it) { return itemrule(it) == 1 || itemrule(it) == 261; };
  bool any = false;
  for (zholesec* l = loops; l != nullptr;) {
    zholesec* next = l->next;
    std::vector<zitem*> v;
    for (zitem* it = l->items; it != nullptr; it = it->next) v.push_back(it);
    const size_t n = v.size();
    bool hascut = false;
    for (const zitem* it : v) hascut = hascut || cut(it);
    size_t i = n, j = n;
    for (size_t a = 0; hascut && a + 1 < n && i == n; ++a) {
      if (!cut(v[a]) || !cut(v[a + 1])) continue;
      for (size_t b = 0; b < n; ++b)
        if (b != a && near5(itemend(v[b]), itemend(v[a]))) {
          i = a, j = b;
          break;
        }
    }
    if (i < n && j < i) std::swap(i, j);
    if (i < n && j + 1 < n) {
      // The items after i up to j stay; those after j, then the first up to
      // i, form the new loop. A tree over the old order goes.
      releasetree(&l->tree);
      for (zitem* it : v) it->next = nullptr;
      auto link = [](const std::vector<zitem*>& from, size_t a, size_t b) {  // [a, b)
        zitem* head = nullptr;
        zitem** slot = &head;
        for (size_t k = a; k < b; ++k) {
          *slot = from[k];
          slot = &from[k]->next;
        }
        return head;
      };
      zitem* kept = link(v, i + 1, j + 1);
      zitem* rest = link(v, j + 1, n);
      zitem* front = link(v, 0, i + 1);
      if (rest == nullptr) {
        rest = front;
      } else {
        zitem* t = rest;
        while (t->next != nullptr) t = t->next;
        t->next = front;
      }
      l->items = kept;
      zholesec* r = recordof(rest);
      r->next = l->next;
      l->next = r;
      any = true;
    }
    l = next;
  }
  return any;
}

zitem* joinedloop(const zitem* a, const zitem* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  zitem* A = copyof(a);
  zitem* B = copyof(b);
  orient(&A, false);
  orient(&B, false);
  zholesec* un = nullptr;
  combineloops(A, nullptr, B, nullptr, 3, &un);
  const zholesec* big = findlargestloop(un);
  zitem* joined = nullptr;
  if (big != nullptr && big->items != nullptr) {
    zitem* bare = copyof(big->items);
    delitemsoftype(99, &bare);
    for (zitem* it = bare; it != nullptr; it = it->next)
      if (itemrule(it) == 100) setitemrule(it, 3);
    std::vector<zitem*> formed = formedloops(bare);
    idelitemlist_impl(&bare);
    if (!formed.empty()) {
      joined = formed.front();
      formed.erase(formed.begin());
    }
    freeall(&formed);
  }
  CleanUpHoleSecStruct_impl(&un);
  idelitemlist_impl(&A);
  // A union smaller than either loop lost one of them.
  const float aJ = areaof(joined);
  if (joined != nullptr && (aJ < 0.99f * areaof(a) || aJ < 0.99f * areaof(b))) idelitemlist_impl(&joined);
  return joined;
}

void cutregionbyloop(const zfoldface* face, const zitem* loop, zitemlistnode* region) {
  if (region->items == nullptr || loop == nullptr) return;
  zitem* A = copyof(region->items);
  mergeshortitems(&A, 0.02f, 0.01f);
  const float aR = areaof(A);
  zitem* B = copyof(loop);
  orient(&B, false);
  float aB = areaof(B);
  std::vector<zitem*> holes;  // the holes the region holds already
  const bool markers = hasrule(A, 99);
  auto finish = [&]() {
    idelitemlist_impl(&A);
    idelitemlist_impl(&B);
    freeall(&holes);
  };
  if (markers) {
    // The bridges go; the outline and its holes are formed again. When that
    // loses the region, the markers stay.
    zitem* bare = copyof(A);
    delitemsoftype(99, &bare);
    std::vector<zitem*> formed = formedloops(bare);
    idelitemlist_impl(&bare);
    if (!formed.empty() && areaof(formed.front()) >= 0.9f * aR) {
      idelitemlist_impl(&A);
      A = formed.front();
      holes.assign(formed.begin() + 1, formed.end());
    } else {
      freeall(&formed);
    }
  }
  // A new loop that crosses a hole of the region becomes one with it; a
  // hole it covers goes; one holding it leaves nothing to cut.
  // Holes whose extent stays clear of the loop's can neither hold, cross
  // nor be covered by it: they are passed over without their trees.
  zsize_tag bb = boxof(B);
  bb.xmin -= 0.01f, bb.xmax += 0.01f, bb.ymin -= 0.01f, bb.ymax += 0.01f;
  for (size_t k = 0; k < holes.size();) {
    if (!overlap(bb, boxof(holes[k]))) {
      ++k;
      continue;
    }
    ztree th(holes[k]), tb(B);
    // A loop on or inside a hole (the same hole again, say) cuts nothing.
    bool within = true;
    for (const zitem* it = B; it != nullptr && within; it = it->next) {
      zcoord_tag m{0, 0};
      igetmidpt_impl(it, &m);
      within = pointin(itemstart(it), th) != 2 && pointin(m, th) != 2;
    }
    if (within) {
      finish();
      return;
    }
    if (!treescrossing(th, tb)) {
      if (pointin(insidepoint(holes[k]), tb) == 1) {
        idelitemlist_impl(&holes[k]);
        holes.erase(holes.begin() + static_cast<long>(k));
        continue;
      }
      ++k;
      continue;
    }
    zitem* joined = joinedloop(holes[k], B);
    if (joined == nullptr) {
      // Both stay as they are.
      ++k;
      continue;
    }
    const float aJ = areaof(joined);
    idelitemlist_impl(&B);
    B = joined;
    aB = aJ;
    bb = boxof(B);
    bb.xmin -= 0.01f, bb.xmax += 0.01f, bb.ymin -= 0.01f, bb.ymax += 0.01f;
    idelitemlist_impl(&holes[k]);
    holes.erase(holes.begin() + static_cast<long>(k));
    k = 0;
  }
  ztree ta(A), tb(B);
  zholesec* result = nullptr;
  bool insidehole = false;
  bool pinched = false;
  if (!treescrossing(ta, tb)) {
    if (pointin(itemstart(B), ta) == 1) {
      insidehole = true;
      result = recordof(copyof(A));
    } else if (pointin(itemstart(A), tb) == 1) {
      // The loop covers the region.
      finish();
      idelitemlist_impl(&region->items);
      return;
    } else {
      finish();
      return;
    }
  } else {
    const float aA = areaof(A);
    // The loop service's subtraction copes with the open ends and spurs a
    // region may carry where strips meet it.
    zitem* left = subtractloops(A, B);
    if (left != nullptr) result = listtoloops(left);
    dropsliverloops(0.1f, 0.05f, &result);
    if (aA > aB) {
      if (result == nullptr) {
        result = recordof(copyof(A));
      } else if (!markers && face != nullptr && face->facebend != nullptr && areaof(result->items) < aA - 0.05f) {
        pinched = splitpinchedloops(result);
      } else if (result->next == nullptr && areaof(result->items) < 0.995f * aA - aB) {
        CleanUpHoleSecStruct_impl(&result);
        finish();
        return;
      }
    }
  }
  // Result loops, then the holes the region held, then the new hole.
  const bool nest = !holes.empty() || insidehole || (countof(result) > 1 && !pinched);
  for (zitem*& h : holes) {
    orient(&h, true);
    append(&result, recordof(h));
    h = nullptr;
  }
  holes.clear();
  if (insidehole) {
    orient(&B, true);
    append(&result, recordof(B));
    B = nullptr;
  }
  if (nest) {
    dropsliverloops(0.1f, 0.05f, &result);
    nestandmerge(&result);
  }
  finish();
  takeloops(region, &result);
}

namespace {

// The region cut into a ring along its edge and strips through its holes;
// the pieces follow it as regions of its kind. False when it stays whole.
bool splitregionbyholes(const std::vector<const zitem*>& inside, zitemlistnode* region) {
  zholesec* holes = nullptr;
  for (const zitem* l : inside) append(&holes, recordof(copyof(l)));
  zitemgroup* face = allocitemgroup();
  face->items = copyof(region->items);
  face->next = nullptr;
  splitmanyholeface(&holes, face);
  CleanUpHoleSecStruct_impl(&holes);
  zholesec* pieces = nullptr;
  int count = 0;
  for (zitemgroup* g = face; g != nullptr; g = g->next)
    if (g->items != nullptr) {
      append(&pieces, recordof(g->items));
      g->items = nullptr;
      ++count;
    }
  freeitemgroups(face);
  if (count < 2) {
    CleanUpHoleSecStruct_impl(&pieces);
    return false;
  }
  takeloops(region, &pieces);
  return true;
}

}  // namespace

void reduceregionholes(std::vector<const zitem*>* inside, zitemlistnode* region) {
  // A region with many holes is cut into pieces first, each then cut by
  // the holes it meets; the holes themselves stay for those cuts.
  if (splitregionbyholes(*inside, region)) return;
  const size_t n = inside->size();
  std::vector<zsize_tag> boxes;
  for (const zitem* l : *inside) boxes.push_back(boxof(l));
  // A loop lying inside another of the list goes with it.
  std::vector<bool> gone(n, false);
  std::vector<ztree> trees(n);
  auto treeof = [&](size_t k) -> ztree& {
    if (trees[k].t == nullptr) trees[k].make((*inside)[k]);
    return trees[k];
  };
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n && !gone[a]; ++b) {
      if (a == b || gone[b] || !boxinside(boxes[a], boxes[b])) continue;
      if (!treescrossing(treeof(a), treeof(b)) && pointin(insidepoint((*inside)[a]), treeof(b)) == 1) gone[a] = true;
    }
  // Loops whose extents meet no other's go into the region at once.
  std::vector<bool> alone(n, false);
  for (size_t a = 0; a < n; ++a) {
    if (gone[a]) continue;
    bool free = true;
    for (size_t b = 0; b < n && free; ++b)
      if (a != b && !gone[b] && overlap(boxes[a], boxes[b])) free = false;
    alone[a] = free;
  }
  zholesec* loops = recordof(copyof(region->items));
  orient(&loops->items, false);
  int added = 0;
  for (size_t k = 0; k < n; ++k)
    if (alone[k]) {
      zitem* h = copyof((*inside)[k]);
      orient(&h, true);
      append(&loops, recordof(h));
      ++added;
    }
  if (added > 0) {
    nestandmerge(&loops);
    if (loops != nullptr && loops->items != nullptr && loops->next == nullptr) {
      takeloops(region, &loops);
    } else {
      // Left to the cuts one by one.
      for (size_t k = 0; k < n; ++k) alone[k] = false;
    }
  }
  CleanUpHoleSecStruct_impl(&loops);
  std::vector<const zitem*> rest;
  for (size_t k = 0; k < n; ++k)
    if (!gone[k] && !alone[k]) rest.push_back((*inside)[k]);
  inside->swap(rest);
}

void cutregionsbyholes(zitemlistnode* regions, const zholesec* extra, const zfoldface* face, zholesec** holes,
                       float caliper) {
  if (holes != nullptr) sortloopsbyextent(holes);
  for (zitemlistnode* g = regions; g != nullptr; g = g->next)
    if (g->items != nullptr) mergeshortitems(&g->items, 0.02f, 0.01f);
  if (holes != nullptr) {
    for (zholesec* h = *holes; h != nullptr; h = h->next) {
      orient(&h->items, false);
      if (h->items != nullptr) smoothcutnotches(&h->items, caliper);
    }
    dropemptyloops(holes);
  }
  struct zcutter {
    const zitem* items;
    zsize_tag box;
    ztree tree;
  };
  std::vector<zcutter> cutters;
  for (const zholesec* l = holes != nullptr ? *holes : nullptr; l != nullptr; l = l->next)
    if (l->items != nullptr) cutters.push_back({l->items, boxof(l->items), ztree()});
  for (const zholesec* l = extra; l != nullptr; l = l->next)
    if (l->items != nullptr) cutters.push_back({l->items, boxof(l->items), ztree()});
  if (cutters.empty()) return;
  // A loop that another loop covers (a hole inside the ring of its walls)
  // takes nothing more from a region: it is left out, so that the loops the
  // regions get lie apart and can go in together.
  {
    std::vector<bool> covered(cutters.size(), false);
    for (size_t a = 0; a < cutters.size(); ++a)
      for (size_t b = 0; b < cutters.size() && !covered[a]; ++b) {
        if (a == b || covered[b] || !boxinside(cutters[a].box, cutters[b].box)) continue;
        if (cutters[b].tree.t == nullptr) cutters[b].tree.make(cutters[b].items);
        bool within = true;
        for (const zitem* it = cutters[a].items; it != nullptr && within; it = it->next) {
          zcoord_tag m{0, 0};
          igetmidpt_impl(it, &m);
          within = pointin(itemstart(it), cutters[b].tree) < 2 && pointin(m, cutters[b].tree) < 2;
        }
        covered[a] = within;
      }
    std::vector<zcutter> kept;
    for (size_t a = 0; a < cutters.size(); ++a)
      if (!covered[a]) kept.push_back(std::move(cutters[a]));
    cutters.swap(kept);
  }
  for (zitemlistnode* r = regions; r != nullptr;) {
    zitemlistnode* next = r->next;
    if (r->value == 2 || r->items == nullptr) {
      r = next;
      continue;
    }
    const zsize_tag box = boxof(r->items);
    ztree tr;
    bool haspoint = false;
    zcoord_tag inr{0, 0};
    std::vector<const zitem*> crossing, inside;
    for (zcutter& c : cutters) {
      if (!overlap(box, c.box)) continue;
      if (tr.t == nullptr) tr.make(r->items);
      if (c.tree.t == nullptr) c.tree.make(c.items);
      if (treescrossing(tr, c.tree)) {
        crossing.push_back(c.items);
        continue;
      }
      if (!haspoint) inr = insidepoint(r->items), haspoint = true;
      if (pointin(inr, c.tree) == 1) {
        crossing.push_back(c.items);
      } else if (pointin(insidepoint(c.items), tr) == 1) {
        inside.push_back(c.items);
      }
    }
    if (inside.size() > 20) reduceregionholes(&inside, r);
    for (const std::vector<const zitem*>* list : {&crossing, &inside})
      for (const zitem* l : *list)
        for (zitemlistnode* q = r; q != next; q = q->next) cutregionbyloop(face, l, q);
    r = next;
  }
}

void splitatmarkers(const zitemlistnode* a, zitemlistnode* b) {
  for (const zitemlistnode* g = a; g != nullptr; g = g->next)
    for (const zitem* m = g->items; m != nullptr; m = m->next) {
      if (itemrule(m) != 99) continue;
      const zcoord_tag p = itemstart(m);
      for (zitemlistnode* r = b; r != nullptr; r = r->next) {
        zitem* best = nullptr;
        float d = 1e30f, along = 0.0f;
        zcoord_tag x{0, 0};
        for (zitem* it = r->items; it != nullptr; it = it->next) {
          zcoord_tag q{0, 0};
          float pos = 0.0f, dist = 0.0f;
          if (!projpointitem(p, it, &q, &pos, &dist)) continue;
          if (std::fabs(dist) < d) d = std::fabs(dist), best = it, x = q, along = pos;
        }
        if (best == nullptr || best->type != ITEM_LINE || !near5(x, p)) continue;
        if (!(along > kTol && along < itemlength(best) - kTol)) continue;
        zitem* copy = icopyitem_impl(best);
        copy->next = best->next;
        best->next = copy;
        setitemend(1, &p, best);
        setitemend(2, &p, copy);
      }
    }
}
