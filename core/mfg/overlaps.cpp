#include "core/mfg/overlaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/graphics/printitems.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"
#include "korvid/refresh.h"
#include "plot/echoview.h"

zoverlapsettings goverlap;

namespace {

constexpr float kTol = 0.005f;
constexpr int kMaxSegments = 50;

bool leaf(const zitemtree* n) { return n->kind == TREE_LEAF; }

float shorterside(const zsize_tag& e) { return std::min(e.xmax - e.xmin, e.ymax - e.ymin); }

// The point and signed distance of p projected onto the line or circle,
// with its position along it.
void project(zcoord_tag p, const zgeomline& g, zcoord_tag* foot, float* pos, float* dist) {
  iprojpoint_impl(p, &g, foot, pos, dist);
}

float distto(zcoord_tag p, const zgeomline& g) {
  zcoord_tag f;
  float pos = 0.0f, d = 0.0f;
  project(p, g, &f, &pos, &d);
  return std::fabs(d);
}

zcoord_tag startof(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag endof(const zgeomline& g) { return {g.endx, g.endy}; }

zcoord_tag midof(const zgeomline& g) {
  zcoord_tag m;
  ipointonline_impl(&g, g.length * 0.5f, &m);
  return m;
}

bool isarc(const zgeomline& g) { return g.radius >= 0.0f; }

// Both items lie along each other within t.
bool coincident(const zgeomline& y, const zgeomline& k, float t) {
  const bool ay = isarc(y), ak = isarc(k);
  if (ay != ak) {
    const zgeomline& shorter = y.length <= k.length ? y : k;
    const zgeomline& longer = y.length <= k.length ? k : y;
    if (!(distto(startof(shorter), longer) < t && distto(endof(shorter), longer) < t &&
          distto(midof(shorter), longer) < t))
      return false;
  }
  if (ay || ak) {
    // The span of k covered by the ends of either item.
    float lo = 1e30f, hi = -1e30f;
    bool within = true;
    auto widen = [&](float along) {
      lo = std::min(lo, along);
      hi = std::max(hi, along);
    };
    bool measured = false;
    const zcoord_tag yends[2] = {startof(y), endof(y)};
    for (zcoord_tag p : yends) {
      zcoord_tag f;
      float pos = 0.0f, d = 0.0f;
      project(p, k, &f, &pos, &d);
      if (pos < -kTol || pos > k.length + kTol) continue;
      if (std::fabs(d) > t) within = false;
      measured = true;
      widen(pos);
    }
    const zcoord_tag kends[2] = {startof(k), endof(k)};
    for (int i = 0; i < 2; ++i) {
      zcoord_tag f;
      float pos = 0.0f, d = 0.0f;
      project(kends[i], y, &f, &pos, &d);
      if (pos < -kTol || pos > y.length + kTol) continue;
      if (std::fabs(d) > t) within = false;
      measured = true;
      widen(i == 0 ? 0.0f : k.length);
    }
    // Arcs on one circle that share no stretch at all measure nothing: they
    // are not along each other. A span too short to have a middle is judged
    // by its ends alone.
    if (!within || !measured) return false;
    if (!(hi - lo > kTol)) return true;
    zcoord_tag m;
    ipointonline_impl(&k, (lo + hi) * 0.5f, &m);
    return distto(m, y) < t;
  }
  // Two straight lines: y's ends near k's line, their span reaching into k,
  // the lines within 1:50 of parallel.
  zcoord_tag f;
  float p1 = 0.0f, p2 = 0.0f, d1 = 0.0f, d2 = 0.0f;
  project(startof(y), k, &f, &p1, &d1);
  project(endof(y), k, &f, &p2, &d2);
  if (!(std::fabs(d1) < t && std::fabs(d2) < t)) return false;
  const float lo = std::min(p1, p2), hi = std::max(p1, p2);
  if (!(hi > t && lo < k.length - t)) return false;
  const float span = hi - lo;
  return span > kTol && span > 50.0f * std::fabs(d1 - d2);
}

struct zfinding {
  int code = 0;
  zcoord_tag p1{}, p2{};
};

// Y yielding to K: codes 0 to 3 with the points of the stretch.
zfinding classifyoverlap(const zgeomline& y, const zgeomline& k) {
  const float t = goverlap.tolerance;
  const float ly = y.length, lk = k.length;
  zfinding r;
  const zcoord_tag ys = startof(y), ye = endof(y);
  if (ly < t || lk < t) {
    if (!goverlap.repair && (ly < kTol || lk < kTol)) return r;
    if (lk < t && ly >= t) return r;
    auto withink = [&](zcoord_tag p, float tol, float* pos) {
      zcoord_tag f;
      float d = 0.0f;
      project(p, k, &f, pos, &d);
      return std::fabs(d) < tol && *pos >= -kTol && *pos <= lk + kTol;
    };
    float a = 0.0f, b = 0.0f;
    if (lk >= t) {
      if (withink(ys, kTol, &a) && withink(ye, kTol, &b) && std::fabs(b - a) > 0.9f * ly - kTol) r.code = 1;
    } else {
      const zcoord_tag ks = startof(k), ke = endof(k);
      if ((samepoint(ys, ks) && samepoint(ye, ke)) || (samepoint(ys, ke) && samepoint(ye, ks))) {
        r.code = 1;
      } else if (ly > kTol && lk > kTol && withink(ys, t, &a) && withink(ye, t, &b) &&
                 std::fabs(b - a) > 0.9f * ly - kTol) {
        r.code = 1;
      }
    }
    if (r.code == 1) {
      r.p1 = ys;
      r.p2 = ye;
    }
    return r;
  }
  if (!coincident(y, k, t)) return r;
  zcoord_tag fs, fe;
  float s = 0.0f, e = 0.0f, ds = 0.0f, de = 0.0f;
  project(startof(k), y, &fs, &s, &ds);
  project(endof(k), y, &fe, &e, &de);
  zcoord_tag ks = fs, ke = fe;
  if (lk > 10.0f * ly) {
    zcoord_tag f;
    float pos = 0.0f;
    project(ys, k, &f, &pos, &ds);
    project(ye, k, &f, &pos, &de);
    ks = startof(k);
    ke = endof(k);
  }
  if (!(std::fabs(ds) <= t && std::fabs(de) <= t)) return r;
  if (isarc(y)) {
    // Projections on either side of the circle's seam: one is taken from
    // the other by k's length.
    const float along = (y.sweep >= 0.0f) == (k.sweep >= 0.0f) ? lk : -lk;
    if (std::fabs(along - (e - s)) > 2.0f * t) {
      if (s >= -t && s <= ly + t) e = s + along;
      else s = e - along;
    }
  }
  const float ee = ly - t;
  if (s >= t && s <= ee && s < e) {
    if (e < ee) r = {3, ks, ke};
    else r = {2, ys, ks};
  } else if (s >= t && s <= ee) {
    if (e > t) r = {3, ke, ks};
    else r = {2, ks, ye};
  } else if (s > ee) {
    if (e >= t && e <= ee) r = {2, ys, ke};
    else if (e < t) r = {1, ys, ye};
  } else {
    if (e >= t && e <= ee) r = {2, ke, ye};
    else if (e > ee) r = {1, ys, ye};
  }
  return r;
}

struct zwalker {
  zoverlaptest* rec;
  zdoc_tag* undodoc;
  std::vector<zitemtree*>* marked;   // the leaves marked, when they are kept
  // The filter's item-number ranges, which like a search's hold only at the
  // top level of the two trees (the layers a view shows, say).
  const zselblock* ranges = nullptr;
  const zitemtree* roots[2] = {nullptr, nullptr};
  // The layers the print item of the include each side is inside shows
  // (empty: every layer).
  std::vector<uint16_t> overlay[2] = {};
};

bool passes(zoverlaptest* rec, const zitem* it) {
  if (seldataallkinds(&rec->filter) && rec->filter.blocks == nullptr) return true;
  if (rec->filter.blocks == nullptr) return itemkindpasses(it, &rec->filter);
  return itempassesselfilter(rec->doc, rec->filter, it);
}

// Items numbered from number on, up to the first free number, one higher.
void shiftnumbers(zitemtree* section, int number) {
  if (section == nullptr) return;
  std::vector<zitemtree*> run;
  for (int k = number; k < 30000; ++k) {
    zitemtree* n = nullptr;
    finditembynum(section, k, &n);
    if (n == nullptr) break;
    run.push_back(n);
  }
  // A run reaching the last number stays where it is.
  if (number + static_cast<int>(run.size()) >= 30000) return;
  for (size_t i = run.size(); i-- > 0;) {
    zitemtree* n = run[i];
    const int to = number + static_cast<int>(i) + 1;
    n->firstnum = n->lastnum = static_cast<int16_t>(to);
    if (leaf(n) && n->item != nullptr) ashdr(n->item)->itemnum = static_cast<uint16_t>(to);
    updateancestors(n);
  }
}

zitemtree* holdingsectionof(zitemtree* node) {
  zitemtree* p = node->parent;
  while (p != nullptr && p->header == nullptr && p->parent != nullptr) p = p->parent;
  return p;
}

// The repair of a yielding item.
void trimoverlapped(zwalker& w, zitemtree* node, const zfinding& f) {
  zitem* item = node->item;
  if (item == nullptr || ashdr(item)->typecode == goverlap.marker) return;
  if (w.undodoc != nullptr) undosavesection(w.undodoc, node);
  if (f.code == 1) {
    ashdr(item)->typecode = goverlap.marker;
    // A marked item is never trimmed or split again, so its leaf stays.
    if (w.marked != nullptr) w.marked->push_back(node);
    return;
  }
  if (f.code == 2) {
    setitemend(2, &f.p1, item);
    setitemend(1, &f.p2, item);
    itemextent(nullptr, item, 1, &node->extent);
    updateancestors(node);
    return;
  }
  zitem* copy = icopyitem_impl(item);
  if (item->type == ITEM_BEZIER) {
    zcurveseg seg;
    itemgeom(item, &seg);
    float f1 = 0.0f, f2 = 1.0f;
    icalcdivfac_impl(f.p1, item, kTol, &f1);
    icalcdivfac_impl(f.p2, item, kTol, &f2);
    curvetoitem(&seg, item, 0.0f, f1);
    curvetoitem(&seg, copy, f2, 1.0f);
  } else {
    setitemend(1, &f.p1, item);
    setitemend(2, &f.p2, copy);
  }
  copy->next = item->next;
  item->next = copy;
  const int number = ashdr(item)->itemnum;
  zitemtree* section = holdingsectionof(node);
  if (section != nullptr && number < 30000) shiftnumbers(section, number + 1);
  ashdr(copy)->itemnum = static_cast<uint16_t>(number < 30000 ? number + 1 : number);
  zitemtree* a = newtreenode();
  zitemtree* b = newtreenode();
  a->kind = b->kind = TREE_LEAF;
  a->item = item;
  b->item = copy;
  a->firstnum = a->lastnum = node->firstnum;
  b->firstnum = b->lastnum = static_cast<int16_t>(ashdr(copy)->itemnum);
  itemextent(nullptr, item, 1, &a->extent);
  itemextent(nullptr, copy, 1, &b->extent);
  a->parent = b->parent = node;
  node->kind = TREE_INNER;
  node->left = a;
  node->right = b;
  node->lastnum = b->lastnum;
  clearextent(&node->extent);
  unionextent(&a->extent, &node->extent);
  unionextent(&b->extent, &node->extent);
  updateancestors(node);
}

// The overlapping stretch of a pair as a copy of one of its items: for a
// cover from one end the second set's item from the covered end of the
// yielding item (p1 ... p2 being the part outside), otherwise the longer
// item from p1 to p2 in its own sense, so that an arc keeps the short way
// between them.
void recordsegment(zoverlaptest* rec, const zitem* longer, const zitem* second, const zgeomline& y,
                   const zfinding& f) {
  if (rec->segments == 0 || f.code < 1) return;
  const zitem* from = f.code == 2 ? second : longer;
  zcoord_tag a = f.p1, b = f.p2;
  if (f.code == 2) {
    if (samepoint(f.p1, startof(y))) {
      a = f.p2;
      b = endof(y);
    } else {
      a = startof(y);
      b = f.p1;
    }
  }
  const zgeomline& g = asline(from)->geom;
  zcoord_tag foot;
  float pa = 0.0f, pb = 0.0f, d = 0.0f;
  project(a, g, &foot, &pa, &d);
  project(b, g, &foot, &pb, &d);
  if (pa > pb) std::swap(a, b);
  zitem* copy = icopyitem_impl(from);
  setitembridges(nullptr, copy);
  setitemend(2, &a, copy);
  setitemend(1, &b, copy);
  if (asline(copy)->geom.length <= kTol) {
    ideleteitem_impl(&copy);
    return;
  }
  appenditem(&rec->segmentlist, copy);
  ++rec->segmentcount;
}

// Both items of a pair found drawn on the current view when it is shown.
void highlightpair(const zoverlaptest* rec, const zitem* a, const zitem* b) {
  zview_tag* view = getcurview();
  if (rec->highlight == 0 || view == nullptr || !curviewshown()) return;
  drawitemincurview(view, a, rec->style);
  drawitemincurview(view, b, rec->style);
}

// Window test of a crossing on both items.
zfinding crossing(const zgeomline& y, const zgeomline& k, bool extend) {
  zfinding r;
  const float t = goverlap.tolerance;
  if (y.length < kTol || k.length < kTol) return r;
  intstage.linea = k;
  intstage.lineb = y;
  intstage.unbounda = 0;
  intstage.unboundb = 0;
  intstage.tol = kTol;
  intstaged();
  const int n = intstage.count;
  if (n <= 0) return r;
  if ((isarc(y) || isarc(k)) && n == 1) return r;
  for (int i = 0; i < n && i < 2; ++i) {
    const float pk = i == 0 ? intstage.posa1 : intstage.posa2;
    const float py = i == 0 ? intstage.posb1 : intstage.posb2;
    const bool onk = extend ? (pk >= -t && pk <= k.length + t) : (pk >= t && pk <= k.length - t);
    const bool ony = py >= t && py <= y.length - t;
    if (onk && ony) {
      const zcoord_tag at = i == 0 ? intstage.pta1 : intstage.pta2;
      return {3, at, at};
    }
  }
  return r;
}

// Kept out of the walk: its records would otherwise widen every frame of
// the recursion.
[[gnu::noinline]] void pairleaves(zwalker& w, zitemtree* a, int depth, zitemtree* b) {
  zoverlaptest* rec = w.rec;
  zitem* ia = a->item;
  zitem* ib = b->item;
  if (ia == nullptr || ib == nullptr || ia->type != ITEM_LINE || ib->type != ITEM_LINE) return;
  if (!passes(rec, ia) || !passes(rec, ib)) return;
  const bool transformed = depth > 0 && !transisidentity(&rec->relative[depth]);
  if (ia == ib && !transformed) return;
  const int16_t marker = goverlap.marker;
  if (asline(ia)->typecode == marker) return;
  const bool outside = depth == 0;
  if (outside && !goverlap.crossflag && rec->segmentcount > kMaxSegments) return;
  zgeomline ga = asline(ia)->geom;
  const zgeomline gb = asline(ib)->geom;
  zitemtree* yleaf = b;
  bool ayields = false;
  if (transformed) {
    transgeomline(&rec->relative[depth], &ga);
  } else if (rec->sameset) {
    ayields = asline(ia)->typecode > asline(ib)->typecode;
  } else if (rec->firstyields) {
    if (asline(ib)->typecode == marker) return;
    ayields = true;
  }
  if (ayields) yleaf = a;
  const zgeomline& gy = ayields ? ga : gb;
  const zgeomline& gk = ayields ? gb : ga;
  if (!goverlap.crossflag) {
    const zfinding f = classifyoverlap(gy, gk);
    if (f.code <= 0) return;
    goverlap.overlapped = 1;
    if (outside) recordsegment(rec, gy.length >= gk.length ? yleaf->item : (ayields ? ib : ia), ib, gy, f);
    if (outside) highlightpair(rec, ia, ib);
    if (goverlap.repair && !transformed) trimoverlapped(w, yleaf, f);
    return;
  }
  // With crossings both items yield in turn.
  zfinding fb = classifyoverlap(gb, ga);
  zfinding fa = transformed ? zfinding{} : classifyoverlap(ga, gb);
  if (fb.code > 0 || fa.code > 0) goverlap.overlapped = 1;
  if (fb.code == 0 && fa.code == 0) {
    fb = crossing(gb, ga, rec->extend != 0);
    if (!transformed) fa = crossing(ga, gb, false);
    if (fb.code > 0 || fa.code > 0) goverlap.crossed = 1;
  }
  if (!goverlap.repair || transformed) return;
  if (fb.code == 1 && fa.code == 1) {
    trimoverlapped(w, b, fb);
    return;
  }
  // The second item is cut first: cutting the first may move its leaf.
  if (fb.code > 0) trimoverlapped(w, b, fb);
  if (fa.code > 0) trimoverlapped(w, a, fa);
}

// A node of the top level of either tree whose numbers lie in none of the
// filter's item ranges; sections below the top level are not limited.
bool outsideranges(const zwalker& w, const zitemtree* n) {
  if (w.ranges == nullptr || n == w.roots[0] || n == w.roots[1]) return false;
  const zitemtree* p = n->parent;
  while (p != nullptr && p->header == nullptr && p != w.roots[0] && p != w.roots[1]) p = p->parent;
  if (p == nullptr || (p != w.roots[0] && p != w.roots[1])) return false;
  for (const zselblock* r = w.ranges; r != nullptr; r = r->nextrange)
    if (n->lastnum >= r->u.i.rangefrom && n->firstnum <= r->u.i.rangeto) return false;
  return true;
}

bool skipsection(const zwalker& w, const zitemtree* n, int depth, bool firstside) {
  const zoverlaptest* rec = w.rec;
  const zsechead* h = n->header;
  // Inside an include, a layer its print item does not show is no part of
  // the placed design as it is drawn.
  const std::vector<uint16_t>& overlay = w.overlay[firstside ? 0 : 1];
  if (h != nullptr && !overlay.empty() && h->placement == nullptr &&
      !layerinlist(n, overlay.data(), static_cast<int>(overlay.size())))
    return true;
  // A section of a class the filter leaves out is not looked into, as a
  // search with the same filter would not.
  if (h != nullptr && h->placement == nullptr && n != w.roots[0] && n != w.roots[1] &&
      !sectionclasspasses(&rec->filter, n))
    return true;
  // A section reference without a placement is taken as a print item of its
  // code would be; the roots the test was handed and the root of a placed
  // design, which no reference names, are always looked into.
  if (h == nullptr || h->placement != nullptr || n == w.roots[0] || n == w.roots[1] || n->parent == nullptr)
    return false;
  const int code = h->classcode;
  if (rec->skipincludes && (code == 11 || code == 99 || code == 991)) return true;
  // A stroked or filled graphics object is paint, not rules.
  if (code >= 1000 && code <= 1999 && h->stroke > 0) return true;
  if (depth == 2 && rec->rangecount > 0) {
    const int num = n->firstnum;
    for (int i = 0; i < rec->rangecount; ++i)
      if (num >= rec->rangelow[i] && num <= rec->rangehigh[i]) return false;
    return true;
  }
  return false;
}

bool nearidentity(const ztransform_tag& t) {
  const float tol = goverlap.tolerance;
  return std::fabs(t.tx) <= tol && std::fabs(t.ty) <= tol && std::fabs(t.m11 - 1.0f) < 1e-5f &&
         std::fabs(t.m22 - 1.0f) < 1e-5f && std::fabs(t.m12) < 1e-5f;
}

void walk(zwalker& w, zitemtree* a, int depth, zitemtree* b);

// Enters a placed design on one side: its root is walked in place of the
// node under a new relative transform.
bool enterinclude(zwalker& w, zitemtree* node, bool firstside, zitemtree* other, int depth) {
  zoverlaptest* rec = w.rec;
  const zplacement* p = node->header != nullptr ? node->header->placement : nullptr;
  if (node->kind != TREE_INCLUDE || p == nullptr) return false;
  zdoc_tag* placed = p->document;
  if (placed == nullptr || placed->rootsection == nullptr || depth + 1 >= kOverlapMaxDepth) return true;
  ztransform_tag rel;
  const ztransform_tag cur = rec->relative[depth];
  if (firstside) {
    iaddtrans_impl(p->transform, cur, &rel);
  } else {
    ztransform_tag inv;
    const ztransform_tag& t = p->transform;
    inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inv);
    iaddtrans_impl(cur, inv, &rel);
  }
  zdoc_tag** otherstack = firstside ? rec->entered2 : rec->entered1;
  const int othercount = firstside ? rec->entered2count : rec->entered1count;
  if (nearidentity(rel)) {
    for (int i = 0; i < othercount; ++i)
      if (otherstack[i] == placed) return true;
    zdoc_tag* otherdoc = othercount > 0 ? otherstack[othercount - 1] : (firstside ? rec->second.document : rec->first.document);
    if (otherdoc == placed) {
      rec->twoincludes = 1;
      return true;
    }
  }
  if (firstside) rec->entered1[rec->entered1count++] = placed;
  else rec->entered2[rec->entered2count++] = placed;
  rec->relative[depth + 1] = rel;
  std::vector<uint16_t>& overlay = w.overlay[firstside ? 0 : 1];
  std::vector<uint16_t> outer;
  outer.swap(overlay);
  int count = 0;
  getprintitemoverlay(placed, node->header->classcode, &overlay, &count);
  overlay.resize(static_cast<size_t>(count > 0 ? count : 0));
  if (msgok()) {
    if (firstside) walk(w, placed->rootsection, depth + 1, other);
    else walk(w, other, depth + 1, placed->rootsection);
  }
  overlay.swap(outer);
  if (firstside) --rec->entered1count;
  else --rec->entered2count;
  return true;
}

// The second node's extent widened by the margin meets the first's (the
// test of extentsoverlap on expandextent, worked out in place).
[[gnu::always_inline]] inline bool nearextents(const zsize_tag& ea, const zsize_tag& b, float m) {
  const float xmin = b.xmin - m, xmax = b.xmax + m, ymin = b.ymin - m, ymax = b.ymax + m;
  return ea.xmax > xmin && xmax > ea.xmin && ea.ymax > ymin && ymax > ea.ymin;
}

void walk(zwalker& w, zitemtree* a, int depth, zitemtree* b) {
  if (a == nullptr || b == nullptr || !msgok()) return;
  zoverlaptest* rec = w.rec;
  zsize_tag ea = a->extent;
  if (depth > 0) itransextent_impl(&rec->relative[depth], &a->extent, &ea);
  if (!nearextents(ea, b->extent, goverlap.margin)) return;
  if (outsideranges(w, a) || outsideranges(w, b)) return;
  const bool la = leaf(a), lb = leaf(b);
  if (la && lb) {
    pairleaves(w, a, depth, b);
    return;
  }
  const bool opena = (!la && lb) || (!la && shorterside(ea) > shorterside(b->extent));
  if (opena) {
    if (skipsection(w, a, depth, true)) return;
    if (enterinclude(w, a, true, b, depth)) return;
    // The second child's wait for memory overlaps the walk of the first.
    __builtin_prefetch(a->right);
    walk(w, a->left, depth, b);
    if (!leaf(a) && a->right != nullptr) walk(w, a->right, depth, b);
  } else {
    if (skipsection(w, b, depth, false)) return;
    if (enterinclude(w, b, false, a, depth)) return;
    __builtin_prefetch(b->right);
    walk(w, a, depth, b->left);
    if (!leaf(b) && b->right != nullptr) walk(w, a, depth, b->right);
  }
}

// The leaves below the node whose items have the doubled marker code, in
// walk order.
void collectmarked(zitemtree* node, std::vector<zitemtree*>* out) {
  if (node == nullptr) return;
  if (leaf(node)) {
    zitem* it = node->item;
    if (it != nullptr && it->type == ITEM_LINE && asline(it)->typecode == kDoubledBridgeCode) out->push_back(node);
    return;
  }
  collectmarked(node->left, out);
  collectmarked(node->right, out);
}

// The leaves the test marked that lie below the root (a placed design
// entered without a transform is marked too, but not swept), in the order
// collectmarked lists them: the order of their paths from the root.
std::vector<zitemtree*> markedbelow(zitemtree* root, const std::vector<zitemtree*>& leaves) {
  struct zplace {
    std::vector<uint8_t> path;   // from the root down: 0 left, 1 right
    zitemtree* leaf;
  };
  std::vector<zplace> places;
  places.reserve(leaves.size());
  for (zitemtree* n : leaves) {
    zplace p{{}, n};
    zitemtree* c = n;
    while (c != root && c->parent != nullptr) {
      p.path.push_back(c->parent->left == c ? 0 : 1);
      c = c->parent;
    }
    if (c != root) continue;
    std::reverse(p.path.begin(), p.path.end());
    places.push_back(std::move(p));
  }
  std::sort(places.begin(), places.end(), [](const zplace& a, const zplace& b) { return a.path < b.path; });
  std::vector<zitemtree*> out;
  out.reserve(places.size());
  for (const zplace& p : places)
    if (out.empty() || out.back() != p.leaf) out.push_back(p.leaf);
  return out;
}

// Taking a leaf out keeps the order of the others, so the marked leaves go
// in the order they were found. Unlinking a leaf may move its sibling leaf
// into their parent node: when that sibling is the next marked leaf, the
// parent node stands for it from then on.
void removemarkeditems(zitemtree* root, std::vector<zitemtree*> marked) {
  for (size_t k = 0; k < marked.size(); ++k) {
    zitemtree* n = marked[k];
    if (n == root) {
      cleartreenode(root);
      clearextent(&root->extent);
      return;
    }
    zitemtree* p = n->parent;
    zitemtree* s = p == nullptr ? nullptr : (p->left == n ? p->right : p->left);
    const bool follows = s != nullptr && k + 1 < marked.size() && marked[k + 1] == s;
    zitem* sitem = follows ? s->item : nullptr;
    unlinktreenode(n);
    freeleafnode(&n);
    if (follows && leaf(p) && p->item == sitem) marked[k + 1] = p;
  }
}

}  // namespace

namespace {

// The layers the print item of the include a set lies in shows, when the
// set's section is inside one (empty otherwise: every layer).
void startoverlay(const zenviron& env, std::vector<uint16_t>* overlay) {
  overlay->clear();
  if (env.depth < 1 || env.depth > kMaxIncludeDepth || env.document == nullptr) return;
  const zitemtree* inc = env.includes[env.depth];
  if (inc == nullptr || inc->header == nullptr) return;
  int count = 0;
  getprintitemoverlay(env.document, inc->header->classcode, overlay, &count);
  overlay->resize(static_cast<size_t>(count > 0 ? count : 0));
}

}  // namespace

uint8_t overlaptest(bool printranges, zoverlaptest* rec) {
  if (!msgok() || rec == nullptr) return 0;
  goverlap.overlapped = 0;
  goverlap.crossed = 0;
  goverlap.margin = goverlap.tolerance + kTol;
  rec->twoincludes = 0;
  rec->segmentcount = 0;
  rec->entered1count = rec->entered2count = 0;
  rec->depth = 0;
  for (auto& t : rec->relative) t = ztransform_tag{0, 0, 1, 0, 0, 1};
  int depth = 0;
  if (rec->second.hastransform) {
    ztransform_tag inv;
    const ztransform_tag& t = rec->second.transform;
    inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inv);
    if (rec->first.hastransform) iaddtrans_impl(rec->first.transform, inv, &inv);
    rec->relative[1] = inv;
    depth = 1;
  } else if (rec->first.hastransform) {
    rec->relative[1] = rec->first.transform;
    depth = 1;
  } else if (sameenviron(&rec->first, &rec->second)) {
    rec->sameset = 1;
  }
  const bool removes = goverlap.repair && !rec->keep && goverlap.marker == kDoubledBridgeCode;
  std::vector<zitemtree*> marked;
  zwalker w{rec, rec->undoenv.document, removes && rec->markedonly ? &marked : nullptr};
  w.ranges = findselblock(&rec->filter, SELK_ITEMS);
  w.roots[0] = rec->first.node;
  w.roots[1] = rec->second.node;
  startoverlay(rec->first, &w.overlay[0]);
  startoverlay(rec->second, &w.overlay[1]);
  // The layers the document's current print item shows, as ranges of one
  // number each, when the first set lies in no include.
  const int16_t givencount = rec->rangecount;
  const int16_t* givenlow = rec->rangelow;
  const int16_t* givenhigh = rec->rangehigh;
  std::vector<int16_t> printlayers;
  if (printranges && rec->first.depth == 0 && rec->doc != nullptr && rec->doc->curprintitem > 0) {
    std::vector<uint16_t> layers;
    int count = 0;
    getprintitemoverlay(rec->doc, rec->doc->curprintitem, &layers, &count);
    for (int i = 0; i < count && i < static_cast<int>(layers.size()); ++i)
      if (layers[static_cast<size_t>(i)] <= 30000) printlayers.push_back(static_cast<int16_t>(layers[static_cast<size_t>(i)]));
    if (!printlayers.empty()) {
      rec->rangecount = static_cast<int16_t>(printlayers.size());
      rec->rangelow = printlayers.data();
      rec->rangehigh = printlayers.data();
    }
  }
  walk(w, rec->first.node, depth, rec->second.node);
  rec->rangecount = givencount;
  rec->rangelow = givenlow;
  rec->rangehigh = givenhigh;
  // Stretches asked for as a selection join the view's highlighted items,
  // which stay drawn until the next command clears them.
  if (rec->segments == 1) {
    zitem* list = rec->segmentlist;
    rec->segmentlist = nullptr;
    while (list != nullptr) {
      zitem* next = list->next;
      addrefreshitem(list);
      list = next;
    }
  }
  if (!msgok()) return 0;
  const uint8_t result =
      static_cast<uint8_t>(2 * goverlap.crossed + goverlap.overlapped + 4 * rec->twoincludes);
  if (goverlap.overlapped && removes) {
    zitemtree* root = rec->firstyields ? rec->first.node : rec->second.node;
    if (w.marked != nullptr) {
      removemarkeditems(root, markedbelow(root, marked));
    } else {
      std::vector<zitemtree*> all;
      collectmarked(root, &all);
      removemarkeditems(root, std::move(all));
    }
  }
  if (rec->setvariable && rec->variable != nullptr) {
    definecmdvars(rec->doc);
    if (msgok()) setrealvar(rec->doc, rec->variable, 1, static_cast<float>(result));
  }
  if (rec->report) {
    const bool other = goverlap.overlapped || goverlap.crossed;
    if (rec->twoincludes) {
      if (other) outtext("Two includes in the same position, ");
      else outline("Two includes in the same position");
    }
    if (goverlap.overlapped && goverlap.crossed) outline("Overlapped and crossed");
    else if (goverlap.crossed) outline("Crossed");
    else if (goverlap.overlapped) outline("Overlapped");
    else if (!rec->twoincludes) outline("No overlap");
  }
  return result;
}

void checkoverlap(const zenviron* env, zdoc_tag* doc, zitemtree* p, zitemtree* q, const zseldata* filter,
                  float tolerance, bool skipincludes, bool markedonly) {
  if (p == nullptr || q == nullptr) return;
  static zoverlaptest rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  initenviron(doc, q, &rec.first);
  initenviron(doc, p, &rec.second);
  if (env != nullptr && env->document != nullptr) icopyenviron_impl(env, &rec.undoenv);
  else initenviron(doc, p, &rec.undoenv);
  rec.doc = doc;
  rec.skipincludes = skipincludes ? 1 : 0;
  rec.markedonly = markedonly ? 1 : 0;
  if (filter != nullptr) {
    std::memcpy(rec.filter.kindflags, filter->kindflags, sizeof rec.filter.kindflags);
    rec.filter.blocks = filter->blocks;
  } else {
    iinitseldata_impl(&rec.filter);
  }
  goverlap.tolerance = tolerance;
  goverlap.repair = 1;
  goverlap.crossflag = 0;
  goverlap.marker = kDoubledBridgeCode;
  overlaptest(false, &rec);
  idelitemlist_impl(&rec.segmentlist);
}

void checkoverlapdefault(zitemtree* p, zitemtree* q, float tolerance) {
  zdoc_tag* doc = getcurdoc();
  // Mostly working copies that are gone before an undo could reach them:
  // what is repaired here leaves no snapshot in the open step.
  uint8_t savedon = 0, savedrecording = 0;
  if (doc != nullptr) {
    savedon = doc->undo.undoon;
    savedrecording = doc->undo.recording;
    doc->undo.undoon = 0;
    doc->undo.recording = 0;
  }
  zseldata all;
  iinitseldata_impl(&all);
  checkoverlap(nullptr, doc, p, q, &all, tolerance, true);
  if (doc != nullptr) {
    doc->undo.undoon = savedon;
    doc->undo.recording = savedrecording;
  }
}

void checkoverlaprule(zitemtree* p, zitemtree* q, const zseldata* filter, float tolerance, bool skipincludes,
                      bool crossings, int16_t marker) {
  if (p == nullptr || q == nullptr) return;
  static zoverlaptest rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  zdoc_tag* doc = getcurdoc();
  initenviron(doc, q, &rec.first);
  initenviron(doc, p, &rec.second);
  initenviron(doc, p, &rec.undoenv);
  rec.doc = doc;
  rec.skipincludes = skipincludes ? 1 : 0;
  if (filter != nullptr) {
    std::memcpy(rec.filter.kindflags, filter->kindflags, sizeof rec.filter.kindflags);
    rec.filter.blocks = filter->blocks;
  } else {
    iinitseldata_impl(&rec.filter);
  }
  goverlap.tolerance = tolerance;
  goverlap.repair = marker != kDoubledBridgeCode ? 1 : 0;
  goverlap.crossflag = crossings ? 1 : 0;
  goverlap.marker = marker;
  overlaptest(false, &rec);
  idelitemlist_impl(&rec.segmentlist);
}

void checkitemlistoverlap(float tolerance, zitem** list) {
  if (list == nullptr || *list == nullptr || (*list)->next == nullptr) return;
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), *list, 0, &tree);
  *list = nullptr;
  checkoverlapdefault(tree, tree, tolerance);
  gettreeitems(tree, list);
  releasetree(&tree);
}

// The forms the loop services were first declared with.
void checkoverlap(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second, const zseldata* filter,
                  float tolerance, int option) {
  if (first == nullptr) return;
  checkoverlap(env, doc, *first, second, filter, tolerance, (option & ~kOverlapMarkedOnly) != 0,
               (option & kOverlapMarkedOnly) != 0);
}

bool holdsoverlapmarker(const zitemtree* tree) {
  // The nodes collectmarked sweeps, for the rules it would find.
  std::vector<const zitemtree*> stack;
  if (tree != nullptr) stack.push_back(tree);
  while (!stack.empty()) {
    const zitemtree* n = stack.back();
    stack.pop_back();
    if (leaf(n)) {
      const zitem* it = n->item;
      if (it != nullptr && it->type == ITEM_LINE && asline(it)->typecode == kDoubledBridgeCode) return true;
      continue;
    }
    if (n->left != nullptr) stack.push_back(n->left);
    if (n->right != nullptr) stack.push_back(n->right);
  }
  return false;
}

void checkoverlapdefault(zenviron*, zdoc_tag*, zitemtree** first, zitemtree* second, const zseldata*, float tolerance) {
  if (first == nullptr) return;
  checkoverlapdefault(*first, second, tolerance);
}
