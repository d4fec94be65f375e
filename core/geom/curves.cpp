// Curve segments of lines, arcs and cubic Beziers; arc and Bezier conversions.
#include "core/geom/curves.h"

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/itemlist.h"

namespace {

// Handle length for an arc as a share of its chord. ifitbezier1_impl stretches it by a power of
// length over chord, so with a ratio of 1 the handle is close to a third of the chord.
constexpr float kHandle = 0.332974f;
// Handle length of a quarter ellipse as a share of the semi-axis it runs along.
constexpr float kEllipseHandle = 0.552185f;

// First and second derivative of a cubic segment at t.
void cubicderivs(const zcurveseg* s, float t, zcoord_tag* d1, zcoord_tag* d2) {
  const float* v = s->v;
  // v: A.x A.y E.x E.y G.x G.y B.x B.y
  d1->x = v[6] + 2.0f * v[4] * t + 3.0f * v[2] * t * t;
  d1->y = v[7] + 2.0f * v[5] * t + 3.0f * v[3] * t * t;
  // The second derivative is optional: callers that need only direction and speed pass nullptr.
  if (d2) {
    d2->x = 2.0f * v[4] + 6.0f * v[2] * t;
    d2->y = 2.0f * v[5] + 6.0f * v[3] * t;
  }
}

// Fills the header of an unlinked item with item number 0; the four control points are left for
// the caller to set.
zbezieritem* newbezier(int rulecode, int pointage, int flag) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_BEZIER);
  zbezieritem* b = asbezier(it);
  b->next = nullptr;
  b->itemnum = 0;
  b->typecode = (int16_t)rulecode;
  b->pointage = (int16_t)pointage;
  b->flag = (uint8_t)flag;
  return b;
}

zcoord_tag startofgeom(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag endofgeom(const zgeomline& g) { return {g.endx, g.endy}; }

}  // namespace

void itemgeom(const zitem* item, zcurveseg* seg) {
  // Cleared first so that slots a kind does not use read as 0. A straight item too short to have a
  // direction keeps the unit vector (0, 0) this way.
  for (float& f : seg->v) f = 0.0f;
  if (item->type == ITEM_BEZIER) {
    const zcoord_tag* p = asbezier(item)->p;
    // Bezier points to power form: B = 3(P1 - P0), G = 3(P2 - P1) - B, and E is what remains to
    // reach P3 at t = 1. With x values 0, 1, 2, 3 this gives B = 3, G = 0, E = 0, a plain linear
    // run.
    float bx = 3.0f * (p[1].x - p[0].x), by = 3.0f * (p[1].y - p[0].y);
    float gx = 3.0f * (p[2].x - p[1].x) - bx, gy = 3.0f * (p[2].y - p[1].y) - by;
    float ex = p[3].x - p[0].x - bx - gx, ey = p[3].y - p[0].y - by - gy;
    seg->kind = 2;
    seg->v[0] = p[0].x;
    seg->v[1] = p[0].y;
    seg->v[2] = ex;
    seg->v[3] = ey;
    seg->v[4] = gx;
    seg->v[5] = gy;
    seg->v[6] = bx;
    seg->v[7] = by;
    return;
  }
  const zgeomline& g = asline(item)->geom;
  if (g.radius > 0) {
    float d, a0;
    // Only the start angle is taken from here; the distance d is dropped and the stored radius is
    // used instead.
    distangle(zcoord_tag{g.centrex, g.centrey}, startofgeom(g), &d, &a0);
    seg->kind = 1;
    seg->v[0] = g.centrex;
    seg->v[1] = g.centrey;
    seg->v[2] = a0;
    seg->v[3] = g.radius;
    seg->v[4] = g.sweep;
    return;
  }
  float dx = g.endx - g.startx, dy = g.endy - g.starty;
  float len = realsqrt(dx * dx + dy * dy);
  seg->kind = 0;
  seg->v[0] = g.startx;
  seg->v[1] = g.starty;
  // D is the whole vector from start to end, so t is a fraction of the line and not a distance;
  // the unit direction goes separately into v[6] and v[7].
  seg->v[2] = dx;
  seg->v[3] = dy;
  seg->v[4] = len;
  if (len > 1e-8f) {
    seg->v[6] = dx / len;
    seg->v[7] = dy / len;
  }
}

void curvepointtan(const zcurveseg* seg, float t, zcurvepoint* out) {
  const float* v = seg->v;
  out->t = t;
  if (seg->kind == 0) {
    out->x = v[0] + t * v[2];
    out->y = v[1] + t * v[3];
    out->tx = v[6];
    out->ty = v[7];
    // The derivative with respect to t is the whole vector D, so the speed is the length of the
    // line.
    out->speed = v[4];
  } else if (seg->kind == 1) {
    double a = (double)(v[2] + t * v[4]);
    float c = (float)std::cos(a), s = (float)std::sin(a);
    out->x = v[0] + v[3] * c;
    out->y = v[1] + v[3] * s;
    out->speed = std::fabs(v[3] * v[4]);
    // The sign of the sweep turns the tangent: at angle 0 a positive sweep leaves along (0, 1), a
    // negative one along (0, -1).
    if (v[4] > 0) {
      out->tx = -s;
      out->ty = c;
    } else {
      out->tx = s;
      out->ty = -c;
    }
  } else {
    out->x = v[0] + t * (v[6] + t * (v[4] + t * v[2]));
    out->y = v[1] + t * (v[7] + t * (v[5] + t * v[3]));
    zcoord_tag d;
    cubicderivs(seg, t, &d, nullptr);
    out->speed = realsqrt(d.x * d.x + d.y * d.y);
    // The derivative can vanish, for example at t = 0 when the first two control points coincide;
    // dividing by it would give no usable direction.
    if (out->speed > 1e-7f) {
      out->tx = d.x / out->speed;
      out->ty = d.y / out->speed;
    } else {
      out->tx = out->ty = 0.0f;
    }
  }
}

void curvepoint(const zcurveseg* seg, float t, zcoord_tag* out) {
  zcurvepoint cp;
  curvepointtan(seg, t, &cp);
  *out = {cp.x, cp.y};
}

// Works from the segment's own copy of the geometry, so the item may be the one the segment was
// made from. With t1 below t0 the part runs backwards, since d is then negative. The item must
// already have the type that suits the kind.
void curvetoitem(const zcurveseg* seg, zitem* item, float t0, float t1) {
  const float d = t1 - t0;
  const float* v = seg->v;
  if (seg->kind == 2) {
    zcoord_tag p0;
    curvepoint(seg, t0, &p0);
    zcoord_tag dp;
    cubicderivs(seg, t0, &dp, nullptr);
    // Half the second derivative at t0. With t = t0 + d * s the coefficients in s become dp * d, h
    // * d^2 and E * d^3, and the control points below follow from itemgeom's formulas solved for
    // P1 to P3.
    float hx = v[4] + 3.0f * v[2] * t0, hy = v[5] + 3.0f * v[3] * t0;
    zcoord_tag* p = asbezier(item)->p;
    p[0] = p0;
    p[1] = {p0.x + dp.x * d / 3.0f, p0.y + dp.y * d / 3.0f};
    p[2] = {p[1].x + (dp.x * d + hx * d * d) / 3.0f, p[1].y + (dp.y * d + hy * d * d) / 3.0f};
    p[3] = {p0.x + dp.x * d + hx * d * d + v[2] * d * d * d,
            p0.y + dp.y * d + hy * d * d + v[3] * d * d * d};
    return;
  }
  zgeomline& g = asline(item)->geom;
  zcoord_tag a, b;
  curvepoint(seg, t0, &a);
  curvepoint(seg, t1, &b);
  g.startx = a.x;
  g.starty = a.y;
  g.endx = b.x;
  g.endy = b.y;
  if (seg->kind == 1) {
    g.centrex = v[0];
    g.centrey = v[1];
    g.radius = v[3];
    // The sweep keeps its sign and scales with the part taken, while the length stays positive: a
    // quarter of a sweep of -2 at radius 10 gives sweep -0.5 and length 5.
    g.sweep = d * v[4];
    g.length = std::fabs(d * v[4]) * v[3];
  } else {
    // The negative radius marks the item as straight; itemgeom and arcstobeziers take a positive
    // one for an arc.
    g.radius = -1.0f;
    g.sweep = 0.0f;
    g.length = pointdistance(a, b);
  }
}

float projpointbezier(const zcoord_tag* p, float tol, const zitem* bezier, float* t,
                      zcoord_tag* out) {
  const zcoord_tag* c = asbezier(bezier)->p;
  float l = pointdistance(c[1], c[0]) + pointdistance(c[2], c[3]) + pointdistance(c[3], c[0]);
  // Turns a width in t into a number of steps, from a length estimate of the two outer control
  // legs plus the chord. A smaller tolerance means more narrowing passes before the last one.
  double k = 2.0 * (double)l / (double)tol;
  zcurveseg seg;
  itemgeom(bezier, &seg);
  float best = 1e22f, bestt = 0.0f;
  // Keeps the best squared distance over all passes, so a later pass can only improve the result.
  // On equal distances the parameter sampled first wins.
  auto sample = [&](float tt) {
    zcoord_tag q;
    curvepoint(&seg, tt, &q);
    float dx = q.x - p->x, dy = q.y - p->y;
    float d2 = dx * dx + dy * dy;
    if (d2 < best) {
      best = d2;
      bestt = tt;
    }
  };
  // Eleven coarse samples choose the stretch to refine. They lie 0.1 apart, so the window of 0.07
  // to either side reaches past the midpoints to the neighbouring samples.
  for (int i = 0; i <= 10; ++i) sample((float)i / 10.0f);
  float lo = bestt - 0.07f, hi = bestt + 0.07f;
  // A tolerance of 0 would keep the passes at full width for ever; the cap
  // is far beyond what any real tolerance needs.
  for (int pass = 0; pass < 64; ++pass) {
    // Near an end of the curve the window is cut to the valid range and becomes narrower, which
    // can end the search sooner.
    if (lo < 0.0f) lo = 0.0f;
    if (hi > 1.0f) hi = 1.0f;
    float width = hi - lo;
    double nd = (double)width * k + 0.5;
    bool last = true;
    int n;
    // Six or more steps needed: take six now and narrow again. With estimate 100 and tolerance
    // 0.1, k is 2000; away from the ends the width 0.14 gives nd = 280.5, then 93.8, 31.6, 10.9
    // and 3.96, so the fifth pass is the last, with three steps.
    if (nd >= 6.0) {
      n = 6;
      last = false;
    } else {
      n = nd >= 2.0 ? (int)nd : 2;
    }
    float step = width / (float)n;
    for (int j = 0; j <= n; ++j) sample(lo + (float)j * step);
    if (last) break;
    // The next window spans one step to either side of the best sample, a third of the present
    // width after six steps.
    lo = bestt - step;
    hi = bestt + step;
  }
  *t = bestt;
  curvepoint(&seg, bestt, out);
  return best;
}

void itemtangentat(const zitem* item, int param, zcoord_tag* out) {
  zcurveseg seg;
  itemgeom(item, &seg);
  zcurvepoint cp;
  curvepointtan(&seg, (float)param, &cp);
  *out = {cp.tx, cp.ty};
}

// The caller provides room for n + 1 points. With n = 0 both ends go to out[0] and P3 is what
// remains there.
void iBezierPoints_impl(const zitem* bezier, int n, zcoord_tag* out) {
  if (n < 0) return;
  const zcoord_tag* p = asbezier(bezier)->p;
  // The ends are copied rather than evaluated, so they match the item's control points without
  // rounding.
  out[0] = p[0];
  out[n] = p[3];
  if (n < 2) return;
  zcurveseg seg;
  itemgeom(bezier, &seg);
  for (int i = 1; i < n; ++i) curvepoint(&seg, (float)i / (float)n, &out[i]);
}

void ifitbezier1_impl(const zgeomline* g, zcoord_tag* p1, zcoord_tag* p2) {
  zcoord_tag s = startofgeom(*g), e = endofgeom(*g);
  float chord = pointdistance(s, e);
  // Keeps the ratio of length to chord below finite when start and end nearly coincide.
  if (chord < 0.005f) chord = 0.005f;
  float sw = g->radius < 0 ? 0.0f : g->sweep;
  // Small turn of the handles, growing steeply with the sweep: the power is taken of the absolute
  // value and the sign put back afterwards. A straight line gets none.
  float c = (float)(0.000349 * std::pow((double)std::fabs(sw), 4.9));
  if (sw < 0) c = -c;
  // For a quarter arc of radius 10 the chord is 14.14 and the length 15.71, so k is about 5.54 and
  // the turn c about 0.0032 radians.
  float k = (float)((double)(kHandle * chord) * std::pow((double)(g->length / chord), 1.55));
  float a0 = iatang_impl(g);
  float a1 = ifinishang_impl(g);
  double b0 = (double)(a0 + c);
  // PI is added because the second handle points back from the end of the curve.
  double b1 = (double)(a1 + PI_F - c);
  *p1 = {s.x + k * (float)std::cos(b0), s.y + k * (float)std::sin(b0)};
  *p2 = {e.x + k * (float)std::cos(b1), e.y + k * (float)std::sin(b1)};
}

// The target must already be a Bezier item. Its header fields are taken over from the line, with
// bridgeset going into flag; next is not touched.
void ilinebezier_impl(const zitem* line, zitem* bezier) {
  const zlineitem* l = asline(line);
  zbezieritem* b = asbezier(bezier);
  b->itemnum = l->itemnum;
  b->typecode = l->typecode;
  b->pointage = l->pointage;
  b->flag = l->bridgeset;
  const zgeomline& g = l->geom;
  b->p[0] = startofgeom(g);
  b->p[3] = endofgeom(g);
  if (g.radius > 0) {
    ifitbezier1_impl(&g, &b->p[1], &b->p[2]);
  } else {
    // On a straight line the inner points lie at 35 and 65 percent of the length, not at thirds,
    // so equal steps in t are not quite equal distances.
    ipointonline_impl(&g, 0.35f * g.length, &b->p[1]);
    ipointonline_impl(&g, 0.65f * g.length, &b->p[2]);
  }
}

// Replaces a chain by a single cubic that keeps its two end points and end directions. The items
// between enter only through the total length. The chain must have at least one item, and only the
// control points of the target are written.
void chaintobezier(const zitem* chain, zitem* bezier) {
  const zitem* last = chain;
  while (last->next) last = last->next;
  // Returns a new item in both cases, so first and end can be deleted below even when the chain is
  // a single item. A copy of the target serves as the Bezier item to fill.
  auto asbez = [bezier](const zitem* it) {
    if (it->type == ITEM_BEZIER) return icopyitem_impl(it);
    zitem* c = icopyitem_impl(bezier);
    ilinebezier_impl(it, c);
    return c;
  };
  zitem* first = asbez(chain);
  zitem* end = asbez(last);
  float l = listlength(chain);
  float m = itemlength(first), o = itemlength(end);
  // Lower limit for the divisors below.
  if (m < 0.005f) m = 0.005f;
  if (o < 0.005f) o = 0.005f;
  const zcoord_tag* f = asbezier(first)->p;
  const zcoord_tag* e = asbezier(end)->p;
  zcoord_tag* p = asbezier(bezier)->p;
  p[0] = f[0];
  // Each end handle is stretched by the total length over that of its own item: if the first item
  // is 10 of a chain of 30, its handle becomes three times as long.
  p[1] = {f[0].x + (l / m) * (f[1].x - f[0].x), f[0].y + (l / m) * (f[1].y - f[0].y)};
  p[3] = e[3];
  p[2] = {e[3].x + (l / o) * (e[2].x - e[3].x), e[3].y + (l / o) * (e[2].y - e[3].y)};
  ideleteitem_impl(&first);
  ideleteitem_impl(&end);
}

zitem* flatbeziertoline(const zcoord_tag* p0, const zcoord_tag* p1, const zcoord_tag* p2,
                        const zcoord_tag* p3, int rulecode, int flag, int pointage) {
  float chord = pointdistance(*p0, *p3);
  if (chord >= GEOMTOL) {
    float ux = (p3->x - p0->x) / chord, uy = (p3->y - p0->y) / chord;
    // Distance of an inner control point from the line through the ends, as a cross product with
    // the unit chord. Both must be below GEOMTOL, or the cubic counts as curved.
    float c1 = std::fabs((p1->x - p0->x) * uy - (p1->y - p0->y) * ux);
    float c2 = std::fabs((p2->x - p0->x) * uy - (p2->y - p0->y) * ux);
    if (c1 >= GEOMTOL || c2 >= GEOMTOL) return nullptr;
  }
  zitem* it = nullptr;
  allocitem(&it, ITEM_LINE);
  zlineitem* l = asline(it);
  l->next = nullptr;
  l->itemnum = 0;
  l->typecode = (int16_t)rulecode;
  l->pointage = (int16_t)pointage;
  l->bridgeset = (uint8_t)flag;
  l->bridgekind = 0;
  l->bridge = nullptr;
  l->geom = zgeomline{};
  l->geom.radius = -1.0f;
  l->geom.length = chord;
  l->geom.startx = p0->x;
  l->geom.starty = p0->y;
  l->geom.endx = p3->x;
  l->geom.endy = p3->y;
  return it;
}

// Takes ownership of the arc and overwrites its sweep and length, so a caller that still needs it
// passes a copy. n must be at least 1.
void arctobeziers(zitem* arc, int n, zitem** list) {
  zlineitem* a = asline(arc);
  zgeomline& g = a->geom;
  const float s = g.sweep;
  const float part = s / (float)n;
  // From here on g holds the sweep and length of one piece but still the start and end of the
  // whole arc; each piece below is copied from it and gets its own ends.
  g.sweep = part;
  g.length = std::fabs(part) * g.radius;
  const float c = (float)std::cos((double)part), sn = (float)std::sin((double)part);
  zcoord_tag centre{g.centrex, g.centrey};
  zcoord_tag prev = startofgeom(g);
  zcoord_tag vec{prev.x - centre.x, prev.y - centre.y};
  zitem* tail = nullptr;
  lastitem(*list, &tail);
  for (int i = 0; i < n; ++i) {
    // A pending message stops the work; the pieces appended so far stay in the list and the arc is
    // still freed.
    if (!msgok()) break;
    zcoord_tag next;
    if (i == n - 1) {
      // The last piece ends on the stored end point, so rounding from the repeated rotation leaves
      // no gap there.
      next = endofgeom(g);
    } else {
      vec = {c * vec.x - sn * vec.y, sn * vec.x + c * vec.y};
      next = {centre.x + vec.x, centre.y + vec.y};
    }
    zgeomline piece = g;
    piece.startx = prev.x;
    piece.starty = prev.y;
    piece.endx = next.x;
    piece.endy = next.y;
    zbezieritem* b = newbezier(a->typecode, a->pointage, a->bridgeset);
    b->p[0] = prev;
    b->p[3] = next;
    ifitbezier1_impl(&piece, &b->p[1], &b->p[2]);
    appenditemtail(b, list, &tail);
    prev = next;
  }
  ideleteitem_impl(&arc);
}

void arcstobeziers(zitem** list) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  auto add = [&](zitem* it) {
    if (!it) return;
    it->next = nullptr;
    appenditemtail(it, &out, &tail);
  };
  for (zitem* it = *list; it; it = it->next) {
    if (it->type == ITEM_LINE && asline(it)->geom.radius > 0) {
      const zlineitem* l = asline(it);
      const zgeomline& g = l->geom;
      // Pieces of about a quarter turn with some slack: 90 degrees gives 1.95 and stays whole, 95
      // gives 2.01 and is split in two, a full circle gives 4.95 and four pieces.
      int n = (int)(std::fabs(g.sweep) / HALFPI_F + 0.95f);
      if (n > 1) {
        arctobeziers(icopyitem_impl(it), n, &out);
        // arctobeziers appends with a tail of its own, so the local one has to be found again
        // before the next add.
        lastitem(out, &tail);
        continue;
      }
      zcoord_tag s = startofgeom(g), e = endofgeom(g), p1, p2;
      ifitbezier1_impl(&g, &p1, &p2);
      // A very shallow arc can pass as straight, and then becomes a line instead of a Bezier.
      zitem* line = flatbeziertoline(&s, &p1, &p2, &e, l->typecode, 0, l->pointage);
      if (line) {
        add(line);
      } else {
        zbezieritem* b = newbezier(l->typecode, l->pointage, l->bridgeset);
        b->p[0] = s;
        b->p[1] = p1;
        b->p[2] = p2;
        b->p[3] = e;
        add(b);
      }
    } else if (it->type == ITEM_BEZIER) {
      const zbezieritem* b = asbezier(it);
      zitem* line = flatbeziertoline(&b->p[0], &b->p[1], &b->p[2], &b->p[3], b->typecode, 0,
                                     b->pointage);
      add(line ? line : icopyitem_impl(it));
    } else {
      add(icopyitem_impl(it));
    }
  }
  // The new list holds only copies and newly built items, so the old one can be freed whole before
  // the pointer is replaced.
  idelitemlist_impl(list);
  *list = out;
}

zitem* ellipsebeziers(float xmin, float ymin, float xmax, float ymax, int rulecode) {
  float hx = (xmax - xmin) / 2.0f, hy = (ymax - ymin) / 2.0f;
  float mx = (xmin + xmax) / 2.0f, my = (ymin + ymax) / 2.0f;
  // For a box of 20 by 10 at the origin the handles are 5.52 and 2.76, so the first piece has the
  // points (0, 5), (0, 2.24), (4.48, 0) and (10, 0).
  float kx = kEllipseHandle * hx, ky = kEllipseHandle * hy;
  const zcoord_tag q[4][4] = {
      {{xmin, my}, {xmin, my - ky}, {mx - kx, ymin}, {mx, ymin}},
      {{mx, ymin}, {mx + kx, ymin}, {xmax, my - ky}, {xmax, my}},
      {{xmax, my}, {xmax, my + ky}, {mx + kx, ymax}, {mx, ymax}},
      {{mx, ymax}, {mx - kx, ymax}, {xmin, my + ky}, {xmin, my}},
  };
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const auto& c : q) {
    zbezieritem* b = newbezier(rulecode, 0, 0);
    for (int i = 0; i < 4; ++i) b->p[i] = c[i];
    appenditemtail(b, &head, &tail);
  }
  return head;
}

// Chooses equal parameter steps for an ellipse with semi-axes a and b. The count is 0 when the
// scaled size or the extent is negligible, and the step keeps the sign of the extent.
void iellipsedt_impl(float scale, float extent, float a, float b, float tol, float* step,
                     int* count) {
  float aa = std::fabs(a), bb = std::fabs(b);
  float big = aa > bb ? aa : bb, small = aa > bb ? bb : aa;
  float g = big * scale;
  float h = std::fabs(extent);
  if (g < GEOMTOL || h < ANGTOL) {
    *count = 0;
    *step = 0.0f;
    return;
  }
  float q = small / big;
  // Close to a circle 1 - q * q tends to 0 and the formula below would divide by it; a single step
  // covers the extent.
  if (q > 0.99998f) {
    *count = 1;
    *step = extent;
    return;
  }
  // With semi-axes 100 and 50, scale 1, tolerance 0.01 and a full turn, st is about 0.1785; the
  // count becomes 36 and the step 0.1745.
  float st = (float)std::cbrt((double)(256.0f * q * tol) / (double)((1.0f - q * q) * 3.0f * g));
  if (st >= h) {
    *count = 1;
    *step = extent;
    return;
  }
  // The cap lies slightly above a quarter turn, so a full turn divides to just under 4 and gives
  // four steps, not five.
  if (st > HALFPI_F) st = 1.5708064f;
  *count = (int)(h / st) + 1;
  *step = extent / (float)*count;
}
