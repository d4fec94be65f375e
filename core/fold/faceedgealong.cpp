/*
 * Finds the edge of a flat face that runs along a line of the scene, and moves a picked panel edge
 * onto an edge so found. The search works in the face's own coordinates: the scene line is
 * projected there, the outline lines running along it are gathered as candidates, the nearest is
 * chosen and collinear neighbours are joined to it. Positions are measured along the scene line
 * from the given point, so they may be negative. The resulting zfaceedge is what the fitting step
 * projects the picked edge onto.
 */
#include "core/fold/faceedgealong.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/panelgeometry.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"

namespace {

constexpr float kOnLine = 0.005f;

struct zcandidate {
  float a[2], b[2];  // ordered along the line
  float lo, hi;      // positions along the line
  float across;      // the farther end's distance off the line
};

}  // namespace

// Projects q onto the frame's two in-plane axes, measured from its origin. Dividing by the squared
// axis length allows for scaled axes: axis (2,0,0) and offset (6,0,0) give 12 / 4 = 3. Height
// above the plane is silently dropped, so a caller that cares must test it first. On false, out is
// not written.
bool flatfacepoint(const zfoldface* f, const float q[3], float out[2]) {
  if (f == nullptr) return false;
  const float* m = f->facetransform.m;
  const float xx = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
  const float yy = m[3] * m[3] + m[4] * m[4] + m[5] * m[5];
  if (!(xx > 0.0f) || !(yy > 0.0f)) return false;
  const float rel[3] = {q[0] - m[9], q[1] - m[10], q[2] - m[11]};
  out[0] = (rel[0] * m[0] + rel[1] * m[1] + rel[2] * m[2]) / xx;
  out[1] = (rel[0] * m[3] + rel[1] * m[4] + rel[2] * m[5]) / yy;
  return true;
}

int faceedgealong(zfoldface* face, float tol, const float point[3], const float direction[3], zfaceedge* out) {
  if (face == nullptr || out == nullptr || face->facebend != nullptr || face->outlineitems == nullptr) return 0;
  // The negated comparison also turns away NaN, which would otherwise pass the later distance
  // tests.
  if (!(tol >= 0.0f) || !std::isfinite(tol)) return 0;
  const float* m = face->facetransform.m;
  // The line must lie in the face's plane.
  float n[3] = {m[1] * m[5] - m[2] * m[4], m[2] * m[3] - m[0] * m[5], m[0] * m[4] - m[1] * m[3]};
  const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(nl > 0.0f)) return 0;
  for (float& v : n) v /= nl;
  const float rel[3] = {point[0] - m[9], point[1] - m[10], point[2] - m[11]};
  // This tests the point alone; a direction that tilts out of the plane is caught below by its
  // shortened image.
  if (std::fabs(rel[0] * n[0] + rel[1] * n[1] + rel[2] * n[2]) > tol) return 0;
  float p[2];
  if (!flatfacepoint(face, point, p)) return 0;
  const float tip[3] = {point[0] + direction[0], point[1] + direction[1], point[2] + direction[2]};
  float q[2];
  flatfacepoint(face, tip, q);
  float d[2] = {q[0] - p[0], q[1] - p[1]};
  // With unit axes and a unit direction this is the cosine of the tilt out of the plane: 5 degrees
  // gives about 0.996 and is refused.
  const float dl = std::hypot(d[0], d[1]);
  // A direction leaving the plane has a short image in it.
  if (!(dl > 0.999f)) return 0;
  d[0] /= dl;
  d[1] /= dl;
  const auto along = [&](const float v[2]) { return (v[0] - p[0]) * d[0] + (v[1] - p[1]) * d[1]; };
  const auto across = [&](const float v[2]) { return std::fabs((v[0] - p[0]) * d[1] - (v[1] - p[1]) * d[0]); };
  std::vector<zcandidate> found;
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    float a[2] = {s.x, s.y}, b[2] = {e.x, e.y};
    const float l = std::hypot(b[0] - a[0], b[1] - a[1]);
    if (!(l > kOnLine)) continue;
    // The absolute value accepts lines drawn either way; the swap below then orders their ends
    // along the direction.
    if (std::fabs(((b[0] - a[0]) * d[0] + (b[1] - a[1]) * d[1]) / l) < 0.999f) continue;
    const float off = std::max(across(a), across(b));
    if (off > tol) continue;
    zcandidate c{};
    if (along(a) > along(b)) std::swap(a, b);
    c.a[0] = a[0];
    c.a[1] = a[1];
    c.b[0] = b[0];
    c.b[1] = b[1];
    c.lo = along(a);
    c.hi = along(b);
    c.across = off;
    found.push_back(c);
  }
  if (found.empty()) return 0;
  // The line nearest the point: the one holding its foot, else the one
  // whose nearer end is closest; nearer to the line breaks ties.
  size_t best = 0;
  float bestscore = 1e30f;
  for (size_t k = 0; k < found.size(); ++k) {
    const zcandidate& c = found[k];
    // Zero when the point's foot lies between the ends. Otherwise the distance to the nearer end:
    // positions 2 to 5 give 2, and -7 to -3 give 3.
    const float gap = c.lo > 0.0f ? c.lo : (c.hi < 0.0f ? -c.hi : 0.0f);
    const float score = gap + c.across;
    if (score < bestscore) {
      bestscore = score;
      best = k;
    }
  }
  zcandidate edge = found[best];
  int nitems = 1;
  // Collinear lines touching the edge's ends continue it.
  const float ux = edge.b[0] - edge.a[0], uy = edge.b[1] - edge.a[1];
  // Shorter lines were skipped above, so this divisor exceeds kOnLine. The direction stays that of
  // the line first chosen, while edge.a moves as the edge grows.
  const float ul = std::hypot(ux, uy);
  const auto offedge = [&](const float v[2]) {
    return std::fabs((v[0] - edge.a[0]) * uy - (v[1] - edge.a[1]) * ux) / ul;
  };
  std::vector<bool> used(found.size(), false);
  used[best] = true;
  // Passes repeat because a line may touch the edge only after another has joined it. With an edge
  // 0 to 10 and candidates 20 to 30, then 10 to 20, the first pass takes the second candidate and
  // the next pass the other.
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t k = 0; k < found.size(); ++k) {
      if (used[k]) continue;
      const zcandidate& c = found[k];
      if (offedge(c.a) > kOnLine || offedge(c.b) > kOnLine) continue;
      if (c.lo > edge.hi + kOnLine || c.hi < edge.lo - kOnLine) continue;
      used[k] = true;
      grew = true;
      ++nitems;
      // A line lying within the edge moves neither end but still counts in nitems, so the result
      // becomes 2.
      if (c.lo < edge.lo) {
        edge.lo = c.lo;
        edge.a[0] = c.a[0];
        edge.a[1] = c.a[1];
      }
      if (c.hi > edge.hi) {
        edge.hi = c.hi;
        edge.b[0] = c.b[0];
        edge.b[1] = c.b[1];
      }
      edge.across = std::max(edge.across, c.across);
    }
  }
  out->start[0] = edge.a[0];
  out->start[1] = edge.a[1];
  out->end[0] = edge.b[0];
  out->end[1] = edge.b[1];
  out->nitems = nitems;
  out->offset = edge.across;
  return edge.across > kOnLine || nitems > 1 ? 2 : 1;
}

// Both ends are projected onto the found line and keep their own order, so the picked edge does
// not turn round. For a found edge (0,0) to (10,0), a picked edge (12,0.3) to (4,0.2) with clip
// becomes (10,0) to (4,0).
void fitpaneledge(zpaneledge* e, const zfaceedge& found, bool clip) {
  if (e == nullptr) return;
  float u[2] = {found.end[0] - found.start[0], found.end[1] - found.start[1]};
  const float l = std::hypot(u[0], u[1]);
  if (!(l > kOnLine)) return;
  u[0] /= l;
  u[1] /= l;
  const auto param = [&](const float v[2]) {
    return (v[0] - found.start[0]) * u[0] + (v[1] - found.start[1]) * u[1];
  };
  float t0 = param(e->start), t1 = param(e->end);
  if (clip) {
    t0 = std::clamp(t0, 0.0f, l);
    t1 = std::clamp(t1, 0.0f, l);
    // Ends lying beyond the same end of the found edge clamp to one point. Returning before
    // anything is written leaves the picked edge whole.
    if (std::fabs(t1 - t0) < kOnLine) return;
  }
  e->start[0] = found.start[0] + t0 * u[0];
  e->start[1] = found.start[1] + t0 * u[1];
  e->end[0] = found.start[0] + t1 * u[0];
  e->end[1] = found.start[1] + t1 * u[1];
  refreshpaneledge(e);
}
