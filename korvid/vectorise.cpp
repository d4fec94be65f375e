#include "korvid/vectorise.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/geom/arcs.h"
#include "core/geom/itemends.h"
#include "core/geom/outlinefit.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/graphics/images.h"
#include "core/graphics/tracer.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTol = 1.0f;  // one pixel while fitting

// ---- small geometry on doubles

struct vec {
  double x, y;
};
vec operator+(vec a, vec b) { return {a.x + b.x, a.y + b.y}; }
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y}; }
vec operator*(vec a, double s) { return {a.x * s, a.y * s}; }
double dot(vec a, vec b) { return a.x * b.x + a.y * b.y; }
double cross(vec a, vec b) { return a.x * b.y - a.y * b.x; }
double len(vec a) { return std::sqrt(dot(a, a)); }
vec pt(zcoord_tag p) { return {p.x, p.y}; }
zcoord_tag cp(vec v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }

double normalise(double a) {
  while (a > kPi) a -= 2 * kPi;
  while (a <= -kPi) a += 2 * kPi;
  return a;
}

vec startof(const zgeomline& g) { return {g.startx, g.starty}; }
vec endof(const zgeomline& g) { return {g.endx, g.endy}; }
vec centreof(const zgeomline& g) { return {g.centrex, g.centrey}; }
bool isarc(const zgeomline& g) { return g.radius > 0.0f; }

zgeomline straight(vec a, vec b) {
  zgeomline g{};
  g.radius = -1.0f;
  g.startx = static_cast<float>(a.x);
  g.starty = static_cast<float>(a.y);
  g.endx = static_cast<float>(b.x);
  g.endy = static_cast<float>(b.y);
  g.length = static_cast<float>(len(b - a));
  return g;
}

zgeomline arcfrom(vec a, vec b, vec c, double r, double sweep) {
  zgeomline g{};
  g.radius = static_cast<float>(r);
  g.startx = static_cast<float>(a.x);
  g.starty = static_cast<float>(a.y);
  g.endx = static_cast<float>(b.x);
  g.endy = static_cast<float>(b.y);
  g.centrex = static_cast<float>(c.x);
  g.centrey = static_cast<float>(c.y);
  g.sweep = static_cast<float>(sweep);
  g.length = static_cast<float>(r * std::fabs(sweep));
  return g;
}

zgeomline through3(vec a, vec b, vec c) {
  zcoord_tag p = cp(a), q = cp(b), r = cp(c);
  zgeomline g{};
  if (len(b - a) < 0.005 || len(c - b) < 0.005 || len(c - a) < 0.005) return straight(a, c);
  arc3points(&p, &q, &r, &g);
  return g;
}

// The unit tangent of a line or arc at a point on it.
vec tangentat(const zgeomline& g, vec p) {
  if (!isarc(g)) {
    const vec d = endof(g) - startof(g);
    const double l = len(d);
    return l > 0 ? d * (1.0 / l) : vec{0, 0};
  }
  const vec r = p - centreof(g);
  const double l = len(r);
  if (l <= 0) return {0, 0};
  const double s = g.sweep >= 0 ? 1.0 : -1.0;
  return vec{-r.y, r.x} * (s / l);
}

vec midpointof(const zgeomline& g) {
  if (!isarc(g)) return (startof(g) + endof(g)) * 0.5;
  const vec c = centreof(g);
  const double a = std::atan2(g.starty - c.y, g.startx - c.x) + g.sweep / 2.0;
  return c + vec{std::cos(a), std::sin(a)} * g.radius;
}

// The foot of a point on a line (extended) or circle.
vec footon(const zgeomline& g, vec p) {
  if (!isarc(g)) {
    const vec a = startof(g), d = endof(g) - a;
    const double l2 = dot(d, d);
    if (l2 <= 0) return a;
    return a + d * (dot(p - a, d) / l2);
  }
  const vec c = centreof(g), r = p - c;
  const double l = len(r);
  if (l <= 0) return startof(g);
  return c + r * (g.radius / l);
}

double distto(const zgeomline& g, vec p) { return len(p - footon(g, p)); }

// Position of a point's foot along a line or arc from its start.
double posalong(const zgeomline& g, vec p) {
  if (!isarc(g)) {
    const vec d = endof(g) - startof(g);
    const double l = len(d);
    return l > 0 ? dot(p - startof(g), d) / l : 0.0;
  }
  const vec c = centreof(g);
  const double a0 = std::atan2(g.starty - c.y, g.startx - c.x);
  const double a = std::atan2(p.y - c.y, p.x - c.x);
  double d = normalise(a - a0);
  if (g.sweep < 0) d = -d;
  return d * g.radius;
}

void setend(zgeomline* g, int which, vec p) {
  const zcoord_tag q = cp(p);
  setgeomlineend(which, &q, g);
}

zgeomline straightenflat(zgeomline g, double factor) {
  if (!isarc(g)) return g;
  const double t = kTol;
  const double l = g.length, r = g.radius;
  if (r < 1.2 * t || (l * l / r < 8 * factor * t && (std::fabs(g.sweep) < kPi || l < 14 * t)))
    return straight(startof(g), endof(g));
  return g;
}

// ---- fitting one run

void principalaxis(double varx, double vary, double cov, double chordangle, double* theta) {
  double th = 0.0;
  if (std::fabs(2 * cov) >= 1e-8) {
    const double e = (varx - vary) / (2 * cov);
    th = std::atan(std::sqrt(e * e + 1) - e);
  }
  while (normalise(th - chordangle) > kPi / 4) th -= kPi / 2;
  while (normalise(th - chordangle) < -kPi / 4) th += kPi / 2;
  *theta = th;
}

}  // namespace

void linefit(const zcoord_tag* points, int n, zwindowfit* fit) {
  fit->n = n;
  double mx = 0, my = 0, mxx = 0, mxy = 0, myy = 0;
  for (int i = 0; i < n; ++i) {
    mx += points[i].x, my += points[i].y;
    mxx += double(points[i].x) * points[i].x, mxy += double(points[i].x) * points[i].y;
    myy += double(points[i].y) * points[i].y;
  }
  mx /= n, my /= n, mxx /= n, mxy /= n, myy /= n;
  const vec first = pt(points[0]), last = pt(points[n - 1]);
  const double chord = len(last - first);
  double theta = 0;
  principalaxis(mxx - mx * mx, myy - my * my, mxy - mx * my, std::atan2(last.y - first.y, last.x - first.x), &theta);
  fit->axis = theta;
  const vec c{mx, my}, u{std::cos(theta), std::sin(theta)}, nv{-u.y, u.x};
  double worst = 0;
  for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(dot(pt(points[i]) - c, nv)));
  double err = worst * n;
  if (chord > 0.005) err /= chord;
  fit->line = straight(c + u * dot(first - c, u), c + u * dot(last - c, u));
  fit->lineerror = static_cast<float>(err);
}

void circlefit(const zcoord_tag* points, int n, zwindowfit* fit) {
  fit->arcerror = 1e10f;
  fit->arcwon = false;
  fit->turning = false;
  if (n <= 3) return;
  double mx = 0, my = 0;
  for (int i = 0; i < n; ++i) mx += points[i].x, my += points[i].y;
  mx /= n, my /= n;
  const vec centroid{mx, my};
  const vec first = pt(points[0]), last = pt(points[n - 1]);
  const double chord = len(last - first);
  // The axis of the line fit, which runs first.
  const vec axis{std::cos(fit->axis), std::sin(fit->axis)};
  const vec nv{-axis.y, axis.x};
  double mv2 = 0, mv3 = 0, mu2v = 0, mu2 = 0;
  for (int i = 0; i < n; ++i) {
    const vec d = pt(points[i]) - centroid;
    const double u = dot(d, axis), v = dot(d, nv);
    mv2 += v * v, mv3 += v * v * v, mu2v += u * u * v, mu2 += u * u;
  }
  mv2 /= n, mv3 /= n, mu2v /= n, mu2 /= n;
  if (mv2 * 2 <= 1e-8) return;
  const double c = (mv3 + mu2v) / (2 * mv2);
  double r = std::sqrt(c * c + mv2 + mu2);
  if (!(chord / r > 4.8 / n && chord > 0.005)) return;
  vec centre = centroid + nv * c;
  const bool turning = c < 0;
  // The tilt of the residuals along the arc.
  const double ac = std::atan2(centroid.y - centre.y, centroid.x - centre.x);
  double ms = 0, md = 0, mss = 0, msd = 0, mdd = 0;
  for (int i = 0; i < n; ++i) {
    const vec p = pt(points[i]);
    const double s = r * normalise(std::atan2(p.y - centre.y, p.x - centre.x) - ac);
    const double d = r - len(p - centre);
    ms += s, md += d, mss += s * s, msd += s * d, mdd += d * d;
  }
  ms /= n, md /= n, mss /= n, msd /= n, mdd /= n;
  double phi = 0;
  principalaxis(mss - ms * ms, mdd - md * md, msd - ms * md, 0.0, &phi);
  const double dd = std::fabs(c) / r;
  const double k = dd < 0.9 ? 0.8914 + 0.197 * (0.9 - dd) : 0.8914 - 2.54 * (dd - 0.9);
  r = r * (1 + (1 - dd) * k);
  const vec pivot = centre + nv * (turning ? r : -r);
  const vec rel = centre - pivot;
  centre = pivot + vec{rel.x * std::cos(phi) - rel.y * std::sin(phi), rel.x * std::sin(phi) + rel.y * std::cos(phi)};
  auto measure = [&](vec cen, double rad, zgeomline* arc, double* err) {
    double worst = 0;
    for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(len(pt(points[i]) - cen) - rad));
    *err = worst * n;
    if (chord > 0.005) *err /= chord;
    const double a0 = std::atan2(first.y - cen.y, first.x - cen.x), a1 = std::atan2(last.y - cen.y, last.x - cen.x);
    double sweep = a1 - a0;
    if (turning) {
      while (sweep >= 0) sweep -= 2 * kPi;
    } else {
      while (sweep <= 0) sweep += 2 * kPi;
    }
    *arc = arcfrom(cen + vec{std::cos(a0), std::sin(a0)} * rad, cen + vec{std::cos(a1), std::sin(a1)} * rad, cen, rad,
                   sweep);
  };
  double err = 0;
  zgeomline arc{};
  measure(centre, r, &arc, &err);
  bool won = err < fit->lineerror;
  if (won && n < 15) {
    const double q = 0.6 * (1 - 7.2 * r / ((n - 2) * chord)) + 0.4 * fit->lineerror / (fit->lineerror + err);
    if (q < 0.3) {
      err = 1e10;
      won = false;
    } else {
      const vec mid = midpointof(arc);
      const vec towards = mid - centre;
      const double tl = len(towards);
      if (tl > 0) centre = centre + towards * ((1 - 1 / q) * r / tl);
      r = 0.6 * r / q + 0.4 * len(last - centre);
      measure(centre, r, &arc, &err);
      won = err < fit->lineerror;
    }
  }
  fit->arc = arc;
  fit->arcerror = static_cast<float>(std::min(err, 1e10));
  fit->arcwon = won;
  fit->turning = turning;
}

namespace {

// The run of count points from first around the ring.
std::vector<zcoord_tag> runpoints(const std::vector<zcoord_tag>& ring, int first, int count) {
  std::vector<zcoord_tag> out;
  const int n = static_cast<int>(ring.size());
  for (int k = 0; k < count; ++k) out.push_back(ring[static_cast<size_t>(((first + k) % n + n) % n)]);
  return out;
}

zfitpiece fitrun(const std::vector<zcoord_tag>& run, int first, bool closed, double limit) {
  zwindowfit f{};
  linefit(run.data(), static_cast<int>(run.size()), &f);
  circlefit(run.data(), static_cast<int>(run.size()), &f);
  zfitpiece p{};
  p.first = first;
  p.run = static_cast<int32_t>(run.size());
  p.mark = 14;
  if (f.arcwon) {
    p.g = f.arc;
    if (closed) {
      double allowed = 1.4;
      if (f.arc.radius < 1.83 * kTol) allowed *= std::pow(f.arc.radius / (1.83 * kTol), 2);
      if (f.arc.radius < limit || f.arcerror > allowed) p.mark = 82;
    }
  } else {
    p.g = f.line;
    if (closed && f.lineerror > 1.4) p.mark = 82;
  }
  return p;
}

vec movehalf(vec base, const zgeomline& g) { return base + (footon(g, base) - base) * 0.5; }

}  // namespace

void fitwindows(const std::vector<zcoord_tag>& points, int window, std::vector<zfitpiece>* out) {
  out->clear();
  const int n = static_cast<int>(points.size());
  const int h = std::max(1, window / 2);
  if (n < 2) return;
  const double limit = n < 300 ? (0.4 * std::sqrt(static_cast<double>(n)) + 0.017 * n) * kTol : 12 * kTol;
  const int runs = std::max(1, n / h);
  const int extra = n % h;
  std::vector<zfitpiece> pieces;
  int start = 0;
  int remainder = runs / 2;
  for (int r = 0; r < runs; ++r) {
    remainder += extra;
    int length = window, step = h;
    if (remainder >= runs) {
      remainder -= runs;
      ++length;
      ++step;
    }
    zfitpiece p = fitrun(runpoints(points, start, std::min(length, n)), start, true, limit);
    if (p.g.length >= 0.005f) pieces.push_back(p);
    start += step;
  }
  const int m = static_cast<int>(pieces.size());
  if (m < 3) {
    *out = pieces;
    return;
  }
  // Joints near the middle of each run.
  std::vector<vec> joints(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    const zfitpiece& prev = pieces[static_cast<size_t>((i - 1 + m) % m)];
    const zfitpiece& cur = pieces[static_cast<size_t>(i)];
    const zfitpiece& next = pieces[static_cast<size_t>((i + 1) % m)];
    const bool pm = prev.mark == 82, nm = next.mark == 82;
    vec base = (endof(prev.g) + startof(next.g)) * 0.5;
    if (pm && !nm) base = startof(next.g);
    else if (nm && !pm) base = endof(prev.g);
    if (cur.g.length > kTol && !(cur.mark == 82 && !pm && !nm)) base = movehalf(base, cur.g);
    joints[static_cast<size_t>(i)] = base;
  }
  // Arcs through each three joints, carrying the mark of their run.
  std::vector<zgeomline> arcs;
  std::vector<int16_t> marks;
  std::vector<vec> kept;
  for (int i = 0; i < m; ++i) {
    const zgeomline a = through3(joints[static_cast<size_t>((i - 1 + m) % m)], joints[static_cast<size_t>(i)],
                                 joints[static_cast<size_t>((i + 1) % m)]);
    if (a.length < 0.005f) continue;
    arcs.push_back(a);
    marks.push_back(pieces[static_cast<size_t>(i)].mark);
    kept.push_back(joints[static_cast<size_t>(i)]);
  }
  const int k = static_cast<int>(arcs.size());
  if (k < 2) {
    for (int i = 0; i < k; ++i) out->push_back(zfitpiece{arcs[static_cast<size_t>(i)], marks[static_cast<size_t>(i)], 0, h + 1});
    return;
  }
  auto arriving = [&](int j) {
    const vec p = kept[static_cast<size_t>(j)];
    return tangentat(arcs[static_cast<size_t>((j - 1 + k) % k)], p) * 0.35 + tangentat(arcs[static_cast<size_t>(j)], p) * 0.5 +
           tangentat(arcs[static_cast<size_t>((j + 1) % k)], p) * 0.15;
  };
  auto leaving = [&](int j) {
    const vec p = kept[static_cast<size_t>(j)];
    return tangentat(arcs[static_cast<size_t>((j - 1 + k) % k)], p) * 0.15 + tangentat(arcs[static_cast<size_t>(j)], p) * 0.5 +
           tangentat(arcs[static_cast<size_t>((j + 1) % k)], p) * 0.35;
  };
  for (int i = 0; i < k; ++i) {
    const int j = (i + 1) % k;
    const vec q = kept[static_cast<size_t>(i)], l = kept[static_cast<size_t>(j)];
    const double c = len(l - q);
    if (c < 0.005) continue;
    const vec d = (l - q) * (1.0 / c);
    const vec lv = leaving(i), av = arriving(j);
    const double s1 = len(lv) < 0.005 ? 0.0 : cross(lv, d) / len(lv);
    const double s2 = len(av) < 0.005 ? 0.0 : cross(d, av) / len(av);
    const bool m1 = marks[static_cast<size_t>(i)] == 82, m2 = marks[static_cast<size_t>(j)] == 82;
    const double w = m1 == m2 ? 0.5 : m2 ? 0.1 : 0.9;
    double s = (1 - w) * s2 + w * s1;
    zfitpiece p{};
    p.mark = static_cast<int16_t>(m1 || m2 ? 82 : 14);
    p.first = pieces[static_cast<size_t>(std::min(i, m - 1))].first;
    p.run = h + 1;
    if (std::fabs(s) < 0.01) {
      p.g = straight(q, l);
    } else {
      s = std::clamp(s, -1.0, 1.0);
      const double radius = c / (2 * s);
      const vec mid = (q + l) * 0.5, left{-d.y, d.x};
      const vec centre = mid + left * (radius * std::sqrt(std::max(0.0, 1 - s * s)));
      p.g = arcfrom(q, l, centre, std::fabs(radius), 2 * std::asin(s));
    }
    out->push_back(p);
  }
}

namespace {

// Open-mode fit of the points from a to b (around the ring) between two end
// points: straight items from joint to joint.
std::vector<zfitpiece> fitopen(const std::vector<zcoord_tag>& ring, int first, int count, vec e0, vec e1) {
  const int window = 5, h = 2;
  std::vector<zfitpiece> out;
  const int runs = (count - h - 1) / h;
  if (runs < 1) {
    out.push_back(zfitpiece{straight(e0, e1), 14, first, count});
    return out;
  }
  std::vector<zfitpiece> items;
  for (int r = 0; r < runs; ++r) items.push_back(fitrun(runpoints(ring, first + r * h, window), first + r * h, false, 0));
  std::vector<vec> joints{e0};
  for (int j = 0; j < runs; ++j) {
    vec base;
    if (runs == 1) base = (e0 + e1) * 0.5;
    else if (j == 0) base = startof(items[1].g);
    else if (j == runs - 1) base = endof(items[static_cast<size_t>(runs - 2)].g);
    else base = (endof(items[static_cast<size_t>(j - 1)].g) + startof(items[static_cast<size_t>(j + 1)].g)) * 0.5;
    const bool ends = j == 0 || j == runs - 1;
    if (ends || items[static_cast<size_t>(j)].g.length > kTol) base = movehalf(base, items[static_cast<size_t>(j)].g);
    joints.push_back(base);
  }
  joints.push_back(e1);
  for (size_t j = 0; j + 1 < joints.size(); ++j) {
    if (len(joints[j + 1] - joints[j]) < 0.005) continue;
    out.push_back(zfitpiece{straight(joints[j], joints[j + 1]), 14, first, count});
  }
  return out;
}

void refitmarked(const std::vector<zcoord_tag>& ring, std::vector<zfitpiece>* pieces) {
  std::vector<zfitpiece> out;
  const int m = static_cast<int>(pieces->size());
  for (int i = 0; i < m; ++i) {
    const zfitpiece& p = (*pieces)[static_cast<size_t>(i)];
    if (p.mark != 82) {
      out.push_back(p);
      continue;
    }
    const vec e0 = endof((*pieces)[static_cast<size_t>((i - 1 + m) % m)].g);
    const vec e1 = startof((*pieces)[static_cast<size_t>((i + 1) % m)].g);
    for (const zfitpiece& q : fitopen(ring, p.first, p.run + 1, e0, e1)) out.push_back(q);
  }
  *pieces = out;
}

// Where two items meet near the end of the first: how far each would be
// lengthened (positive) or shortened (negative); false without a meeting.
bool meetnearjoint(const zgeomline& a, const zgeomline& b, vec* at, double* growa, double* growb) {
  const vec j = endof(a);
  std::vector<vec> found;
  auto lineline = [&](vec p, vec d, vec q, vec e) {
    const double den = cross(d, e);
    if (std::fabs(den) < 1e-12) return;
    found.push_back(p + d * (cross(q - p, e) / den));
  };
  auto linecircle = [&](vec p, vec d, vec c, double r) {
    const double dl = len(d);
    if (dl <= 0) return;
    const vec u = d * (1.0 / dl);
    const double t0 = dot(c - p, u);
    const vec foot = p + u * t0;
    const double h2 = r * r - dot(c - foot, c - foot);
    if (h2 < -0.005 * 0.005) return;
    const double hh = std::sqrt(std::max(0.0, h2));
    found.push_back(foot + u * hh);
    found.push_back(foot - u * hh);
  };
  if (!isarc(a) && !isarc(b)) {
    lineline(startof(a), endof(a) - startof(a), startof(b), endof(b) - startof(b));
  } else if (!isarc(a)) {
    linecircle(startof(a), endof(a) - startof(a), centreof(b), b.radius);
  } else if (!isarc(b)) {
    linecircle(startof(b), endof(b) - startof(b), centreof(a), a.radius);
  } else {
    const vec c1 = centreof(a), c2 = centreof(b);
    const double d = len(c2 - c1);
    if (d > 0 && d <= a.radius + b.radius + 0.005 && d >= std::fabs(a.radius - b.radius) - 0.005) {
      const double x = (d * d + a.radius * a.radius - b.radius * b.radius) / (2 * d);
      const double y = std::sqrt(std::max(0.0, double(a.radius) * a.radius - x * x));
      const vec u = (c2 - c1) * (1.0 / d), nv{-u.y, u.x};
      found.push_back(c1 + u * x + nv * y);
      found.push_back(c1 + u * x - nv * y);
    }
  }
  if (found.empty()) return false;
  vec best = found[0];
  for (const vec& f : found)
    if (len(f - j) < len(best - j)) best = f;
  *at = best;
  *growa = posalong(a, best) - a.length;
  *growb = -posalong(b, best);
  return true;
}

void joinitems(zgeomline* a, zgeomline* b) {
  vec at{};
  double ga = 0, gb = 0;
  const double t = kTol;
  if (meetnearjoint(*a, *b, &at, &ga, &gb) && ga < 3.5 * t && gb < 3.5 * t && ga > -1.56 * t && gb > -1.56 * t &&
      -ga < a->length / 4 && -gb < b->length / 4) {
    setend(a, 1, at);
    setend(b, 2, at);
    return;
  }
  const double wa = std::min<double>(a->length, 16 * t), wb = std::min<double>(b->length, 16 * t);
  const vec joint = wa + wb > 0 ? (endof(*a) * wa + startof(*b) * wb) * (1.0 / (wa + wb)) : endof(*a);
  const vec ma = a->length < 0.005f ? endof(*a) : midpointof(*a);
  const vec mb = b->length < 0.005f ? startof(*b) : midpointof(*b);
  *a = straightenflat(through3(startof(*a), ma, joint), 0.1);
  *b = straightenflat(through3(joint, mb, endof(*b)), 0.1);
}

void joinends(std::vector<zfitpiece>* pieces) {
  const size_t m = pieces->size();
  for (size_t i = 0; i < m && m > 1; ++i) {
    zfitpiece& a = (*pieces)[i];
    zfitpiece& b = (*pieces)[(i + 1) % m];
    if (len(startof(b.g) - endof(a.g)) > 0.005) joinitems(&a.g, &b.g);
  }
}

void droptiny(std::vector<zfitpiece>* pieces) {
  pieces->erase(std::remove_if(pieces->begin(), pieces->end(), [](const zfitpiece& p) { return p.g.length < 0.005f; }),
                pieces->end());
}

int mergemarked(std::vector<zfitpiece>* pieces, bool lenient) {
  int count = 0;
  const double t = kTol;
  for (size_t k = 0; k + 1 < pieces->size();) {
    std::vector<zfitpiece>& p = *pieces;
    const size_t m = p.size();
    bool firstmarked = p[k].mark == 82, secondmarked = p[k + 1].mark == 82;
    if (p[k].g.length < 0.005f) firstmarked = true, secondmarked = false;
    else if (p[k + 1].g.length < 0.005f) secondmarked = true, firstmarked = false;
    if (firstmarked == secondmarked) {
      ++k;
      continue;
    }
    const size_t mi = firstmarked ? k : k + 1, ui = firstmarked ? k + 1 : k;
    const zgeomline& marked = p[mi].g;
    const zgeomline& unmarked = p[ui].g;
    const double rho = unmarked.length > 0 ? marked.length / unmarked.length : 1e10;
    const vec far = firstmarked ? startof(marked) : endof(marked);
    const vec foot = footon(unmarked, far);
    const double dist = len(far - foot);
    const double along = firstmarked ? posalong(unmarked, foot) : unmarked.length - posalong(unmarked, foot);
    if (!(rho < 0.002 || std::fabs(along) <= 0.12 * t) || dist >= 1.2 * t) {
      ++k;
      continue;
    }
    const size_t bi = firstmarked ? (k == 0 ? m - 1 : k - 1) : (k + 2 >= m ? 0 : k + 2);
    if (bi == mi || bi == ui) {
      ++k;
      continue;
    }
    if (!firstmarked) {
      const vec shared = endof(unmarked);
      const double nd = distto(p[bi].g, shared);
      if (!(nd >= dist || std::fabs(posalong(p[bi].g, shared)) <= 0.12 * t)) {
        ++k;
        continue;
      }
    }
    const vec v = (far - foot) * rho;
    const vec other = firstmarked ? endof(unmarked) : startof(unmarked);
    const vec mid = midpointof(unmarked) + v * 0.25;
    zgeomline arc = firstmarked ? through3(foot + v, mid, other) : through3(other, mid, foot + v);
    if (arc.radius > 0 && arc.radius < 11 * t) {
      ++k;
      continue;
    }
    arc = straightenflat(arc, 0.6);
    zgeomline beyond = p[bi].g;
    const vec before = firstmarked ? endof(beyond) : startof(beyond);
    if (firstmarked) joinitems(&beyond, &arc);
    else joinitems(&arc, &beyond);
    const vec joint = firstmarked ? startof(arc) : endof(arc);
    if (!lenient && len(joint - before) > 0.5 * t) {
      ++k;
      continue;
    }
    p[k].g = arc;
    p[k].mark = 14;
    if (!(lenient && p[bi].mark == 82)) p[bi].g = beyond;
    p.erase(p.begin() + static_cast<long>(k + 1));
    ++count;
    ++k;
  }
  return count;
}

zitem* piecestoitems(const std::vector<zfitpiece>& pieces, int16_t mark14) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zfitpiece& p : pieces) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* l = asline(item);
    l->geom = p.g;
    l->typecode = mark14 != 0 ? mark14 : p.mark;
    l->pointage = 0;
    appenditemtail(item, &head, &tail);
  }
  return head;
}

std::vector<zfitpiece> itemstopieces(const zitem* items) {
  std::vector<zfitpiece> out;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) out.push_back(zfitpiece{asline(i)->geom, asline(i)->typecode, 0, 0});
  return out;
}

// The merge pass of the simplification over pieces; false when it failed.
bool mergepieces(std::vector<zfitpiece>* pieces, float threshold, int16_t* merges) {
  zfitrec rec{};
  initfitrec(&rec);
  rec.pixel = kTol;
  rec.items = piecestoitems(*pieces, 0);
  fitpass(true, threshold, &rec, merges);
  const bool ok = msgok();
  if (ok) *pieces = itemstopieces(rec.items);
  idelitemlist_impl(&rec.items);
  return ok;
}

// The fit of one outline in world coordinates appended to the result.
void fitoutline(const zimageitem* image, const std::vector<zcoord_tag>& ring, float gap, float rotate,
                zitem** headtail) {
  std::vector<zfitpiece> pieces;
  int window = 0;
  bool refitted = false;
  fitoutlinepieces(ring, &pieces, &window, &refitted);
  int16_t merges = 0;
  if (!mergepieces(&pieces, 0.5f * kTol, &merges)) return;
  if (ring.size() > 50) {
    mergemarked(&pieces, false);
    droptiny(&pieces);
    if (!mergepieces(&pieces, 0.5f * kTol, &merges)) return;
    if (merges > 3 && !mergepieces(&pieces, 0.7f * kTol, &merges)) return;
  }
  zitem* items = piecestoitems(pieces, 14);
  pixeltoworld(image, static_cast<float>(image->xres), rotate, items);
  if (gap > 0.0f) {
    zfitrec rec{};
    initfitrec(&rec);
    rec.items = items;
    simplifylist(gap, &rec);
    items = rec.items;
  }
  if (!msgok()) {
    idelitemlist_impl(&items);
    return;
  }
  for (zitem* i = items; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    appenditemtail(i, &headtail[0], &headtail[1]);
    i = next;
  }
}

double ringarea(const std::vector<zcoord_tag>& ring) {
  double a = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const zcoord_tag& p = ring[i];
    const zcoord_tag& q = ring[(i + 1) % ring.size()];
    a += double(p.x) * q.y - double(q.x) * p.y;
  }
  return std::fabs(a) / 2;
}

}  // namespace

void fitoutlinepieces(const std::vector<zcoord_tag>& points, std::vector<zfitpiece>* out, int* window,
                      bool* refitted) {
  const bool longer = points.size() > 50;
  *window = longer ? 13 : 5;
  *refitted = false;
  fitwindows(points, *window, out);
  if (longer) {
    refitmarked(points, out);
    mergemarked(out, true);
    *refitted = true;
  }
  joinends(out);
  droptiny(out);
}

// ---- thresholds

namespace {

int pixelvalue(const uint8_t* row, int32_t x, int bits, int colour) {
  if (bits != 24) return row[x];
  const int r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
  switch (colour) {
    case 0: return r + g + b;
    case 1: return r;
    case 2: return g;
    case 3: return b;
    case 4: return g + b;
    case 5: return r + b;
    case 6: return r + g;
    default: return r;
  }
}

}  // namespace

int autothreshold(const zimageitem* image, int32_t width, int32_t height, int bytesperpixel, int colour) {
  std::vector<uint8_t> row(static_cast<size_t>(std::max(1, width)) * 3);
  int lo = INT32_MAX, hi = -1;
  const int bits = bytesperpixel == 3 ? 24 : 8;
  for (int32_t r = 0; r < height; ++r) {
    if (!getimagerowpixels(image, r, row.data())) continue;
    for (int32_t x = 0; x < width; ++x) {
      const int v = pixelvalue(row.data(), x, bits, colour);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  return hi < 0 ? 0 : (lo + hi) / 2;
}

int thresholdof(const zimageitem* image, int colour, float level) {
  const int bits = imagebits(image);
  if (level <= 0.0f) return autothreshold(image, image->width, image->height, bits == 24 ? 3 : 1, colour);
  switch (bits) {
    case 24: return static_cast<int>(level * (colour == 0 ? 765.0f : colour <= 3 ? 255.0f : 510.0f) / 100.0f);
    case 8: return static_cast<int>(level * 255.0f / 100.0f);
    case 4: return static_cast<int>(level * 15.0f / 100.0f);
    case 2: return static_cast<int>(level * 3.0f / 100.0f);
    default: return 0;
  }
}

zimageitem* thresholdimage(const zimageitem* image, int colour, float level) {
  if (image == nullptr || image->pixels == nullptr) return nullptr;
  const int t = thresholdof(image, colour, level);
  zimageitem* out = newimage(image->width, image->height, 1, image->xres, 2);
  if (out == nullptr) return nullptr;
  out->yres = image->yres;
  out->corners[0] = image->corners[0];
  out->corners[1] = image->corners[1];
  out->corners[2] = image->corners[2];
  out->corners[3] = image->corners[3];
  const int bits = imagebits(image) == 24 ? 24 : 8;
  std::vector<uint8_t> row(static_cast<size_t>(image->width) * 3);
  std::vector<uint8_t> bitsrow(static_cast<size_t>(image->width));
  for (int32_t r = 0; r < image->height; ++r) {
    if (!getimagerowpixels(image, r, row.data())) continue;
    for (int32_t x = 0; x < image->width; ++x) bitsrow[static_cast<size_t>(x)] = pixelvalue(row.data(), x, bits, colour) > t;
    putimagerowpixels(out, r, bitsrow.data());
  }
  return out;
}

// ---- placing

ztransform_tag setimagetransform(const zimageitem* image) {
  const zcoord_tag p0 = image->corners[0], p2 = image->corners[2], p3 = image->corners[3];
  const float w = image->xres > 0 ? image->width * 25.4f / image->xres : 1.0f;
  const float h = image->yres > 0 ? image->height * 25.4f / image->yres : 1.0f;
  return ztransform_tag{p2.x, p2.y, (p3.x - p2.x) / w, (p2.x - p0.x) / h, (p3.y - p2.y) / w, (p2.y - p0.y) / h};
}

void pixeltoworld(const zimageitem* image, float resolution, float rotate, zitem* items) {
  const float s = resolution > 0.0f ? 25.4f / resolution : 1.0f;
  ztransform_tag scale{0, 0, s, 0, 0, s};
  ztransform_tag turn{0, 0, 1, 0, 0, 1};
  if (rotate != 0.0f) rottransdeg(rotate, &turn);
  ztransform_tag a, b;
  iaddtrans_impl(scale, turn, &a);
  const ztransform_tag place = setimagetransform(image);
  iaddtrans_impl(a, place, &b);
  for (zitem* i = items; i != nullptr; i = i->next) itranspitem_impl(&b, i);
}

void outlinelimits(float resolution, float size, int* points, float* area) {
  *points = size <= 0.0f ? 0 : std::max(12, static_cast<int>(std::lround(resolution * size / 25.4f)));
  *area = (*points / 8.0f) * (*points / 8.0f);
}

zitem* keepoutlines(const std::vector<std::vector<zcoord_tag>>& outlines, const zimageitem* bitimage, int arcs,
                    float gap, float size, float rotate) {
  int m = 0;
  float minarea = 0;
  outlinelimits(static_cast<float>(bitimage->xres), size, &m, &minarea);
  zitem* headtail[2] = {nullptr, nullptr};
  for (const std::vector<zcoord_tag>& outline : outlines) {
    if (outline.empty() || !msgok()) continue;
    // Closed by a step from the last point back to the first.
    std::vector<zcoord_tag> ring;
    if (arcs != 0) {
      for (size_t i = 0; i < outline.size(); ++i) {
        const zcoord_tag a = outline[i], b = outline[(i + 1) % outline.size()];
        const int n = static_cast<int>(std::lround(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y))));
        for (int k = 0; k < std::max(n, 1); ++k)
          ring.push_back(zcoord_tag{a.x + (b.x - a.x) * k / std::max(n, 1), a.y + (b.y - a.y) * k / std::max(n, 1)});
      }
    } else {
      ring = outline;
    }
    if (static_cast<int>(ring.size()) < m || ringarea(outline) < minarea) continue;
    if (arcs != 0) {
      fitoutline(bitimage, ring, gap, rotate, headtail);
      continue;
    }
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t i = 0; i < ring.size(); ++i) {
      const zcoord_tag a = ring[i], b = ring[(i + 1) % ring.size()];
      zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
      l->itemnum = static_cast<uint16_t>(std::min<size_t>(i + 1, 30000));
      l->typecode = 14;
      l->pointage = 0;
      appenditemtail(l, &head, &tail);
    }
    pixeltoworld(bitimage, static_cast<float>(bitimage->xres), rotate, head);
    for (zitem* i = head; i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      appenditemtail(i, &headtail[0], &headtail[1]);
      i = next;
    }
  }
  return headtail[0];
}

zitem* vectoriseimage(zimageitem* image, int colour, float level, int arcs, float gap, float size, float rotate) {
  if (image == nullptr) return nullptr;
  decodeimagedata(image);
  zimageitem* bits = thresholdimage(image, colour, level);
  if (bits == nullptr) return nullptr;
  zitem* result = nullptr;
  zitem* tail = nullptr;
  resettracer();
  for (;;) {
    std::vector<zitem*> chains;
    traceoutlines(bits, &chains);
    if (!msgok() || chains.empty()) {
      for (zitem*& c : chains) idelitemlist_impl(&c);
      break;
    }
    std::vector<std::vector<zcoord_tag>> outlines;
    for (zitem*& c : chains) {
      std::vector<zcoord_tag> pts;
      for (const zitem* i = c; i != nullptr; i = i->next)
        if (i->type == ITEM_LINE) pts.push_back(zcoord_tag{asline(i)->geom.startx, asline(i)->geom.starty});
      outlines.push_back(pts);
      idelitemlist_impl(&c);
    }
    zitem* found = keepoutlines(outlines, bits, arcs, gap, size, rotate);
    for (zitem* i = found; i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      appenditemtail(i, &result, &tail);
      i = next;
    }
    if (!msgok()) break;
  }
  freetracer();
  destroyimageitem(&bits);
  return result;
}

bool vectorisearcs(bool arcgiven, bool gapgiven, float gap) { return gapgiven ? gap > 0.1f : arcgiven; }

zitem* ivectoriseimage2_impl(zdoc_tag* doc, zimageitem* image, int colour, float level, int arcs, float gap,
                             float size) {
  // The export sets the document current; a caller inside a command keeps
  // its own document and view.
  (void)doc;
  return vectoriseimage(image, colour, level, arcs, gap, size, 0.0f);
}
