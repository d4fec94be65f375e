/*
 * Cuts items to a box and returns the parts inside as a list. Each clip routine takes over the
 * item it is given and either appends it, reused as the first part, to a head and tail pair or
 * frees it. Straight lines are cut axis by axis, arcs at their hits with the box edges, and
 * Beziers by intervals of the curve parameter. Two further entries wrap this: one carries bridges
 * over to the cut lines, the other clips copies from a stream of items and passes sections that
 * lie wholly inside without cutting.
 */
#include "core/geom/boxclip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Touching is not overlapping: against a box from 0 to 10, a flat extent at y = 5 overlaps and one
// at y = 10 does not.
bool strictoverlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

bool inbox(float x, float y, const zsize_tag& b) {
  return x >= b.xmin && x <= b.xmax && y >= b.ymin && y <= b.ymax;
}

// Clears item->next, so a caller walking a list must save the next item first. *tail is read only
// once *head is set.
void emit(zitem* item, zitem** head, zitem** tail) {
  item->next = nullptr;
  if (*head == nullptr) {
    *head = item;
  } else {
    (*tail)->next = item;
  }
  *tail = item;
}

void freeitem(zitem* item) { ideleteitem_impl(&item); }

// When one side is negligible the other is returned as it is, which spares axis-parallel lines the
// rounding of squaring and taking the root.
float guardedlength(float x1, float y1, float x2, float y2) {
  float dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
  if (dy <= (dx + 0.005f) * 1e-6f) return dx;
  if (dx <= (dy + 0.005f) * 1e-6f) return dy;
  return realsqrt(dx * dx + dy * dy);
}

// Cuts the segment to [lo, hi] along one axis (a the axis coordinate, b the
// other); false when it lies wholly outside.
bool clipaxis(float* a1, float* b1, float* a2, float* b2, float lo, float hi) {
  // la and ha point at the lower and upper end along the axis, so the cut is written back to
  // whichever end it belongs to and the line keeps its direction. For a from 12 to 2 and b from 0
  // to 10 with hi = 10, the first end becomes a = 10, b = 2.
  float* la = a1;
  float* lb = b1;
  float* ha = a2;
  float* hb = b2;
  if (!(*a1 < *a2)) {
    la = a2;
    lb = b2;
    ha = a1;
    hb = b1;
  }
  if (*ha < lo || *la > hi) return false;
  // Both cuts use the original ends; reading them through the pointers would mix in the result of
  // the first cut.
  const float sa = *la, sb = *lb, ea = *ha, eb = *hb;
  const float d = ea - sa;
  if (sa < lo && d != 0) {
    *lb = sb + (lo - sa) * (eb - sb) / d;
    *la = lo;
  }
  if (ea > hi && d != 0) {
    *hb = sb + (hi - sa) * (eb - sb) / d;
    *ha = hi;
  }
  return true;
}

void clipline(zitem* item, const zsize_tag& box, zitem** head, zitem** tail) {
  zgeomline& g = asline(item)->geom;
  float x1 = g.startx, y1 = g.starty, x2 = g.endx, y2 = g.endy;
  // The second call swaps the axes and works on ends already cut in x, so a line that passes a
  // corner outside the box is found to miss it.
  if (!clipaxis(&x1, &y1, &x2, &y2, box.xmin, box.xmax) ||
      !clipaxis(&y1, &x1, &y2, &x2, box.ymin, box.ymax)) {
    freeitem(item);
    return;
  }
  g.startx = x1;
  g.starty = y1;
  g.endx = x2;
  g.endy = y2;
  g.length = guardedlength(x1, y1, x2, y2);
  emit(item, head, tail);
}

// A point on an arc with its distance along the arc from the start.
struct zarchit {
  float pos;
  zcoord_tag p;
};

void addarchit(std::vector<zarchit>& hits, const zgeomline& arc, zcoord_tag p) {
  zcoord_tag nearp;
  float pos, sd;
  iprojpoint_impl(p, &arc, &nearp, &pos, &sd);
  // Inserting before the first hit that is not nearer keeps the hits in ascending order, which
  // cliparc needs to pair neighbours.
  auto at = std::find_if(hits.begin(), hits.end(), [&](const zarchit& h) { return !(h.pos < pos); });
  hits.insert(at, zarchit{pos, p});
}

void arcboxhits(const zgeomline& arc, const zsize_tag& box, std::vector<zarchit>& hits) {
  const zcoord_tag c[4] = {{box.xmin, box.ymin}, {box.xmax, box.ymin}, {box.xmax, box.ymax}, {box.xmin, box.ymax}};
  for (int k = 0; k < 4; ++k) {
    zgeomline edge{};
    // The edges run round the box, and the mask brings corner 4 back to 0. A hit on a corner can
    // turn up for both edges; the two then lie at the same place and cliparc skips the gap between
    // them.
    makegeomline(&c[k], &c[(k + 1) & 3], &edge);
    int16_t count = 0;
    zcoord_tag p1, p2;
    iintersect_impl(&arc, &edge, &count, &p1, &p2);
    if (count >= 1) addarchit(hits, arc, p1);
    if (count >= 2) addarchit(hits, arc, p2);
  }
}

void cliparc(zitem* item, const zsize_tag& box, zitem** head, zitem** tail) {
  // A copy, because the item is reused as the first piece and its geometry is overwritten while
  // later pieces still need the full arc.
  const zgeomline arc = asline(item)->geom;
  std::vector<zarchit> hits;
  hits.push_back({0.0f, {arc.startx, arc.starty}});
  hits.push_back({arc.length, {arc.endx, arc.endy}});
  arcboxhits(arc, box, hits);
  // An arc this short is not cut; its start point decides for the whole of it.
  if (arc.length < 0.005f) {
    if (inbox(arc.startx, arc.starty, box)) {
      emit(item, head, tail);
    } else {
      freeitem(item);
    }
    return;
  }
  bool used = false;
  for (size_t i = 0; i + 1 < hits.size(); ++i) {
    const float d = hits[i + 1].pos - hits[i].pos;
    // Stretches below 0.005 come from doubled hits or hits on the arc's ends and would make
    // useless pieces.
    if (!(d >= 0.005f)) continue;
    float sweep = d / arc.radius;
    if (arc.sweep < 0) sweep = -sweep;
    float a0;
    float len;
    igetdistangle_impl((double)hits[i].p.x - arc.centrex, (double)hits[i].p.y - arc.centrey, &len, &a0);
    // Between neighbouring hits the arc does not cross the box border, so its middle point tells
    // for the whole stretch. A stretch of 5 on radius 10 sweeps 0.5, so the point tested lies 0.25
    // radians past the first hit.
    const double mid = (double)a0 + sweep * 0.5;
    const float mx = (float)(arc.centrex + arc.radius * std::cos(mid));
    const float my = (float)(arc.centrey + arc.radius * std::sin(mid));
    if (!inbox(mx, my, box)) continue;
    // The first piece reuses the item and later ones are copies of it, so the item is freed below
    // only if no stretch was kept.
    zitem* piece = used ? icopyitem_impl(item) : item;
    used = true;
    zgeomline& g = asline(piece)->geom;
    g.length = d;
    g.radius = arc.radius;
    g.startx = hits[i].p.x;
    g.starty = hits[i].p.y;
    g.endx = hits[i + 1].p.x;
    g.endy = hits[i + 1].p.y;
    g.centrex = arc.centrex;
    g.centrey = arc.centrey;
    g.sweep = sweep;
    emit(piece, head, tail);
  }
  if (!used) freeitem(item);
}

// --- Bezier curves

struct zinterval {
  float t0, t1;
};

// Adds the parameters where a3 t^3 + a2 t^2 + a1 t turns, that is, the roots of its derivative
// strictly between 0 and 1. A vanishing a3 leaves a linear derivative: a2 = -1 and a1 = 1 give
// 0.5.
void addcurveparam(double a3, double a2, double a1, std::vector<float>& params) {
  double roots[2];
  int n = 0;
  if (std::fabs(a3) < 1e-8) {
    if (std::fabs(a2) > 1e-8) roots[n++] = -a1 / (2 * a2);
  } else {
    const double qa = 3 * a3, qb = 2 * a2, qc = a1;
    const double disc = qb * qb - 4 * qa * qc;
    if (disc >= 0) {
      const double s = std::sqrt(disc);
      roots[n++] = (-qb + s) / (2 * qa);
      roots[n++] = (-qb - s) / (2 * qa);
    }
  }
  for (int k = 0; k < n; ++k)
    if (roots[k] > 0 && roots[k] < 1) params.push_back((float)roots[k]);
}

// Signed distance to the left of the edge (start s, direction u with
// |ux| + |uy| = 1).
float sideof(zcoord_tag p, zcoord_tag s, zcoord_tag u) { return u.x * (p.y - s.y) - u.y * (p.x - s.x); }

// Narrows a to b down to the parameter where the curve crosses the edge line. The side values at a
// and b must differ in sign.
float crossing(const zcurveseg& seg, zcoord_tag s, zcoord_tag u, float a, float b) {
  zcoord_tag p;
  curvepoint(&seg, a, &p);
  float fa = sideof(p, s, u);
  curvepoint(&seg, b, &p);
  float fb = sideof(p, s, u);
  int extra = -1;
  for (int iter = 0; iter < 20; ++iter) {
    if (std::fabs(fa - fb) < 1e-8f) break;
    // Once the side values are within 0.005 of each other, two more rounds are run and then the
    // loop stops.
    if (extra < 0 && std::fabs(fa - fb) < 0.005f) extra = 2;
    if (extra == 0) break;
    if (extra > 0) --extra;
    // With -1 at a = 0 and 3 at b = 1 the secant gives k = 0.25.
    float k = fb != fa ? a - fa * (b - a) / (fb - fa) : (a + b) * 0.5f;
    k = std::clamp(k, a, b);
    curvepoint(&seg, k, &p);
    const float fk = sideof(p, s, u);
    // A second secant step from k with the same slope: for a gently bent
    // side function k and q straddle the crossing.
    float q = fb != fa ? k - fk * (b - a) / (fb - fa) : k;
    q = std::clamp(q, a, b);
    curvepoint(&seg, q, &p);
    const float fq = sideof(p, s, u);
    const float lo = std::min(k, q), hi = std::max(k, q);
    const float flo = k <= q ? fk : fq, fhi = k <= q ? fq : fk;
    if ((flo < 0) != (fhi < 0) || lo == hi) {
      a = lo;
      fa = flo;
      b = hi;
      fb = fhi;
      continue;
    }
    // Otherwise the stretch between a, lo, hi and b that holds the change of
    // sign.
    const float ts[4] = {a, lo, hi, b};
    const float fs[4] = {fa, flo, fhi, fb};
    // Taking a stretch whose ends differ in sign keeps the crossing bracketed for the next round.
    for (int j = 0; j < 3; ++j) {
      if ((fs[j] < 0) != (fs[j + 1] < 0)) {
        a = ts[j];
        fa = fs[j];
        b = ts[j + 1];
        fb = fs[j + 1];
        break;
      }
    }
  }
  return (a + b) * 0.5f;
}

// Keeps the parts of the intervals on the left of the edge. Looking only at the two ends is enough
// because x and y do not turn within an interval, so it crosses an axis-parallel edge at most
// once.
void clipcurvehalfplane(const zcurveseg& seg, zcoord_tag s, zcoord_tag u, std::vector<zinterval>& iv, bool* cut) {
  std::vector<zinterval> kept;
  for (zinterval v : iv) {
    zcoord_tag p;
    curvepoint(&seg, v.t0, &p);
    const float f0 = sideof(p, s, u);
    curvepoint(&seg, v.t1, &p);
    const float f1 = sideof(p, s, u);
    if (f0 < 0 && f1 < 0) {
      *cut = true;
      continue;
    }
    if (f0 >= 0 && f1 >= 0) {
      kept.push_back(v);
      continue;
    }
    *cut = true;
    const float t = crossing(seg, s, u, v.t0, v.t1);
    if (f0 < 0) {
      v.t0 = t;
    } else {
      v.t1 = t;
    }
    kept.push_back(v);
  }
  iv.swap(kept);
}

// Joins intervals that touch, so that a curve is not broken at its turning points: 0 to 0.4 and
// 0.4 to 1 become 0 to 1. The intervals must come in ascending order. What is left with almost no
// length is dropped.
void mergeintervals(std::vector<zinterval>& iv) {
  std::vector<zinterval> out;
  for (zinterval v : iv) {
    if (!out.empty() && out.back().t1 >= v.t0) {
      out.back().t1 = std::max(out.back().t1, v.t1);
    } else {
      out.push_back(v);
    }
  }
  iv.clear();
  for (zinterval v : out)
    if (v.t0 + 1e-7f < v.t1) iv.push_back(v);
}

void clipbezier(zitem* item, const zsize_tag& box, zitem** head, zitem** tail) {
  zcurveseg seg;
  itemgeom(item, &seg);
  const zcoord_tag* cp = asbezier(item)->p;
  zsize_tag ext;
  // The end points and the turning points together bound the curve exactly, where the control
  // points could reach further out.
  extentofpoints(cp[0], cp[3], &ext);
  std::vector<float> params;
  // P(t) = A + t (B + t (G + t E)): v = A.x, A.y, E.x, E.y, G.x, G.y, B.x, B.y.
  addcurveparam(seg.v[2], seg.v[4], seg.v[6], params);
  addcurveparam(seg.v[3], seg.v[5], seg.v[7], params);
  std::sort(params.begin(), params.end());
  for (float t : params) {
    zcoord_tag p;
    curvepoint(&seg, t, &p);
    addpointtoextent(p, &ext);
  }
  if (!strictoverlap(ext, box)) {
    freeitem(item);
    return;
  }
  std::vector<zinterval> iv;
  float prev = 0;
  for (float t : params) {
    iv.push_back({prev, t});
    prev = t;
  }
  iv.push_back({prev, 1.0f});
  bool cut = false;
  // The edges run counter-clockwise, so the inside of the box is on the left of each. Only the
  // sides that the curve reaches beyond are tested.
  if (ext.ymin < box.ymin) clipcurvehalfplane(seg, {box.xmin, box.ymin}, {1, 0}, iv, &cut);
  if (ext.xmax > box.xmax) clipcurvehalfplane(seg, {box.xmax, box.ymin}, {0, 1}, iv, &cut);
  if (ext.ymax > box.ymax) clipcurvehalfplane(seg, {box.xmax, box.ymax}, {-1, 0}, iv, &cut);
  if (ext.xmin < box.xmin) clipcurvehalfplane(seg, {box.xmin, box.ymax}, {0, -1}, iv, &cut);
  mergeintervals(iv);
  // An uncut curve goes on with its own control points instead of being rebuilt from the
  // coefficients.
  if (!cut) {
    emit(item, head, tail);
    return;
  }
  bool used = false;
  for (const zinterval& v : iv) {
    zitem* piece = used ? icopyitem_impl(item) : item;
    used = true;
    curvetoitem(&seg, piece, v.t0, v.t1);
    emit(piece, head, tail);
  }
  if (!used) freeitem(item);
}

void clipinto(zitem* item, const zsize_tag& box, zitem** head, zitem** tail) {
  switch (item->type) {
    case ITEM_LINE: {
      zsize_tag e;
      segmentextent(&asline(item)->geom, &e);
      if (!strictoverlap(e, box)) {
        freeitem(item);
      } else if (asline(item)->geom.radius < 0) {
        clipline(item, box, head, tail);
      } else {
        cliparc(item, box, head, tail);
      }
      return;
    }
    case ITEM_TEXT: {
      zsize_tag e;
      textcellextent(&astext(item)->cell, astext(item)->justify, 1, &e);
      if (strictoverlap(e, box)) {
        emit(item, head, tail);
      } else {
        freeitem(item);
      }
      return;
    }
    case ITEM_CONLINE: {
      zconitem* con = ascon(item);
      if (con->typecode == 98) {
        freeitem(item);
        return;
      }
      zconline body = conlineofitem(con);
      zgeomline g{};
      bool meets = false;
      clipconlinetoextent(&body, &box, &g, &meets);
      if (!meets) {
        freeitem(item);
        return;
      }
      // A ConLine becomes an ordinary line item: it is made with zero length and then given the
      // clipped geometry. Its type code must be read before the item is freed.
      zcoord_tag o{g.startx, g.starty};
      zlineitem* line = newlineitem(&o, &o);
      line->geom = g;
      line->typecode = con->typecode;
      line->pointage = 0;
      line->bridgeset = 0;
      freeitem(item);
      // A straight result is already cut to the box, but a curved one still has to be split at the
      // edges.
      if (g.radius < 0) {
        emit(line, head, tail);
      } else {
        cliparc(line, box, head, tail);
      }
      return;
    }
    case ITEM_BEZIER:
      clipbezier(item, box, head, tail);
      return;
    default:
      // Markers, sections, arrows, dimensions, masks, images and kinds the
      // clip does not know pass unchanged: none is lost or leaked.
      emit(item, head, tail);
      return;
  }
}

}  // namespace

// Takes over the item, which must already be unlinked from its list. *out is overwritten, not
// freed.
void iclipitem_impl(zitem* item, const zsize_tag* box, zitem** out) {
  *out = nullptr;
  if (item == nullptr) return;
  zitem* tail = nullptr;
  clipinto(item, *box, out, &tail);
}

zitem* cliplist(zitem* list, const zsize_tag* box) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  while (list != nullptr) {
    zitem* next = list->next;
    list->next = nullptr;
    clipinto(list, *box, &head, &tail);
    list = next;
  }
  return head;
}

zitem* clipkeepbridges(zitem* item, const zsize_tag* box) {
  if (item == nullptr) return nullptr;
  if (item->type != ITEM_LINE || asline(item)->bridge == nullptr) {
    zitem* out = nullptr;
    iclipitem_impl(item, box, &out);
    return out;
  }
  zlineitem* line = asline(item);
  // The bridges, the geometry and the centres are taken before clipping, since the clip frees or
  // overwrites the item.
  zbridgedata rec;
  copybridgedata(line->bridgekind, line->bridge, &rec);
  const zgeomline full = line->geom;
  const int count = std::min<int>(rec.count, kMaxBridges);
  std::vector<float> centres(count);
  for (int i = 0; i < count; ++i) centres[i] = bridgecentre(&rec, i, full.length);
  // A bridge still counts when it reaches into the piece by more than 0.005, even if its centre
  // lies outside.
  const float e = rec.width * 0.5f - 0.005f;
  zitem* pieces = nullptr;
  iclipitem_impl(item, box, &pieces);
  for (zitem* p = pieces; p != nullptr; p = p->next) {
    zlineitem* pl = asline(p);
    zcoord_tag nearp;
    float d, sd;
    // d is where the piece starts along the uncut line, so centre - d is the bridge's place on the
    // piece. If a line is cut to 30 through 70, a bridge at 50 moves to 20; one at 29.5 with width
    // 2 moves to -0.5 and is kept, as -0.995 is the bound.
    iprojpoint_impl({pl->geom.startx, pl->geom.starty}, &full, &nearp, &d, &sd);
    zbridgedata piece = rec;
    // The pieces list their bridge centres one by one, because a cut can remove some bridges and
    // leave the others unevenly placed.
    piece.kind = 3;
    piece.count = 0;
    for (int i = 0; i < count; ++i) {
      const float q = centres[i] - d;
      if (-e < q && q < pl->geom.length + e) {
        piece.widths[piece.count] = rec.widths[i];
        piece.centres[piece.count++] = q;
      }
    }
    int nicks = 0;
    for (int i = 0; i < std::min<int>(rec.nickcount, kMaxNicks); ++i) {
      const float q = rec.nickcentres[i] - d;
      if (-e < q && q < pl->geom.length + e) {
        piece.nickwidths[nicks] = rec.nickwidths[i];
        piece.nickcentres[nicks++] = q;
      }
    }
    piece.nickcount = static_cast<int16_t>(nicks);
    pl->bridgekind = 3;
    setitembridges(&piece, p);
  }
  return pieces;
}

zitem* cliplistkeepbridges(zitem* list, const zsize_tag* box) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  while (list != nullptr) {
    zitem* next = list->next;
    list->next = nullptr;
    zitem* out = clipkeepbridges(list, box);
    // One item can give several pieces, and emit clears the link of each, so the next one is
    // fetched first.
    while (out != nullptr) {
      zitem* n = out->next;
      emit(out, &head, &tail);
      out = n;
    }
    list = next;
  }
  return head;
}

// Feeds one item of a stream to the target; the item itself stays with the caller. Items must come
// in order, as depth counts open sections and wholelevel holds the depth of the outermost one
// found wholly inside the box, or 0. The section at depth 1 is not considered for this.
void cliptotarget(zcliptarget* target, const zitem* item) {
  if (item->type == ITEM_SECTION) {
    ++target->depth;
    const zsize_tag& e = assection(item)->extent;
    if (target->wholelevel == 0 && target->depth > 1 && e.xmin >= target->box.xmin &&
        e.xmax <= target->box.xmax && e.ymin >= target->box.ymin && e.ymax <= target->box.ymax)
      target->wholelevel = target->depth;
  } else if (item->type == ITEM_SECEND) {
    --target->depth;
    // Leaving the whole section ends the shortcut: with wholelevel 2, its end brings depth to 1
    // and wholelevel back to 0.
    if (target->depth < target->wholelevel) target->wholelevel = 0;
  }
  zitem* copy = icopyitem_impl(item);
  if (copy == nullptr) return;
  copy->next = nullptr;
  // ConLines are clipped even in a whole section, because the clip is also what turns them into
  // line items.
  if (target->depth < target->wholelevel || target->wholelevel == 0 || copy->type == ITEM_CONLINE) {
    zitem* out = nullptr;
    iclipitem_impl(copy, &target->box, &out);
    while (out != nullptr) {
      zitem* n = out->next;
      emit(out, &target->out, &target->tail);
      out = n;
    }
  } else {
    emit(copy, &target->out, &target->tail);
  }
}
