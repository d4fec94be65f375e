// Linear algebra, polynomials, B-spline bases and Bezier fitting of chains.
#include "core/exchange/curvefit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/exchange/dxfread.h"
#include "core/geom/chainpos.h"
#include "core/geom/transform.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/model/item.h"

namespace {

// Solves small dense systems and tabulates B-spline bases, then uses both to replace a chain of
// lines and arcs by one Bezier curve; a separate part clips drawing sections against closed loops.
// The fit samples the chain, multiplies the samples by an inverted basis matrix and checks the
// resulting curve against the chain. The clipping works on copies of the items, consumes the
// incoming list and builds a new one. No state is kept between calls, so the caller holds the
// running section number.
double& el(double* m, int i, int j) { return m[kMatRow * i + j]; }
double el(const double* m, int i, int j) { return m[kMatRow * i + j]; }

// Gives matminor its sign. For n above 2 the removed index reaches the front by two swaps, so the
// whole permutation stays even: with n = 4 and removed = 2 the list goes 0 1 2 3, then 2 1 0 3,
// then 2 0 1 3, and out gets 0 1 3. With n = 3 and removed = 1 out gets 2 0, and that exchange is
// the minus sign.
void order(int n, int removed, int* out) {
  int p[kMatRow];
  for (int i = 0; i < n; ++i) p[i] = i;
  std::swap(p[0], p[removed]);
  if (removed != 0 && n > 2) std::swap(p[1], p[2]);
  for (int i = 1; i < n; ++i) out[i - 1] = p[i];
}

}  // namespace

// Results are written while v is still being read, so out must not overlap v.
void matmulvec(const double* m, const double* v, int n, double* out) {
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += el(m, i, j) * v[j];
    out[i] = s;
  }
}

// The minor keeps the row stride of 11 and is written as m is read, so out must be a separate
// array laid out in full rows.
void matminor(const double* m, int n, int row, int column, double* out) {
  int rows[kMatRow], cols[kMatRow];
  order(n, row, rows);
  order(n, column, cols);
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j + 1 < n; ++j) el(out, i, j) = el(m, rows[i], cols[j]);
}

double matdeterminant(const double* m, int n) {
  if (n <= 0) return 0.0;
  if (n == 1) return m[0];
  if (n == 2) return el(m, 0, 0) * el(m, 1, 1) - el(m, 1, 0) * el(m, 0, 1);
  // Elimination with partial pivoting: the value of the cofactor
  // expansion without its factorial cost.
  double a[kMatRow * kMatRow];
  // The whole 11 by 11 block is copied whatever n is, so m must be stored at full size.
  std::memcpy(a, m, sizeof a);
  double det = 1.0;
  for (int c = 0; c < n; ++c) {
    // The largest remaining entry of the column becomes the pivot, which keeps the row factors at
    // or below 1 in size and limits the growth of rounding errors.
    int pivot = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(el(a, r, c)) > std::fabs(el(a, pivot, c))) pivot = r;
    if (el(a, pivot, c) == 0.0) return 0.0;
    if (pivot != c) {
      for (int j = 0; j < n; ++j) std::swap(el(a, c, j), el(a, pivot, j));
      det = -det;
    }
    det *= el(a, c, c);
    for (int r = c + 1; r < n; ++r) {
      const double f = el(a, r, c) / el(a, c, c);
      for (int j = c; j < n; ++j) el(a, r, j) -= f * el(a, c, j);
    }
  }
  return det;
}

bool matinverse(const double* m, int n, double* out) {
  std::memset(out, 0, sizeof(double) * kMatRow * kMatRow);
  // The range is tested after out is cleared, so a refused size leaves a zero matrix just as a
  // singular one does.
  if (n <= 0 || n > kMatRow) return false;
  // Gauss-Jordan on the matrix beside the identity.
  double a[kMatRow * kMatRow];
  std::memcpy(a, m, sizeof a);
  for (int i = 0; i < n; ++i) el(out, i, i) = 1.0;
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(el(a, r, c)) > std::fabs(el(a, pivot, c))) pivot = r;
    // An infinite or NaN pivot counts as singular. By this point out holds half-finished rows, so
    // it is cleared again before returning.
    if (el(a, pivot, c) == 0.0 || !std::isfinite(el(a, pivot, c))) {
      std::memset(out, 0, sizeof(double) * kMatRow * kMatRow);
      return false;
    }
    for (int j = 0; j < n; ++j) {
      std::swap(el(a, c, j), el(a, pivot, j));
      std::swap(el(out, c, j), el(out, pivot, j));
    }
    // The pivot is saved first because the loop below divides that very element and turns it into
    // 1.
    const double d = el(a, c, c);
    for (int j = 0; j < n; ++j) {
      el(a, c, j) /= d;
      el(out, c, j) /= d;
    }
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      // Saved for the same reason: the loop clears this element at j = c while the factor is still
      // needed for later columns.
      const double f = el(a, r, c);
      if (f == 0.0) continue;
      for (int j = 0; j < n; ++j) {
        el(a, r, j) -= f * el(a, c, j);
        el(out, r, j) -= f * el(out, c, j);
      }
    }
  }
  return true;
}

// Inverts the matrix of powers of t and applies it to x and y separately. For n = 2 the rows are 1
// 0 0, then 1 0.5 0.25, then 1 1 1. The parameters are distinct, so the matrix has an inverse.
// With n outside 1 to 10 the coefficients are left untouched.
void polyfitpoints(const zdcoord_tag* points, int n, zdcoord_tag* coefficients) {
  if (n < 1 || n >= kMatRow) return;
  double v[kMatRow * kMatRow] = {0};
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    double p = 1.0;
    for (int k = 0; k <= n; ++k, p *= t) el(v, i, k) = p;
  }
  double inv[kMatRow * kMatRow];
  matinverse(v, n + 1, inv);
  double xs[kMatRow], ys[kMatRow], cx[kMatRow], cy[kMatRow];
  for (int i = 0; i <= n; ++i) {
    xs[i] = points[i].x;
    ys[i] = points[i].y;
  }
  matmulvec(inv, xs, n + 1, cx);
  matmulvec(inv, ys, n + 1, cy);
  for (int k = 0; k <= n; ++k) coefficients[k] = {cx[k], cy[k]};
}

void polyevalpoint(int n, const zdcoord_tag* coefficients, double t, zdcoord_tag* out) {
  double x = 0, y = 0, p = 1;
  for (int k = 0; k <= n; ++k, p *= t) {
    x += coefficients[k].x * p;
    y += coefficients[k].y * p;
  }
  *out = {x, y};
}

// Builds each level from the one below by the Cox-de Boor recursion, carried out on power
// coefficients. For knots 0 0 1 1 and degree 1, function 0 gets nothing from its first term (d1 =
// 0) and 1 - t from its second. The caller owns the table and releases it with freebsplinebasis.
zbsplinebasis* bsplinebasis(int degree, int knotcount, const double* knots) {
  if (degree < 0 || degree > kMatRow - 1 || knotcount < degree + 2 || knotcount > 1000) return nullptr;
  auto* t = new zbsplinebasis();
  t->degree = degree;
  t->knots = knotcount;
  const size_t d = static_cast<size_t>(degree + 1);
  t->c.assign(d * static_cast<size_t>(knotcount - 1) * d * d, 0.0);
  // A span between two equal knots is empty, so its level 0 function stays zero.
  for (int l = 0; l + 1 < knotcount; ++l)
    if (knots[l + 1] > knots[l]) t->at(0, l, l)[0] = 1.0;
  for (int k = 1; k <= degree; ++k) {
    for (int l = 0; l + k + 1 < knotcount; ++l) {
      const double d1 = knots[l + k] - knots[l];
      const double d2 = knots[l + k + 1] - knots[l + 1];
      for (int s = l; s <= l + k && s + 1 < knotcount; ++s) {
        double* out = t->at(k, l, s);
        const double* a = t->at(k - 1, l, s);
        // Repeated knots make the divisor zero, and that term is then dropped. The lower function
        // is also absent at one end of the range, where at() returns null.
        if (d1 > 0 && a != nullptr) {
          // (t - u_l) / d1 times N(l, k - 1)
          for (int p = 0; p < k; ++p) {
            out[p + 1] += a[p] / d1;
            out[p] -= a[p] * knots[l] / d1;
          }
        }
        const double* b = t->at(k - 1, l + 1, s);
        if (d2 > 0 && b != nullptr) {
          for (int p = 0; p < k; ++p) {
            out[p] += b[p] * knots[l + k + 1] / d2;
            out[p + 1] -= b[p] / d2;
          }
        }
      }
    }
  }
  return t;
}

void freebsplinebasis(zbsplinebasis* table) { delete table; }

// The knots must be those the table was built from. The weights are read only when weighted is
// set, so they may be null otherwise. A missing table, another degree or a span outside the knots
// leaves out zero.
void bsplinespanmatrix(int degree, bool weighted, const double* knots, const double* weights,
                       const zbsplinebasis* table, int span, double* out) {
  std::memset(out, 0, sizeof(double) * kMatRow * kMatRow);
  if (table == nullptr || degree != table->degree || degree + 1 > kMatRow) return;
  const int s = degree + span;
  if (s < 0 || s + 1 >= table->knots) return;
  const double c = knots[s], b = knots[s + 1];
  // Degrees 1 and 2 still get four rows, more than they have functions; the matrix is square only
  // from degree 3 up.
  const int samples = degree <= 3 ? 4 : degree + 1;
  for (int i = 0; i < samples && i < kMatRow; ++i) {
    const double t = degree <= 3 ? c + (b - c) * i / 3.0 : c + (b - c) * i / degree;
    double sum = 0.0;
    for (int l = 0; l <= degree; ++l) {
      const int f = span + l;
      const double* p = table->at(degree, f, s);
      if (p == nullptr) continue;
      double v = 0.0, tp = 1.0;
      for (int k = 0; k <= degree; ++k, tp *= t) v += p[k] * tp;
      if (weighted) v *= weights[f];
      el(out, i, l) = v;
      sum += v;
    }
    if (weighted && sum != 0.0)
      for (int l = 0; l <= degree; ++l) el(out, i, l) /= sum;
  }
}

// With order zeros followed by order ones the single span runs from 0 to 1 and its basis functions
// are the Bernstein polynomials. An order of 8 fills the 16 knots exactly.
bool bezierpowermatrix(int order, double* out) {
  if (order < 5 || order > 8) return false;
  double knots[16];
  for (int i = 0; i < order; ++i) {
    knots[i] = 0.0;
    knots[order + i] = 1.0;
  }
  zbsplinebasis* t = bsplinebasis(order - 1, 2 * order, knots);
  if (t == nullptr) return false;
  double m[kMatRow * kMatRow];
  bsplinespanmatrix(order - 1, false, knots, nullptr, t, 0, m);
  freebsplinebasis(t);
  return matinverse(m, order, out);
}

namespace {

int chaincount(const zitem* chain) {
  int n = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next) ++n;
  return n;
}

double chainlength(const zitem* chain) {
  double s = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) s += static_cast<const zlineitem*>(i)->geom.length;
  return s;
}

// When one component is negligible the other is returned as it is: 3 and 0.000001 give exactly 3,
// without rounding from the square root.
double rulerdistance(double dx, double dy) {
  dx = std::fabs(dx);
  dy = std::fabs(dy);
  if (dy <= (dx + 0.005) * 1e-6) return dx;
  if (dx <= (dy + 0.005) * 1e-6) return dy;
  return std::sqrt(dx * dx + dy * dy);
}

// Distance from the point to the nearest point of a line or arc.
double itemdistance(const zgeomline& g, double x, double y) {
  // A negative radius marks a line, and an arc without sweep is measured as its chord. The clamp
  // of t makes the nearest point an end when the foot falls outside; a zero-length line uses its
  // start.
  if (g.radius < 0 || g.sweep == 0.0f) {
    const double ax = g.startx, ay = g.starty, bx = g.endx, by = g.endy;
    const double dx = bx - ax, dy = by - ay;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0.0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return rulerdistance(x - (ax + t * dx), y - (ay + t * dy));
  }
  const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const double a = std::atan2(y - g.centrey, x - g.centrex);
  // The angle from the start is taken in the direction of the sweep and brought into 0 to one
  // turn, so one comparison serves both directions.
  double rel = (a - a0) * (g.sweep >= 0 ? 1.0 : -1.0);
  const double two = 2.0 * 3.14159265358979;
  while (rel < 0) rel += two;
  while (rel >= two) rel -= two;
  if (rel <= std::fabs(g.sweep)) {
    const double d = std::sqrt((x - g.centrex) * (x - g.centrex) + (y - g.centrey) * (y - g.centrey));
    return std::fabs(d - g.radius);
  }
  const double ds = rulerdistance(x - g.startx, y - g.starty);
  const double de = rulerdistance(x - g.endx, y - g.endy);
  return ds < de ? ds : de;
}

double chaindistance(const zitem* chain, double x, double y) {
  double best = 1e300;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const double d = itemdistance(static_cast<const zlineitem*>(i)->geom, x, y);
    if (d < best) best = d;
  }
  return best;
}

// Samples of the chain for a curve of the degree: at every joint of equal
// counts of items, or at equal lengths.
void chainsamples(const zitem* chain, int degree, bool joints, zdcoord_tag* samples) {
  const zitem* last = chain;
  while (last->next != nullptr) last = last->next;
  const zgeomline& g0 = static_cast<const zlineitem*>(chain)->geom;
  const zgeomline& gl = static_cast<const zlineitem*>(last)->geom;
  samples[0] = {g0.startx, g0.starty};
  samples[degree] = {gl.endx, gl.endy};
  const int count = chaincount(chain);
  if (joints) {
    const int per = count / degree;
    const zitem* it = chain;
    int index = 0;
    for (int k = 1; k < degree; ++k) {
      while (index + 1 < k * per && it->next != nullptr) {
        it = it->next;
        ++index;
      }
      const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
      samples[k] = {g.endx, g.endy};
    }
    return;
  }
  const double len = chainlength(chain);
  for (int k = 1; k < degree; ++k) {
    zcoord_tag p{};
    pointalongchain(const_cast<zitem*>(chain), static_cast<float>(len * k / degree), &p);
    samples[k] = {p.x, p.y};
  }
}

// The polynomial through the samples is the same curve as the Bezier, so it can be tested without
// the control points. A curve of degree 4 is checked at 17 parameters.
bool chainfits(const zitem* chain, int degree, const zdcoord_tag* samples) {
  zdcoord_tag coeffs[kMatRow];
  polyfitpoints(samples, degree, coeffs);
  double worst = 0.0;
  const int steps = 4 * degree;
  for (int i = 0; i <= steps; ++i) {
    zdcoord_tag p;
    polyevalpoint(degree, coeffs, static_cast<double>(i) / steps, &p);
    const double d = chaindistance(chain, p.x, p.y);
    if (d > worst) worst = d;
  }
  return worst <= 0.02;
}

}  // namespace

// A lone Bezier item is copied as it stands, for order 4 only. Chains of lines and arcs work for
// orders 5 to 8, since bezierpowermatrix refuses others. After a failed fit out holds the last
// attempt, so it is valid only on true.
bool chaintobezier(int order, int degree, const zitem* chain, zdcoord_tag* out) {
  if (chain == nullptr) return false;
  if (chain->type == ITEM_BEZIER) {
    if (chain->next != nullptr || order != 4) return false;
    const zbezieritem* b = static_cast<const zbezieritem*>(chain);
    for (int k = 0; k < 4; ++k) out[k] = {b->p[k].x, b->p[k].y};
    return true;
  }
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (i->type != ITEM_LINE) return false;
  const int count = chaincount(chain);
  if (count < degree || order != degree + 1 || degree > 7) return false;
  double inv[kMatRow * kMatRow];
  if (!bezierpowermatrix(order, inv)) return false;
  // Ten items at degree 5 are tried at their joints first and at equal lengths second; eleven
  // items have no even division and get the second way only.
  const bool joints = count % degree == 0;
  for (int pass = 0; pass < (joints ? 2 : 1); ++pass) {
    zdcoord_tag samples[kMatRow];
    chainsamples(chain, degree, joints && pass == 0, samples);
    double xs[kMatRow], ys[kMatRow], cx[kMatRow], cy[kMatRow];
    for (int k = 0; k <= degree; ++k) {
      xs[k] = samples[k].x;
      ys[k] = samples[k].y;
    }
    matmulvec(inv, xs, order, cx);
    matmulvec(inv, ys, order, cy);
    for (int k = 0; k < order; ++k) out[k] = {cx[k], cy[k]};
    if (chainfits(chain, degree, samples)) return true;
  }
  return false;
}

// ------------------------------------------------------------------ clipping

namespace {

zitem* copylinesandbeziers(const zitem* list) {
  zitem* head = nullptr;
  zitem** link = &head;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    *link = c;
    link = &c->next;
  }
  return head;
}

// Each item is cut loose before it is deleted, so the delete call sees a list of one.
void freelist(zitem* list) {
  while (list != nullptr) {
    zitem* next = list->next;
    list->next = nullptr;
    ideleteitem_impl(&list);
    list = next;
  }
}

// The chain run the other way.
zitem* reversechain(zitem* list) {
  zitem* out = nullptr;
  while (list != nullptr) {
    zitem* next = list->next;
    if (list->type == ITEM_LINE) {
      reverseline(asline(list));
    } else if (list->type == ITEM_BEZIER) {
      zbezieritem* b = asbezier(list);
      std::swap(b->p[0], b->p[3]);
      std::swap(b->p[1], b->p[2]);
    }
    list->next = out;
    out = list;
    list = next;
  }
  return out;
}

// The chain as points (arcs sampled), for area and inside tests.
std::vector<zdcoord_tag> chainpolygon(const zitem* list) {
  std::vector<zdcoord_tag> pts;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
      if (g.radius < 0 || g.sweep == 0.0f) {
        pts.push_back({g.startx, g.starty});
      } else {
        const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
        for (int k = 0; k < 16; ++k) {
          const double a = a0 + g.sweep * k / 16.0;
          pts.push_back({g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)});
        }
      }
    } else if (i->type == ITEM_BEZIER) {
      const zbezieritem* b = static_cast<const zbezieritem*>(i);
      for (int k = 0; k < 8; ++k) {
        const double t = k / 8.0, u = 1 - t;
        pts.push_back({u * u * u * b->p[0].x + 3 * u * u * t * b->p[1].x + 3 * u * t * t * b->p[2].x + t * t * t * b->p[3].x,
                       u * u * u * b->p[0].y + 3 * u * u * t * b->p[1].y + 3 * u * t * t * b->p[2].y + t * t * t * b->p[3].y});
      }
    }
  }
  return pts;
}

// The shoelace sum: positive for a counterclockwise outline and 0 for an empty one. The square 0
// 0, 1 0, 1 1, 0 1 sums to 2 and gives 1.
double signedarea(const zitem* list) {
  const std::vector<zdcoord_tag> p = chainpolygon(list);
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const zdcoord_tag& q = p[i];
    const zdcoord_tag& r = p[(i + 1) % p.size()];
    a += q.x * r.y - r.x * q.y;
  }
  return a / 2;
}

// Even-odd test: a ray to the right flips the answer at each edge it crosses. An edge level with
// the ray fails the first comparison, so the division never meets a zero height.
bool inside(const zitem* list, double x, double y) {
  const std::vector<zdcoord_tag> p = chainpolygon(list);
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    if (((p[i].y > y) != (p[j].y > y)) && (x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x))
      in = !in;
  }
  return in;
}

// Takes over body and places it between the section item and the end item that follows it; an
// empty body leaves the two adjacent.
zitem* newnamedsection(char letter, int number, int code, int fill, zitem* body) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%d", letter, number);
  zitem* sec = nullptr;
  dxfnewsectionitem(&sec, name, code);
  assection(sec)->u.sub.strokecode = static_cast<int16_t>(fill);
  zitem* end = sec->next;
  sec->next = body;
  zitem* last = sec;
  while (last->next != nullptr) last = last->next;
  last->next = end;
  return sec;
}

}  // namespace

void clipsectionstoloops(const zitem* boundary, int* counter, zitem** list) {
  if (list == nullptr) return;
  zitem* source = *list;
  *list = nullptr;
  // The boundary's closed loops.
  zitem* bcopy = copylinesandbeziers(boundary);
  zholesec* loops = nullptr;
  if (bcopy != nullptr) chainstoloops(false, 0, false, bcopy, &loops);
  freelist(bcopy);
  loops = keepclosedloops(loops);
  // The sections of the list: their lines and Beziers at any depth.
  struct section {
    zitem* items;
    int code;
  };
  std::vector<section> sections;
  int depth = 0;
  for (zitem* i = source; i != nullptr; i = i->next) {
    if (i->type == ITEM_SECTION && assection(i)->include == 0) {
      // Only an outermost section opens an entry; nested ones merely raise the depth, so their
      // items join the outer one. Items outside a section are not copied and go with the source
      // list.
      if (depth == 0) sections.push_back({nullptr, assection(i)->typecode});
      ++depth;
    } else if (i->type == ITEM_SECEND) {
      if (depth > 0) --depth;
    } else if (depth > 0 && (i->type == ITEM_LINE || i->type == ITEM_BEZIER)) {
      zitem* c = icopyitem_impl(i);
      c->next = sections.back().items;
      sections.back().items = c;
    }
  }
  freelist(source);
  zitem* out = nullptr;
  zitem** tail = &out;
  auto append = [&](zitem* sec) {
    *tail = sec;
    while (*tail != nullptr) tail = &(*tail)->next;
  };
  for (section& s : sections) {
    // Collected back to front: the chain runs in its own order again.
    zitem* rev = nullptr;
    for (zitem* i = s.items; i != nullptr;) {
      zitem* next = i->next;
      i->next = rev;
      rev = i;
      i = next;
    }
    s.items = rev;
    // Clockwise outlines are turned round, so the chains reach the clipping counterclockwise.
    if (s.items != nullptr && signedarea(s.items) < 0) s.items = reversechain(s.items);
    for (zholesec* l = loops; l != nullptr; l = l->next) {
      if (s.items == nullptr) break;
      zitem* ltail = nullptr;
      zitem* loop = icopyitemlist_impl(l->items, &ltail);
      // Outlines may stay open pieces, while filled areas must come out as closed regions, hence
      // the two ways.
      if (s.code <= 1000) {
        zitem* pieces = copylinesandbeziers(s.items);
        clipitemsbyloops(loop, 1, &pieces);
        if (pieces != nullptr) append(newnamedsection('L', ++*counter, s.code, 0, pieces));
      } else {
        zitem* a = copylinesandbeziers(s.items);
        clipitemsbyloops(loop, 1, &a);
        zitem* b = copylinesandbeziers(loop);
        clipitemsbyloops(s.items, 1, &b);
        // No piece of either outline survived. The loop's start then decides: inside the section,
        // the whole loop is the common region.
        if (a == nullptr && b == nullptr) {
          const zgeomline& g = asline(loop)->geom;
          if (loop->type == ITEM_LINE && inside(s.items, g.startx, g.starty))
            append(newnamedsection('F', ++*counter, s.code, 10, copylinesandbeziers(loop)));
        } else {
          zitem* joined = a;
          if (joined == nullptr) joined = b;
          else {
            zitem* e = joined;
            while (e->next != nullptr) e = e->next;
            e->next = b;
          }
          zholesec* regions = nullptr;
          // The section's pieces within the loop and the loop's pieces within the section together
          // bound the common area, and are joined here into closed regions.
          chainstoloops(true, 0, false, joined, &regions);
          freelist(joined);
          for (zholesec* r = regions; r != nullptr; r = r->next) {
            zitem* rt = nullptr;
            // The items are copied because deletelooplist releases the regions, while the new
            // section keeps its body.
            zitem* items = icopyitemlist_impl(r->items, &rt);
            if (items != nullptr) append(newnamedsection('F', ++*counter, s.code, 10, items));
          }
          deletelooplist(&regions);
        }
      }
      freelist(loop);
    }
    freelist(s.items);
  }
  deletelooplist(&loops);
  *list = out;
}
