#include "3d/render/loftprintmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

#include "3d/render/loftwrap.h"

namespace {

constexpr double kTol = 0.005;
// A triangle crossed by a very detailed outline is cut into no more pieces
// than this; the rest go whole where their middles lie.
constexpr size_t kMaxPieces = 512;

struct v3 {
  double x, y, z;
};
v3 sub(v3 a, v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(v3 a, v3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
v3 cross(v3 a, v3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(v3 a) { return std::sqrt(dot(a, a)); }
v3 unit(v3 a) {
  const double l = len(a);
  return l > 0 ? v3{a.x / l, a.y / l, a.z / l} : v3{0, 0, 0};
}

struct uv {
  double u = 0, v = 0;
};

double cross2(uv a, uv b, uv p) { return (b.u - a.u) * (p.v - a.v) - (b.v - a.v) * (p.u - a.u); }

bool insideoutline(const std::vector<float>& c, double px, double py) {
  const size_t n = c.size() / 2;
  bool in = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = c[2 * i], yi = c[2 * i + 1], xj = c[2 * j], yj = c[2 * j + 1];
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Whether the segment a-b reaches into the convex polygon: some part of it
// lies strictly inside.
bool segmentmeets(const std::vector<uv>& poly, uv a, uv b) {
  double t0 = 0, t1 = 1;
  const double orient = cross2(poly[0], poly[1], poly[2]) > 0 ? 1.0 : -1.0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const uv p = poly[i], q = poly[(i + 1) % poly.size()];
    const double da = orient * cross2(p, q, a), db = orient * cross2(p, q, b);
    if (da <= 1e-12 && db <= 1e-12) return false;
    if (da < 0 || db < 0) {
      const double t = da / (da - db);
      if (da < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
    }
  }
  return t1 - t0 > 1e-12;
}

// The convex polygon cut by the line through a and b into its parts left
// and right of it.
void splitbyline(const std::vector<uv>& poly, uv a, uv b, std::vector<uv>* left, std::vector<uv>* right) {
  const double scale = std::hypot(b.u - a.u, b.v - a.v);
  for (size_t i = 0; i < poly.size(); ++i) {
    const uv p = poly[i], q = poly[(i + 1) % poly.size()];
    double dp = cross2(a, b, p) / scale, dq = cross2(a, b, q) / scale;
    if (std::fabs(dp) < 1e-9) dp = 0;
    if (std::fabs(dq) < 1e-9) dq = 0;
    if (dp >= 0) left->push_back(p);
    if (dp <= 0) right->push_back(p);
    if ((dp > 0 && dq < 0) || (dp < 0 && dq > 0)) {
      const double s = dp / (dp - dq);
      const uv x{p.u + s * (q.u - p.u), p.v + s * (q.v - p.v)};
      left->push_back(x);
      right->push_back(x);
    }
  }
}

// The area of the outline inside a triangle (counter-clockwise or not): the
// outline clipped by the triangle's three sides.
double coveredarea(const std::vector<float>& outline, const uv t[3]) {
  std::vector<uv> poly;
  for (size_t i = 0; i + 1 < outline.size(); i += 2) poly.push_back({outline[i], outline[i + 1]});
  const double orient = cross2(t[0], t[1], t[2]) > 0 ? 1.0 : -1.0;
  for (int k = 0; k < 3 && !poly.empty(); ++k) {
    const uv a = t[k], b = t[(k + 1) % 3];
    std::vector<uv> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const uv p = poly[i], q = poly[(i + 1) % poly.size()];
      const double dp = orient * cross2(a, b, p), dq = orient * cross2(a, b, q);
      if (dp >= 0) out.push_back(p);
      if ((dp >= 0) != (dq >= 0)) {
        const double s = dp / (dp - dq);
        out.push_back({p.u + s * (q.u - p.u), p.v + s * (q.v - p.v)});
      }
    }
    poly.swap(out);
  }
  double a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const uv p = poly[i], q = poly[(i + 1) % poly.size()];
    a += p.u * q.v - q.u * p.v;
  }
  return std::fabs(0.5 * a);
}

// A list of triangles whose points are shared when they agree in place and
// coordinates.
struct zcellbuild {
  std::vector<float> points, texcoords;
  std::vector<int32_t> indices;
  std::map<std::array<float, 5>, int32_t> seen;
  bool textured = false;
  int32_t point(v3 p, uv t) {
    const std::array<float, 5> key{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                                   textured ? static_cast<float>(t.u) : 0.0f, textured ? static_cast<float>(t.v) : 0.0f};
    auto it = seen.find(key);
    if (it != seen.end()) return it->second;
    const int32_t n = static_cast<int32_t>(points.size() / 3);
    points.insert(points.end(), key.begin(), key.begin() + 3);
    if (textured) texcoords.insert(texcoords.end(), {key[3], key[4]});
    seen.emplace(key, n);
    return n;
  }
  void triangle(const v3 p[3], const uv t[3]) {
    for (int k = 0; k < 3; ++k) indices.push_back(point(p[k], t[k]));
  }
  void into(zloftcell* c) const {
    c->points = points;
    c->texcoords = texcoords;
    c->indices = indices;
    c->starts.resize(indices.size() / 3 + 1);
    for (size_t k = 0; k < c->starts.size(); ++k) c->starts[k] = static_cast<int32_t>(3 * k);
  }
};

}  // namespace

bool mapprintgroup(zloftmodel* model, zprintgroup* group) {
  if (model == nullptr || group == nullptr || model->cells.empty() || group->outline.size() < 6) return false;
  zloftcell& body = model->cells.front();
  const int32_t np = body.npoints();
  if (np < 3 || body.indices.size() < 3) return false;
  for (float f : group->outline)
    if (!std::isfinite(f)) return false;
  zgroupextent e = groupextent(*group);
  const double width = e.xmax - e.xmin;
  const int16_t kind = group->kind;
  if (kind == LOFTGROUP_WRAP || kind == LOFTGROUP_WRAPFULL) {
    const double box = width * (e.ymax - e.ymin);
    group->kind = box > 0 && outlinearea(group->outline) >= 0.95 * box ? LOFTGROUP_WRAPFULL : LOFTGROUP_WRAP;
  }
  const bool flat = kind == LOFTGROUP_TOP || kind == LOFTGROUP_BOTTOM;
  if (flat) {
    const float c = 0.5f * (e.ymin + e.ymax);
    if (std::fabs(c) > kTol)
      for (size_t i = 1; i < group->outline.size(); i += 2) group->outline[i] -= c;
    e = groupextent(*group);
  }
  const double centre = 0.5 * (e.ymin + e.ymax);
  const auto P = [&](int32_t i) {
    const float* p = &body.points[3 * static_cast<size_t>(i)];
    return v3{p[0], p[1], p[2]};
  };
  // Flat groups are seen from above or below (height across, depth z), side
  // groups from the front (height z, depth y).
  const auto second = [&](v3 p) { return flat ? p.y : p.z; };
  const auto depth = [&](v3 p) { return flat ? p.z : p.y; };
  const int32_t nt = body.ntriangles();
  int32_t seed = -1;
  double seeddepth = 0;
  const bool deepest = kind == LOFTGROUP_TOP || kind == LOFTGROUP_CONTINUED;
  for (int32_t t = 0; t < nt; ++t) {
    const v3 a = P(body.indices[3 * t]), b = P(body.indices[3 * t + 1]), c = P(body.indices[3 * t + 2]);
    const double xmin = std::min({a.x, b.x, c.x}), xmax = std::max({a.x, b.x, c.x});
    const double smin = std::min({second(a), second(b), second(c)}), smax = std::max({second(a), second(b), second(c)});
    if (xmin > kTol || xmax < -kTol || smin > centre + kTol || smax < centre - kTol) continue;
    const uv q[3] = {{a.x, second(a)}, {b.x, second(b)}, {c.x, second(c)}};
    const uv at{0, centre};
    const double whole = cross2(q[0], q[1], q[2]);
    if (std::fabs(whole) < 1e-12) continue;
    double w[3];
    bool in = true;
    for (int k = 0; k < 3; ++k) {
      w[k] = cross2(q[(k + 1) % 3], q[(k + 2) % 3], at) / whole;
      const uv& m = q[(k + 1) % 3];
      const uv& o = q[(k + 2) % 3];
      const double side = std::hypot(o.u - m.u, o.v - m.v);
      in = in && w[k] * std::fabs(whole) / std::max(side, 1e-12) >= -kTol;
    }
    if (!in) continue;
    const double d = flat ? 0.5 * (std::min({a.z, b.z, c.z}) + std::max({a.z, b.z, c.z}))
                          : w[0] * depth(a) + w[1] * depth(b) + w[2] * depth(c);
    if (seed < 0 || (deepest ? d > seeddepth : d < seeddepth)) seed = t, seeddepth = d;
  }
  if (seed < 0) return false;

  // The projection at the seed: its normal turned outwards (up for a top,
  // down for a bottom), the reference direction x (-x on the far side).
  const v3 s0 = P(body.indices[3 * seed]), s1 = P(body.indices[3 * seed + 1]), s2 = P(body.indices[3 * seed + 2]);
  v3 n = unit(cross(sub(s1, s0), sub(s2, s0)));
  const v3 mid{(s0.x + s1.x + s2.x) / 3, (s0.y + s1.y + s2.y) / 3, (s0.z + s1.z + s2.z) / 3};
  const double outward = kind == LOFTGROUP_TOP ? n.z : kind == LOFTGROUP_BOTTOM ? -n.z : n.x * mid.x + n.y * mid.y;
  if (outward < 0) n = {-n.x, -n.y, -n.z};
  const v3 ref{kind == LOFTGROUP_CONTINUED ? -1.0 : 1.0, 0, 0};
  const v3 e2 = unit(cross(n, ref));
  if (len(e2) == 0) return false;
  const v3 e1 = cross(e2, n);
  const v3 origin = flat ? v3{0, 0, seeddepth} : v3{0, seeddepth, centre};
  const double lift = flat ? 0.0 : centre;
  const auto project = [&](v3 p) { return uv{dot(sub(p, origin), e1), dot(sub(p, origin), e2) + lift}; };
  const bool wraps = group->kind == LOFTGROUP_WRAPFULL;
  const auto wrapped = [&](v3 p, uv* out) {
    const float q[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    float u = 0, v = 0;
    if (!wrapcoordinates(*model, static_cast<float>(width), q, &u, &v)) return false;
    // The label's height on the body is its image's second coordinate.
    *out = {u, p.z};
    return true;
  };

  // Growth from the seed across shared edges; a triangle is grown from
  // only while it reaches into the group's box, so that the triangles
  // reaching out of it still have all their corners.
  std::vector<uv> at(static_cast<size_t>(np));
  std::vector<char> placed(static_cast<size_t>(np), 0);
  std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> edges;
  for (int32_t t = 0; t < nt; ++t)
    for (int k = 0; k < 3; ++k) {
      const int32_t a = body.indices[3 * t + k], b = body.indices[3 * t + (k + 1) % 3];
      edges[{std::min(a, b), std::max(a, b)}].push_back(t);
    }
  const auto inbox = [&](uv p) {
    return p.u >= e.xmin - kTol && p.u <= e.xmax + kTol && p.v >= e.ymin - kTol && p.v <= e.ymax + kTol;
  };
  const auto place = [&](int32_t i, uv p) {
    at[static_cast<size_t>(i)] = p;
    placed[static_cast<size_t>(i)] = 1;
  };
  std::vector<char> reached(static_cast<size_t>(nt), 0);
  std::deque<int32_t> open;
  for (int k = 0; k < 3; ++k) {
    const int32_t i = body.indices[3 * seed + k];
    uv p = project(P(i));
    if (wraps && !wrapped(P(i), &p)) return false;
    place(i, p);
  }
  reached[static_cast<size_t>(seed)] = 1;
  open.push_back(seed);
  while (!open.empty()) {
    const int32_t t = open.front();
    open.pop_front();
    // A developed triangle reaching into the box, even with every corner
    // outside it (across one of its corners), passes the growth on. A
    // wrapping group's coordinates do not depend on the way there, and its
    // points beyond the seam are reached from their own side.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int k = 0; k < 3; ++k) {
      const uv c = at[static_cast<size_t>(body.indices[3 * t + k])];
      lo[0] = std::min(lo[0], c.u), hi[0] = std::max(hi[0], c.u);
      lo[1] = std::min(lo[1], c.v), hi[1] = std::max(hi[1], c.v);
    }
    if (!wraps && !inbox({std::clamp(0.5 * (e.xmin + e.xmax), lo[0], hi[0]), std::clamp(0.5 * (e.ymin + e.ymax), lo[1], hi[1])}))
      continue;
    for (int k = 0; k < 3; ++k) {
      const int32_t a = body.indices[3 * t + k], b = body.indices[3 * t + (k + 1) % 3];
      const int32_t q = body.indices[3 * t + (k + 2) % 3];
      if (wraps && !inbox(at[static_cast<size_t>(a)]) && !inbox(at[static_cast<size_t>(b)])) continue;
      for (int32_t t2 : edges[{std::min(a, b), std::max(a, b)}]) {
        if (reached[static_cast<size_t>(t2)] != 0) continue;
        int32_t p = -1;
        for (int j = 0; j < 3; ++j) {
          const int32_t c = body.indices[3 * t2 + j];
          if (c != a && c != b) p = c;
        }
        if (p < 0) continue;
        reached[static_cast<size_t>(t2)] = 1;
        if (placed[static_cast<size_t>(p)] == 0) {
          const uv A = at[static_cast<size_t>(a)], B = at[static_cast<size_t>(b)];
          uv put;
          if (wraps) {
            if (!wrapped(P(p), &put)) continue;
            // Of u and u one width either way, the one nearer the edge.
            double best = 1e300, chosen = put.u;
            for (double cand : {put.u, put.u - width, put.u + width}) {
              const double d = std::fabs(cand - A.u) + std::fabs(cand - B.u);
              if (d < best) best = d, chosen = cand;
            }
            put.u = chosen;
          } else {
            // The triangle unfolded: its side lengths kept, on the far side
            // of the edge from the triangle it is reached from.
            const double la = len(sub(P(p), P(a))), lb = len(sub(P(p), P(b))), d3 = len(sub(P(b), P(a)));
            const double d2 = std::hypot(B.u - A.u, B.v - A.v);
            if (!(d3 > 1e-12) || !(d2 > 1e-12)) continue;
            if (la + lb > 24.0 * d3) continue;
            const double along = (la * la - lb * lb + d3 * d3) / (2 * d3);
            const double height = std::max(std::sqrt(std::max(la * la - along * along, 0.0)), 0.01 * d3);
            const double s = d2 / d3;
            const uv dir{(B.u - A.u) / d2, (B.v - A.v) / d2};
            const double qside = cross2(A, B, at[static_cast<size_t>(q)]) >= 0 ? 1.0 : -1.0;
            const uv left{-dir.v, dir.u};
            put = {A.u + dir.u * along * s - qside * left.u * height * s,
                   A.v + dir.v * along * s - qside * left.v * height * s};
          }
          place(p, put);
        }
        open.push_back(t2);
      }
    }
  }

  // Sharing out the triangles.
  zcellbuild onbody, ongroup;
  ongroup.textured = true;
  for (int32_t t = 0; t < nt; ++t) {
    const int32_t i[3] = {body.indices[3 * t], body.indices[3 * t + 1], body.indices[3 * t + 2]};
    const v3 p[3] = {P(i[0]), P(i[1]), P(i[2])};
    const uv none[3] = {};
    bool mapped = true;
    for (int32_t k : i) mapped = mapped && placed[static_cast<size_t>(k)] != 0;
    if (!mapped) {
      onbody.triangle(p, none);
      continue;
    }
    uv q[3] = {at[static_cast<size_t>(i[0])], at[static_cast<size_t>(i[1])], at[static_cast<size_t>(i[2])]};
    // A wrapped triangle across the seam is taken once on each side of it.
    bool seam = false;
    if (wraps)
      for (int k = 1; k < 3; ++k) {
        if (q[k].u - q[0].u > 0.5 * width) q[k].u -= width, seam = true;
        if (q[0].u - q[k].u > 0.5 * width) q[k].u += width, seam = true;
      }
    uv other[3] = {q[0], q[1], q[2]};
    if (seam) {
      const double shift = (q[0].u + q[1].u + q[2].u) / 3 < 0 ? width : -width;
      for (uv& o : other) o.u += shift;
    }
    // A developed triangle whose sides came out far longer than they are
    // lies where the development met itself from both ways round.
    bool torn = false;
    for (int k = 0; k < 3 && !wraps; ++k) {
      const double flatlength = std::hypot(q[(k + 1) % 3].u - q[k].u, q[(k + 1) % 3].v - q[k].v);
      torn = torn || flatlength > 3.0 * len(sub(p[(k + 1) % 3], p[k])) + kTol;
    }
    const double whole = 0.5 * std::fabs(cross2(q[0], q[1], q[2]));
    if (torn || !(whole > 1e-12)) {
      onbody.triangle(p, none);
      continue;
    }
    const double covered = coveredarea(group->outline, q) / whole;
    if (covered >= 0.99995) {
      ongroup.triangle(p, q);
      continue;
    }
    if (covered <= 1e-9 && (!seam || coveredarea(group->outline, other) <= 1e-9 * whole)) {
      onbody.triangle(p, none);
      continue;
    }
    // In part: the triangle cut along every outline side that crosses it
    // (on the far side of a seam also along the outline one width over),
    // so that each piece lies wholly inside or wholly outside the outline.
    std::vector<std::vector<uv>> pieces{{q[0], q[1], q[2]}};
    const double shift = seam ? other[0].u - q[0].u : 0.0;
    const size_t no = group->outline.size() / 2;
    for (int frame = 0; frame < (seam ? 2 : 1); ++frame)
      for (size_t k = 0; k < no; ++k) {
        const size_t j = (k + 1) % no;
        const double off = frame == 0 ? 0.0 : -shift;
        const uv a{group->outline[2 * k] + off, group->outline[2 * k + 1]};
        const uv b{group->outline[2 * j] + off, group->outline[2 * j + 1]};
        if (std::hypot(b.u - a.u, b.v - a.v) < 1e-12) continue;
        std::vector<std::vector<uv>> next;
        for (std::vector<uv>& poly : pieces) {
          if (!segmentmeets(poly, a, b) || pieces.size() + next.size() > kMaxPieces) {
            next.push_back(std::move(poly));
            continue;
          }
          std::vector<uv> left, right;
          splitbyline(poly, a, b, &left, &right);
          if (left.size() >= 3) next.push_back(std::move(left));
          if (right.size() >= 3) next.push_back(std::move(right));
        }
        pieces.swap(next);
      }
    const double det = cross2(q[0], q[1], q[2]);
    const auto at3d = [&](uv t) {
      const double w1 = cross2(q[0], t, q[2]) / det, w2 = cross2(q[0], q[1], t) / det;
      const double w0 = 1 - w1 - w2;
      return v3{w0 * p[0].x + w1 * p[1].x + w2 * p[2].x, w0 * p[0].y + w1 * p[1].y + w2 * p[2].y,
                w0 * p[0].z + w1 * p[1].z + w2 * p[2].z};
    };
    for (const std::vector<uv>& poly : pieces) {
      double mu = 0, mv = 0;
      for (const uv& t : poly) mu += t.u, mv += t.v;
      mu /= static_cast<double>(poly.size()), mv /= static_cast<double>(poly.size());
      const bool here = insideoutline(group->outline, mu, mv);
      const bool over = !here && seam && insideoutline(group->outline, mu + shift, mv);
      for (size_t k = 1; k + 1 < poly.size(); ++k) {
        const uv corners[3] = {poly[0], poly[k], poly[k + 1]};
        const v3 pos[3] = {at3d(corners[0]), at3d(corners[1]), at3d(corners[2])};
        if (here) {
          ongroup.triangle(pos, corners);
        } else if (over) {
          const uv moved[3] = {{corners[0].u + shift, corners[0].v},
                               {corners[1].u + shift, corners[1].v},
                               {corners[2].u + shift, corners[2].v}};
          ongroup.triangle(pos, moved);
        } else {
          onbody.triangle(pos, none);
        }
      }
    }
  }
  if (ongroup.indices.empty()) return false;
  zloftcell cell;
  cell.material = body.material;
  cell.groupnumber = group->number;
  cell.group = group;
  cell.image = group->image;
  ongroup.into(&cell);
  if (onbody.indices.empty()) {
    model->cells.front() = std::move(cell);
  } else {
    const bool textured = !body.texcoords.empty();
    onbody.into(&body);
    if (textured) body.texcoords.assign(body.points.size() / 3 * 2, 1e11f);
    model->cells.push_back(std::move(cell));
  }
  return true;
}
