// Everything here works on polylines: the profile and the sections are
// flattened once, finely enough for the body's tolerance, so that scaling a
// section in x (which turns arcs into ellipses) stays exact.
#include "3d/render/loftedbody.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSame = 0.005;
constexpr double kAxisSame = 0.015;  // axis crossings closer than this in y are one
constexpr double kChain = 0.02;
constexpr int kMaxCrossings = 10;
constexpr double kPi = 3.14159265358979323846;

struct pt {
  double x = 0, y = 0;
  bool corner = false;  // where a drawn item starts: kept whatever the tolerance
};
using poly = std::vector<pt>;

double dist(pt a, pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool finiteline(const zgeomline& g) {
  return std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy) &&
         (g.radius < 0 || (std::isfinite(g.radius) && std::isfinite(g.sweep) && std::isfinite(g.centrex) &&
                           std::isfinite(g.centrey)));
}

// The item's points from start to end (the end excluded), arcs in chords
// whose sagitta stays within the tolerance.
void flatten(const zgeomline& g, double tol, poly* out) {
  const pt s{g.startx, g.starty, true};
  if (g.radius < 0 || std::fabs(g.sweep) < 1e-6 || !(g.radius > 1e-6)) {
    out->push_back(s);
    return;
  }
  const double r = g.radius;
  const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  double sweep = g.sweep;
  // Take the sweep's sense from where the arc actually ends.
  const pt e1{g.centrex + r * std::cos(a0 + sweep), g.centrey + r * std::sin(a0 + sweep)};
  const pt e2{g.centrex + r * std::cos(a0 - sweep), g.centrey + r * std::sin(a0 - sweep)};
  const pt e{g.endx, g.endy};
  if (dist(e2, e) < dist(e1, e)) sweep = -sweep;
  const double t = std::clamp(tol / r, 1e-6, 1.0);
  const double step = 2 * std::acos(1 - t);
  const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / step)), 1, 4096);
  for (int k = 0; k < n; ++k) {
    const double a = a0 + sweep * k / n;
    out->push_back({g.centrex + r * std::cos(a), g.centrey + r * std::sin(a), k == 0});
  }
}

// The items chained end to start into one closed outline (items turned
// round where needed); false when they do not close.
bool closedoutline(const std::vector<zgeomline>& items, double tol, poly* out) {
  std::vector<zgeomline> left;
  for (const zgeomline& g : items)
    if (finiteline(g)) left.push_back(g);
  if (left.empty()) return false;
  auto reversed = [](zgeomline g) {
    std::swap(g.startx, g.endx);
    std::swap(g.starty, g.endy);
    g.sweep = -g.sweep;
    return g;
  };
  std::vector<zgeomline> chain = {left.front()};
  left.erase(left.begin());
  while (!left.empty()) {
    const pt end{chain.back().endx, chain.back().endy};
    size_t best = 0;
    bool flip = false;
    double bestd = 1e30;
    for (size_t i = 0; i < left.size(); ++i) {
      const double ds = dist(end, {left[i].startx, left[i].starty});
      const double de = dist(end, {left[i].endx, left[i].endy});
      if (ds < bestd) bestd = ds, best = i, flip = false;
      if (de < bestd) bestd = de, best = i, flip = true;
    }
    if (bestd > kChain) return false;
    chain.push_back(flip ? reversed(left[best]) : left[best]);
    left.erase(left.begin() + static_cast<long>(best));
  }
  if (dist({chain.back().endx, chain.back().endy}, {chain.front().startx, chain.front().starty}) > kChain)
    return false;
  out->clear();
  for (const zgeomline& g : chain) flatten(g, tol, out);
  // Points that fall together would give zero-length pieces.
  poly clean;
  for (const pt& p : *out)
    if (clean.empty() || dist(clean.back(), p) > 1e-7) clean.push_back(p);
  while (clean.size() > 1 && dist(clean.back(), clean.front()) <= 1e-7) clean.pop_back();
  *out = clean;
  return out->size() >= 2;
}

struct extent {
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
};

extent extentof(const poly& p) {
  extent e;
  for (const pt& q : p) {
    e.x0 = std::min(e.x0, q.x), e.x1 = std::max(e.x1, q.x);
    e.y0 = std::min(e.y0, q.y), e.y1 = std::max(e.y1, q.y);
  }
  return e;
}

// The x of every crossing of the closed outline with the line y = h, sorted,
// those closer than 0.005 counted once, at most ten.
std::vector<double> crossings(const poly& c, double h) {
  std::vector<double> xs;
  const size_t n = c.size();
  for (size_t i = 0; i < n; ++i) {
    const pt a = c[i], b = c[(i + 1) % n];
    const double da = a.y - h, db = b.y - h;
    if (std::fabs(da) <= 1e-6) {
      xs.push_back(a.x);
    } else if ((da < 0 && db > 1e-6) || (da > 0 && db < -1e-6)) {
      xs.push_back(a.x + (b.x - a.x) * da / (da - db));
    }
  }
  std::sort(xs.begin(), xs.end());
  std::vector<double> out;
  for (double x : xs)
    if (out.empty() || x - out.back() >= kSame) out.push_back(x);
  if (out.size() > kMaxCrossings) out.resize(kMaxCrossings);
  return out;
}

double polylength(const poly& p) {
  double l = 0;
  for (size_t i = 1; i < p.size(); ++i) l += dist(p[i - 1], p[i]);
  return l;
}

double closedlength(const poly& p) {
  return p.size() < 2 ? 0 : polylength(p) + dist(p.back(), p.front());
}

// The position along an open polyline nearest the point.
double positionof(const poly& half, pt q) {
  double best = 1e30, bestpos = 0, walked = 0;
  for (size_t i = 1; i < half.size(); ++i) {
    const pt a = half[i - 1], b = half[i];
    const double l = dist(a, b);
    double t = 0;
    if (l > 0) t = std::clamp(((q.x - a.x) * (b.x - a.x) + (q.y - a.y) * (b.y - a.y)) / (l * l), 0.0, 1.0);
    const double d = dist(q, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    if (d < best) best = d, bestpos = walked + t * l;
    walked += l;
  }
  return bestpos;
}

// A section being fitted: its contour in plan and where it sits.
struct node {
  poly contour;
  double height = 0;  // in the profile's own coordinates until the end
  double leftpos = 0, rightpos = 0;
};

double widthat(const poly& c, double y) {
  const std::vector<double> xs = crossings(c, y);
  return xs.size() < 2 ? 0 : xs.back() - xs.front();
}

double width(const poly& c) {
  const extent e = extentof(c);
  return widthat(c, 0.5 * (e.y0 + e.y1));
}

// The contour scaled in x by k about its centre m, which moves to (cx, 0).
poly scaledby(const poly& c, double k, pt m, double cx) {
  poly out;
  out.reserve(c.size());
  for (const pt& p : c) out.push_back({cx + (p.x - m.x) * k, p.y - m.y, p.corner});
  return out;
}

// The contour scaled to width w, in x alone or alike in both directions,
// and centred on (cx, 0).
poly scaled(const poly& c, double w, double cx, bool alike = false) {
  const extent e = extentof(c);
  const double mx = 0.5 * (e.x0 + e.x1), my = 0.5 * (e.y0 + e.y1);
  const double sw = width(c);
  const double k = sw > 1e-9 ? w / sw : 0;
  poly out;
  out.reserve(c.size());
  for (const pt& p : c) out.push_back({cx + (p.x - mx) * k, (p.y - my) * (alike ? k : 1), p.corner});
  return out;
}

// n points equally spaced along the closed contour, from its point of
// largest x (so that two contours resampled alike correspond).
poly resampled(const poly& c, int n) {
  size_t s = 0;
  for (size_t i = 1; i < c.size(); ++i)
    if (c[i].x > c[s].x + 1e-9 || (std::fabs(c[i].x - c[s].x) <= 1e-9 && std::fabs(c[i].y) < std::fabs(c[s].y))) s = i;
  poly r(c.size());
  for (size_t i = 0; i < c.size(); ++i) r[i] = c[(s + i) % c.size()];
  const double total = closedlength(r);
  poly out;
  if (!(total > 0)) return poly(static_cast<size_t>(n), r.front());
  size_t seg = 0;
  double segstart = 0;
  for (int k = 0; k < n; ++k) {
    const double want = total * k / n;
    while (true) {
      const pt a = r[seg], b = r[(seg + 1) % r.size()];
      const double l = dist(a, b);
      if (want <= segstart + l || seg + 1 == r.size()) {
        const double t = l > 0 ? std::clamp((want - segstart) / l, 0.0, 1.0) : 0;
        out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        break;
      }
      segstart += l;
      ++seg;
    }
  }
  return out;
}

// The closed contour with the points dropped that lie within the tolerance
// of the straight piece that replaces them: the curves come out in chords,
// while the ends of the drawn items (a small notch or chamfer) all stay.
void simplifyclosed(poly* c, double tol) {
  const size_t n = c->size();
  if (n < 4 || !(tol > 0)) return;
  const poly& p = *c;
  size_t far = 0;
  for (size_t i = 1; i < n; ++i)
    if (dist(p[i], p[0]) > dist(p[far], p[0])) far = i;
  if (far == 0) return;
  std::vector<char> keep(n, 0);
  keep[0] = keep[far] = 1;
  for (size_t i = 0; i < n; ++i)
    if (p[i].corner) keep[i] = 1;
  // Stretches from one kept point to the next (the last one back to 0).
  std::vector<std::pair<size_t, size_t>> todo;
  for (size_t i = 0, from = 0; i <= n; ++i)
    if (i == n || (i > 0 && keep[i] != 0)) todo.push_back({from, i}), from = i;
  while (!todo.empty()) {
    const auto [a, b] = todo.back();
    todo.pop_back();
    const pt pa = p[a], pb = p[b % n];
    const double l = dist(pa, pb);
    double worst = -1;
    size_t at = a;
    for (size_t i = a + 1; i < b; ++i) {
      const double d = l > 1e-12 ? std::fabs((pb.x - pa.x) * (p[i].y - pa.y) - (pb.y - pa.y) * (p[i].x - pa.x)) / l
                                 : dist(p[i], pa);
      if (d > worst) worst = d, at = i;
    }
    if (at == a || worst <= tol) continue;
    keep[at] = 1;
    todo.push_back({a, at});
    todo.push_back({at, b});
  }
  poly out;
  for (size_t i = 0; i < n; ++i)
    if (keep[i] != 0) out.push_back(p[i]);
  c->swap(out);
}

double signedarea(const poly& c) {
  double a = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const pt p = c[i], q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return 0.5 * a;
}

int blendcount(const poly& a, const poly& b) {
  return static_cast<int>(std::clamp<size_t>(std::max(a.size(), b.size()) * 2, 16, 4096));
}

bool sameshape(const poly& a, const poly& b) {
  const poly as = scaled(a, width(b), 0), bs = scaled(b, width(b), 0);
  const int n = blendcount(as, bs);
  const poly ra = resampled(as, n), rb = resampled(bs, n);
  for (int k = 0; k < n; ++k)
    if (dist(ra[k], rb[k]) > 2 * kSame) return false;
  return true;
}

poly blended(const poly& a, const poly& b, double f, double w, double cx) {
  const int n = blendcount(a, b);
  const poly ra = resampled(scaled(a, width(a), 0), n), rb = resampled(scaled(b, width(b), 0), n);
  poly out(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) out[k] = {(1 - f) * ra[k].x + f * rb[k].x, (1 - f) * ra[k].y + f * rb[k].y};
  return scaled(out, w, cx, true);
}

struct profile {
  poly outline, left, right;  // halves from the lower axis point to the upper
  extent ext;
};

// The intermediate contour at the profile point p of the left half, between
// the sections a (below) and b (above); false when the point makes none.
bool intermediate(const profile& pr, pt p, double pos, const node& a, const node& b, node* out) {
  const std::vector<double> xs = crossings(pr.outline, p.y);
  if (xs.size() < 2) return false;
  if (xs.size() % 2 == 1 && std::fabs(xs[xs.size() / 2]) > kSame) return false;
  size_t near = 0;
  for (size_t i = 1; i < xs.size(); ++i)
    if (std::fabs(xs[i] - p.x) < std::fabs(xs[near] - p.x)) near = i;
  double partner = xs[xs.size() - 1 - near];
  if (std::fabs(xs[near] - p.x) >= 2 * kSame) {
    if (std::fabs(p.x) > kSame) return false;
    partner = p.x;
  }
  const double w = std::fabs(partner - p.x), cx = 0.5 * (partner + p.x);
  out->height = p.y;
  out->leftpos = pos;
  out->rightpos = positionof(pr.right, {std::max(partner, p.x), p.y});
  if (w <= kSame) {
    out->contour.clear();  // the body closes at the axis here
    return true;
  }
  const double wa = width(a.contour), wb = width(b.contour);
  const bool ma = std::fabs(w - wa) <= kSame, mb = std::fabs(w - wb) <= kSame;
  const poly* pick = nullptr;
  if (ma && mb) {
    if (sameshape(a.contour, b.contour)) {
      pick = wa >= wb ? &a.contour : &b.contour;
    } else {
      const double span = b.leftpos - a.leftpos;
      out->contour = blended(a.contour, b.contour, span > 0 ? (pos - a.leftpos) / span : 0, w, cx);
      return true;
    }
  } else if (ma) {
    pick = &a.contour;
  } else if (mb) {
    pick = &b.contour;
  } else if (w > wa && w >= wb) {
    pick = wa > wb ? &a.contour : &b.contour;
  } else if (w <= wa && w <= wb) {
    pick = wa < wb ? &a.contour : &b.contour;
  } else if (sameshape(a.contour, b.contour)) {
    pick = wa >= wb ? &a.contour : &b.contour;
  } else {
    out->contour = blended(a.contour, b.contour, (w - wa) / (wb - wa), w, cx);
    return true;
  }
  // Alike in both directions: a round section must stay round up a neck.
  out->contour = scaled(*pick, w, cx, true);
  return true;
}

zgeomline straight(pt a, pt b) {
  zgeomline g{};
  g.radius = -1;
  g.startx = static_cast<float>(a.x), g.starty = static_cast<float>(a.y);
  g.endx = static_cast<float>(b.x), g.endy = static_cast<float>(b.y);
  g.length = static_cast<float>(dist(a, b));
  return g;
}

zgeomline mirrored(zgeomline g) {
  g.startx = -g.startx, g.endx = -g.endx, g.centrex = -g.centrex;
  g.sweep = -g.sweep;
  return g;
}

bool inside(const poly& c, pt q) {
  bool in = false;
  for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
    if ((c[i].y > q.y) != (c[j].y > q.y) && q.x < c[j].x + (c[i].x - c[j].x) * (q.y - c[j].y) / (c[i].y - c[j].y))
      in = !in;
  }
  if (in) return true;
  for (size_t i = 0; i < c.size(); ++i) {
    const pt a = c[i], b = c[(i + 1) % c.size()];
    const double l = dist(a, b);
    const double t = l > 0 ? std::clamp(((q.x - a.x) * (b.x - a.x) + (q.y - a.y) * (b.y - a.y)) / (l * l), 0.0, 1.0) : 0;
    if (dist(q, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}) <= kSame) return true;
  }
  return false;
}

}  // namespace

int makeloftedbody(const std::vector<zgeomline>& drawnprofile, const std::vector<std::vector<zgeomline>>& drawnsections,
                   const std::vector<zgeomline>& drawnmarkers, int16_t side, float resolution, uint32_t colour,
                   zloftmodel* model, std::vector<zgeomline>* erroritems) {
  *model = zloftmodel{};
  if (!(resolution >= 0)) resolution = 0.5f;
  // Drawn from side 0 the body is seen from behind: everything is turned
  // over together, so that the markers stay on their sections.
  std::vector<zgeomline> profileitems = drawnprofile, markers = drawnmarkers;
  std::vector<std::vector<zgeomline>> sections = drawnsections;
  if (side <= 0) {
    for (zgeomline& g : markers) g = mirrored(g);
    for (zgeomline& g : profileitems) g = mirrored(g);
    for (std::vector<zgeomline>& items : sections)
      for (zgeomline& g : items) g = mirrored(g);
  }
  profile pr;
  if (!closedoutline(profileitems, 1e-4, &pr.outline)) return LOFT_PROFILEAXIS;
  pr.ext = extentof(pr.outline);
  const double pw = pr.ext.x1 - pr.ext.x0, ph = pr.ext.y1 - pr.ext.y0;
  const double tol = std::exp(-3.0 * resolution) * 0.04 * (pw + ph);
  // The finest the contours are ever cut, whatever the profile's slope.
  const double fine = std::max(tol / (3 * std::sqrt(3.0) + 1), 1e-5);

  // Cut the profile at the axis.
  if (!(pr.ext.x0 < -kSame && pr.ext.x1 > kSame)) return LOFT_PROFILEAXIS;
  struct cut {
    size_t after;  // the crossing lies on the piece from this point
    pt p;
  };
  std::vector<cut> cuts;
  const size_t n = pr.outline.size();
  for (size_t i = 0; i < n; ++i) {
    const pt a = pr.outline[i], b = pr.outline[(i + 1) % n];
    pt q;
    if (a.x == 0) {
      q = a;
    } else if ((a.x < 0 && b.x > 0) || (a.x > 0 && b.x < 0)) {
      q = {0, a.y + (b.y - a.y) * a.x / (a.x - b.x)};
    } else {
      continue;
    }
    bool seen = false;
    for (const cut& c : cuts) seen = seen || std::fabs(c.p.y - q.y) < kAxisSame;
    if (!seen) cuts.push_back({i, q});
  }
  if (cuts.size() != 2) return LOFT_PROFILEAXIS;
  {
    // The outline from cut 0 round to cut 1 and on round to cut 0.
    const size_t from0 = (cuts[0].after + 1) % n, from1 = (cuts[1].after + 1) % n;
    poly one = {cuts[0].p}, two = {cuts[1].p};
    for (size_t i = from0; i != from1; i = (i + 1) % n) one.push_back(pr.outline[i]);
    one.push_back(cuts[1].p);
    for (size_t i = from1; i != from0; i = (i + 1) % n) two.push_back(pr.outline[i]);
    two.push_back(cuts[0].p);
    auto tidy = [](poly* h) {
      poly t;
      for (const pt& p : *h)
        if (t.empty() || dist(t.back(), p) >= kSame * 0.01) t.push_back(p);
      *h = t;
    };
    tidy(&one), tidy(&two);
    double sum = 0;
    for (const pt& p : one) sum += p.x;
    poly& left = sum < 0 ? one : two;
    poly& right = sum < 0 ? two : one;
    if (left.front().y > left.back().y) std::reverse(left.begin(), left.end());
    if (right.front().y > right.back().y) std::reverse(right.begin(), right.end());
    pr.left = left, pr.right = right;
  }

  // Fit the sections to the profile.
  std::vector<node> nodes;
  auto setpositions = [&](node* nd) {
    const std::vector<double> xs = crossings(pr.outline, nd->height);
    if (xs.size() < 2) return;
    nd->leftpos = positionof(pr.left, {xs.front(), nd->height});
    nd->rightpos = positionof(pr.right, {xs.back(), nd->height});
  };
  if (sections.empty()) {
    // One round section where the profile is widest.
    pt widest = pr.left.front();
    for (const pt& p : pr.left)
      if (std::fabs(p.x) > std::fabs(widest.x)) widest = p;
    const std::vector<double> xs = crossings(pr.outline, widest.y);
    if (xs.size() >= 2) {
      node nd;
      nd.height = widest.y;
      const double r = 0.5 * (xs.back() - xs.front());
      zgeomline circle{};
      circle.radius = static_cast<float>(r);
      circle.startx = static_cast<float>(r), circle.endx = static_cast<float>(r);
      circle.sweep = static_cast<float>(2 * kPi);
      circle.length = static_cast<float>(2 * kPi * r);
      flatten(circle, fine, &nd.contour);
      for (pt& p : nd.contour) p.x += 0.5 * (xs.back() + xs.front());
      setpositions(&nd);
      nodes.push_back(std::move(nd));
    }
  }
  // The drawn sections, each centred on its extent or, when it has marker
  // lines, on theirs: a marker belongs to the section around its midpoint,
  // else to the one whose centre is nearest.
  std::vector<poly> drawn(sections.size());
  std::vector<bool> closes(sections.size());
  std::vector<pt> centre(sections.size());
  for (size_t k = 0; k < sections.size(); ++k) {
    closes[k] = closedoutline(sections[k], fine, &drawn[k]);
    if (!closes[k]) continue;
    const extent e = extentof(drawn[k]);
    centre[k] = {0.5 * (e.x0 + e.x1), 0.5 * (e.y0 + e.y1)};
  }
  std::vector<extent> marked(sections.size());
  std::vector<bool> hasmarks(sections.size());
  for (const zgeomline& g : markers) {
    if (!finiteline(g)) continue;
    const pt mid{0.5 * (g.startx + g.endx), 0.5 * (g.starty + g.endy)};
    long owner = -1;
    for (size_t k = 0; k < sections.size() && owner < 0; ++k)
      if (closes[k] && inside(drawn[k], mid)) owner = static_cast<long>(k);
    for (size_t k = 0; k < sections.size() && owner < 0; ++k) {
      if (!closes[k]) continue;
      bool nearest = true;
      for (size_t j = 0; j < sections.size(); ++j)
        nearest = nearest && (!closes[j] || dist(centre[j], mid) >= dist(centre[k], mid));
      if (nearest) owner = static_cast<long>(k);
    }
    if (owner < 0) continue;
    extent& e = marked[owner];
    for (const pt& q : {pt{g.startx, g.starty}, pt{g.endx, g.endy}}) {
      e.x0 = std::min(e.x0, q.x), e.x1 = std::max(e.x1, q.x);
      e.y0 = std::min(e.y0, q.y), e.y1 = std::max(e.y1, q.y);
    }
    hasmarks[owner] = true;
  }
  for (size_t k = 0; k < sections.size(); ++k)
    if (hasmarks[k]) centre[k] = {0.5 * (marked[k].x0 + marked[k].x1), 0.5 * (marked[k].y0 + marked[k].y1)};

  bool misfit = false;
  for (size_t k = 0; k < sections.size(); ++k) {
    node nd;
    bool fits = closes[k];
    nd.contour = drawn[k];
    if (fits) {
      nd.height = centre[k].y;
      const std::vector<double> xs = crossings(pr.outline, nd.height);
      double sw = widthat(nd.contour, nd.height);
      size_t sn = crossings(nd.contour, nd.height).size();
      if (sn < 2 || sw < 0.01) {
        const extent e = extentof(nd.contour);
        sw = widthat(nd.contour, 0.5 * (e.y0 + e.y1));
        sn = crossings(nd.contour, 0.5 * (e.y0 + e.y1)).size();
      }
      const size_t pn = xs.size();
      fits = sw >= 0.01 && sn >= 2 && sn <= 9 && pn >= 2 && pn <= 9 &&
             (pn % 2 == 0 || std::fabs(xs[pn / 2]) <= kSame);
      if (fits) {
        size_t pick = 0;
        for (size_t i = 1; i < pn / 2; ++i)
          if (std::fabs(xs[pn - 1 - i] - xs[i] - sw) < std::fabs(xs[pn - 1 - pick] - xs[pick] - sw)) pick = i;
        const double pd = xs[pn - 1 - pick] - xs[pick];
        fits = std::fabs(pd - sw) <= 0.5 * sw;
        if (fits) {
          nd.contour = scaledby(nd.contour, pd / sw, centre[k], 0.5 * (xs[pn - 1 - pick] + xs[pick]));
          nd.leftpos = positionof(pr.left, {xs[pick], nd.height});
          nd.rightpos = positionof(pr.right, {xs[pn - 1 - pick], nd.height});
        }
      }
    }
    if (!fits) {
      misfit = true;
      if (erroritems) {
        erroritems->insert(erroritems->end(), drawnsections[k].begin(), drawnsections[k].end());
        const double h = nd.contour.empty() ? 0.5 * (pr.ext.y0 + pr.ext.y1) : nd.height;
        erroritems->push_back(straight({pr.ext.x0, h}, {pr.ext.x1, h}));
      }
      continue;
    }
    nodes.push_back(std::move(nd));
  }
  if (misfit) return LOFT_SECTIONFIT;
  if (nodes.empty()) return LOFT_PROFILEAXIS;
  std::stable_sort(nodes.begin(), nodes.end(), [](const node& a, const node& b) { return a.leftpos < b.leftpos; });

  // Further sections at every corner of the left half, each between the
  // fitted sections it lies between.
  std::vector<node> extra;
  double walked = 0, last = -1;
  for (size_t i = 1; i < pr.left.size(); ++i) {
    walked += dist(pr.left[i - 1], pr.left[i]);
    if (walked <= last + kSame) continue;
    bool taken = false;
    for (const node& nd : nodes) taken = taken || std::fabs(nd.leftpos - walked) <= kSame;
    if (taken) continue;
    size_t ia = 0, ib = nodes.size() - 1;
    for (size_t k = 0; k < nodes.size(); ++k)
      if (nodes[k].leftpos < walked) ia = k;
    for (size_t k = nodes.size(); k-- > 0;)
      if (nodes[k].leftpos > walked) ib = k;
    if (nodes[ia].leftpos > walked) ia = ib;
    if (nodes[ib].leftpos < walked) ib = ia;
    node nd;
    if (intermediate(pr, pr.left[i], walked, nodes[ia], nodes[ib], &nd)) {
      extra.push_back(std::move(nd));
      last = walked;
    }
  }
  for (node& nd : extra) nodes.push_back(std::move(nd));
  std::stable_sort(nodes.begin(), nodes.end(), [](const node& a, const node& b) { return a.leftpos < b.leftpos; });

  // Heights from the bottom of the profile, contours counter-clockwise,
  // and a closing point above a top that is not one.
  std::vector<zloftsection> out;
  for (size_t k = 0; k < nodes.size(); ++k) {
    const node& nd = nodes[k];
    // Where the profile runs flat the sections change fast with height and
    // are cut finer.
    double steep = 0;
    for (const size_t o : {k - 1, k + 1}) {
      if (o >= nodes.size()) continue;
      const double dh = std::fabs(nodes[o].height - nd.height);
      steep = std::max(steep, dh < kSame ? 100.0
                                         : std::max(std::fabs(nodes[o].leftpos - nd.leftpos),
                                                    std::fabs(nodes[o].rightpos - nd.rightpos)) / dh);
    }
    steep = std::min(steep, 3.0);
    zloftsection s;
    s.height = static_cast<float>(nd.height - pr.ext.y0);
    s.leftpos = static_cast<float>(nd.leftpos);
    s.rightpos = static_cast<float>(nd.rightpos);
    const std::vector<double> xs = crossings(pr.outline, nd.height);
    if (xs.size() >= 2) {
      s.rightx = static_cast<float>(xs.back());
      s.circumference = static_cast<float>(kPi * (xs.back() - xs.front()));
    }
    poly c = nd.contour;
    simplifyclosed(&c, std::max(tol / (steep * std::sqrt(steep) + 1), 1e-5));
    if (closedlength(c) < kSame) c.clear();
    if (signedarea(c) < 0) std::reverse(c.begin(), c.end());
    for (const pt& p : c) s.contour.insert(s.contour.end(), {static_cast<float>(p.x), static_cast<float>(p.y)});
    out.push_back(std::move(s));
  }
  if (!out.back().contour.empty()) {
    zloftsection top;
    top.height = out.back().height;
    top.leftpos = out.back().leftpos, top.rightpos = out.back().rightpos;
    out.push_back(top);
  }

  int32_t nv = 0, nt = 0;
  triangulateloft(resolution, &out, &nv, &nt, &model->vertices, &model->triangles);
  model->sections = std::move(out);
  makemodelcell(model, colour);
  return LOFT_OK;
}
