// Every tolerance here is the cut-rule outline's own: 0.005 to join ends,
// 0.015 to chain the pieces after splitting, 1.2 and then 4.0 to trace round
// small openings, gap closing up to 0.6 and 1.2, 0.25 to form the loops.
#include "core/mfg/oneupmerge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/geom/bezierexpand.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainhelpers.h"
#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"
#include "iface/items.h"

namespace {

constexpr float kJoin = 0.005f;

bool isgeometry(const zitem* it) { return it->type == ITEM_LINE || it->type == ITEM_BEZIER; }
int16_t& codeof(zitem* it) { return static_cast<zitemhdr*>(it)->typecode; }

void setcut(zitem* list) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    codeof(it) = 1;
    if (it->type == ITEM_LINE) {
      asline(it)->pointage = 1;
      asline(it)->bridgeset = 0;
    } else if (it->type == ITEM_BEZIER) {
      asbezier(it)->pointage = 1;
      asbezier(it)->flag = 0;
    }
  }
}

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool sameend(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kJoin && std::fabs(a.y - b.y) < kJoin; }

void appendlist(zitem* add, zitem** list) {
  if (add == nullptr) return;
  if (*list == nullptr) {
    *list = add;
    return;
  }
  zitem* t = *list;
  while (t->next != nullptr) t = t->next;
  t->next = add;
}

// The items cut where they cross one another, marks cleared.
zitem* splitatcrossings(zitem* list) {
  if (list == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, list, 0, &tree);
  if (tree == nullptr) return nullptr;
  intersecttrees(tree, tree, kJoin);
  zitem* out = nullptr;
  gettreeitems(tree, &out);
  releasetree(&tree);
  unmarkitemtypes(out);
  return out;
}

zcurvepoint tangentat(const zitem* item, float t) {
  zcurveseg seg;
  itemgeom(item, &seg);
  zcurvepoint p{};
  curvepointtan(&seg, t, &p);
  return p;
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// Chains the list, traces the outline with the two tolerances and joins
// the chains back; true when either trace closed.
bool chainandtrace(zitem** list) {
  zitemgroup* groups = additemstosection(nullptr, *list, 0, 0.015f);
  *list = nullptr;
  bool closed = traceoutline(&groups, 1.2f);
  if (!closed) closed = traceoutline(&groups, 4.0f);
  *list = mergeitemgroups(&groups);
  return closed;
}

// The loops of the list's copy, with gaps up to the limit closed first
// (none at 0).
zholesec* formcutloops(const zitem* list, float gaps) {
  zitem* copy = icopyitemlist_impl(list, nullptr);
  if (gaps > 0) closechaingaps(&copy, gaps);
  zitemtree* tree = nullptr;
  if (copy != nullptr) treeadditems(nullptr, copy, 0, &tree);
  zholesec* loops = nullptr;
  if (tree == nullptr) return nullptr;
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  int16_t count = 0, stroke = 0;
  formloops(7, 0.25f, &tree, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gapitems);
  if (tree != nullptr) ideletetree_impl(&tree);
  return loops;
}

bool loopsreach(zholesec* loops, const zsize_tag& want) {
  if (loops == nullptr) return false;
  zsize_tag all;
  clearextent(&all);
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    zsize_tag e;
    loopextent(r, &e);
    unionextent(&e, &all);
  }
  return all.xmin < want.xmin + 1 && all.xmax > want.xmax - 1 && all.ymin < want.ymin + 1 && all.ymax > want.ymax - 1;
}

// The items of the one record, copied.
zitem* loopcopy(zholesec* r) {
  zholesec* next = r->next;
  r->next = nullptr;
  zitem* c = copyloopitems(r);
  r->next = next;
  return c;
}

float looparea(zholesec* r) {
  zitem* c = loopcopy(r);
  const float a = calcchainarea(c);
  idelitemlist_impl(&c);
  return a;
}

// The design's lines, arcs and Beziers that the cut filter passes, copies;
// top-level sections outside the print item's overlays are not entered.
void collectcuts(zdoc_tag* doc, int printitem, const zseldata& filter, zitem** out) {
  std::vector<uint16_t> overlay;
  int count = 0;
  if (printitem > 0) getprintitemoverlay(doc, printitem, &overlay, &count);
  zitem* tail = nullptr;
  struct walker {
    static void walk(zdoc_tag* doc, zitemtree* section, bool top, const std::vector<uint16_t>& overlay, int count,
                     const zseldata& filter, zitem** out, zitem** tail) {
      forsectionentries(section, [&](zitemtree* n) {
        if (n->kind == TREE_LEAF) {
          if (n->item != nullptr && isgeometry(n->item) && itempassesselfilter(doc, filter, n->item)) {
            zitem* copy = icopyitem_impl(n->item);
            copy->next = nullptr;
            appenditemtail(copy, out, tail);
          }
          return true;
        }
        if (n->header == nullptr || n->header->placement != nullptr) return true;
        if (!sectionclasspasses(&filter, n)) return true;
        if (top && count > 0) {
          bool listed = false;
          for (int k = 0; k < count && k < static_cast<int>(overlay.size()); ++k)
            if (overlay[static_cast<size_t>(k)] == static_cast<uint16_t>(n->firstnum)) listed = true;
          if (!listed) return true;
        }
        walk(doc, n, false, overlay, count, filter, out, tail);
        return true;
      });
    }
  };
  zitemtree* root = doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
  if (root != nullptr) walker::walk(doc, root, true, overlay, count, filter, out, &tail);
}

struct zcachedloops {
  zdoc_tag* doc;
  int16_t cls;
  zholesec* loops;
  // Which of the loops give outlines (none at all without a largest
  // loop): the same for every one-up of the pair, so found once.
  std::vector<zholesec*> used;
};

// The pair's record, its loops computed on first use; none once the table
// is full.
const zcachedloops* cachedloops(std::vector<zcachedloops>* cache, zdoc_tag* doc, int16_t cls, bool keep) {
  for (zcachedloops& c : *cache)
    if (c.doc == doc && c.cls == cls) return &c;
  if (cache->size() >= kOutlineDesignPairs) return nullptr;
  cache->push_back({doc, cls, cutruleloops(doc, cls, keep), {}});
  zcachedloops& c = cache->back();
  if (findlargestloop(c.loops) != nullptr)
    for (zholesec* r = c.loops; r != nullptr; r = r->next)
      if (r->cls == 2 || looparea(r) > 25) c.used.push_back(r);
  return &c;
}

void releasecache(std::vector<zcachedloops>* cache) {
  for (zcachedloops& c : *cache) deletelooplist(&c.loops);
  cache->clear();
}

// The loop's items placed by the one-up, turned back when the placement
// mirrors so that the orientation stays.
zitem* placedcopy(zholesec* loop, const ztransform_tag& t) {
  zitem* c = loopcopy(loop);
  itransitemlist_impl(&t, c);
  if (transmirrors(&t)) reverseitemlist(&c);
  return c;
}

zpathlist* pathnodeof(zitem* chain, const void* placement, int kind) {
  zpathlist* n = newpathnode();
  n->kind = kind;
  n->items = chain;
  itemlistextent(chain, &n->extent);
  n->placement = placement;
  return n;
}

void appendnode(zpathlist* n, zpathlist** list) {
  zpathlist** link = list;
  while (*link != nullptr) link = &(*link)->next;
  *link = n;
}

bool extentsmeet(const zsize_tag& a, const zsize_tag& b, float grow) {
  return a.xmin - grow <= b.xmax + grow && b.xmin - grow <= a.xmax + grow && a.ymin - grow <= b.ymax + grow &&
         b.ymin - grow <= a.ymax + grow;
}

// The loops of two outlines together: the crossings and overlaps of the
// set settled, loops formed. The layout's undo recording is off meanwhile:
// the set is a scratch tree, and the test must not log repairs of it into
// the layout's undo history.
zholesec* unionloops(zdoc_tag* doc, const zitem* a, const zitem* b, zitemtree** tree) {
  zitem* both = icopyitemlist_impl(a, nullptr);
  appendlist(icopyitemlist_impl(b, nullptr), &both);
  *tree = nullptr;
  treeadditems(nullptr, both, 0, tree);
  if (*tree == nullptr) return nullptr;
  uint8_t saved = 0;
  if (doc != nullptr) {
    saved = doc->undo.undoon;
    doc->undo.undoon = 0;
  }
  checkoverlapdefault(*tree, *tree, 0.05f);
  if (doc != nullptr) doc->undo.undoon = saved;
  zholesec* loops = nullptr;
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  int16_t count = 0, stroke = 0;
  formloops(7, 0.05f, tree, &gapitems, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gapitems);
  return loops;
}

// The transform of a then b for many b: the arithmetic of iaddtrans_impl
// term for term (the same products, summed in the same order; the build
// never fuses a multiply with an add), with a's terms laid out once for the
// four matrix terms at a time.
class zinstancecompose {
 public:
#if defined(__SSE2__)
  explicit zinstancecompose(const ztransform_tag& a)
      : a1_(_mm_setr_ps(a.m11, a.m12, a.m11, a.m12)),
        a2_(_mm_setr_ps(a.m21, a.m22, a.m21, a.m22)),
        atx_(_mm_set1_ps(a.tx)),
        aty_(_mm_set1_ps(a.ty)) {}
#else
  explicit zinstancecompose(const ztransform_tag& a) : a_(a) {}
#endif
  void compose(const ztransform_tag& b, ztransform_tag* out) const {
#if defined(__SSE2__)
    const __m128 bm = _mm_loadu_ps(&b.m11);
    const __m128 bt = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&b.tx)));
    // m11 m12 m21 m22 = b.m11 b.m11 b.m21 b.m21 x a.m11 a.m12 a.m11 a.m12
    //                 + b.m12 b.m12 b.m22 b.m22 x a.m21 a.m22 a.m21 a.m22
    const __m128 b1 = _mm_shuffle_ps(bm, bm, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 b2 = _mm_shuffle_ps(bm, bm, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 m = _mm_add_ps(_mm_mul_ps(b1, a1_), _mm_mul_ps(b2, a2_));
    // tx ty = b.m11 b.m21 x a.tx + b.m12 b.m22 x a.ty, then + b.tx b.ty
    const __m128 c1 = _mm_shuffle_ps(bm, bm, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 c2 = _mm_shuffle_ps(bm, bm, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 t = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c1, atx_), _mm_mul_ps(c2, aty_)), bt);
    _mm_storel_pi(reinterpret_cast<__m64*>(&out->tx), t);
    _mm_storeu_ps(&out->m11, m);
#else
    const ztransform_tag& a = a_;
    const float m11 = b.m11 * a.m11 + b.m12 * a.m21;
    const float m12 = b.m11 * a.m12 + b.m12 * a.m22;
    const float m21 = b.m21 * a.m11 + b.m22 * a.m21;
    const float m22 = b.m21 * a.m12 + b.m22 * a.m22;
    const float tx = b.m11 * a.tx + b.m12 * a.ty + b.tx;
    const float ty = b.m21 * a.tx + b.m22 * a.ty + b.ty;
    *out = {tx, ty, m11, m12, m21, m22};
#endif
  }

 private:
#if defined(__SSE2__)
  __m128 a1_, a2_, atx_, aty_;
#else
  ztransform_tag a_;
#endif
};

// The headers of a section's sub-sections and one-ups in number order,
// kept for the last few sections asked for. Tooling asks for the one-ups
// of one sheet many times over (waste, rubber, stripping outlines), and a
// walk of the section's nodes reads two nodes per one-up, most of the
// lines such a call reads. A list is used again only while its section's
// edit stamp says nothing below the section has changed; the headers'
// fields (placement, class code) are read afresh by every caller.
class zentryindex {
 public:
  // Valid until the next call.
  const std::vector<const zsechead*>& heads(const zitemtree* section) {
    const uint32_t stamp = treeeditstamp(section);
    if (stamp != 0)
      for (zentries& c : slots_)
        if (c.section == section && c.stamp == stamp) return c.heads;
    zentries& c = slots_[next_];
    next_ = (next_ + 1) % slots_.size();
    c.section = nullptr;
    c.heads.clear();
    if (section == nullptr || section->kind == TREE_LEAF) return c.heads;
    gather(section, &c.heads);
    if (stamp == 0) return c.heads;
    c.section = section;
    c.stamp = stamp;
    // The stamp read above belongs to an epoch closed now: any later edit
    // below the section gives it another.
    markedits();
    return c.heads;
  }

 private:
  struct zentries {
    const zitemtree* section = nullptr;
    uint32_t stamp = 0;
    std::vector<const zsechead*> heads;
  };

  // The headers of the entries below n in number order (as
  // foreachsectionentry visits them). n is a node without header; the
  // entries among its children are taken here, so that only nodes holding
  // more entries are called for. The right child is asked for on the way
  // down: the left half's walk hides the wait for it.
  static void gather(const zitemtree* n, std::vector<const zsechead*>* out) {
    for (;;) {
      const zitemtree* l = n->left;
      const zitemtree* r = n->right;
      if (r != nullptr) __builtin_prefetch(r);
      if (l != nullptr && l->kind != TREE_LEAF) {
        if (l->header != nullptr) out->push_back(l->header);
        else gather(l, out);
      }
      if (r == nullptr || r->kind == TREE_LEAF) return;
      if (r->header != nullptr) {
        out->push_back(r->header);
        return;
      }
      n = r;
    }
  }

  std::array<zentries, 4> slots_;
  size_t next_ = 0;
};

zentryindex entryindex;

}  // namespace

void closechaingaps(zitem** list, float limit) {
  if (*list == nullptr) return;
  zitemgroup* chains = additemstosection(nullptr, icopyitemlist_impl(*list, nullptr), 0, kJoin);
  zitem* gaplines = nullptr;
  for (zitemgroup* q = chains; q != nullptr; q = q->next) {
    if (q->items == nullptr) continue;
    zcoord_tag s, e;
    chainends(q->items, &s, &e);
    const float own = dist(s, e);
    if (!(own > kJoin) || !(listlength(q->items) > own + limit)) continue;
    const zlineitem* lead = q->items->type == ITEM_LINE ? asline(q->items) : nullptr;
    auto gap = [&](zcoord_tag from, bool withown) {
      float best = withown ? own : 1e30f;
      zcoord_tag to = e;
      for (zitemgroup* r = q->next; r != nullptr; r = r->next) {
        if (r->items == nullptr) continue;
        zcoord_tag rs, re;
        chainends(r->items, &rs, &re);
        for (zcoord_tag p : {rs, re}) {
          const float d = dist(from, p);
          if (d < best) {
            best = d;
            to = p;
          }
        }
      }
      if (best > kJoin && best < limit) {
        zlineitem* l = newlineitem(&from, &to);
        l->typecode = static_cast<const zitemhdr*>(q->items)->typecode;
        l->pointage = lead != nullptr ? lead->pointage : 1;
        l->bridgeset = 255;
        appendlist(l, &gaplines);
      }
    };
    gap(s, true);
    gap(e, false);
  }
  zitem* copies = mergeitemgroups(&chains);
  idelitemlist_impl(&copies);
  if (gaplines == nullptr) return;
  zitem* all = *list;
  appendlist(gaplines, &all);
  *list = nullptr;
  zitemgroup* again = additemstosection(nullptr, all, 0, kJoin);
  for (zitemgroup* g = again; g != nullptr; g = g->next) {
    bool onlygaps = true;
    for (zitem* it = g->items; it != nullptr; it = it->next)
      if (it->type != ITEM_LINE || asline(it)->bridgeset != 255) onlygaps = false;
    if (onlygaps) {
      idelitemlist_impl(&g->items);
      continue;
    }
    for (zitem* it = g->items; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE && asline(it)->bridgeset == 255) asline(it)->bridgeset = 0;
  }
  *list = mergeitemgroups(&again);
}

bool traceoutline(zitemgroup** list, float v) {
  zitemgroup* start = nullptr;
  for (zitemgroup* g = *list; g != nullptr; g = g->next)
    if (g->items != nullptr && (start == nullptr || g->extent.ymax > start->extent.ymax)) start = g;
  if (start == nullptr) return false;
  // The start chain runs upwards at its rightmost item.
  zitem* right = nullptr;
  float rx = 0;
  for (zitem* it = start->items; it != nullptr; it = it->next) {
    zcoord_tag m;
    igetmidpt_impl(it, &m);
    if (right == nullptr || m.x > rx) {
      right = it;
      rx = m.x;
    }
  }
  float dy = 0;
  if (right->type == ITEM_LINE) {
    const zgeomline& g = asline(right)->geom;
    if (g.radius > 0 && g.sweep != 0) {
      zcoord_tag m;
      igetmidpt_impl(right, &m);
      dy = (m.x - g.centrex) / g.radius;
      if (g.sweep < 0) dy = -dy;
    } else if (g.length > 0) {
      dy = (g.endy - g.starty) / g.length;
    }
  } else {
    dy = tangentat(right, 0.5f).ty;
  }
  if (dy < 0) reverseitemlist(&start->items);
  unlinkitemgroup(start, list);
  std::vector<zitemgroup*> outline{start};
  zcoord_tag s, e;
  chainends(start->items, &s, &e);
  zcurvepoint t = tangentat(lastof(start->items), 1);
  bool closed = false;
  for (;;) {
    if (dist(s, e) < v) {
      closed = true;
      break;
    }
    zitemgroup* best = nullptr;
    float bestangle = -10;
    for (zitemgroup* g = *list; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      zcoord_tag gs, ge;
      chainends(g->items, &gs, &ge);
      const float ds = dist(gs, e), de = dist(ge, e);
      if (!(ds < v) && !(de < v)) continue;
      if (de < ds) reverseitemlist(&g->items);
      const zcurvepoint n = tangentat(g->items, 1);
      const float angle = std::atan2(n.tx * t.ty - n.ty * t.tx, n.ty * t.ty + n.tx * t.tx);
      if (angle > bestangle) {
        bestangle = angle;
        best = g;
      }
    }
    if (best == nullptr) break;
    unlinkitemgroup(best, list);
    outline.push_back(best);
    zcoord_tag bs;
    chainends(best->items, &bs, &e);
    t = tangentat(lastof(best->items), 1);
  }
  if (closed) {
    for (size_t k = 0; k < outline.size(); ++k) {
      zitem* a = lastof(outline[k]->items);
      zitem* b = outline[(k + 1) % outline.size()]->items;
      zcoord_tag ae, bs, dummy;
      itemendpt(a, &ae);
      itemstartpt(b, &bs);
      (void)dummy;
      if (sameend(ae, bs)) continue;
      int16_t count = 0;
      zcoord_tag p1{}, p2{};
      if (a->type == ITEM_LINE && b->type == ITEM_LINE)
        intwithin(&asline(a)->geom, &asline(b)->geom, v, &count, &p1, &p2);
      if (count > 0) {
        setitemend(1, &p1, a);
        setitemend(2, &p1, b);
      } else {
        zitem* bridge = icopyitem_impl(a);
        if (bridge->type == ITEM_LINE) {
          zlineitem* l = asline(bridge);
          zlineitem* fresh = newlineitem(&ae, &bs);
          fresh->typecode = l->typecode;
          fresh->pointage = l->pointage;
          fresh->bridgeset = l->bridgeset;
          ideleteitem_impl(&bridge);
          bridge = fresh;
        } else {
          ideleteitem_impl(&bridge);
          bridge = newlineitem(&ae, &bs);
          codeof(bridge) = codeof(a);
        }
        bridge->next = a->next;
        a->next = bridge;
      }
    }
  }
  zitemgroup* front = nullptr;
  for (size_t k = outline.size(); k-- > 0;) {
    outline[k]->next = front;
    front = outline[k];
  }
  zitemgroup* tail = outline.back();
  tail->next = *list;
  *list = front;
  return closed;
}

float samplespecialrule(zdoc_tag* doc, const zitem* rule, float* height) {
  if (height != nullptr) *height = 0;
  if (rule == nullptr || rule->type != ITEM_LINE) return 0;
  zlineitem* l = newlinexy(0, 0, 40, 0);
  l->typecode = asline(rule)->typecode;
  l->pointage = asline(rule)->pointage;
  zitem* expansion = expandrulelist(doc, false, l);
  float smallest = 100;
  bool arcs = false;
  for (zitem* it = expansion; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = asline(it)->geom;
    if (g.radius > 0 && g.sweep != 0) {
      arcs = true;
      if (g.radius < smallest) smallest = g.radius;
    }
  }
  if (height != nullptr && expansion != nullptr) {
    zsize_tag e;
    itemlistextent(expansion, &e);
    *height = e.ymax - e.ymin;
  }
  idelitemlist_impl(&expansion);
  return arcs ? smallest : 0;
}

bool iscoarsespecialrule(zdoc_tag* doc, const zitem* rule, float* height) {
  const zruletype* rt = findruletype(doc, static_cast<const zitemhdr*>(rule)->typecode);
  float h = 0;
  const float radius = samplespecialrule(doc, rule, &h);
  if (height != nullptr) *height = h;
  if (rt != nullptr && rt->gentype >= 5 && rt->gentype <= 9) return h > 2.01f;
  return radius > 1.51f;
}

zholesec* cutruleloops(zdoc_tag* doc, int16_t printitem, bool keepruledata) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zseldata filter{};
  makerulefilter(&filter, 1, true);
  addselrange(&filter, SELK_GENTYPES, 4);
  zitem* hits = nullptr;
  collectcuts(doc, printitem, filter, &hits);
  idelseldata_impl(&filter);
  zitem* mainlist = nullptr;
  zitem* code4 = nullptr;
  zitem* coarse = nullptr;
  while (hits != nullptr) {
    zitem* it = hits;
    hits = hits->next;
    it->next = nullptr;
    const int code = codeof(it);
    if (code == 4) {
      codeof(it) = 1;
      appendlist(it, &code4);
      continue;
    }
    if (code >= 41 && code <= 79) {
      const zruletype* rt = findruletype(doc, code);
      if (rt != nullptr && (rt->gentype == 4 || rt->gentype == 5) && iscoarsespecialrule(doc, it, nullptr)) {
        appendlist(it, &coarse);
        continue;
      }
    }
    codeof(it) = 1;
    appendlist(it, &mainlist);
  }
  clearmsg();
  if (coarse != nullptr) appendlist(expandrulelist(doc, false, coarse), &mainlist);
  if (mainlist == nullptr) {
    idelitemlist_impl(&code4);
    return nullptr;
  }
  if (!keepruledata) refreshlinelist(mainlist);
  expandbeziers(doc, &mainlist);
  clearmsg();
  zitem* l = splitatcrossings(mainlist);
  setcut(l);
  const bool closed = chainandtrace(&l);
  if (!closed && code4 != nullptr) {
    zitem* copy = icopyitemlist_impl(l, nullptr);
    setcut(code4);
    appendlist(code4, &copy);
    code4 = nullptr;
    copy = splitatcrossings(copy);
    setcut(copy);
    if (chainandtrace(&copy)) {
      idelitemlist_impl(&l);
      l = copy;
    } else {
      idelitemlist_impl(&copy);
    }
  }
  idelitemlist_impl(&code4);
  zsize_tag want;
  itemlistextent(l, &want);
  zholesec* result = nullptr;
  for (float gaps : {0.0f, 0.6f, 1.2f}) {
    zholesec* loops = formcutloops(l, gaps);
    if (loopsreach(loops, want)) {
      deletelooplist(&result);
      result = loops;
      break;
    }
    if (gaps == 0) result = loops;
    else deletelooplist(&loops);
  }
  idelitemlist_impl(&l);
  return result;
}

zpathlist* placedoneupoutlines(const zenviron* env, zpathlist** inner, bool keepruledata) {
  if (inner != nullptr) *inner = nullptr;
  if (env == nullptr || env->node == nullptr) return nullptr;
  std::vector<zcachedloops> cache;
  zpathlist* outer = nullptr;
  zpathlist* holes = nullptr;
  // Appended at their ends: walking a list to its end for every one-up
  // would make a large sheet's outlines cost the square of its one-ups.
  zpathlist** outertail = &outer;
  zpathlist** holetail = &holes;
  for (const zsechead* h : entryindex.heads(env->node)) {
    const zplacement* p = h->placement;
    if (p == nullptr || p->document == nullptr) continue;
    const zcachedloops* pair = cachedloops(&cache, p->document, h->classcode, keepruledata);
    if (pair == nullptr) continue;
    for (zholesec* r : pair->used) {
      zpathlist* node = pathnodeof(placedcopy(r, p->transform), p, r->cls == 1 ? 0 : 2);
      zpathlist**& tail = r->cls == 1 ? outertail : holetail;
      *tail = node;
      tail = &node->next;
    }
  }
  releasecache(&cache);
  if (inner != nullptr) *inner = holes;
  else freepathlist(&holes);
  return outer;
}

namespace {

// Merges the touching outlines of the list: while some outline has a later
// one whose union with it is larger than both, the first such pair becomes
// its union (the other loops of the union go to the holes) and the scan
// starts again from the front.
void mergetouching(zdoc_tag* doc, zpathlist** outer, zpathlist** holes) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (zpathlist* r = *outer; r != nullptr && !merged; r = r->next) {
      for (zpathlist* k = r->next; k != nullptr; k = k->next) {
        if (!extentsmeet(r->extent, k->extent, 0.05f)) continue;
        zitemtree* tree = nullptr;
        zholesec* loops = unionloops(doc, r->items, k->items, &tree);
        zholesec* largest = nullptr;
        float best = 0;
        for (zholesec* l = loops; l != nullptr; l = l->next) {
          const float a = looparea(l);
          if (largest == nullptr || a > best) {
            largest = l;
            best = a;
          }
        }
        const float ra = calcchainarea(r->items), ka = calcchainarea(k->items);
        if (largest == nullptr || !(best > ra * 1.00001f) || !(best > ka * 1.00001f)) {
          deletelooplist(&loops);
          if (tree != nullptr) ideletetree_impl(&tree);
          continue;
        }
        zpathlist** link = outer;
        while (*link != k) link = &(*link)->next;
        *link = k->next;
        k->next = nullptr;
        freepathnode(&k);
        idelitemlist_impl(&r->items);
        r->items = loopcopy(largest);
        itemlistextent(r->items, &r->extent);
        for (zholesec* l = loops; l != nullptr; l = l->next)
          if (l != largest) appendnode(pathnodeof(loopcopy(l), r->placement, 2), holes);
        deletelooplist(&loops);
        if (tree != nullptr) ideletetree_impl(&tree);
        merged = true;
        break;
      }
    }
  }
}

// The same over a long list, half by half first: each union then meets the
// other half's unions once instead of growing by one outline at a time, and
// what touches ends up merged all the same.
void mergetouchinghalves(zdoc_tag* doc, zpathlist** outer, zpathlist** holes, int count) {
  constexpr int kSmall = 8;
  if (count > kSmall) {
    const int half = count / 2;
    zpathlist** cut = outer;
    for (int k = 0; k < half; ++k) cut = &(*cut)->next;
    zpathlist* second = *cut;
    *cut = nullptr;
    mergetouchinghalves(doc, outer, holes, half);
    mergetouchinghalves(doc, &second, holes, count - half);
    zpathlist** tail = outer;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = second;
  }
  mergetouching(doc, outer, holes);
}

}  // namespace

zpathlist* layoutoneupoutlines(const zenviron* env, zpathlist** inner, bool keepruledata) {
  zpathlist* holes = nullptr;
  zpathlist* outer = placedoneupoutlines(env, &holes, keepruledata);
  int count = 0;
  for (zpathlist* r = outer; r != nullptr; r = r->next) ++count;
  mergetouchinghalves(env != nullptr ? env->document : nullptr, &outer, &holes, count);
  for (zpathlist* r = outer; r != nullptr; r = r->next) {
    mergechain(r->items, 1, 0.1f);
    zitemtree* tree = nullptr;
    buildlooptree(&r->items, &tree);
    r->tree = tree;
  }
  if (inner != nullptr) *inner = holes;
  else freepathlist(&holes);
  return outer;
}

namespace {

// One outline per (design, class code) pair, from the section's headers
// in number order. One-ups of a pair mostly stand together: a run of them
// is written into the pair's own instance array by a loop that keeps the
// pair's inverse and the array's end at hand. No one-up costs an
// allocation, a table search or a second visit of its header.
class zdesignwalk {
 public:
  zdesignwalk() { pairs_.reserve(8); }
  ~zdesignwalk() {
    for (zpair& q : pairs_) {
      std::free(q.instances);
      if (q.outline == nullptr) continue;
      idelitemlist_impl(&q.outline->items);
      delete q.outline;
    }
  }
  zdesignwalk(const zdesignwalk&) = delete;
  zdesignwalk& operator=(const zdesignwalk&) = delete;

  void section(const std::vector<const zsechead*>& list) {
    const size_t count = list.size();
    count_ = count;
    const zsechead* const* heads = list.data();
    size_t k = 0;
    while (k < count) {
      const zplacement* p = heads[k]->placement;
      if (p == nullptr || p->document == nullptr) {
        ++k;
        continue;
      }
      zpair* q = find(p->document, heads[k]->classcode);
      if (q == nullptr) {
        // A new pair: its first one-up gives the outline and the first
        // instance.
        firstinstance(p, heads[k]->classcode);
        ++k;
        continue;
      }
      if (q->outline == nullptr) {
        ++k;
        continue;
      }
      k = run(q, heads, k, count);
    }
  }

  // The outlines, newest design first, each with its instances linked in
  // one-up order.
  zdesignoutline* result() {
    zdesignoutline* list = nullptr;
    for (zpair& q : pairs_) {
      if (q.outline == nullptr) continue;
      q.instances[q.count - 1].next = nullptr;
      q.outline->instances = q.instances;
      q.outline->next = list;
      list = q.outline;
    }
    pairs_.clear();
    return list;
  }

 private:
  struct zpair {
    zdoc_tag* doc;
    int16_t cls;
    zdesignoutline* outline;   // none when the design gives no outline
    zinstancexform* instances;
    int32_t count;
    int32_t capacity;
    ztransform_tag inverse;    // the first instance's transform
  };

  // The one-ups from k on that belong to q, instances appended; the place
  // of the first that does not.
  static size_t run(zpair* q, const zsechead* const* heads, size_t k, size_t count) {
    const zinstancecompose pre(q->inverse);
    const zdoc_tag* doc = q->doc;
    const int16_t cls = q->cls;
    zinstancexform* out = q->instances + q->count;
    zinstancexform* end = q->instances + q->capacity;
    for (; k < count; ++k) {
      const zsechead* h = heads[k];
      const zplacement* p = h->placement;
      if (p == nullptr || p->document != doc || h->classcode != cls) break;
      if (out == end) {
        q->count = static_cast<int32_t>(out - q->instances);
        grow(q, q->capacity * 2);
        out = q->instances + q->count;
        end = q->instances + q->capacity;
      }
      out->ref = nullptr;
      out->flag = 0;
      pre.compose(p->transform, &out->transform);
      out->next = out + 1;
      ++out;
    }
    q->count = static_cast<int32_t>(out - q->instances);
    return k;
  }

  zpair* find(const zdoc_tag* doc, int16_t cls) {
    for (zpair& c : pairs_)
      if (c.doc == doc && c.cls == cls) return &c;
    return nullptr;
  }

  // A new pair: its loops, its outline placed by this one-up and the
  // inverse of the placement as its first instance. Nothing once the table
  // is full.
  void firstinstance(const zplacement* p, int16_t cls) {
    if (pairs_.size() >= kOutlineDesignPairs) return;
    zholesec* loops = cutruleloops(p->document, 0, false);
    zholesec* largest = findlargestloop(loops);
    pairs_.push_back({p->document, cls, nullptr, nullptr, 0, 0, identitytrans});
    zpair* q = &pairs_.back();
    if (largest != nullptr) {
      q->outline = new zdesignoutline{};
      q->outline->items = placedcopy(largest, p->transform);
      // The first design is likely the only one: room for every entry of
      // the section at once.
      grow(q, pairs_.size() == 1 ? static_cast<int32_t>(std::max<size_t>(count_, 1)) : 8);
      const ztransform_tag& t = p->transform;
      inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &q->inverse);
      q->instances[0] = zinstancexform{nullptr, q->inverse, 0, &q->instances[1]};
      q->count = 1;
    }
    deletelooplist(&loops);
  }

  // Room for more instances; the links of those made so far follow the
  // array when it moves.
  static void grow(zpair* q, int32_t capacity) {
    void* more = std::realloc(q->instances, sizeof(zinstancexform) * static_cast<size_t>(capacity));
    if (more == nullptr) throw std::bad_alloc();
    q->instances = static_cast<zinstancexform*>(more);
    q->capacity = capacity;
    for (int32_t k = 0; k < q->count; ++k) q->instances[k].next = &q->instances[k + 1];
  }

  std::vector<zpair> pairs_;
  size_t count_ = 0;  // entries of the section
};

}  // namespace

zdesignoutline* designoutlines(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* l1 = findsection(doc, doc->rootsection, ":L1");
  clearmsg();
  if (l1 == nullptr || l1->kind == TREE_LEAF) return nullptr;
  zdesignwalk walk;
  walk.section(entryindex.heads(l1));
  return walk.result();
}

void freedesignoutlines(zdesignoutline** list) {
  while (*list != nullptr) {
    zdesignoutline* d = *list;
    *list = d->next;
    idelitemlist_impl(&d->items);
    std::free(d->instances);
    delete d;
  }
}

