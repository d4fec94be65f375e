/*
 * Places glue flaps in the scene, finds the one under a window point and glues it to its partner.
 * A flap's flat outline becomes a list of points, which are put on its face, lifted half a caliper
 * and moved by the design's transform; picking projects them and measures the window point against
 * that polygon. A click runs from iGlueFaces_impl through pickglueflap to glueflap, which joins
 * the mates through engagemate. The undo step has to be open before glueflap starts, because fold
 * angles go into it before anything turns and the mate goes in afterwards.
 */
#include "3d/scene/glueflaps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/scene/projection.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/helpers3d.h"
#include "core/fold/mates.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// The longest stretch of arc, in flat units, that one straight piece of an outline stands for.
constexpr float kPiece = 10.0f;
constexpr int kMaxPoints = 4096;

// Also false for NaN and infinity, so callers can drop a bad coordinate before it reaches a
// comparison or a sum.
bool usable(float v) { return std::isfinite(v) && std::fabs(v) < 1e20f; }

const zitem* flapoutline(const zfoldmate* m) { return m->shape != nullptr ? m->shape : m->markers; }

}  // namespace

// Each item gives its start but not its end: the next item's start, or the polygon closing on
// itself, supplies it. The point limit is tested between items, so an arc begun below it can run
// past, and callers with a fixed buffer must cap the count themselves.
void flatoutlinepoints(const zitem* items, std::vector<zcoord_tag>* out) {
  for (const zitem* i = items; i != nullptr && out->size() < static_cast<size_t>(kMaxPoints); i = i->next) {
    if (i->type != ITEM_LINE) {
      zcoord_tag c;
      itemstartpt(i, &c);
      out->push_back(c);
      continue;
    }
    const zgeomline& g = asline(i)->geom;
    out->push_back({g.startx, g.starty});
    // A straight line, or an arc whose radius or sweep is unusable, stays a single edge from its
    // start.
    if (!(g.radius > 0.0f) || !usable(g.sweep) || !usable(g.radius)) continue;
    const float length = std::fabs(g.sweep) * g.radius;
    if (!usable(length)) continue;
    // A radius of 20 with a quarter turn is about 31.4 long, so n is 4: the start already added
    // plus three points between. The arc's end is left to the next item.
    const int n = std::min(static_cast<int>(std::ceil(length / kPiece)), kMaxPoints);
    const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    for (int k = 1; k < n; ++k) {
      const float a = a0 + g.sweep * static_cast<float>(k) / static_cast<float>(n);
      out->push_back({g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)});
    }
  }
}

namespace {

float segdistance(float px, float py, const float* a, const float* b, float* along) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double l2 = dx * dx + dy * dy;
  // A segment of no length would divide by zero; t stays 0 and the distance is taken to a.
  double t = l2 > 0 ? ((px - a[0]) * dx + (py - a[1]) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  *along = static_cast<float>(t);
  return static_cast<float>(std::hypot(px - (a[0] + t * dx), py - (a[1] + t * dy)));
}

// The window distance of the point from the projected polygon (0 inside,
// either side facing) and the depth at the hit.
float polydistance(const std::vector<float>& px, const std::vector<float>& dz, float x, float y, float* depth) {
  const size_t n = dz.size();
  bool inside = false;
  float best = 1e11f, bestdepth = 1e11f;
  // Starting j at the last point closes the polygon. The caller guarantees at least three points,
  // as n - 1 would wrap for an empty one.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float* a = &px[2 * j];
    const float* b = &px[2 * i];
    // Counting an end as above only when strictly greater makes a shared corner count once, and it
    // leaves out level edges, so the division below never meets a zero height.
    if ((b[1] > y) != (a[1] > y)) {
      const float cx = a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
      if (x < cx) inside = !inside;
    }
    float t = 0;
    const float d = segdistance(x, y, a, b, &t);
    if (d < best) {
      best = d;
      bestdepth = dz[j] + (dz[i] - dz[j]) * t;
    }
  }
  if (!inside) {
    *depth = bestdepth;
    return best;
  }
  // Inside: the depth of the plane through the three points that span the
  // largest triangle from the first, kept within the polygon's range.
  const float lo = *std::min_element(dz.begin(), dz.end()), hi = *std::max_element(dz.begin(), dz.end());
  size_t bi = 0, bj = 0;
  float area = 0;
  // Trying all pairs avoids a plane resting on nearly collinear neighbours, as the pieces of an
  // arc are.
  for (size_t i = 1; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      const float a = std::fabs((px[2 * i] - px[0]) * (px[2 * j + 1] - px[1]) - (px[2 * i + 1] - px[1]) * (px[2 * j] - px[0]));
      if (a > area) area = a, bi = i, bj = j;
    }
  if (area < 1e-6f) {
    *depth = (lo + hi) * 0.5f;
    return 0.0f;
  }
  const float ux = px[2 * bi] - px[0], uy = px[2 * bi + 1] - px[1];
  const float vx = px[2 * bj] - px[0], vy = px[2 * bj + 1] - px[1];
  const float wx = x - px[0], wy = y - px[1];
  const float det = ux * vy - uy * vx;
  // Solves w = s*u + t*v. With corners (0,0), (10,0), (0,10) at depths 5, 7, 9 and the point
  // (2,3), s is 0.2 and t 0.3, giving a depth of 5 + 0.4 + 1.2 = 6.6.
  const float s = (wx * vy - wy * vx) / det, t = (ux * wy - uy * wx) / det;
  *depth = std::clamp(dz[0] + s * (dz[bi] - dz[0]) + t * (dz[bj] - dz[0]), lo, hi);
  return 0.0f;
}

// The designs a glue of the flap can turn: its own, its partner's and all
// joined to either by glued flaps, each once, at most 100.
std::vector<zfolddesign*> turnable(zfolddesign* a, zfolddesign* b) {
  std::vector<zfolddesign*> out;
  for (zfolddesign* d : {a, b})
    if (d != nullptr && std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
  // The list is its own work queue: designs appended here are visited later in the same loop.
  // Indexing is needed because push_back may move the storage.
  for (size_t k = 0; k < out.size() && out.size() < 100; ++k)
    for (const zfoldmate* m = out[k]->mates; m != nullptr; m = m->next)
      if (m->engaged != 0 && m->partnerdesign != nullptr &&
          std::find(out.begin(), out.end(), m->partnerdesign) == out.end() && out.size() < 100)
        out.push_back(m->partnerdesign);
  return out;
}

}  // namespace

namespace {

// A flat point of the flap's face in the scene, lifted by half the caliper
// to the flap's side.
zpt3 liftedpoint(const zfoldmate* flap, float x, float y) {
  const float lift = flap->design->caliper() * 0.5f * (flap->side == 1 ? 1.0f : -1.0f);
  const zmatrix3d& t = flap->design->transform;
  zpt3 p{0, 0, 0}, normal{0, 0, 0};
  const float q[2] = {x, y};
  getfacepoint3d(flap->design, flap->face, q, &p, &normal);
  // The face point and normal are in the design's own space; the normal takes just the rotation,
  // since a translation would spoil a direction.
  normal = vec3::rotateonly(vec3::unit(normal, 1e-7f), t);
  return vec3::add(xformpt3d(p, t), vec3::mul(normal, lift));
}

}  // namespace

// The buffer must hold three floats for each point of capacity; points beyond that are dropped and
// the count written is returned.
int glueflappoints(const zfoldmate* flap, float* out, int capacity) {
  if (flap == nullptr || flap->design == nullptr || flap->face == nullptr || out == nullptr) return 0;
  std::vector<zcoord_tag> flat;
  flatoutlinepoints(flapoutline(flap), &flat);
  int n = 0;
  for (const zcoord_tag& c : flat) {
    if (n >= capacity) break;
    const zpt3 p = liftedpoint(flap, c.x, c.y);
    out[3 * n] = p.x, out[3 * n + 1] = p.y, out[3 * n + 2] = p.z;
    ++n;
  }
  return n;
}

int glueflapribbon(const zfoldmate* flap, std::vector<float>* points) {
  points->clear();
  if (flap == nullptr || flap->design == nullptr || flap->face == nullptr) return 0;
  const std::vector<float>& v = flap->ribbonvertices;
  try {
    // Vertices are x, y pairs, and an odd value at the end is ignored. One unusable point empties
    // the whole ribbon, so a caller never gets part of a band.
    for (size_t k = 0; k + 1 < v.size(); k += 2) {
      const zpt3 p = liftedpoint(flap, v[k], v[k + 1]);
      if (!usable(p.x) || !usable(p.y) || !usable(p.z)) {
        points->clear();
        return 0;
      }
      points->insert(points->end(), {p.x, p.y, p.z});
    }
  } catch (...) {
    // A vertex off its face: the band is not drawn rather than the frame
    // given up.
    points->clear();
    return 0;
  }
  return static_cast<int>(points->size() / 3);
}

bool glueflapsnappoint(const zfoldmate* flap, float out[3]) {
  if (flap == nullptr || flap->design == nullptr || flap->face == nullptr || out == nullptr) return false;
  const zpt3 p = liftedpoint(flap, flap->point[0], flap->point[1]);
  out[0] = p.x, out[1] = p.y, out[2] = p.z;
  // The point is written even when the result is false, so the caller must test the result before
  // using it.
  return usable(p.x) && usable(p.y) && usable(p.z);
}

zfoldmate* pickglueflap(zdoc_tag* doc, z3dcamera* camera, float x, float y, float tolerance, float* distance) {
  if (distance != nullptr) *distance = 1e10f;
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr || !usable(x) || !usable(y) || !(tolerance > 0.0f) || !usable(tolerance))
    return nullptr;
  zfoldmate* best = nullptr;
  float bestdepth = 1e11f, bestdist = 1e10f;
  std::vector<float> pts(3 * kMaxPoints), px, dz;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->invisible != 0) continue;
    for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
      if (m->face == nullptr || m->design != d) continue;
      // The flap lies on its face, half a caliper off it.
      if (!outlinespherenearpixel(camera, m->face, x, y, tolerance, d->caliper() * 0.5f)) continue;
      const int n = glueflappoints(m, pts.data(), kMaxPoints);
      if (n < 3) continue;
      px.assign(2 * static_cast<size_t>(n), 0.0f);
      dz.assign(static_cast<size_t>(n), 0.0f);
      bool ok = true;
      for (int k = 0; k < n && ok; ++k) {
        dz[k] = project3dpoint(camera, camera->view, &pts[3 * k], &px[2 * k], &px[2 * k + 1]);
        ok = usable(px[2 * k]) && usable(px[2 * k + 1]) && usable(dz[k]);
      }
      if (!ok) continue;
      float depth = 1e11f;
      const float dist = polydistance(px, dz, x, y, &depth);
      // Tolerance decides which flaps qualify, then depth alone ranks them: a flap 3 pixels away
      // at depth 40 beats one under the point at depth 50 when the tolerance is 5.
      if (dist < tolerance && depth < bestdepth) {
        best = m;
        bestdepth = depth;
        bestdist = dist;
      }
    }
  }
  if (distance != nullptr && best != nullptr) *distance = bestdist;
  return best;
}

int glueflap(zdoc_tag* doc, zfoldmate* m) {
  if (doc == nullptr || doc->foldmodel == nullptr || m == nullptr) return 0;
  z3dundostep* undo = getopenundo(doc);
  float t[6];
  zfoldmate* p = findmatepartner(doc, m, t);
  const size_t before = undo != nullptr ? undo->angles.size() : 0;
  // Every fold that the glue could turn is noted now, while it still has its old angle; after
  // engagemate that angle would be lost.
  if (undo != nullptr)
    for (zfolddesign* d : turnable(m->design, p != nullptr ? p->design : nullptr))
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) recordfold(undo, d, f);
  const size_t mine = undo != nullptr ? undo->angles.size() - before : 0;
  const int r = engagemate(doc, m, 1, 1, nullptr);
  if (undo == nullptr || r != 1) return r;
  // Whatever noted a fold again while it was turned comes in front of the
  // entries above: only the angle from before the glue stays, so that
  // redo comes back to the glue.
  const size_t later = undo->angles.size() - before - mine;
  std::vector<zfold*> noted;
  for (size_t k = later; k < later + mine; ++k) noted.push_back(undo->angles[k].fold);
  const auto end = undo->angles.begin() + static_cast<std::ptrdiff_t>(later);
  undo->angles.erase(std::remove_if(undo->angles.begin(), end,
                                    [&](const zundoangle& a) {
                                      return std::find(noted.begin(), noted.end(), a.fold) != noted.end();
                                    }),
                     end);
  if (m->partner != nullptr) {
    // Built after engagemate so that it holds the partner and transform the glued flap ended up
    // with.
    zundomate e{m, m->partner, {}};
    for (int k = 0; k < 6; ++k) e.transform[k] = m->transform[k];
    undo->mates.push_back(e);
  }
  return r;
}

int iGlueFaces_impl(zwnddata_tag*, int x, int y, float tolerance) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr) return 0;
  // The window size goes into a copy, so picking leaves the view's own camera unchanged.
  z3dcamera cam = view->camera;
  if (view->winwidth > 0 && view->winheight > 0) {
    cam.words[0] = view->winwidth;
    cam.words[1] = view->winheight;
  }
  zfoldmate* flap = pickglueflap(doc, &cam, static_cast<float>(x), static_cast<float>(y), tolerance, nullptr);
  if (flap == nullptr) return 0;
  if (flap->engaged != 0) return 2;
  // Pushed once a flap still unglued is found, so a miss (0) or a flap already glued (2) adds no
  // undo step. From here each path must either trim the step or drop it.
  if (push3dundo(s, 1) == nullptr) return 0;
  const int r = glueflap(doc, flap);
  if (r == 1) {
    trim3dundo(doc);
    iClearShadow_impl(doc);
  } else {
    dropopenundo(doc);
  }
  dropdragbitmap(doc);
  return r;
}
