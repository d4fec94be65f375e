/*
 * Turns a loose set of straight segments into a planar graph whose faces can be read off. build
 * cuts the segments where they meet, joins points within the tolerance and stores one edge per
 * joined pair in parallel arrays. The pruning passes only clear an edge's live flag, so edge
 * numbers stay valid until the next build. traceface walks the live edges and fills the face list
 * and the face of each half-edge. A removal does not update those two, so whoever removes edges
 * has to trace again before reading faces.
 */
#include "core/mfg/wastegraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#include "core/mfg/wasteregions.h"

namespace {

constexpr double kTol = 0.005;

// Which copy of a doubled edge stays: a one-up outline or the sheet over a
// strip line, a strip line over a keyhole cut.
int edgepriority(int32_t kind) {
  // Equal ranks do not displace each other in build, so of two copies with the same rank the one
  // that comes first in the input stays.
  switch (kind) {
    case PIECE_OUTLINE: return 4;
    case PIECE_SHEET: return 3;
    case PIECE_ENCLOSED: return 3;
    case PIECE_STRIP: return 2;
    default: return 1;
  }
}

double cross(zdpt a, zdpt b) { return a.x * b.y - a.y * b.x; }

bool finitept(zdpt p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e8 && std::fabs(p.y) < 1e8; }

// Parameter of the foot of q on the segment and its distance.
double projectonseg(zdpt a, zdpt b, zdpt q, double* dist) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  // A segment without length gives 0, its start. For a = (0,0), b = (10,0) and q = (12,1) the raw
  // value 120 / 100 = 1.2 is clamped to 1, so the distance is taken to b: sqrt(4 + 1), about 2.24.
  double t = l2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double px = a.x + t * dx - q.x, py = a.y + t * dy - q.y;
  *dist = std::sqrt(px * px + py * py);
  return t;
}

struct box {
  double x0, x1, y0, y1;
};

box segbox(const zwasteseg& s) {
  return {std::min(s.a.x, s.b.x) - kTol, std::max(s.a.x, s.b.x) + kTol, std::min(s.a.y, s.b.y) - kTol,
          std::max(s.a.y, s.b.y) + kTol};
}

struct zsplit {
  int seg;
  double t;
};

// Adds the split parameters that segments i and j give each other. The ends are tested first
// because the crossing formula further down gives nothing for parallel segments: two that overlap
// on one line are cut only through their ends. A split may be added more than once, which build
// absorbs when it joins points.
void crossparams(const std::vector<zwasteseg>& segs, int i, int j, std::vector<zsplit>& ts) {
  const zwasteseg& p = segs[i];
  const zwasteseg& q = segs[j];
  double d = 0;
  for (zdpt e : {q.a, q.b}) {
    const double t = projectonseg(p.a, p.b, e, &d);
    if (d <= kTol) ts.push_back({i, t});
  }
  for (zdpt e : {p.a, p.b}) {
    const double t = projectonseg(q.a, q.b, e, &d);
    if (d <= kTol) ts.push_back({j, t});
  }
  const zdpt r{p.b.x - p.a.x, p.b.y - p.a.y};
  const zdpt s{q.b.x - q.a.x, q.b.y - q.a.y};
  const double den = cross(r, s);
  const double lr = std::hypot(r.x, r.y), ls = std::hypot(s.x, s.y);
  if (lr <= 0 || ls <= 0 || std::fabs(den) <= 1e-9 * lr * ls) return;
  const zdpt w{q.a.x - p.a.x, q.a.y - p.a.y};
  // For p from (0,0) to (10,0) and q from (4,-2) to (4,2): den = 40, t = 16 / 40 = 0.4 on p and u
  // = 20 / 40 = 0.5 on q, both the point (4,0).
  const double t = cross(w, s) / den;
  const double u = cross(w, r) / den;
  if (t < 0 || t > 1 || u < 0 || u > 1) return;
  ts.push_back({i, t});
  ts.push_back({j, u});
}

}  // namespace

double wastepolyarea(const std::vector<zdpt>& poly) {
  double s = 0;
  const size_t n = poly.size();
  for (size_t k = 0; k < n; ++k) {
    const zdpt& a = poly[k];
    const zdpt& b = poly[(k + 1) % n];
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}

bool wastepointinpoly(const std::vector<zdpt>& poly, zdpt p) {
  bool in = false;
  const size_t n = poly.size();
  for (size_t k = 0, l = n - 1; k < n; l = k++) {
    const zdpt& a = poly[k];
    const zdpt& b = poly[l];
    // True when just one end lies above p. A corner where the ring passes through that height is
    // thus counted once, and a horizontal edge is skipped, which keeps the division below from
    // dividing by zero.
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) in = !in;
    }
  }
  return in;
}

void zwastegraph::build(const std::vector<zwasteseg>& input) {
  vx_.clear();
  vy_.clear();
  eu_.clear();
  ev_.clear();
  ekind_.clear();
  esrc_.clear();
  erule_.clear();
  alive_.clear();
  faces_.clear();
  hface_.clear();
  std::vector<zwasteseg> segs;
  segs.reserve(input.size());
  for (const zwasteseg& s : input)
    if (finitept(s.a) && finitept(s.b) && std::hypot(s.b.x - s.a.x, s.b.y - s.a.y) > kTol) segs.push_back(s);
  const int n = static_cast<int>(segs.size());
  if (n == 0) return;
  box all{1e300, -1e300, 1e300, -1e300};
  double total = 0;
  for (const zwasteseg& s : segs) {
    const box b = segbox(s);
    all.x0 = std::min(all.x0, b.x0);
    all.x1 = std::max(all.x1, b.x1);
    all.y0 = std::min(all.y0, b.y0);
    all.y1 = std::max(all.y1, b.y1);
    total += std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
  }
  // A grid of about one cell per segment, cells near the mean segment length.
  double cell = std::max(total / n * 2, std::max(all.x1 - all.x0, all.y1 - all.y0) / 2048);
  cell = std::max(cell, 0.05);
  // Never many more cells than segments, whatever the spread.
  cell = std::max(cell, std::sqrt((all.x1 - all.x0) * (all.y1 - all.y0) / (4.0 * n + 64)));
  const int gx = std::max(1, static_cast<int>((all.x1 - all.x0) / cell) + 1);
  const int gy = std::max(1, static_cast<int>((all.y1 - all.y0) / cell) + 1);
  auto cellx = [&](double x) { return std::clamp(static_cast<int>((x - all.x0) / cell), 0, gx - 1); };
  auto celly = [&](double y) { return std::clamp(static_cast<int>((y - all.y0) / cell), 0, gy - 1); };
  // The cells' members in one array, each cell a run of it.
  const size_t ncells = static_cast<size_t>(gx) * gy;
  // Filled with counts shifted by one place, then summed, so that cell c owns the members from
  // start[c] up to but not including start[c + 1]. Counts of 2, 0 and 3 become 0, 2, 2, 5.
  std::vector<int> start(ncells + 1, 0);
  std::vector<box> boxes(n);
  for (int i = 0; i < n; ++i) {
    boxes[i] = segbox(segs[i]);
    const box& b = boxes[i];
    for (int y = celly(b.y0); y <= celly(b.y1); ++y)
      for (int x = cellx(b.x0); x <= cellx(b.x1); ++x) ++start[static_cast<size_t>(y) * gx + x + 1];
  }
  for (size_t c = 0; c < ncells; ++c) start[c + 1] += start[c];
  std::vector<int> members(static_cast<size_t>(start[ncells]));
  {
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < n; ++i) {
      const box& b = boxes[i];
      for (int y = celly(b.y0); y <= celly(b.y1); ++y)
        for (int x = cellx(b.x0); x <= cellx(b.x1); ++x) members[fill[static_cast<size_t>(y) * gx + x]++] = i;
    }
  }
  std::vector<zsplit> ts;
  ts.reserve(static_cast<size_t>(n) * 4);
  // Both ends are entered for each segment, so that one that meets nothing still gives an edge.
  for (int i = 0; i < n; ++i) {
    ts.push_back({i, 0.0});
    ts.push_back({i, 1.0});
  }
  for (int cy = 0; cy < gy; ++cy)
    for (int cx = 0; cx < gx; ++cx) {
      const size_t c = static_cast<size_t>(cy) * gx + cx;
      for (int a = start[c]; a < start[c + 1]; ++a)
        for (int b = a + 1; b < start[c + 1]; ++b) {
          const int i = members[a], j = members[b];
          const box& p = boxes[i];
          const box& q = boxes[j];
          // The boxes are padded, so an empty overlap means the pair is too far apart to touch.
          // The low corner of the overlap lies in both boxes, hence its cell lists both segments
          // and the pair is not missed.
          const double ox0 = std::max(p.x0, q.x0), ox1 = std::min(p.x1, q.x1);
          const double oy0 = std::max(p.y0, q.y0), oy1 = std::min(p.y1, q.y1);
          if (ox0 > ox1 || oy0 > oy1) continue;
          // The pair is looked at in one cell only: the one holding the
          // corner of the overlap of their boxes.
          if (cellx(ox0) != cx || celly(oy0) != cy) continue;
          crossparams(segs, i, j, ts);
        }
    }
  // Points joined within the tolerance through a hash of cells.
  std::unordered_map<int64_t, std::vector<int>> buckets;
  buckets.reserve(static_cast<size_t>(n) * 2);
  auto key = [](int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); };
  auto vertex = [&](zdpt p) {
    // Cells are as wide as the tolerance, so a point close enough to p sits in its cell or one of
    // the eight around it. The point stored first stays where it is. Cells that share a key only
    // add candidates, because the coordinates are compared again.
    const int64_t cx = static_cast<int64_t>(std::floor(p.x / kTol));
    const int64_t cy = static_cast<int64_t>(std::floor(p.y / kTol));
    for (int64_t y = cy - 1; y <= cy + 1; ++y)
      for (int64_t x = cx - 1; x <= cx + 1; ++x) {
        const auto it = buckets.find(key(x, y));
        if (it == buckets.end()) continue;
        for (int v : it->second)
          if (std::fabs(vx_[v] - p.x) <= kTol && std::fabs(vy_[v] - p.y) <= kTol) return v;
      }
    const int v = static_cast<int>(vx_.size());
    vx_.push_back(p.x);
    vy_.push_back(p.y);
    buckets[key(cx, cy)].push_back(v);
    return v;
  };
  std::unordered_map<uint64_t, int> edges;
  edges.reserve(static_cast<size_t>(n) * 2);
  std::sort(ts.begin(), ts.end(), [](const zsplit& x, const zsplit& y) { return x.seg != y.seg ? x.seg < y.seg : x.t < y.t; });
  for (size_t from = 0; from < ts.size();) {
    const int i = ts[from].seg;
    size_t to = from;
    while (to < ts.size() && ts[to].seg == i) ++to;
    const zwasteseg& s = segs[i];
    int last = -1;
    for (size_t k = from; k < to; ++k) {
      const double u = ts[k].t;
      const zdpt p{s.a.x + u * (s.b.x - s.a.x), s.a.y + u * (s.b.y - s.a.y)};
      const int v = vertex(p);
      if (last >= 0 && v != last) {
        // The lower vertex number goes in the high half, so 7 to 3 and 3 to 7 get the same key and
        // a doubled edge is found whichever way it runs.
        const uint64_t k = (static_cast<uint64_t>(std::min(last, v)) << 32) | static_cast<uint32_t>(std::max(last, v));
        const auto it = edges.find(k);
        if (it == edges.end()) {
          edges.emplace(k, static_cast<int>(eu_.size()));
          eu_.push_back(last);
          ev_.push_back(v);
          ekind_.push_back(s.kind);
          esrc_.push_back(s.source);
          erule_.push_back(s.rule);
          alive_.push_back(1);
        } else if (edgepriority(s.kind) > edgepriority(ekind_[it->second])) {
          const int e = it->second;
          // Kept in the direction of the stronger copy.
          eu_[e] = last;
          ev_[e] = v;
          ekind_[e] = s.kind;
          esrc_[e] = s.source;
          erule_[e] = s.rule;
        }
      }
      last = v;
    }
    from = to;
  }
}

void zwastegraph::prunedangling() {
  const int nv = vertexcount();
  std::vector<int> degree(nv, 0);
  std::vector<std::vector<int>> incident(nv);
  for (int e = 0; e < edgecount(); ++e) {
    if (!alive_[e]) continue;
    ++degree[eu_[e]];
    ++degree[ev_[e]];
    incident[eu_[e]].push_back(e);
    incident[ev_[e]].push_back(e);
  }
  std::vector<int> queue;
  for (int v = 0; v < nv; ++v)
    if (degree[v] == 1) queue.push_back(v);
  while (!queue.empty()) {
    const int v = queue.back();
    queue.pop_back();
    if (degree[v] != 1) continue;
    // A vertex of degree 1 has a single live edge, so the first live one found settles it.
    // Outline, sheet and enclosed edges stay even when they dangle. For a strip A-B-C with C on an
    // outline, A's edge goes, B drops to degree 1 and its edge goes next, while C still has its
    // outline edges.
    for (int e : incident[v]) {
      if (!alive_[e]) continue;
      const int32_t k = ekind_[e];
      if (k != PIECE_STRIP && k != PIECE_CUT && k != PIECE_CROSSCUT) break;
      alive_[e] = 0;
      --degree[eu_[e]];
      --degree[ev_[e]];
      const int other = eu_[e] == v ? ev_[e] : eu_[e];
      if (degree[other] == 1) queue.push_back(other);
      break;
    }
  }
}

void zwastegraph::dropstripislands() {
  const int nv = vertexcount();
  std::vector<int> parent(nv);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  std::vector<uint8_t> onoutline(nv, 0);
  for (int e = 0; e < edgecount(); ++e) {
    if (!alive_[e]) continue;
    if (ekind_[e] == PIECE_STRIP) parent[find(eu_[e])] = find(ev_[e]);
    if (ekind_[e] == PIECE_OUTLINE) onoutline[eu_[e]] = onoutline[ev_[e]] = 1;
  }
  // Marked on the roots only after all unions are made, since a root can still change while strips
  // are being joined. A strip network that meets just the sheet border is dropped too.
  std::vector<uint8_t> touches(nv, 0);
  for (int v = 0; v < nv; ++v)
    if (onoutline[v]) touches[find(v)] = 1;
  for (int e = 0; e < edgecount(); ++e)
    if (alive_[e] && ekind_[e] == PIECE_STRIP && !touches[find(eu_[e])]) alive_[e] = 0;
}

void zwastegraph::traceface() {
  faces_.clear();
  const int nh = edgecount() * 2;
  hface_.assign(nh, -1);
  const int nv = vertexcount();
  std::vector<std::vector<int>> out(nv);
  for (int e = 0; e < edgecount(); ++e) {
    if (!alive_[e]) continue;
    out[eu_[e]].push_back(2 * e);
    out[ev_[e]].push_back(2 * e + 1);
  }
  std::vector<int> pos(nh, -1);
  for (int v = 0; v < nv; ++v) {
    std::vector<int>& list = out[v];
    std::vector<std::pair<double, int>> keyed;
    keyed.reserve(list.size());
    for (int h : list) {
      const int w = head(h);
      keyed.push_back({std::atan2(vy_[w] - vy_[v], vx_[w] - vx_[v]), h});
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t k = 0; k < keyed.size(); ++k) {
      list[k] = keyed[k].second;
      pos[list[k]] = static_cast<int>(k);
    }
  }
  for (int start = 0; start < nh; ++start) {
    if (!alive_[start >> 1] || hface_[start] >= 0) continue;
    zwasteface face;
    face.area = 0;
    const int id = static_cast<int>(faces_.size());
    int h = start;
    // A walk is bounded by the number of half-edges; a broken ring (which a
    // sound arrangement never gives) ends it.
    for (int guard = 0; guard <= nh; ++guard) {
      hface_[h] = id;
      face.halfedges.push_back(h);
      const int u = tail(h), w = head(h);
      face.area += (vx_[u] * vy_[w] - vx_[w] * vy_[u]) / 2;
      const std::vector<int>& at = out[w];
      const int twin = h ^ 1;
      const int deg = static_cast<int>(at.size());
      // The outgoing edges are in rising angle, so the one before the twin is the first one
      // clockwise from the way back, which keeps the face on the left. With a single edge at the
      // point the walk turns back along its twin. deg is added so that position 0 wraps to the
      // last entry and not to -1.
      const int next = at[(pos[twin] - 1 + deg) % deg];
      h = next;
      if (h == start || hface_[h] >= 0) break;
    }
    faces_.push_back(std::move(face));
  }
}
