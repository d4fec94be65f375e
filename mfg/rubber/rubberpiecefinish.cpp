#include "mfg/rubber/rubberpiecefinish.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberoffset.h"
#include "mfg/rubber/rubberprofile.h"
#include "mfg/rubber/rubberselect.h"
#include "mfg/rubber/rubbervars.h"

using laserpath::codeof;
using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;

bool overlaps(const zsize_tag& a, const zsize_tag& b, float m) {
  return a.xmin <= b.xmax + m && b.xmin <= a.xmax + m && a.ymin <= b.ymax + m && b.ymin <= a.ymax + m;
}
void setcode(zitem* it, int c) {
  if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(c);
}
float lengthofcode(const zitem* c, int code, bool other) {
  float l = 0;
  for (; c != nullptr; c = c->next)
    if ((codeof(c) == code) != other) l += itemlength(c);
  return l;
}
// Two items can meet only where their extents do (a crossing lies on
// both); the extents are compared first, so that a cover frame round every
// one-up is not intersected item by item with each small piece.
bool itemscross(const zitem* a, const zitem* b) {
  constexpr float kMargin = 0.05f;
  auto boxof = [](const zitem* it) {
    zsize_tag e{};
    iitemextent_impl(it, &e);
    return zsize_tag{e.xmin - kMargin, e.xmax + kMargin, e.ymin - kMargin, e.ymax + kMargin};
  };
  auto meet = [](const zsize_tag& u, const zsize_tag& v) {
    return u.xmin <= v.xmax && v.xmin <= u.xmax && u.ymin <= v.ymax && v.ymin <= u.ymax;
  };
  std::vector<std::pair<const zitem*, zsize_tag>> bs;
  zsize_tag all{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* y = b; y != nullptr; y = y->next) {
    if (y->type != ITEM_LINE) continue;
    const zsize_tag e = boxof(y);
    bs.emplace_back(y, e);
    all = {std::min(all.xmin, e.xmin), std::max(all.xmax, e.xmax), std::min(all.ymin, e.ymin), std::max(all.ymax, e.ymax)};
  }
  for (const zitem* x = a; x != nullptr; x = x->next) {
    if (x->type != ITEM_LINE) continue;
    const zsize_tag ex = boxof(x);
    if (!meet(ex, all)) continue;
    for (const auto& [y, ey] : bs) {
      if (!meet(ex, ey)) continue;
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&asline(x)->geom, &asline(y)->geom, &n, &p1, &p2);
      if (n > 0) return true;
    }
  }
  return false;
}
zsize_tag extentof(const zitem* c) {
  zitemgroup g{};
  g.items = const_cast<zitem*>(c);
  refreshedgegroup(&g);
  return g.extent;
}
// The closed runs of the list, as separate chains.
std::vector<zitem*> loopsof(zitem* list) {
  std::vector<zitem*> v;
  zholesec* loops = listtoloops(list);
  for (zholesec* l = loops; l != nullptr; l = l->next)
    if (l->items != nullptr) {
      v.push_back(l->items);
      l->items = nullptr;
    }
  deletelooplist(&loops);
  return v;
}
// 1 inside, 2 outside, 0 on.
int wherein(const zitem* loop, zcoord_tag p) {
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
  const int w = tree != nullptr ? pointinloop(&p, tree, kTol) : 2;
  ideletetree_impl(&tree);
  clearmsg();
  return w;
}

}  // namespace

zitem* subtractObstacle(const zitem* p, const zitem* q) {
  if (p == nullptr) return nullptr;
  if (q == nullptr) return laserpath::copychain(p);
  zholesec* result = nullptr;
  zitem* pc = laserpath::copychain(p);
  combineloops(const_cast<zitem*>(q), nullptr, pc, nullptr, 2, &result);
  clearmsg();
  zitem* out = nullptr;
  for (zholesec* r = result; r != nullptr; r = r->next) {
    laserpath::append(&out, laserpath::copychain(r->items));
  }
  deletelooplist(&result);
  return out;
}

int lastSlotSelection(const zRubberTypeSelect* sels, int count) {
  int s = -1;
  for (int k = 0; k < count && sels != nullptr; ++k)
    if (sels[k].rubberType >= 0 && sels[k].slotOn && sels[k].inUse) s = k;
  return s;
}

void markTempEdges221(zitem* chain) {
  for (zitem* it = chain; it != nullptr; it = it->next)
    if (codeof(it) == 14) setcode(it, 221);
}

void dropThinPieces(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup** pieces) {
  const float sep = params != nullptr ? params->separatorWidth : 0;
  std::vector<zitemgroup*> aside;
  for (zitemgroup** slot = pieces; *slot != nullptr;) {
    zitemgroup* g = *slot;
    if (g->slotState == 199 || g->items == nullptr) {
      slot = &g->next;
      continue;
    }
    refreshedgegroup(g);
    const float w = g->extent.xmax - g->extent.xmin, h = g->extent.ymax - g->extent.ymin;
    const float a = std::fabs(calcchainarea(g->items));
    const bool thin = w < 0.5f || h < 0.5f || a < w + h;
    const bool slotpiece = sels != nullptr && g->selIndex >= 0 && g->selIndex < count && sels[g->selIndex].slotOn;
    const float sw = sels != nullptr && g->selIndex >= 0 && g->selIndex < count ? sels[g->selIndex].stripWidth : 0;
    const bool examined = slotpiece ? thin : (w < sw / 2 || h < sw / 2 || a < 0.4f * sw * (w + h));
    const bool others = lengthofcode(g->items, 220, true) > 0;
    if (!examined || !others) {
      slot = &g->next;
      continue;
    }
    *slot = g->next;
    g->next = nullptr;
    const float outer = lengthofcode(g->items, 220, false);
    if (outer > (slotpiece ? 1.0f : 0.4f * sw) && !thin)
      aside.push_back(g);
    else
      laserpath::dropgroup(&g);
  }
  for (zitemgroup* g : aside) {
    bool near = false;
    const float reach = sep + 0.5f;
    for (zitemgroup* o = *pieces; o != nullptr && !near; o = o->next) {
      if (o->items == nullptr || !overlaps(o->extent, g->extent, reach)) continue;
      for (const zitem* it = g->items; it != nullptr && !near; it = it->next)
        near = idistfromlines_impl(startof(it), o->items) < reach;
    }
    if (near)
      laserpath::dropgroup(&g);
    else
      appenditemgroup(g, pieces);
  }
}

namespace {

// The piece reshaped where a cut would leave a sliver: the band of width
// M - d around the rule taken out of it.
zitem* reshapeAtProfile(const zitem* m, const zprofilereshape* r, const zitem* band, const zitem* piece) {
  if (m == nullptr || r == nullptr) return laserpath::copychain(piece);
  const float d = r->depth;
  float far = 0;
  const zitem* q = nullptr;
  for (const zitem* it = piece; it != nullptr; it = it->next) {
    zcoord_tag mid{};
    igetmidpt_impl(it, &mid);
    for (zcoord_tag p : {startof(it), endof(it), mid}) far = std::max(far, iperplinedist_impl(p, m));
    if (codeof(it) == 222) q = it;
  }
  if (far <= d || q == nullptr) return laserpath::copychain(piece);
  zcoord_tag qm{};
  igetmidpt_impl(q, &qm);
  const float qd = iperplinedist_impl(qm, m);
  if (far - qd - d <= 0) return nullptr;
  zitem* strip = twosidedstrip(far - d, m);
  if (strip == nullptr) return nullptr;
  zitem* cut = combinedloops(band, strip, 0, false);
  laserpath::freechain(&strip);
  zitem* result = subtractObstacle(piece, cut);
  laserpath::freechain(&cut);
  return result;
}

}  // namespace

void finishRubberPieces(zdoc_tag* doc, zRubberParams* params, const zRubberTypeSelect* sels, int count,
                        const zRubberType* types, const zrubbercontext* layout, const zRubberCoverParams* cover,
                        const float* table, const zitem* profilerules, const zprofilereshape* reshape,
                        zitemgroup** pieces) {
  (void)table;
  if (pieces == nullptr) return;
  const int s = cover == nullptr && types != nullptr ? lastSlotSelection(sels, count) : -1;
  const int t = s >= 0 ? sels[s].rubberType : -1;
  for (zitemgroup* g = *pieces; g != nullptr; g = g->next) refreshedgegroup(g);
  const float d = reshape != nullptr ? reshape->depth : 0;
  for (const zitem* m = profilerules; m != nullptr; m = m->next) {
    const int code = codeof(m);
    const bool curve = code >= 21 && code <= 23;
    zitem* one = icopyitem_impl(m);
    one->next = nullptr;
    zitem* u = profilerubber(doc, params, layout, code, nullptr, nullptr, *pieces, one);
    clearmsg();
    ideleteitem_impl(&one);
    if (u == nullptr) continue;
    const zsize_tag ue = extentof(u);
    bool cutany = false, skipped = false;
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1 && (cutany || !skipped)) break;
      for (zitemgroup* g = *pieces; g != nullptr;) {
        zitemgroup* next = g->next;
        if (g->items == nullptr || !overlaps(g->extent, ue, 0)) {
          g = next;
          continue;
        }
        if (pass == 0 && curve && (g->edgeClass == 10 || g->edgeClass == 11)) {
          skipped = true;
          g = next;
          continue;
        }
        if (!itemscross(g->items, u)) {
          g = next;
          continue;
        }
        cutany = true;
        const float w = sels != nullptr && g->selIndex >= 0 && g->selIndex < count ? sels[g->selIndex].stripWidth : 0;
        zitem* c = laserpath::copychain(g->items);
        mergeandclose(&c, kTol, 0);
        clearmsg();
        const float area = std::fabs(calcchainarea(c));
        int profiles = 0;
        for (zitem* it = c; it != nullptr; it = it->next) profiles += codeof(it) == 222;
        const float other = lengthofcode(c, 221, true) - lengthofcode(c, 222, false);
        const bool keepshape = other > 0.8f * lengthofcode(c, 221, false) && profiles >= 1 && profiles <= 2 && d > kTol;
        zitem* left = subtractObstacle(c, u);
        if (keepshape && w > 0 && left != nullptr && std::fabs(calcchainarea(left)) < d * area / w)
          laserpath::freechain(&left);
        if (left == nullptr) {
          if (s >= 0) {
            g->selIndex = static_cast<int16_t>(s);
            g->typeCode = static_cast<int16_t>(t);
          }
          left = reshapeAtProfile(m, reshape, u, g->items);
        }
        laserpath::freechain(&c);
        laserpath::freechain(&g->items);
        std::vector<zitem*> loops = loopsof(left);
        if (loops.empty()) {
          unlinkitemgroup(g, pieces);
          freeitemgroup(&g);
          g = next;
          continue;
        }
        g->items = loops[0];
        markTempEdges221(g->items);
        refreshedgegroup(g);
        zitemgroup* after = g;
        for (size_t k = 1; k < loops.size(); ++k) {
          markTempEdges221(loops[k]);
          zitemgroup* n = copyedgegroup(g, loops[k]);
          n->next = after->next;
          after->next = n;
          after = n;
        }
        g = next;
      }
    }
    laserpath::freechain(&u);
  }
  dropEmptyGroups(pieces);
  for (zitemgroup* g = *pieces; g != nullptr; g = g->next) {
    bool first = true;
    for (zitem* it = g->items; it != nullptr; it = it->next)
      if (codeof(it) == 222) {
        if (!first) {
          setcode(it, 221);
          if (it->type == ITEM_LINE) asline(it)->bridgeset = 0;
        }
        first = false;
      }
  }
  dropThinPieces(params, sels, count, pieces);
}

zitemgroup* bandAlongChain(zdoc_tag* doc, float offset, const zitem* chain, const zitem* clip, const zitemgroup* group,
                           int side) {
  const rubbervars::name var("RUBP.RS%d.WIDTH", group->selIndex + 1);
  if (!rubbervars::exists(doc, var)) return nullptr;
  float w = rubbervars::real(doc, var);
  float o = offset;
  if (side == 1) {
    w = -w;
    o = -o;
  }
  zitem* o1 = offsetchaincopy(o, 0, 0, chain);
  clearmsg();
  if (o1 == nullptr) return nullptr;
  zitem* o2 = offsetchaincopy(w, 0, 0, o1);
  clearmsg();
  if (o2 == nullptr) {
    laserpath::freechain(&o1);
    return nullptr;
  }
  for (zitem* it = o1; it != nullptr; it = it->next) setcode(it, 221);
  for (zitem* it = o2; it != nullptr; it = it->next) setcode(it, 221);
  zitem* band = o1;
  const zcoord_tag e1 = laserpath::chainend(o1), e2 = laserpath::chainend(o2);
  const zcoord_tag s1 = laserpath::chainstart(o1), s2 = laserpath::chainstart(o2);
  zlineitem* across = newlineitem(&e1, &e2);
  across->typecode = 221;
  laserpath::append(&band, across);
  reverseitemlist(&o2);
  laserpath::append(&band, o2);
  zlineitem* back = newlineitem(&s2, &s1);
  back->typecode = 221;
  laserpath::append(&band, back);
  if (calcchainarea(band) < 0) reverseitemlist(&band);
  zitem* kept = combinedloops(clip, band, 0, true);
  laserpath::freechain(&band);
  if (kept == nullptr) return nullptr;
  return copyedgegroup(group, kept);
}

zitemgroup* rubberAlongRule174(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout, int mode,
                               zitemgroup** pieces) {
  zitem* rules = nullptr;
  for (zitem* it = collectdierules(doc); it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    if (it->type == ITEM_LINE && codeof(it) == 174) {
      asline(it)->bridge = nullptr;
      asline(it)->bridgeset = 0;
      laserpath::append(&rules, it);
    } else {
      ideleteitem_impl(&it);
    }
    it = next;
  }
  clearmsg();
  if (rules == nullptr) return nullptr;
  joinitemchains(kTol, &rules);
  clearmsg();
  const float w = params != nullptr ? params->separatorWidth : 0;
  zitemgroup* out = nullptr;
  std::vector<zitem*> chains = loopsof(rules);
  if (mode != 0 && pieces != nullptr) {
    zitemgroup* bands = nullptr;
    for (zitem* q : chains) {
      const zsize_tag qe = extentof(q);
      for (zitemgroup* r = *pieces; r != nullptr; r = r->next) {
        if (r->items == nullptr || !overlaps(r->extent, qe, 0) || !itemscross(r->items, q)) continue;
        if (mode == 1 && layout != nullptr) {
          zcoord_tag in{};
          findinsidepointchain(r->items, &in);
          clearmsg();
          bool inside = false;
          for (const zpathlist* o = layout->oneups; o != nullptr && !inside; o = o->next)
            inside = o->items != nullptr && wherein(o->items, in) == 1;
          if (inside) continue;
        }
        for (int side = 0; side < 2; ++side)
          if (zitemgroup* b = bandAlongChain(doc, r->edgeOffset, q, r->items, r, side)) {
            b->next = nullptr;
            appenditemgroup(b, &bands);
          }
      }
    }
    while (bands != nullptr) {
      zitemgroup* n = bands->next;
      bands->next = nullptr;
      appenditemgroup(bands, pieces);
      bands = n;
    }
  }
  for (zitem* chain : chains) {
    zitem* band = w > kTol ? capsuleoutline(chain, w) : nullptr;
    laserpath::freechain(&chain);
    if (band == nullptr) continue;
    for (zitem* it = band; it != nullptr; it = it->next) setcode(it, 221);
    zitemgroup* g = newedgegroup();
    g->items = band;
    g->typeCode = 2;
    refreshedgegroup(g);
    appenditemgroup(g, &out);
  }
  return out;
}

void joinSideLists(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout, zitemgroup* extras,
                   zitemgroup** pieces, bool flag, zitemgroup** second) {
  if (pieces == nullptr) return;
  for (zitemgroup* g = *pieces; g != nullptr;) {
    zitemgroup* next = g->next;
    if (g->items == nullptr) {
      unlinkitemgroup(g, pieces);
      freeitemgroup(&g);
      g = next;
      continue;
    }
    if (g->typeCode == 2 || g->typeCode == 4) {
      g = next;
      continue;
    }
    if (calcchainarea(g->items) < 0) reverseitemlist(&g->items);
    refreshedgegroup(g);
    g->typeCode = 0;
    zcoord_tag in{};
    findinsidepointchain(g->items, &in);
    clearmsg();
    const float area = std::fabs(calcchainarea(g->items));
    const zpathlist* best = nullptr;
    float bestarea = 0;
    for (const zpathlist* o = layout != nullptr ? layout->oneups : nullptr; o != nullptr; o = o->next) {
      if (o->items == nullptr || !overlaps(o->extent, g->extent, 0)) continue;
      const float oa = std::fabs(calcchainarea(o->items));
      if (oa > bestarea && wherein(o->items, in) == 1) {
        best = o;
        bestarea = oa;
      }
    }
    if (best == nullptr)
      for (const zpathlist* o = layout != nullptr ? layout->oneups : nullptr; o != nullptr; o = o->next) {
        if (o->items == nullptr) continue;
        const float oa = std::fabs(calcchainarea(o->items));
        zcoord_tag oin{};
        findinsidepointchain(o->items, &oin);
        clearmsg();
        if (oa < area && oa > bestarea && wherein(g->items, oin) == 1) {
          best = o;
          bestarea = oa;
        }
      }
    if (best != nullptr) {
      zitem* outline = laserpath::copychain(best->items);
      for (zitem* it = outline; it != nullptr; it = it->next) setcode(it, 221);
      zitem* clipped = combinedloops(outline, g->items, 0, true);
      laserpath::freechain(&outline);
      if (clipped == nullptr) {
        unlinkitemgroup(g, pieces);
        laserpath::dropgroup(&g);
        g = next;
        continue;
      }
      const float now = std::fabs(calcchainarea(clipped));
      if (std::fabs(now - area) < kTol * listlength(clipped)) {
        laserpath::freechain(&clipped);
        g->typeCode = 1;
      } else {
        laserpath::freechain(&g->items);
        g->items = clipped;
        refreshedgegroup(g);
      }
    }
    g = next;
  }
  const int mode = !flag && layout != nullptr && layout->covermode >= 1 ? 1 : 0;
  zitemgroup* bands = rubberAlongRule174(doc, params, layout, mode, pieces);
  while (bands != nullptr) {
    zitemgroup* n = bands->next;
    bands->next = nullptr;
    appenditemgroup(bands, pieces);
    bands = n;
  }
  if (second != nullptr) {
    // Each piece of the second list keeps its common part with the groups
    // it crosses: first the extra groups at least its size, then, in up to
    // two more sweeps, the groups that crossed it in the sweep before.
    // Where the common part is little of it, the part clear of the group
    // (grown by twice its offset) stays as well. A piece wholly inside such
    // a group is left as it is; a piece the cut splits goes on as its loops.
    for (zitemgroup* g = *second; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      refreshedgegroup(g);
      std::vector<zitemgroup*> hit;
      for (zitemgroup* x = extras; x != nullptr; x = x->next) hit.push_back(x);
      for (int sweep = 0; sweep < 3 && g->items != nullptr && !hit.empty(); ++sweep) {
        std::vector<zitemgroup*> crossed;
        for (zitemgroup* x : hit) {
          if (g->items == nullptr) break;
          if (x == g || x->items == nullptr || !overlaps(x->extent, g->extent, 0) || !itemscross(x->items, g->items))
            continue;
          const float was = std::fabs(calcchainarea(g->items));
          if (sweep == 0 && std::fabs(calcchainarea(x->items)) < was) continue;
          crossed.push_back(x);
          zitem* common = combinedloops(x->items, g->items, 0, false);
          zitemgroup* parts = nullptr;
          for (zitem* l : loopsof(common)) {
            zitemgroup* lg = allocitemgroup();
            *lg = *g;
            lg->items = l;
            lg->next = nullptr;
            appenditemgroup(lg, &parts);
          }
          dropsmallpieces(doc, layout, 2.0f, 1.0f, &parts, nullptr);
          float kept = 0;
          for (const zitemgroup* q = parts; q != nullptr; q = q->next) kept += std::fabs(calcchainarea(q->items));
          if (std::fabs(kept - was) < 0.015f) {
            while (parts != nullptr) {
              zitemgroup* n = parts->next;
              parts->next = nullptr;
              laserpath::dropgroup(&parts);
              parts = n;
            }
            continue;
          }
          if (kept < 0.4f * was) {
            zitem* grown = laserpath::copychain(x->items);
            if (calcchainarea(grown) < 0) reverseitemlist(&grown);
            if (x->edgeOffset > 0.0025f) offsetclosedchain(2 * x->edgeOffset, 0, &grown);
            clearmsg();
            for (zitem* l : loopsof(subtractObstacle(g->items, grown))) {
              zitemgroup* lg = allocitemgroup();
              *lg = *g;
              lg->items = l;
              lg->next = nullptr;
              appenditemgroup(lg, &parts);
            }
            laserpath::freechain(&grown);
          }
          if (parts == nullptr) {
            if (was < 4.0f) laserpath::freechain(&g->items);
            continue;
          }
          // The first loop stays in the piece, the others follow it.
          laserpath::freechain(&g->items);
          g->items = parts->items;
          parts->items = nullptr;
          refreshedgegroup(g);
          zitemgroup* rest = parts->next;
          parts->next = nullptr;
          freeitemgroups(parts);
          zitemgroup* last = g;
          const zitemgroup* after = g->next;
          while (rest != nullptr) {
            zitemgroup* n = rest->next;
            refreshedgegroup(rest);
            rest->next = const_cast<zitemgroup*>(after);
            last->next = rest;
            last = rest;
            rest = n;
          }
        }
        hit = crossed;
      }
    }
    dropEmptyGroups(second);
    finishRubberGroups(doc, layout, *second, 0, pieces);
    clearmsg();
  }
}
