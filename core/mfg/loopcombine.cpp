#include "core/mfg/loopcombine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/crossings.h"
#include "core/mfg/holebridges.h"
#include "core/mfg/loops.h"
#include "core/mfg/pieces.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;

bool joinpt(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

zitem* tailof(zitem* list) {
  zitem* t = nullptr;
  lastitem(list, &t);
  return t;
}

void appendlist(zitem** list, zitem* more) {
  if (*list == nullptr) *list = more;
  else tailof(*list)->next = more;
}

// The first answer other than "on the boundary" for the start points of the
// items against the tree; 0 when every point is on it.
int16_t firstanswer(const zitem* items, zitemtree* tree, bool* broken) {
  for (const zitem* it = items; it != nullptr; it = it->next) {
    const zcoord_tag s = itemstartpoint(it);
    float total = 0.0f;
    uint8_t b = 0;
    const int16_t r = pointinlooptest(&s, tree, kTol, &total, &b);
    if (broken != nullptr && b) *broken = true;
    if (r != 0) return r;
  }
  return 0;
}

zholesec* recordof(zitem* items) {
  zholesec* rec = nullptr;
  newloop(&rec);
  rec->items = items;
  return rec;
}

void pooltake(zholesec** list) {
  zholesec* r = *list;
  *list = nullptr;
  while (r != nullptr) {
    zholesec* next = r->next;
    freeloop(&r);
    r = next;
  }
}

}  // namespace

void combineloops(zitem* a, zitemtree* atree, zitem* b, zitemtree* btree, int16_t mode, zholesec** result) {
  *result = nullptr;
  if (b == nullptr) return;
  if (btree == nullptr) buildlooptree(&b, &btree);
  zitem* acopy = nullptr;
  zitemtree* owntree = nullptr;
  if (atree == nullptr) {
    zitem* tail = nullptr;
    acopy = icopyitemlist_impl(a, &tail);
    buildlooptree(&acopy, &owntree);
    atree = owntree;
  }
  bool general = mode == 3;
  if (!general) {
    bool crossing = false;
    treescross(atree, btree, &crossing);
    general = crossing;
  }
  if (!general) {
    bool broken = false;
    gettreeitems(btree, &b);
    const int16_t d = firstanswer(b, atree, &broken);
    if (owntree == nullptr) gettreeitems(atree, &a);
    if (mode == 0 && broken) {
      general = true;
    } else {
      const int16_t c = firstanswer(owntree != nullptr ? acopy : a, btree, nullptr);
      gettreeitems(btree, &b);
      zitem* items = nullptr;
      bool taken = true;
      if (mode == 0) {
        if (d == 1 || (c == 0 && d == 0)) {
          releasetree(&btree);
          items = b;
        } else if (c == 1) {
          zitem* tail = nullptr;
          items = icopyitemlist_impl(a, &tail);
          ideletetree_impl(&btree);
        } else {
          ideletetree_impl(&btree);
          taken = false;
        }
      } else if (d == 2 && c == 2) {
        if (mode == 1) {
          zitem* tail = nullptr;
          items = icopyitemlist_impl(a, &tail);
          ideletetree_impl(&btree);
        } else {
          releasetree(&btree);
          items = b;
        }
      } else {
        general = true;
        taken = false;
      }
      if (!general) {
        if (taken && items != nullptr) *result = recordof(items);
        ideletetree_impl(&owntree);
        return;
      }
    }
  }
  ideletetree_impl(&owntree);
  combinelooplists(a, b, btree, mode, result);
  if (*result != nullptr) {
    int16_t counter = 0;
    nestloops(1, result, &counter);
    mergeloopgroups(*result);
  }
}

void mergeloopgroups(zholesec* first) {
  zholesec* outer = first;
  for (zholesec* r = first; r != nullptr; r = r->next) releasetree(&r->tree);
  while (outer != nullptr) {
    zholesec* r = outer->next;
    zitem* tail = tailof(outer->items);
    while (r != nullptr && r->nesting < 1000) {
      zholesec* next = r->next;
      if (r->items != nullptr) {
        if (tail == nullptr) outer->items = r->items;
        else tail->next = r->items;
        tail = tailof(r->items);
      }
      r->items = nullptr;
      freeloop(&r);
      r = next;
    }
    outer->next = r;
    outer = r;
  }
}

void clipitemsbyloops(const zitem* loops, zitemtree* looptree, bool keepinside, bool retype, int rulecode,
                      bool keepboundary, zitem** items) {
  if (items == nullptr || *items == nullptr) {
    ideletetree_impl(&looptree);
    return;
  }
  if (loops == nullptr) return;
  const int k = keepinside ? 1 : 2;
  zitem* loopitems = const_cast<zitem*>(loops);
  if (looptree == nullptr) {
    zitem* tail = nullptr;
    loopitems = icopyitemlist_impl(loops, &tail);
    buildlooptree(&loopitems, &looptree);
  } else {
    gettreeitems(looptree, &loopitems);
  }
  zitemtree* itemtree = nullptr;
  buildlooptree(items, &itemtree);
  intersecttrees(looptree, itemtree, 0.02f);
  releasetree(&looptree);
  straightenbeziers(&loopitems);
  buildlooptree(&loopitems, &looptree);
  classifypieces(looptree, false, *items);
  ideletetree_impl(&looptree);
  releasetree(&itemtree);
  zitem** link = items;
  while (*link != nullptr) {
    zitem* p = *link;
    const int c = ashdr(p)->itemnum;
    int16_t& code = ashdr(p)->typecode;
    bool keep = false;
    if (c == 0 && keepboundary) {
      keep = true;
    } else if (retype) {
      if (c == k) {
        keep = true;
      } else if (rulecode > 0) {
        keep = true;
        if (code != 102) code = static_cast<int16_t>(rulecode);
      } else if (code == 31) {
        keep = true;
      } else if (isfoldtype(code)) {
        keep = true;
        if (c > 0) code = 31;
      } else {
        code = 34;
        keep = c > 0;
      }
    } else {
      keep = c == k || (c == 0 && isfoldtype(code));
    }
    if (keep) {
      link = &p->next;
    } else {
      *link = p->next;
      ideleteitem_impl(&p);
    }
  }
}

void clipitems(const zitem* loops, zitemtree* looptree, bool keepinside, bool retype, int rulecode, zitem** items) {
  clipitemsbyloops(loops, looptree, keepinside, retype, rulecode, false, items);
}

void clipitemsbyloops(const zitem* loops, int options, zitem** list) {
  clipitemsbyloops(loops, nullptr, options == 1, false, 0, false, list);
}

void clipitemsbyregions(const zitem* loops, bool keepinside, bool retype, zitem** items) {
  if (items == nullptr || *items == nullptr || loops == nullptr) return;
  zholesec* recs = nullptr;
  chainstoloops(true, 1, false, loops, &recs);
  zitem* source = *items;
  *items = nullptr;
  // Each region: an outer record with the holes that follow it.
  std::vector<zitem*> regions;
  for (zholesec* r = recs; r != nullptr;) {
    zitem* region = nullptr;
    zholesec* q = r;
    do {
      releasetree(&q->tree);
      appendlist(&region, q->items);
      q->items = nullptr;
      q = q->next;
    } while (q != nullptr && q->nesting < 1000);
    regions.push_back(region);
    r = q;
  }
  pooltake(&recs);
  if (!keepinside) {
    // Outside every region: what lies outside one region is clipped by the
    // next, so that a piece inside any of them is dropped.
    for (zitem*& region : regions) {
      zitemtree* tree = nullptr;
      buildlooptree(&region, &tree);
      clipitemsbyloops(region, tree, false, retype, 0, false, &source);
    }
    *items = source;
    return;
  }
  for (size_t i = 0; i < regions.size(); ++i) {
    zitemtree* tree = nullptr;
    buildlooptree(&regions[i], &tree);
    zitem* part = source;
    if (i + 1 < regions.size()) {
      zitem* tail = nullptr;
      part = icopyitemlist_impl(source, &tail);
    }
    clipitemsbyloops(regions[i], tree, keepinside, retype, 0, false, &part);
    appendlist(items, part);
  }
  if (regions.empty()) *items = source;
}

void cliptoitemloops(const zitem* items, int option1, int option2, zitem** list) {
  clipitemsbyregions(items, option1 == 1, option2 != 0, list);
}

void chainstoloops(bool orient, int nestmode, bool stopatclose, const zitem* list, zholesec** out) {
  *out = nullptr;
  std::vector<zholesec*> recs;
  for (const zitem* it = list; it != nullptr;) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const zcoord_tag start = itemstartpoint(it);
    for (;;) {
      appenditemtail(icopyitem_impl(it), &head, &tail);
      zcoord_tag e;
      itemendpt(it, &e);
      const zitem* next = it->next;
      it = next;
      if (next == nullptr) break;
      if (!joinpt(itemstartpoint(next), e)) break;
      if (stopatclose && joinpt(e, start)) break;
    }
    zholesec* rec = recordof(head);
    rec->nesting = 1000;
    recs.push_back(rec);
  }
  if (recs.size() >= 2) {
    // Records that break or close before their end are split there.
    std::vector<zholesec*> split;
    for (zholesec* r : recs) {
      zitem* runstart = r->items;
      zholesec* cur = r;
      split.push_back(r);
      for (zitem* it = r->items; it != nullptr && it->next != nullptr;) {
        zcoord_tag e;
        itemendpt(it, &e);
        zitem* next = it->next;
        if (!joinpt(itemstartpoint(next), e) || joinpt(e, itemstartpoint(runstart))) {
          it->next = nullptr;
          cur = recordof(next);
          cur->nesting = 1000;
          split.push_back(cur);
          runstart = next;
        }
        it = next;
      }
    }
    recs.swap(split);
    // Open records joined with the later records that continue them. The
    // later records are found through cells over their (fixed) ends; the
    // earliest one that continues the record wins, as a walk would find.
    const size_t n = recs.size();
    std::vector<zcoord_tag> starts(n), ends(n);
    for (size_t j = 0; j < n; ++j)
      if (recs[j]->items != nullptr) chainends(recs[j]->items, &starts[j], &ends[j]);
    constexpr float kCell = 0.02f;
    auto cellof = [](zcoord_tag p, int64_t* cx, int64_t* cy) {
      if (!(std::fabs(p.x) < 1e9f && std::fabs(p.y) < 1e9f)) return false;
      *cx = static_cast<int64_t>(std::floor(p.x / kCell));
      *cy = static_cast<int64_t>(std::floor(p.y / kCell));
      return true;
    };
    auto cellkey = [](int64_t cx, int64_t cy) {
      return (static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full);
    };
    std::unordered_map<uint64_t, std::vector<size_t>> bystart, byend;
    std::vector<size_t> odd;  // ends too far out (or not numbers) for the cells
    for (size_t j = 0; j < n; ++j) {
      if (recs[j]->items == nullptr) continue;
      int64_t sx = 0, sy = 0, ex = 0, ey = 0;
      if (cellof(starts[j], &sx, &sy) && cellof(ends[j], &ex, &ey)) {
        bystart[cellkey(sx, sy)].push_back(j);
        byend[cellkey(ex, ey)].push_back(j);
      } else {
        odd.push_back(j);
      }
    }
    // The earliest live record after i whose start joins e or whose end
    // joins s; n when none. *append tells which.
    auto findnext = [&](size_t i, zcoord_tag s, zcoord_tag e, bool* append) {
      size_t best = n;
      auto tryone = [&](size_t j) {
        if (j <= i || j >= best || recs[j]->items == nullptr) return;
        if (joinpt(starts[j], e) || joinpt(ends[j], s)) best = j;
      };
      auto look = [&](const std::unordered_map<uint64_t, std::vector<size_t>>& index, zcoord_tag p) {
        int64_t cx = 0, cy = 0;
        if (!cellof(p, &cx, &cy)) return;
        for (int64_t x = cx - 1; x <= cx + 1; ++x)
          for (int64_t y = cy - 1; y <= cy + 1; ++y) {
            auto c = index.find(cellkey(x, y));
            if (c == index.end()) continue;
            for (size_t j : c->second) tryone(j);
          }
      };
      look(bystart, e);
      look(byend, s);
      for (size_t j : odd) tryone(j);
      if (best < n) *append = joinpt(starts[best], e);
      return best;
    };
    for (size_t i = 0; i < n; ++i) {
      zholesec* r = recs[i];
      if (r->items == nullptr) continue;
      zcoord_tag s, e;
      chainends(r->items, &s, &e);
      zitem* rtail = tailof(r->items);
      for (;;) {
        if (joinpt(s, e)) break;
        bool append = false;
        const size_t j = findnext(i, s, e, &append);
        if (j == n) break;
        zholesec* c = recs[j];
        if (append) {
          zitem* joint = rtail;
          joint->next = c->items;
          c->items = nullptr;
          mergechain(joint, 1, kTol);
          rtail = tailof(joint);
          e = ends[j];
        } else {
          zitem* joint = tailof(c->items);
          joint->next = r->items;
          r->items = c->items;
          c->items = nullptr;
          mergechain(joint, 1, kTol);
          rtail = tailof(joint);
          s = starts[j];
        }
        // A merge at the joint can move neither end of the chain.
      }
    }
  }
  zholesec** tail = out;
  for (zholesec* r : recs) {
    if (r->items == nullptr) {
      freeloop(&r);
      continue;
    }
    buildlooptree(&r->items, &r->tree);
    *tail = r;
    tail = &r->next;
  }
  *tail = nullptr;
  if (!orient || *out == nullptr) return;
  if ((*out)->next == nullptr) {
    zholesec* r = *out;
    if (calcchainarea(r->items) < 0.0f) {
      releasetree(&r->tree);
      reverseitemlist(&r->items);
      buildlooptree(&r->items, &r->tree);
    }
    return;
  }
  int16_t counter = 0;
  nestloops(nestmode, out, &counter);
}

namespace {

struct zsectionreader {
  int markermode;
  zloopentry** tail;
  zitem* current;
  zitem* currenttail;
};

void closesectionloop(zsectionreader& r) {
  if (r.current == nullptr) return;
  if (calcchainarea(r.current) < 0.0f) reverseitemlist(&r.current);
  zloopentry* e = new zloopentry{r.current, nullptr, nullptr};
  *r.tail = e;
  r.tail = &e->next;
  r.current = r.currenttail = nullptr;
}

void readnode(zsectionreader& r, zitemtree* node, int depth) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    zitem* it = node->item;
    if (it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER))
      appenditemtail(icopyitem_impl(it), &r.current, &r.currenttail);
    return;
  }
  if (node->header != nullptr && depth > 0) {
    // A sub-section met by the walk stands for its reference item.
    const zsechead* h = node->header;
    bool ends = false;
    if (r.markermode == 0) {
      ends = depth == 1 || (depth <= 1 && static_cast<unsigned char>(h->name[0]) > ' ');
    } else {
      ends = h->classcode >= 1000 && h->classcode <= 1999 && h->stroke > 0;
    }
    if (ends) closesectionloop(r);
    if (node->kind == TREE_INCLUDE) return;
    readnode(r, node->left, depth + 1);
    readnode(r, node->right, depth + 1);
    return;
  }
  readnode(r, node->left, depth);
  readnode(r, node->right, depth);
}

}  // namespace

void readsectionloops(int markermode, zitemtree* section, zloopentry** out) {
  zsectionreader r{markermode, out, nullptr, nullptr};
  while (*r.tail != nullptr) r.tail = &(*r.tail)->next;
  readnode(r, section, 0);
  closesectionloop(r);
}

void freeloopentries(zloopentry** list) {
  zloopentry* e = *list;
  *list = nullptr;
  while (e != nullptr) {
    zloopentry* next = e->next;
    if (e->tree != nullptr) ideletetree_impl(&e->tree);
    else idelitemlist_impl(&e->items);
    delete e;
    e = next;
  }
}

void unionloops(zloopentry* entries, bool preclass, bool close, bool nest, bool precheck, bool refit, zholesec** out,
                int16_t* count) {
  *out = nullptr;
  *count = 0;
  std::vector<zloopentry*> es;
  for (zloopentry* e = entries; e != nullptr; e = e->next) es.push_back(e);
  for (zloopentry* e : es) {
    markretracedbridges(e->items);
    straightenbeziers(&e->items);
    expandbeziers(getcurdoc(), &e->items);
    buildlooptree(&e->items, &e->tree);
    for (zitem* p = e->items; p != nullptr; p = p->next) {
      uint16_t c = kPieceOutside;
      if (ashdr(p)->typecode == kDoubledBridgeCode) c = kDoubledBridgeCode;
      else if (preclass && p->type == ITEM_LINE && asline(p)->pointage == kHoleBridgePointage) c = kPieceInside;
      ashdr(p)->itemnum = c;
    }
  }
  // The pairs whose extents meet, found through a grid of cells about as
  // large as a typical entry, so that many small loops do not cost every
  // pair; entries too large (or too odd) for the grid are tried against
  // all. Each pair is still worked in list order (earlier entry first).
  // Cutting never moves an entry's extent.
  std::vector<size_t> order;
  std::vector<zsize_tag> box(es.size());
  std::vector<float> sizes;
  for (size_t i = 0; i < es.size(); ++i) {
    if (es[i]->tree == nullptr) continue;
    box[i] = es[i]->tree->extent;
    order.push_back(i);
    const float size = std::max(box[i].xmax - box[i].xmin, box[i].ymax - box[i].ymin);
    if (std::isfinite(size)) sizes.push_back(size);
  }
  float cell = 1.0f;
  if (!sizes.empty()) {
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
    cell = std::max(sizes[sizes.size() / 2], 1e-3f);
  }
  std::unordered_map<uint64_t, std::vector<size_t>> grid;
  std::vector<size_t> big;
  auto cellkey = [](int64_t cx, int64_t cy) {
    return (static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(cy);
  };
  for (size_t i : order) {
    const zsize_tag& e = box[i];
    const float lim = 1e9f;
    const bool sane = std::fabs(e.xmin) < lim && std::fabs(e.xmax) < lim && std::fabs(e.ymin) < lim &&
                      std::fabs(e.ymax) < lim && e.xmin <= e.xmax && e.ymin <= e.ymax;
    if (!sane) {
      big.push_back(i);
      continue;
    }
    const int64_t x0 = static_cast<int64_t>(std::floor((e.xmin - kTol) / cell));
    const int64_t x1 = static_cast<int64_t>(std::floor((e.xmax + kTol) / cell));
    const int64_t y0 = static_cast<int64_t>(std::floor((e.ymin - kTol) / cell));
    const int64_t y1 = static_cast<int64_t>(std::floor((e.ymax + kTol) / cell));
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 64) {
      big.push_back(i);
      continue;
    }
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) grid[cellkey(x, y)].push_back(i);
  }
  std::vector<std::pair<size_t, size_t>> pairs;
  for (const auto& c : grid) {
    const std::vector<size_t>& v = c.second;
    for (size_t p = 0; p < v.size(); ++p)
      for (size_t q = p + 1; q < v.size(); ++q)
        // (Cells may share a key: an entry can meet itself there.)
        if (v[p] != v[q] && boxesoverlap(&box[v[p]], &box[v[q]], kTol))
          pairs.emplace_back(std::min(v[p], v[q]), std::max(v[p], v[q]));
  }
  for (size_t b : big)
    for (size_t i : order)
      if (i != b && boxesoverlap(&box[b], &box[i], kTol)) pairs.emplace_back(std::min(b, i), std::max(b, i));
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  for (const std::pair<size_t, size_t>& pr : pairs) {
    {
      zloopentry* a = es[pr.first];
      zloopentry* b = es[pr.second];
      if (a->tree == nullptr || b->tree == nullptr) continue;
      if (!boxesoverlap(&a->tree->extent, &b->tree->extent, kTol)) continue;
      if (precheck) {
        bool crossing = false;
        treescross(a->tree, b->tree, &crossing);
        if (!crossing) continue;
      }
      intersecttreesdefault(a->tree, b->tree);
      for (zloopentry* e : {a, b}) {
        releasetree(&e->tree);
        straightenbeziers(&e->items);
        buildlooptree(&e->items, &e->tree);
      }
      classifypieces(b->tree, true, a->items);
      classifypieces(a->tree, true, b->items);
    }
  }
  zpiecerun* kept = nullptr;
  zpiecerun* boundary = nullptr;
  // Each entry's runs are gathered on their own and added at the lists'
  // ends, so many entries do not walk ever longer lists.
  zpiecerun** keptend = &kept;
  zpiecerun** boundaryend = &boundary;
  for (zloopentry* e : es) {
    zpiecerun* k = nullptr;
    zpiecerun* b = nullptr;
    selectpieces(e->items, 2, true, &k, &b);
    *keptend = k;
    while (*keptend != nullptr) keptend = &(*keptend)->next;
    *boundaryend = b;
    while (*boundaryend != nullptr) boundaryend = &(*boundaryend)->next;
  }
  zloopentry* list = entries;
  freeloopentries(&list);
  chainpieces(kept, boundary, close, refit, out);
  *count = static_cast<int16_t>(countloops(*out));
  if (*out != nullptr && close && nest) {
    nestloops(1, out, count);
    mergeloopgroups(*out);
  }
}

void cliptoloops(zholesec* loops, zitem** list) {
  if (list == nullptr || *list == nullptr || loops == nullptr) return;
  zitem* source = *list;
  *list = nullptr;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    zitem* part = source;
    if (r->next != nullptr) {
      zitem* tail = nullptr;
      part = icopyitemlist_impl(source, &tail);
    }
    clipitemsbyloops(r->items, nullptr, true, false, 0, false, &part);
    appendlist(list, part);
  }
}

void joinitemchains(float tolerance, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  std::vector<zitem*> pool;
  for (zitem* it = *list; it != nullptr; it = it->next) pool.push_back(icopyitem_impl(it));
  idelitemlist_impl(list);
  std::vector<uint8_t> used(pool.size(), 0);
  auto near = [tolerance](zcoord_tag a, zcoord_tag b) { return pointdistance(a, b) < tolerance; };
  zitem* out = nullptr;
  zitem* outtail = nullptr;
  for (size_t i = 0; i < pool.size(); ++i) {
    if (used[i]) continue;
    used[i] = 1;
    zitem* head = pool[i];
    zitem* tail = head;
    head->next = nullptr;
    for (bool grew = true; grew;) {
      grew = false;
      zcoord_tag s, e;
      itemstartpt(head, &s);
      itemendpt(tail, &e);
      if (near(s, e) && head != tail) break;
      for (size_t j = 0; j < pool.size() && !grew; ++j) {
        if (used[j]) continue;
        zitem* c = pool[j];
        zcoord_tag cs, ce;
        itemstartpt(c, &cs);
        itemendpt(c, &ce);
        if (near(cs, e) || near(ce, e)) {
          if (!near(cs, e)) reverseitem(c);
          tail->next = c;
          tail = c;
          c->next = nullptr;
        } else if (near(ce, s) || near(cs, s)) {
          if (!near(ce, s)) reverseitem(c);
          c->next = head;
          head = c;
        } else {
          continue;
        }
        used[j] = 1;
        grew = true;
      }
    }
    if (outtail == nullptr) out = head;
    else outtail->next = head;
    outtail = tail;
  }
  *list = out;
}
