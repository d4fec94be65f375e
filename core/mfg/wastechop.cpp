#include "core/mfg/wastechop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/chop.h"
#include "core/mfg/cornercuts.h"
#include "core/mfg/loops.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

struct vertex {
  float x, y;
  int16_t rule;  // of the item starting here
};

float width(const zsize_tag& e) { return e.xmax - e.xmin; }
float height(const zsize_tag& e) { return e.ymax - e.ymin; }

std::vector<vertex> ringof(const zitem* chain) {
  std::vector<vertex> v;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) v.push_back({asline(i)->geom.startx, asline(i)->geom.starty, asline(i)->typecode});
  return v;
}

zitem* chainof(const std::vector<vertex>& v, bool closed) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const size_t n = v.size();
  for (size_t k = 0; k + (closed ? 0 : 1) < n; ++k) {
    const vertex& a = v[k];
    const vertex& b = v[(k + 1) % n];
    if (std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f) continue;
    zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
    l->typecode = a.rule;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

// Where the point lies on the ring: the edge and the fraction along it.
bool locate(const std::vector<vertex>& v, zcoord_tag p, size_t* edge, float* t) {
  float best = 0.01f;
  bool found = false;
  for (size_t k = 0; k < v.size(); ++k) {
    const vertex& a = v[k];
    const vertex& b = v[(k + 1) % v.size()];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float l2 = dx * dx + dy * dy;
    if (l2 <= 0) continue;
    const float u = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0f, 1.0f);
    const float d = std::hypot(a.x + u * dx - p.x, a.y + u * dy - p.y);
    if (d < best) {
      best = d;
      *edge = k;
      *t = u;
      found = true;
    }
  }
  return found;
}

// The two pieces the cut makes of the boundary: the rest followed by the
// cut, and the part between the cut's ends followed by the cut reversed.
bool splitbycut(const zitem* boundary, const zitem* cut, zitem** pa, zitem** pb) {
  *pa = *pb = nullptr;
  std::vector<vertex> ring = ringof(boundary);
  zcoord_tag s, e;
  chainends(cut, &s, &e);
  size_t es = 0, ee = 0;
  float ts = 0, te = 0;
  if (ring.size() < 3 || !locate(ring, s, &es, &ts) || !locate(ring, e, &ee, &te)) return false;
  if (es == ee && std::fabs(ts - te) < 1e-6f) return false;
  // Walk from the start point to the end point along the boundary.
  auto walk = [&](size_t from, zcoord_tag fp, size_t to, float tto, zcoord_tag tp) {
    std::vector<vertex> out;
    out.push_back({fp.x, fp.y, ring[from].rule});
    size_t k = from;
    const float tfrom = from == es && fp.x == s.x && fp.y == s.y ? ts : te;
    bool first = true;
    for (size_t guard = 0; guard <= ring.size() + 1; ++guard) {
      if (k == to && (!first || tto > tfrom)) break;
      first = false;
      k = (k + 1) % ring.size();
      out.push_back(ring[k]);
    }
    out.push_back({tp.x, tp.y, 0});
    return out;
  };
  std::vector<vertex> part = walk(es, s, ee, te, e);  // start to end
  std::vector<vertex> rest = walk(ee, e, es, ts, s);  // end to start
  std::vector<vertex> cv;
  for (const zitem* i = cut; i != nullptr; i = i->next)
    cv.push_back({asline(i)->geom.startx, asline(i)->geom.starty, asline(i)->typecode});
  // A: rest (end .. start), then the cut (start .. end).
  std::vector<vertex> a = rest;
  a.pop_back();
  for (const vertex& c : cv) a.push_back(c);
  // B: part (start .. end), then the cut reversed (end .. start).
  std::vector<vertex> b = part;
  b.pop_back();
  const int16_t rule = cv.empty() ? 96 : cv.front().rule;
  b.push_back({e.x, e.y, rule});
  for (size_t k = cv.size(); k-- > 1;) b.push_back({cv[k].x, cv[k].y, rule});
  *pa = chainof(a, true);
  *pb = chainof(b, true);
  if (std::fabs(calcchainarea(*pa)) < 1e-3f || std::fabs(calcchainarea(*pb)) < 1e-3f) {
    idelitemlist_impl(pa);
    idelitemlist_impl(pb);
    return false;
  }
  return true;
}

bool endsonsheet(const zitem* cut, const zsize_tag& sheet, bool havesheet) {
  if (!havesheet || cut == nullptr || cut->next != nullptr) return false;
  zcoord_tag s, e;
  chainends(cut, &s, &e);
  return e.x <= sheet.xmin + 0.015f || e.x >= sheet.xmax - 0.015f || e.y <= sheet.ymin + 0.015f ||
         e.y >= sheet.ymax - 0.015f;
}

void setboundary(zpathlist* r, zitem* chain) {
  freepathpieces(&r->pieces);
  if (r->tree != nullptr) {
    ideletetree_impl(&r->tree);
    r->items = nullptr;
  }
  idelitemlist_impl(&r->items);
  r->items = chain;
  itemlistextent(chain, &r->extent);
}

int sheetedgeitems(const zpathlist* r) {
  int n = 0;
  for (const zitem* i = r->items; i != nullptr; i = i->next)
    if (ashdr(const_cast<zitem*>(i))->typecode == 14) ++n;
  return n;
}

bool sameends(const zitem* a, const zitem* b) {
  zcoord_tag as, ae, bs, be;
  itemstartpt(a, &as);
  itemendpt(a, &ae);
  itemstartpt(b, &bs);
  itemendpt(b, &be);
  auto near = [](zcoord_tag p, zcoord_tag q) { return std::fabs(p.x - q.x) <= 0.005f && std::fabs(p.y - q.y) <= 0.005f; };
  return near(as, be) && near(ae, bs);
}


// The ring of the boundary without its item from a to b, running from b
// round to a; empty when the boundary has no such item.
std::vector<vertex> ringwithout(const zitem* chain, zcoord_tag a, zcoord_tag b) {
  std::vector<vertex> ring = ringof(chain);
  const size_t n = ring.size();
  size_t at = n;
  for (size_t k = 0; k < n; ++k) {
    const vertex& p = ring[k];
    const vertex& q = ring[(k + 1) % n];
    if (std::fabs(p.x - a.x) <= 0.005f && std::fabs(p.y - a.y) <= 0.005f && std::fabs(q.x - b.x) <= 0.005f &&
        std::fabs(q.y - b.y) <= 0.005f)
      at = k;
  }
  std::vector<vertex> out;
  if (at == n) return out;
  for (size_t k = 1; k <= n; ++k) out.push_back(ring[(at + k) % n]);
  return out;
}

// Two boundaries that share an item run both ways joined without it.
zitem* joinacross(const zitem* mine, const zitem* theirs, zcoord_tag a, zcoord_tag b) {
  std::vector<vertex> m = ringwithout(mine, a, b);
  std::vector<vertex> t = ringwithout(theirs, b, a);
  if (m.empty() || t.empty()) return nullptr;
  m.pop_back();
  t.pop_back();
  for (const vertex& q : t) m.push_back(q);
  return chainof(m, true);
}

void unlinkfree(zpathlist** regions, zpathlist* r) {
  zpathlist** link = regions;
  while (*link != nullptr && *link != r) link = &(*link)->next;
  if (*link == nullptr) return;
  *link = r->next;
  freepathnode(&r);
}

}  // namespace

void rejoinauxcuts(int turn, zpathlist** regions) {
  if (regions == nullptr) return;
  // One join or one mark a pass: the boundary walked may be replaced.
  auto pass = [&]() {
    for (zpathlist* r = *regions; r != nullptr; r = r->next)
      for (zitem* i = r->items; i != nullptr; i = i->next) {
        if (ashdr(i)->typecode != 99) continue;
        zpathlist* twin = nullptr;
        for (zpathlist* n = *regions; n != nullptr && twin == nullptr; n = n->next) {
          if (n == r) continue;
          for (const zitem* j = n->items; j != nullptr; j = j->next)
            if (ashdr(const_cast<zitem*>(j))->typecode == 99 && sameends(i, j)) {
              twin = n;
              break;
            }
        }
        zitem* chain = nullptr;
        if (twin != nullptr) {
          zcoord_tag a, b;
          itemstartpt(i, &a);
          itemendpt(i, &b);
          chain = joinacross(r->items, twin->items, a, b);
        }
        if (chain == nullptr) {
          ashdr(i)->typecode = 98;
          return true;
        }
        setboundary(r, chain);
        unlinkfree(regions, twin);
        return true;
      }
    return false;
  };
  for (int guard = 0; guard < 100000 && pass(); ++guard) {
  }
  if (turn <= 2)
    for (zpathlist* r = *regions; r != nullptr; r = r->next)
      for (zitem* i = r->items; i != nullptr; i = i->next)
        if (ashdr(i)->typecode == 98) ashdr(i)->typecode = 99;
}

namespace {

}  // namespace

bool cutmakessliver(const zchopparams& p, const zpathlist* region, const zitem* cut) {
  zitem* pa = nullptr;
  zitem* pb = nullptr;
  if (!splitbycut(region->items, cut, &pa, &pb)) return true;
  zsize_tag ea, eb, ec;
  itemlistextent(pa, &ea);
  itemlistextent(pb, &eb);
  itemlistextent(cut, &ec);
  const bool wide = width(ec) > height(ec);
  const float d = wide ? p.stepy : p.stepx;
  const float f = wide ? height(ea) : width(ea);
  const float e = wide ? height(eb) : width(eb);
  const float g = wide ? width(region->extent) : height(region->extent);
  const float h = wide ? width(ec) : height(ec);
  bool reject = d * 0.8f > std::min(f, e) && h >= 0.6f * g;
  if (!reject) {
    // The boundary between the cut's ends: the cut's own length is taken
    // off each piece's perimeter.
    const float cl = listlength(cut);
    const float along = std::min(listlength(pa), listlength(pb)) - cl;
    if (cl > along + 0.005f) {
      float m = 0;
      for (const zitem* i = cut; i != nullptr; i = i->next) {
        zcoord_tag mid;
        igetmidpt_impl(i, &mid);
        float nearest = 1e30f;
        for (const zitem* b = region->items; b != nullptr; b = b->next) {
          if (b->type != ITEM_LINE) continue;
          const zgeomline& gl = asline(b)->geom;
          const float dx = gl.endx - gl.startx, dy = gl.endy - gl.starty;
          const float l2 = dx * dx + dy * dy;
          const float t = l2 > 0 ? std::clamp(((mid.x - gl.startx) * dx + (mid.y - gl.starty) * dy) / l2, 0.0f, 1.0f) : 0;
          nearest = std::min(nearest, std::hypot(gl.startx + t * dx - mid.x, gl.starty + t * dy - mid.y));
        }
        m = std::max(m, nearest);
      }
      reject = m < 0.2f * along && m < 2 * p.corneroffset + 0.005f;
    }
  }
  idelitemlist_impl(&pa);
  idelitemlist_impl(&pb);
  return reject;
}

zitemgroup* chopwasteregions(zdoc_tag* doc, const zchopparams& p, const float box[4], zpathlist** regions) {
  zitemgroup* cuts = nullptr;
  if (regions == nullptr) return cuts;
  const float unit = doc != nullptr ? doc->unitscale : 25.4f;
  const float xlimit = 2.51f * p.stepx;
  const float ylimit = p.atlength / unit > 0.005f ? 0.95f * p.stepy : 2.51f * p.stepy;
  const float penalty = 0.7f * std::min(p.stepx, p.stepy);
  zsize_tag sheet{};
  zitemtree* s = doc != nullptr && doc->rootsection != nullptr ? findsection(doc, doc->rootsection, "SHEET") : nullptr;
  if (s != nullptr) sheet = s->extent;
  for (zpathlist* r = *regions; r != nullptr; r = r->next) {
    r->kind = 0;
    itemlistextent(r->items, &r->extent);
  }
  int accepted = 0;
  // Every accepted cut adds a region; the turns are bounded all the same.
  for (int turn = 1; turn < 100000; ++turn) {
    zpathlist* region = nullptr;
    for (zpathlist* r = *regions; r != nullptr; r = r->next)
      if (r->kind == 0 && (region == nullptr || width(r->extent) + height(r->extent) >
                                                    width(region->extent) + height(region->extent)))
        region = r;
    if (region == nullptr) break;
    zitem* best = nullptr;
    float bestscore = 1e10f;
    int bestthin = 0;
    zitem* fallback = nullptr;
    float fallbackscore = 1e10f;
    bool prevonsheet = false;
    for (const zitem* item = region->items; item != nullptr; item = item->next) {
      int thin = 0;
      float other = 0;
      zitem* cut = findcornercut(doc, p, 1000, region, item, 1, &thin, &other);
      if (cut == nullptr) continue;
      if (thin == 0 && cutmakessliver(p, region, cut)) {
        idelitemlist_impl(&cut);
        continue;
      }
      const bool onsheet = endsonsheet(cut, sheet, s != nullptr);
      float score = listlength(cut) - 0.01f * other;
      if (!onsheet) score += penalty;
      zsize_tag ce;
      itemlistextent(cut, &ce);
      if (accepted < 5 && width(ce) > height(ce) && score < fallbackscore) {
        idelitemlist_impl(&fallback);
        fallback = icopyitemlist_impl(cut, nullptr);
        fallbackscore = score;
      }
      bool take;
      if (thin == bestthin || prevonsheet)
        take = score < bestscore;
      else
        take = thin == 1;
      prevonsheet = onsheet;
      if (take) {
        idelitemlist_impl(&best);
        best = cut;
        bestscore = score;
        bestthin = thin;
      } else {
        idelitemlist_impl(&cut);
      }
    }
    if (best != nullptr) {
      zsize_tag be;
      itemlistextent(best, &be);
      if (width(be) > xlimit || height(be) > ylimit) {
        idelitemlist_impl(&best);
        if (accepted < 5 && width(region->extent) > xlimit && height(region->extent) > ylimit) {
          best = fallback;
          fallback = nullptr;
        }
      }
    }
    idelitemlist_impl(&fallback);
    if (best == nullptr) {
      region->kind = 1;
      continue;
    }
    zitem* pa = nullptr;
    zitem* pb = nullptr;
    const float w = width(region->extent), h = height(region->extent);
    bool reject = !splitbycut(region->items, best, &pa, &pb);
    if (!reject) {
      zsize_tag ea, eb;
      itemlistextent(pa, &ea);
      itemlistextent(pb, &eb);
      const bool strip = (w < p.thinlength && h < p.thinwidth) || (w < p.thinwidth && h < p.thinlength);
      const bool fullh = std::fabs(height(ea) - h) <= 0.005f || std::fabs(height(eb) - h) <= 0.005f;
      const bool fullw = std::fabs(width(ea) - w) <= 0.005f || std::fabs(width(eb) - w) <= 0.005f;
      reject = strip || (w <= p.stepx + 0.005f && fullh) || (h <= p.stepy + 0.005f && fullw);
    }
    if (reject) {
      idelitemlist_impl(&pa);
      idelitemlist_impl(&pb);
      idelitemlist_impl(&best);
      region->kind = 1;
      continue;
    }
    setboundary(region, pb);
    region->kind = 0;
    zpathlist* added = newpathnode();
    setboundary(added, pa);
    added->next = region->next;
    region->next = added;
    zitemgroup* g = allocitemgroup();
    g->items = best;
    // The first item's end snapped onto the sheet box where it meets the
    // sheet's sides.
    zlineitem* first = asline(best);
    if (s != nullptr && box != nullptr) {
      if (first->geom.endx <= sheet.xmin + 0.005f) first->geom.endx = box[0];
      if (first->geom.endx >= sheet.xmax - 0.005f) first->geom.endx = box[1];
      if (first->geom.endy <= sheet.ymin + 0.005f) first->geom.endy = box[2];
      if (first->geom.endy >= sheet.ymax - 0.005f) first->geom.endy = box[3];
      calcitemlength(first);
    }
    itemlistextent(g->items, &g->extent);
    appenditemgroup(g, &cuts);
    ++accepted;
    rejoinauxcuts(turn, regions);
  }
  return cuts;
}

void mergesmallpieces(const zchopparams& p, zpathlist** regions, zitemgroup** cuts) {
  if (regions == nullptr) return;
  for (zpathlist* r = *regions; r != nullptr; r = r->next) r->kind = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    zpathlist* cand = nullptr;
    float smallest = 1e30f;
    for (zpathlist* r = *regions; r != nullptr; r = r->next) {
      if (r->kind == 9) continue;
      const float w = width(r->extent), h = height(r->extent);
      if (!(w < 0.9f * p.stepx || h < 0.9f * p.stepy)) continue;
      if (std::min(w, h) < smallest) {
        smallest = std::min(w, h);
        cand = r;
      }
    }
    if (cand == nullptr) return;
    const float v = width(cand->extent) * height(cand->extent);
    bool forbidden = false;
    for (const zitem* i = cand->items; i != nullptr; i = i->next)
      if (ashdr(const_cast<zitem*>(i))->typecode == 14 && itemlength(i) > 0.7f * p.stepx) forbidden = true;
    zpathlist* partner = nullptr;
    const zitem* shared = nullptr;
    float bestoverlap = 1e30f;
    for (const zitem* i = cand->items; i != nullptr && !forbidden; i = i->next) {
      if (ashdr(const_cast<zitem*>(i))->typecode != 96) continue;
      for (zpathlist* n = *regions; n != nullptr; n = n->next) {
        if (n == cand || n->kind == 9) continue;
        for (const zitem* j = n->items; j != nullptr; j = j->next) {
          if (!sameends(i, j)) continue;
          const float g = width(n->extent) * height(n->extent);
          const float ux = std::max(cand->extent.xmax, n->extent.xmax) - std::min(cand->extent.xmin, n->extent.xmin);
          const float uy = std::max(cand->extent.ymax, n->extent.ymax) - std::min(cand->extent.ymin, n->extent.ymin);
          const float extra = ux * uy - v - g;
          if (extra < bestoverlap && 2 * v > extra && 2 * g > extra) {
            bestoverlap = extra;
            partner = n;
            shared = i;
          }
        }
      }
    }
    if (partner == nullptr) {
      cand->kind = 9;
      continue;
    }
    zcoord_tag ss, se;
    itemstartpt(shared, &ss);
    itemendpt(shared, &se);
    zitem* joinedchain = joinacross(cand->items, partner->items, ss, se);
    if (joinedchain == nullptr) {
      cand->kind = 9;
      continue;
    }
    // The cut between them leaves the cut list.
    if (cuts != nullptr)
      for (zitemgroup* g = *cuts; g != nullptr; g = g->next) {
        zcoord_tag gs, ge;
        chainends(g->items, &gs, &ge);
        auto on = [&](zcoord_tag q) {
          zlineitem tmp{};
          tmp.type = ITEM_LINE;
          makegeomline(&ss, &se, &tmp.geom);
          return pointnearitem(q, &tmp, 0.005f);
        };
        if (on(gs) && on(ge)) {
          idelitemlist_impl(&g->items);
          unlinkitemgroup(g, cuts);
          freeitemgroup(&g);
          break;
        }
      }
    setboundary(cand, joinedchain);
    unlinkfree(regions, partner);
  }
}

void orderregions(zpathlist** regions) {
  if (regions == nullptr) return;
  std::vector<zpathlist*> v;
  for (zpathlist* r = *regions; r != nullptr; r = r->next) v.push_back(r);
  std::stable_sort(v.begin(), v.end(), [](const zpathlist* a, const zpathlist* b) {
    const int ea = sheetedgeitems(a), eb = sheetedgeitems(b);
    if (ea != eb) return ea < eb;
    return width(a->extent) > width(b->extent);
  });
  zpathlist** link = regions;
  for (zpathlist* r : v) {
    *link = r;
    link = &r->next;
  }
  *link = nullptr;
}
