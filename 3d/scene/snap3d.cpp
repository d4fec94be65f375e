/*
 * Finds what the cursor snaps to in the 3D view: edges of designs and placed models, board edges
 * along folds, glue flaps, boxes round designs, and the lines and points of the editing tools.
 * Everything is projected to the window through a copy of the view's camera, and distances to the
 * cursor are compared in window units while scene points go into the results. snapcandidates3d
 * builds a sorted list of design hits, and snap3d weighs its best entry against boxes and tool
 * lines according to the mode. The remaining entry points are built on snap3d. The snap options
 * and one placed snap line are kept here for the whole program, while the flag that turns that
 * line on belongs to the document's fold model.
 */
#include "3d/scene/snap3d.h"

#include <algorithm>
#include <cmath>

#include "3d/scene/drag3d.h"
#include "3d/scene/foldpick.h"
#include "3d/scene/glueflaps.h"
#include "3d/scene/projection.h"
#include "3d/scene/snaplines.h"
#include "core/fold/designextent.h"
#include "core/fold/dragplanes.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/panelsnappoints.h"
#include "core/fold/pick3d.h"
#include "core/fold/picklines.h"
#include "core/fold/render3d.h"
#include "core/fold/toolrecords.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Length limit of the candidate list; addcandidate and snapglueflap both insert first and then
// drop the last entry to keep to it.
constexpr size_t kMaxCandidates = 10;

// A corner in both spaces at once, so that distances can be measured in the window and the result
// read off in the scene. A smaller depth is nearer the eye.
struct projected {
  float w[3];    // scene point
  float px, py;  // window point
  float depth;
};

bool shown(const z3dstate* s, const zfolddesign* d) { return d->invisible == 0 || s->showinvisible != 0; }

// Fills a private copy of the camera, so setting the window size here leaves the view's own camera
// alone. The view's size is preferred and the camera's stored size is the fallback for each
// dimension separately; without a positive width and height there is nothing to project to and the
// result is false.
bool viewcamera(zview_tag* view, z3dcamera* cam) {
  if (view == nullptr) return false;
  *cam = view->camera;
  const int w = view->winwidth > 0 ? view->winwidth : cam->words[0];
  const int h = view->winheight > 0 ? view->winheight : cam->words[1];
  if (w <= 0 || h <= 0) return false;
  cam->words[0] = w;
  cam->words[1] = h;
  return true;
}

// The face's outline as a closed polygon of its item ends, projected.
std::vector<projected> facepolygon(z3dcamera* cam, const zfoldface* f) {
  // Only each item's start is taken, since the next item's start serves as its end and the users
  // of the polygon close it from the last corner to the first. One corner that is not finite
  // empties the whole polygon, so callers must accept an empty one.
  std::vector<projected> out;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag p;
    itemstartpt(i, &p);
    const zpt3 w = xformflatpt(p.x, p.y, f->facetransform);
    if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z)) return {};
    projected q{{w.x, w.y, w.z}, 0, 0, 0};
    q.depth = project3dpoint(cam, cam->view, q.w, &q.px, &q.py);
    out.push_back(q);
  }
  return out;
}

// Polygon k of the part of a placed model, projected: its points placed
// by the design's transform.
std::vector<projected> partpolygon(z3dcamera* cam, const zfolddesign* d, const z3dmesh& part, size_t k) {
  std::vector<projected> out;
  // The corners of polygon k are the indices from offsets[k] up to, not including, offsets[k + 1]:
  // offsets 0, 4, 7 give polygon 1 the indices 4, 5 and 6. The caller must see to it that k + 1 is
  // a valid offset.
  const size_t a = static_cast<size_t>(std::max(0, part.offsets[k]));
  const size_t b = static_cast<size_t>(std::max(0, part.offsets[k + 1]));
  if (b > part.indices.size() || a >= b) return out;
  const size_t nv = part.vertices.size() / 3;
  for (size_t i = a; i < b; ++i) {
    const int32_t v = part.indices[i];
    // An index outside the vertex list drops the whole polygon, because leaving out a single
    // corner would create an edge the model does not have.
    if (v < 0 || static_cast<size_t>(v) >= nv) return {};
    const float* p = &part.vertices[static_cast<size_t>(v) * 3];
    const zpt3 w = xformpt3d({p[0], p[1], p[2]}, d->transform);
    if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z)) return {};
    projected q{{w.x, w.y, w.z}, 0, 0, 0};
    q.depth = project3dpoint(cam, cam->view, q.w, &q.px, &q.py);
    out.push_back(q);
  }
  return out;
}

// The placed model a design carries, or none.
const z3dmodel* designmodel(const z3dstate* s, const zfolddesign* d) {
  // Model numbers count from 1, so model 1 is models[0], and zero or less means the design carries
  // none.
  if (d->model <= 0 || d->model > static_cast<int>(s->scene.models.size())) return nullptr;
  return &s->scene.models[static_cast<size_t>(d->model - 1)];
}

// Every polygon of the design, projected: its faces' outlines, or the
// polygons of its model's parts. fn(polygon, face) returns false to stop.
// With near (x, y and a tolerance) the faces that cannot reach that pixel
// are passed over.
template <class Fn>
void eachpolygon(z3dcamera* cam, const z3dstate* s, const zfolddesign* d, bool faces, bool models, const float* near,
                 Fn fn) {
  // The stop asked for by fn ends the whole walk, models included. The near test applies to faces
  // only; model polygons are all projected and handed over with a null face, which is how fn tells
  // the two apart.
  if (faces)
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      if ((near == nullptr || outlinespherenearpixel(cam, f, near[0], near[1], near[2])) &&
          !fn(facepolygon(cam, f), f))
        return;
  const z3dmodel* m = models ? designmodel(s, d) : nullptr;
  if (m == nullptr) return;
  for (const z3dmesh& part : m->meshes)
    for (size_t k = 0; k + 1 < part.offsets.size(); ++k)
      if (!fn(partpolygon(cam, d, part, k), nullptr)) return;
}

// The fraction along a window segment corrected for perspective: the
// scene fraction whose image is at window fraction t.
float scenefraction(const z3dcamera* cam, float t, float d0, float d1) {
  // Depth does not run evenly along the image of an edge under perspective. With depths 1 and 3
  // and t = 0.5, den is 0.5 * 3 + 1 * 0.5 = 2 and the result 0.5 / 2 = 0.25: the middle of the
  // image is only a quarter of the way along, towards the near end. A vanishing denominator falls
  // back to t.
  if (!cam->perspective) return t;
  const float den = (1 - t) * d1 + d0 * t;
  return std::fabs(den) > 1e-12f ? d0 * t / den : t;
}

// Even-odd test: counts the edges crossed to the right of the point. An empty polygon is outside,
// as the loop does not run whatever j starts as.
bool insidepolygon(const std::vector<projected>& p, float x, float y) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    // The one-sided comparison counts a corner lying exactly at y for only one of two edges
    // passing through it, and it skips level edges, so the division below never has a zero
    // divisor.
    if ((p[i].py > y) != (p[j].py > y)) {
      const float cx = p[j].px + (y - p[j].py) * (p[i].px - p[j].px) / (p[i].py - p[j].py);
      if (x < cx) in = !in;
    }
  }
  return in;
}

// The depth of the polygon's plane at the window point, from a triangle of
// its points spread widest.
bool depthat(const std::vector<projected>& p, float x, float y, float* depth) {
  if (p.size() < 3) return false;
  // Twice the window area of the best triangle found. Corner 0 is always one of its points and all
  // pairs of the others are tried; a wide triangle keeps the division by den steady where
  // neighbouring corners lie almost in line.
  double best = 0;
  size_t bi = 0, bj = 1, bk = 2;
  for (size_t j = 1; j + 1 < p.size(); ++j)
    for (size_t k = j + 1; k < p.size(); ++k) {
      const double a = (p[j].px - p[0].px) * (p[k].py - p[0].py) - (p[k].px - p[0].px) * (p[j].py - p[0].py);
      if (std::fabs(a) > best) {
        best = std::fabs(a);
        bi = 0, bj = j, bk = k;
      }
    }
  // A polygon seen edge-on, or with all corners in line, has no usable triangle, so no depth is
  // given and it cannot hide anything.
  if (best < 1e-6) return false;
  const projected &a = p[bi], &b = p[bj], &c = p[bk];
  const double den = (b.px - a.px) * (c.py - a.py) - (c.px - a.px) * (b.py - a.py);
  // u and v are the shares of the edges a-b and a-c that lead to the point. With corners (0, 0),
  // (10, 0) and (0, 10) and the point (5, 0), u is 0.5 and v is 0, so the depth is halfway between
  // those of a and b.
  const double u = ((x - a.px) * (c.py - a.py) - (c.px - a.px) * (y - a.py)) / den;
  const double v = ((b.px - a.px) * (y - a.py) - (x - a.px) * (b.py - a.py)) / den;
  *depth = static_cast<float>(a.depth + u * (b.depth - a.depth) + v * (c.depth - a.depth));
  return true;
}

// Keeps the list sorted by window distance, nearest first. A scene point within 0.005 of a listed
// one on every axis is dropped even if its own distance is smaller, so an edge shared by two faces
// stays with the face met first.
void addcandidate(std::vector<z3dsnap>* list, const z3dsnap& c) {
  for (const z3dsnap& k : *list)
    if (std::fabs(k.point[0] - c.point[0]) < 0.005f && std::fabs(k.point[1] - c.point[1]) < 0.005f &&
        std::fabs(k.point[2] - c.point[2]) < 0.005f)
      return;
  // The strict comparison puts a candidate behind others at an equal distance, so the order of the
  // design list settles ties.
  auto at = std::find_if(list->begin(), list->end(), [&](const z3dsnap& k) { return c.dist < k.dist; });
  if (at == list->end() && list->size() >= kMaxCandidates) return;
  list->insert(at, c);
  if (list->size() > kMaxCandidates) list->pop_back();
}

// The one snap line placed last, shared by all documents and views; placesnapline3d writes it and
// snapline3d hands it out.
z3dsnapline gline;

// The transform's third axis, used as it stands and not brought to unit length here.
zpt3 facenormal(const zfoldface* f) {
  const float* m = f->facetransform.m;
  return {m[6], m[7], m[8]};
}

}  // namespace

// Snaps to the board's edge beside a fold rather than to the fold line itself, which runs in the
// middle of the caliper. On a hit the fold is returned, side is 2 for the edge along the normals
// or 3 for the one against them, and distance is measured to the edge. On a miss the result is
// null, with side 0 and distance 1e30.
zfold* snapfoldedge(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, float depth,
                    std::vector<z3dsnap>* list, int* side, float* distance) {
  if (side != nullptr) *side = 0;
  if (distance != nullptr) *distance = 1e30f;
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(tol) || !(tol > 0)) return nullptr;
  z3dcamera cam;
  if (!viewcamera(view, &cam)) return nullptr;
  zfolddesign* d = nullptr;
  // The search reaches twice the tolerance because the edge tested below is set off from the fold
  // line: the line may be out of reach while its edge is not. The real limit is the bestdist test
  // further down.
  zfold* f = nearestfold(doc, view, x, y, 2.0f * tol, depth, true, &d);
  if (f == nullptr || d == nullptr || f->firstface == nullptr) return nullptr;
  // The board's edge along the fold: half the caliper off the fold line
  // across the bend's half angle, on the bisector of the faces' normals.
  float half;
  if (f->cutangle != 0.0f) {
    // For a cut angle the cosine below becomes the sine of that angle: at 0.785 it is about 0.707,
    // giving an offset of 0.707 calipers. No second face is needed in this case.
    half = 1.5707964f - f->cutangle;
  } else {
    if (f->secondface == nullptr) return nullptr;
    // A flat fold, with an angle of pi, gives a half angle of 0 and an offset of half the caliper;
    // a fold at pi / 2 gives 0.785 and 0.707 calipers.
    half = std::remainder(0.5f * (3.14159265f - f->angle), 6.2831853f);
  }
  float c = std::cos(half);
  // The floor stops the offset growing without limit as a fold closes. At angle 0 the cosine would
  // be 0; held at 0.707107 it keeps the offset at no more than 0.707 calipers.
  if (f->cutangle == 0.0f) c = std::max(std::fabs(c), 0.707107f);
  // Written as a negated comparison so that a cosine that is not a number is turned away along
  // with one near zero, before the division.
  if (!(std::fabs(c) > 1e-6f)) return nullptr;
  const float off = d->caliper() * 0.5f / c;
  const zpt3 n1 = facenormal(f->firstface);
  const zpt3 n2 = f->secondface != nullptr ? facenormal(f->secondface) : n1;
  zpt3 n = vec3::add(n1, n2);
  // Normals that cancel out, as on a fold closed flat, leave no bisector, so the first face's
  // normal stands in for it.
  n = vec3::len(n) > 1e-4f ? vec3::mul(n, 1.0f / vec3::len(n)) : n1;
  // Both ends go through the first face's transform alone, so the two edges tried below differ
  // only by the offset along n.
  const zpt3 a = xformflatpt(f->start[0], f->start[1], f->firstface->facetransform);
  const zpt3 b = xformflatpt(f->end[0], f->end[1], f->firstface->facetransform);
  projected best[2];
  float bestdist = 1e30f;
  int bestside = 0;
  // Tries the edge on either side of the board and keeps the one whose image is nearer the cursor;
  // on a tie the first, along the normal, stays.
  for (int s = 0; s < 2; ++s) {
    const float k = s == 0 ? off : -off;
    projected e[2];
    const zpt3 p[2] = {vec3::add(a, vec3::mul(n, k)), vec3::add(b, vec3::mul(n, k))};
    for (int i = 0; i < 2; ++i) {
      e[i] = projected{{p[i].x, p[i].y, p[i].z}, 0, 0, 0};
      e[i].depth = project3dpoint(&cam, cam.view, e[i].w, &e[i].px, &e[i].py);
    }
    const float dx = e[1].px - e[0].px, dy = e[1].py - e[0].py, l2 = dx * dx + dy * dy;
    const float t = l2 > 0 ? std::clamp(((x - e[0].px) * dx + (y - e[0].py) * dy) / l2, 0.0f, 1.0f) : 0.0f;
    const float dist = std::hypot(x - (e[0].px + t * dx), y - (e[0].py + t * dy));
    if (!(dist < bestdist)) continue;
    bestdist = dist;
    bestside = s;
    best[0] = e[0], best[1] = e[1];
  }
  // Also catches the case where neither edge gave a usable distance: best has not been filled then
  // and must not be read.
  if (!(bestdist < tol)) return nullptr;
  // The nearest of its ends and its middle.
  projected mid{{0, 0, 0}, 0, 0, 0};
  // The middle is taken in the scene, so under perspective its image is not the middle of the
  // drawn edge.
  for (int k = 0; k < 3; ++k) mid.w[k] = 0.5f * (best[0].w[k] + best[1].w[k]);
  mid.depth = project3dpoint(&cam, cam.view, mid.w, &mid.px, &mid.py);
  const projected* at = &mid;
  for (const projected& e : best)
    if (std::hypot(x - e.px, y - e.py) < std::hypot(x - at->px, y - at->py)) at = &e;
  z3dsnap cand;
  for (int k = 0; k < 3; ++k) {
    cand.ends[0][k] = best[0].w[k];
    cand.ends[1][k] = best[1].w[k];
    cand.point[k] = at->w[k];
  }
  cand.endpx[0][0] = best[0].px, cand.endpx[0][1] = best[0].py;
  cand.endpx[1][0] = best[1].px, cand.endpx[1][1] = best[1].py;
  cand.px = at->px, cand.py = at->py;
  cand.depth = at->depth;
  // Measured to the snap point, unlike the distance handed back. With the cursor on an edge 200
  // long, 50 from one end, the edge is 0 away but the candidate's distance is 50, and that is what
  // places it in the list.
  cand.dist = std::hypot(x - at->px, y - at->py);
  cand.design = d;
  cand.face = f->firstface;
  cand.fold = f;
  cand.kind = 1;
  // The list may refuse the candidate as a duplicate or as too far when full; the fold, side and
  // distance are reported all the same.
  if (list != nullptr) addcandidate(list, cand);
  if (side != nullptr) *side = bestside + 2;
  if (distance != nullptr) *distance = bestdist;
  return f;
}

namespace {

// The glue flap under the cursor, while flaps are shown, snaps at its own
// point when that is nearer than the best candidate so far; it lies on the
// board, so nothing hides it.
void snapglueflap(zdoc_tag* doc, z3dcamera* cam, float x, float y, float tol, std::vector<z3dsnap>* list) {
  const z3dstate* s = doc->foldmodel;
  if (s->showmate == 0 && s->showmates == 0) return;
  // The distance to beat: that of the first candidate not hidden, or the tolerance when there is
  // none. This has to run after the hiding pass, which marks hidden candidates with kind 0.
  float best = tol;
  for (const z3dsnap& c : *list)
    if (c.kind != 0) {
      best = c.dist;
      break;
    }
  float picked = 1e10f;
  zfoldmate* flap = pickglueflap(doc, cam, x, y, best, &picked);
  float w[3];
  if (flap == nullptr || !glueflapsnappoint(flap, w)) return;
  z3dsnap c;
  project3dpoint(cam, cam->view, w, &c.px, &c.py);
  // The smaller of the distance to the flap's snap point and the distance the pick reported, so a
  // flap can win under the cursor although its snap point is further off.
  c.dist = std::min(std::hypot(x - c.px, y - c.py), picked);
  if (!(c.dist < best)) return;
  // A flap gives a point, not an edge, so both ends coincide with it and the direction between
  // them is zero.
  for (int k = 0; k < 3; ++k) c.point[k] = c.ends[0][k] = c.ends[1][k] = w[k];
  c.endpx[0][0] = c.endpx[1][0] = c.px;
  c.endpx[0][1] = c.endpx[1][1] = c.py;
  c.depth = 0.0f;
  c.design = flap->design;
  c.face = flap->face;
  c.kind = 1;
  // Goes in just before the first candidate that is not hidden, so that readers taking the first
  // such entry meet the flap. Entries of kind 0 may still stand ahead of it.
  auto at = std::find_if(list->begin(), list->end(), [&](const z3dsnap& k) { return k.kind != 0; });
  list->insert(at, c);
  if (list->size() > kMaxCandidates) list->pop_back();
}

}  // namespace

// One set of options for the whole program, handed out by reference: a change made through it
// holds for the next snap in any document.
z3dsnapoptions& snapoptions3d() {
  static z3dsnapoptions options;
  return options;
}

// The ends stay as last placed even after the line is turned off; snaplineon in the fold model
// tells whether it is in use.
const z3dsnapline& snapline3d() { return gline; }

// Collects edges within the tolerance, marks those covered by nearer faces, then adds the fold
// edge and the glue flap. Hidden candidates stay in the list with kind 0, so callers must skip
// them rather than take the front entry. Bad input or a view without a size gives an empty list.
std::vector<z3dsnap> snapcandidates3d(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, int mode) {
  std::vector<z3dsnap> list;
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(x) || !std::isfinite(y)) return list;
  if (!std::isfinite(tol) || !(tol > 0)) return list;
  z3dcamera cam;
  if (!viewcamera(view, &cam)) return list;
  z3dstate* s = doc->foldmodel;
  // The nearest depth among the edges within the tolerance so far, carried across all polygons and
  // designs of this call.
  float mindepth = 1e30f;
  const bool designs = snapoptions3d().designs != 0;
  const bool models = snapoptions3d().models != 0;
  auto edges = [&](zfolddesign* d, const std::vector<projected>& p, zfoldface* f) {
    const size_t n = p.size();
    if (n < 2) return true;
    for (size_t i = 0; i < n; ++i) {
      // The index wraps round so that the last corner joins the first. A polygon of two corners
      // yields the same segment twice; equal points are then dropped by addcandidate.
      const projected &a = p[i], &b = p[(i + 1) % n];
      z3dsnap c;
      for (int k = 0; k < 3; ++k) {
        c.ends[0][k] = a.w[k];
        c.ends[1][k] = b.w[k];
      }
      c.endpx[0][0] = a.px, c.endpx[0][1] = a.py, c.endpx[1][0] = b.px, c.endpx[1][1] = b.py;
      c.edge = static_cast<int>(i);
      c.design = d;
      c.face = f;
      c.kind = 1;
      const float dx = b.px - a.px, dy = b.py - a.py, l2 = dx * dx + dy * dy;
      if (mode == kSnapEdgeEnds) {
        // The middle, or an end nearer the cursor.
        const float tm = scenefraction(&cam, 0.5f, a.depth, b.depth);
        float mid[3];
        // This is the scene point whose image lies halfway along the drawn edge, which under
        // perspective is not the middle of the edge in the scene.
        for (int k = 0; k < 3; ++k) mid[k] = a.w[k] + (b.w[k] - a.w[k]) * tm;
        float mx, my;
        const float md = project3dpoint(&cam, cam.view, mid, &mx, &my);
        const float dists[3] = {std::hypot(x - a.px, y - a.py), std::hypot(x - b.px, y - b.py),
                                std::hypot(x - mx, y - my)};
        // On equal distances the middle goes before the ends, and the first end before the second.
        const int pick = dists[2] <= dists[0] && dists[2] <= dists[1] ? 2 : (dists[0] <= dists[1] ? 0 : 1);
        c.dist = dists[pick];
        const float* w = pick == 0 ? a.w : (pick == 1 ? b.w : mid);
        for (int k = 0; k < 3; ++k) c.point[k] = w[k];
        c.px = pick == 0 ? a.px : (pick == 1 ? b.px : mx);
        c.py = pick == 0 ? a.py : (pick == 1 ? b.py : my);
        c.depth = pick == 0 ? a.depth : (pick == 1 ? b.depth : md);
      } else {
        // The nearest point is found in the window, held to the segment, and only then carried
        // into the scene by scenefraction. A segment seen end-on has no length in the window and
        // uses its first end.
        float t = l2 > 0 ? ((x - a.px) * dx + (y - a.py) * dy) / l2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        c.px = a.px + t * dx;
        c.py = a.py + t * dy;
        c.dist = std::hypot(x - c.px, y - c.py);
        const float ts = scenefraction(&cam, t, a.depth, b.depth);
        for (int k = 0; k < 3; ++k) c.point[k] = a.w[k] + (b.w[k] - a.w[k]) * ts;
        c.depth = a.depth + (b.depth - a.depth) * ts;
      }
      if (!(c.dist < tol)) continue;
      mindepth = std::min(mindepth, c.depth);
      // Turns away edges well behind the nearest: with mindepth 100, one at 119 is kept and one at
      // 121 is not. A depth of zero or less cannot be scaled that way, so a very wide fixed margin
      // is used. Candidates taken before a nearer edge turned up stay in and are left to the
      // hiding pass.
      if (c.depth < (mindepth > 0 ? 1.2f * mindepth : mindepth + 1e6f)) addcandidate(&list, c);
    }
    return true;
  };
  const float cursor[3] = {x, y, tol};
  // What a move or turn drags along is not snapped to.
  const int dragmode = drag3d().doc == doc ? drag3d().dragmode : 0;
  const bool dragging = dragmode == 1 || dragmode == 3 || dragmode == 5;
  // With both options off no design is walked, and only a glue flap can still be found.
  for (zfolddesign* d = designs || models ? s->designlist : nullptr; d != nullptr; d = d->next) {
    if (!shown(s, d) || (dragging && d->moving != 0)) continue;
    eachpolygon(&cam, s, d, designs, models, cursor,
                [&](const std::vector<projected>& p, zfoldface* f) { return edges(d, p, f); });
  }
  // Without candidates nothing needs hiding. A fold's edge may still be in reach, as it is set off
  // from the outlines tested above.
  if (list.empty()) {
    if (designs) snapfoldedge(doc, view, x, y, tol, 0.0f, &list, nullptr, nullptr);
    snapglueflap(doc, &cam, x, y, tol, &list);
    return list;
  }
  // Candidates behind a nearer face are hidden: by more than half the
  // caliper and 0.05 (at most 1), so that the board's own faces do not
  // hide their edges; by more than 3 behind a polygon of a placed model.
  for (z3dsnap& c : list)
    for (zfolddesign* d = s->designlist; d != nullptr && c.kind != 0; d = d->next) {
      if (!shown(s, d)) continue;
      // A caliper of 0.5 gives a margin of 0.3; one of 3 would give 1.55 and is held at 1.
      const float board = std::min(d->caliper() * 0.5f + 0.05f, 1.0f);
      // The test is made at the candidate's own point, not at the cursor, with no tolerance, since
      // only a polygon covering that point can hide it.
      const float at[3] = {c.px, c.py, 0.0f};
      // Faces and models both count here whatever the snap options say, and designs being dragged
      // count too: what is not snapped to can still hide an edge.
      eachpolygon(&cam, s, d, true, true, at, [&](const std::vector<projected>& p, zfoldface* f) {
        float z;
        if (p.size() >= 3 && insidepolygon(p, c.px, c.py) && depthat(p, c.px, c.py, &z) &&
            z < c.depth - (f != nullptr ? board : 3.0f))
          c.kind = 0;
        return c.kind != 0;
      });
    }
  // The board edges along folds, within the best distance so far.
  const z3dsnap* first = nullptr;
  for (const z3dsnap& c : list)
    if (c.kind != 0) {
      first = &c;
      break;
    }
  if (designs) {
    const float bound = first != nullptr ? first->dist : tol;
    // The bound is the distance of the best visible candidate, so with the cursor exactly on one
    // it is 0 and no fold is looked for. The call may insert into the list and move its entries,
    // so first must not be used after it.
    snapfoldedge(doc, view, x, y, bound, first != nullptr ? first->depth : 0.0f, &list, nullptr, nullptr);
  }
  snapglueflap(doc, &cam, x, y, tol, &list);
  return list;
}

// The nearest box edge or held snap line under the cursor, closer than tol. Returns the design it
// is credited to, and writes result only on a hit.
zfolddesign* snapboxes3d(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, z3dsnap* result) {
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(x) || !std::isfinite(y)) return nullptr;
  if (!std::isfinite(tol) || !(tol > 0)) return nullptr;
  z3dcamera cam;
  if (!viewcamera(view, &cam)) return nullptr;
  z3dstate* s = doc->foldmodel;
  const int dragmode = drag3d().doc == doc ? drag3d().dragmode : 0;
  const bool dragging = dragmode == 1 || dragmode == 3 || dragmode == 5;
  z3dsnap best;
  best.dist = tol;
  zfolddesign* winner = nullptr;
  // A segment nearer the cursor than the best so far wins.
  auto tryedge = [&](const projected& a, const projected& z, zfolddesign* owner) {
    const float dx = z.px - a.px, dy = z.py - a.py, l2 = dx * dx + dy * dy;
    const float t = l2 > 0 ? std::clamp(((x - a.px) * dx + (y - a.py) * dy) / l2, 0.0f, 1.0f) : 0.0f;
    const float dist = std::hypot(x - (a.px + t * dx), y - (a.py + t * dy));
    if (!(dist < best.dist)) return;
    // Cleared before refilling so that nothing of the previous winner remains. The snap point is
    // the middle of the segment, although the distance is that to its nearest point.
    best = z3dsnap{};
    best.dist = dist;
    for (int k = 0; k < 3; ++k) {
      best.ends[0][k] = a.w[k];
      best.ends[1][k] = z.w[k];
      best.point[k] = (a.w[k] + z.w[k]) * 0.5f;
    }
    best.endpx[0][0] = a.px, best.endpx[0][1] = a.py, best.endpx[1][0] = z.px, best.endpx[1][1] = z.py;
    best.depth = project3dpoint(&cam, cam.view, best.point, &best.px, &best.py);
    best.design = owner;
    best.kind = 1;
    winner = owner;
  };
  auto trybox = [&](const float b[6], zfolddesign* owner) {
    // Turns away empty boxes, whose minimum exceeds their maximum, and extents that are not
    // numbers.
    if (!(b[3] >= b[0]) || !(b[4] >= b[1]) || !(b[5] >= b[2])) return;
    projected c[8];
    for (int k = 0; k < 8; ++k) {
      projected& q = c[k];
      // The bits of k choose the corner: 1 for the larger x, 2 for the larger y, 4 for the larger
      // z. Corner 5 has the larger x and z and the smaller y. The pairs in kEdges differ in a
      // single bit, which makes each an edge of the box.
      q.w[0] = b[(k & 1) != 0 ? 3 : 0], q.w[1] = b[(k & 2) != 0 ? 4 : 1], q.w[2] = b[(k & 4) != 0 ? 5 : 2];
      if (!std::isfinite(q.w[0]) || !std::isfinite(q.w[1]) || !std::isfinite(q.w[2])) return;
      q.depth = project3dpoint(&cam, cam.view, q.w, &q.px, &q.py);
    }
    // The four edges of the bottom, the four upright, the four of the top.
    static constexpr int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {0, 4}, {1, 5},
                                          {3, 7}, {2, 6}, {4, 5}, {5, 7}, {7, 6}, {6, 4}};
    for (int e = 0; e < 12; ++e) tryedge(c[kEdges[e][0]], c[kEdges[e][1]], owner);
  };
  float b[6];
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    // Tests invisible directly, not through shown: an invisible design offers no box here even
    // while invisible ones are displayed.
    if (d->extentflag == 0 || d->invisible != 0 || (dragging && d->moving != 0)) continue;
    designextent3d(doc, d, d, true, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    trybox(b, d);
  }
  for (const zdesignrange* r = s->ranges; r != nullptr; r = r->next) {
    if (r->extentflag == 0 || !groupextent3d(doc, r, b)) continue;
    // The box of a group, like the one round everything below, belongs to no single design, so it
    // is credited to the first in the list. As only a strictly smaller distance wins, a design's
    // own box keeps a tie.
    trybox(b, s->designlist);
  }
  if (s->bboxflag != 0) trybox(s->bbox, s->designlist);
  // Then the snap lines held between the designs, where their designs are.
  for (const zsnapline3d& line : s->snaplines) {
    float ends[2][3];
    if (!snaplineends3d(doc, line, ends)) continue;
    projected a, z;
    for (int k = 0; k < 3; ++k) a.w[k] = ends[0][k], z.w[k] = ends[1][k];
    a.depth = project3dpoint(&cam, cam.view, a.w, &a.px, &a.py);
    z.depth = project3dpoint(&cam, cam.view, z.w, &z.px, &z.py);
    tryedge(a, z, line.design != nullptr ? line.design : s->designlist);
  }
  if (winner != nullptr && result != nullptr) *result = best;
  return winner;
}

// A construction line, contact segment or panel line as a snap result: its
// two ends, and the snap point at the nearest of its ends and middle (an
// end pick) or at the point of its image nearest the cursor.
z3dsnap snapofrecord(z3dcamera* cam, const zsnaprecord& rec, float x, float y, bool endpick) {
  // Neither design, face nor fold is filled in here, so a result made from a record keeps the
  // defaults for those.
  z3dsnap hit;
  for (int e = 0; e < 2; ++e) {
    std::copy(rec.slots[e].point, rec.slots[e].point + 3, hit.ends[e]);
    hit.endpx[e][0] = rec.slots[e].screen[0];
    hit.endpx[e][1] = rec.slots[e].screen[1];
  }
  // Slots 0 and 1 are the ends and slot 2 the middle; on a tie the lower slot wins.
  if (endpick) {
    int slot = 0;
    float best = 1e30f;
    for (int k = 0; k < 3; ++k) {
      const float d = std::hypot(rec.slots[k].screen[0] - x, rec.slots[k].screen[1] - y);
      if (d < best) {
        best = d;
        slot = k;
      }
    }
    hit.dist = best;
    std::copy(rec.slots[slot].point, rec.slots[slot].point + 3, hit.point);
    hit.px = rec.slots[slot].screen[0];
    hit.py = rec.slots[slot].screen[1];
  } else {
    // The point of the segment whose image is nearest the cursor, taken
    // back along the segment through the perspective.
    const float ax = hit.endpx[0][0], ay = hit.endpx[0][1];
    const float dx = hit.endpx[1][0] - ax, dy = hit.endpx[1][1] - ay, l2 = dx * dx + dy * dy;
    const float t = l2 > 0.0f ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0f, 1.0f) : 0.0f;
    float px = 0, py = 0;
    const float d0 = project3dpoint(cam, cam->view, hit.ends[0], &px, &py);
    const float d1 = project3dpoint(cam, cam->view, hit.ends[1], &px, &py);
    // The same correction as in scenefraction, with the depths projected afresh from the record's
    // ends.
    const float den = (1 - t) * d1 + d0 * t;
    const float ts = cam->perspective != 0 && std::fabs(den) > 1e-12f ? d0 * t / den : t;
    for (int k = 0; k < 3; ++k) hit.point[k] = hit.ends[0][k] + (hit.ends[1][k] - hit.ends[0][k]) * ts;
  }
  hit.depth = project3dpoint(cam, cam->view, hit.point, &hit.px, &hit.py);
  // Measured again because the projection above has just replaced px and py; an end pick keeps the
  // distance found from the record's window points.
  if (!endpick) hit.dist = std::hypot(x - hit.px, y - hit.py);
  // No polygon edge belongs to a record, where a design candidate would carry its corner index.
  hit.edge = -1;
  hit.kind = 1;
  return hit;
}

namespace {

// The panel lines snap only while the panel tool is at work: elsewhere a
// face's edge is the designs' own snap.
bool paneltoolactive(const zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->paneldata != nullptr &&
         doc->foldmodel->paneldata->toolmode != 0;
}

}  // namespace

// Picks one winner and returns its kind, or 0 with result untouched. For ends and middles the
// order is panel tool points, construction lines, panel lines, then designs; in the other modes
// box edges come first. Most rivals must be nearer than the best design candidate, but a
// construction line needs only to be within the tolerance.
int snap3d(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, int mode, z3dsnap* result) {
  const z3dsnap* best = nullptr;
  const std::vector<z3dsnap> list = snapcandidates3d(doc, view, x, y, tol, mode);
  // The list is sorted, so the first entry not hidden is the best. The pointer looks into list,
  // which therefore has to stay unchanged to the end of the function.
  for (const z3dsnap& c : list)
    if (c.kind != 0) {
      best = &c;
      break;
    }
  // Along edges, the boxes drawn round designs snap too when nearer.
  if (mode != kSnapEdgeEnds) {
    z3dsnap box;
    // The best design distance serves as the tolerance, so a box must be strictly nearer. With the
    // cursor exactly on a design's edge the bound is 0 and no box is found.
    if (snapboxes3d(doc, view, x, y, best != nullptr ? best->dist : tol, &box) != nullptr) {
      if (result != nullptr) *result = box;
      return kSnapBox;
    }
  }
  // To ends and middles, the panel tool's own points nearer than the
  // best edge point win; they stay gathered for the tool to show.
  if (mode == kSnapEdgeEnds && doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->paneldata != nullptr &&
      doc->foldmodel->paneldata->toolmode != 0 && view != nullptr &&
      collectpanelsnappoints(doc, &view->camera, x, y, best != nullptr ? best->dist : tol) > 0) {
    // Read without a null check, relying on the collector having just reported at least one point.
    const zpanelsnappoint* p = nearestpanelsnappoint(doc);
    if (result != nullptr) {
      *result = z3dsnap{};
      std::copy(p->point, p->point + 3, result->point);
      // A tool point has no direction, so both ends are set to the point itself.
      for (int e = 0; e < 2; ++e) std::copy(p->point, p->point + 3, result->ends[e]);
      result->px = p->px;
      result->py = p->py;
      result->dist = p->dist;
      result->design = p->design;
      result->face = p->face;
      result->kind = 1;
    }
    return kSnapTool;
  }
  // The construction lines of the editing tools, and the panel lines while
  // the panel tool works.
  z3dcamera cam;
  if (doc != nullptr && doc->foldmodel != nullptr && std::isfinite(x) && std::isfinite(y) && std::isfinite(tol) &&
      tol > 0.0f && viewcamera(view, &cam)) {
    const float within = best != nullptr ? best->dist : tol;
    zsnaprecord line{}, panel{};
    if (mode == kSnapEdgeEnds) {
      // To ends and middles a construction line within the tolerance
      // wins; a panel line only when nearer than the designs' edges.
      if (snapconlines3d(doc, &cam, x, y, tol, &line) != 0 && line.distance < tol) {
        if (result != nullptr) *result = snapofrecord(&cam, line, x, y, true);
        return kSnapTool;
      }
      // The panel line is searched for within the full tolerance and then held to the smaller
      // bound, so it replaces a design edge only when nearer.
      if (paneltoolactive(doc) && snappanelline(doc, &cam, x, y, tol, 0.0f, &panel) != 0 && panel.distance < within) {
        if (result != nullptr) {
          *result = snapofrecord(&cam, panel, x, y, true);
          result->depth = 0.0f;
        }
        return kSnapTool;
      }
    } else if (paneltoolactive(doc) && snappanelline(doc, &cam, x, y, tol, 0.0f, &panel) != 0 &&
               panel.distance < within) {
      if (mode == kSnapEdgeDirection) {
        if (result != nullptr) *result = snapofrecord(&cam, panel, x, y, false);
        return kSnapTool;
      }
      // A construction line within the full tolerance is preferred to the panel line just found,
      // even if the panel line is nearer the cursor.
      if (snapconlines3d(doc, &cam, x, y, tol, &line) != 0 && line.distance < tol) {
        if (result != nullptr) *result = snapofrecord(&cam, line, x, y, false);
        return kSnapTool;
      }
      if (result != nullptr) *result = snapofrecord(&cam, panel, x, y, false);
      return kSnapBox;
    }
  }
  if (best == nullptr) return 0;
  if (result != nullptr) *result = *best;
  return kSnapDesign;
}

// The vector runs from the first end to the second at the edge's full length, not as a unit
// vector. It is zeroed on a miss; a hit on a glue flap also gives zero, its two ends being the
// same point.
bool snapedgevector(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, float vector[3]) {
  z3dsnap c;
  const bool hit = snap3d(doc, view, x, y, tol, kSnapEdgeDirection, &c) != 0;
  for (int k = 0; k < 3 && vector != nullptr; ++k) vector[k] = hit ? c.ends[1][k] - c.ends[0][k] : 0.0f;
  return hit;
}

bool setsnapline3d(zdoc_tag* doc, zview_tag* view, float x, float y, float tol) {
  z3dsnap c;
  if (!snap3d(doc, view, x, y, tol, kSnapEdgePoint, &c)) return false;
  const float d0 = std::hypot(x - c.endpx[0][0], y - c.endpx[0][1]);
  const float d1 = std::hypot(x - c.endpx[1][0], y - c.endpx[1][1]);
  // A board edge along a fold is taken whole; another edge collapses on
  // an end the cursor is near.
  int end = -1;
  if (c.fold == nullptr) {
    // With a tolerance of 8 and the ends 3 and 20 away, the first end is taken and the line
    // becomes that single point. With both ends in reach the nearer wins, and the first on a tie.
    if (d0 < tol) end = 0;
    if (d1 < tol && (end < 0 || d1 < d0)) end = 1;
  }
  placesnapline3d(doc, view, end < 0 ? c.ends[0] : c.ends[end], end < 0 ? c.ends[1] : c.ends[end]);
  return true;
}

// Needs a document with a fold model, since neither is checked; setsnapline3d meets this because a
// snap hit cannot occur without them.
void placesnapline3d(zdoc_tag* doc, const zview_tag* view, const float a[3], const float b[3]) {
  for (int k = 0; k < 3; ++k) {
    gline.ends[0][k] = a[k];
    gline.ends[1][k] = b[k];
  }
  gline.view = view;
  z3dstate* s = doc->foldmodel;
  s->snaplineon = 1;
  // The overlay is switched on only when no other drag drawing is under way, so one already
  // running keeps its state.
  if (s->dragoverlay == 0 && s->rectdrag == 0 && s->bboxdrag == 0) s->dragoverlay = 1;
}

// ---------------------------------------------------------------- services

void iSet3dSnapOptions_impl(int models, int designs, float distance) {
  // The two switches are taken as given, while a distance that is not finite leaves the previous
  // one in force.
  z3dsnapoptions& o = snapoptions3d();
  o.models = models;
  o.designs = designs;
  if (std::isfinite(distance)) o.distance = distance;
}

// Reports the snapped point in the flat design's coordinates. On a miss pixel still receives the
// cursor's own position, converted the same way, so only the return value tells the two apart.
int iget3dNearestPoint_impl(zwnddata_tag*, int x, int y, float tol, zcoord_tag* pixel) {
  zview_tag* view = getcurview();
  z3dsnap c;
  const bool hit = snap3d(getcurdoc(), view, static_cast<float>(x), static_cast<float>(y), tol, kSnapEdgeEnds, &c);
  if (pixel != nullptr) {
    // Window pixels in design units, 0.29 a pixel, y from the bottom.
    const float px = hit ? c.px : static_cast<float>(x), py = hit ? c.py : static_cast<float>(y);
    const int h = view != nullptr ? (view->winheight > 0 ? view->winheight : view->camera.words[1]) : 0;
    // In a window 600 high the pixel (200, 100) becomes x = 200 * 0.29 = 58 and y = (600 - 100) *
    // 0.29 = 145.
    pixel->x = px * 0.29f;
    pixel->y = (static_cast<float>(h) - py) * 0.29f;
    // Back through the view's plot transform into the flat design; a view
    // without one (singular) leaves the plot units.
    if (view != nullptr) {
      const ztransform_tag back = invertedtrans(view->disptrans1);
      zcoord_tag q{};
      transpoint(pixel->x, pixel->y, &back, &q);
      if (std::isfinite(q.x) && std::isfinite(q.y)) *pixel = q;
    }
  }
  return hit ? 1 : 0;
}

// The offset runs from the fold model's pick point to the snapped point; on a miss all three parts
// are set to zero. The fold model is read only after a hit, which implies that it exists.
int iget3doffset_impl(zwnddata_tag*, int x, int y, float tol, float* dx, float* dy, float* dz) {
  zdoc_tag* doc = getcurdoc();
  z3dsnap c;
  const bool hit = snap3d(doc, getcurview(), static_cast<float>(x), static_cast<float>(y), tol, kSnapEdgeEnds, &c);
  float d[3] = {0, 0, 0};
  if (hit)
    for (int k = 0; k < 3; ++k) d[k] = c.point[k] - doc->foldmodel->pickpt[k];
  if (dx != nullptr) *dx = d[0];
  if (dy != nullptr) *dy = d[1];
  if (dz != nullptr) *dz = d[2];
  return hit ? 1 : 0;
}

float iget3dsnapdist_impl(zwnddata_tag*, int x, int y, float tol) {
  zdoc_tag* doc = getcurdoc();
  z3dsnap c;
  if (!snap3d(doc, getcurview(), static_cast<float>(x), static_cast<float>(y), tol, kSnapEdgeEnds, &c)) return 0.0f;
  const z3dstate* s = doc->foldmodel;
  float d = 0;
  // Projects the offset from the pick point onto the drag axis: with axis (1, 0, 0), pick point
  // (2, 1, 0) and snap point (12, 5, 0), d is 10 and the sideways part is ignored. It equals a
  // length only if the axis has unit length.
  for (int k = 0; k < 3; ++k) d += s->axisvec[k] * (c.point[k] - s->pickpt[k]);
  const float none[3] = {0, 0, 0};
  return stopsnapdistance(doc, s->axisvec, none, d);
}

int idrag3dSnapLine_impl(zwnddata_tag*, int x, int y, float tol) {
  return setsnapline3d(getcurdoc(), getcurview(), static_cast<float>(x), static_cast<float>(y), tol) ? 1 : 0;
}

// Returns whether the line was on. Only the flag is cleared: the stored ends and the drag overlay
// stay as they are.
int iclear3dSnapLine_impl() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  const int was = doc->foldmodel->snaplineon != 0 ? 1 : 0;
  doc->foldmodel->snaplineon = 0;
  return was;
}

// On failure point is left untouched while face is already null. A hit may also leave face null,
// for example on a box or a placed model, so the return value is the one to test. point itself
// must not be null.
bool snapdragpoint3d(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, int mode, float point[3],
                     zfoldface** face) {
  if (face != nullptr) *face = nullptr;
  if (doc == nullptr || view == nullptr || !std::isfinite(tol) || !(tol > 0.0f)) return false;
  z3dsnap hit;
  if (snap3d(doc, view, x, y, tol, mode, &hit) == 0) return false;
  std::copy(hit.point, hit.point + 3, point);
  if (face != nullptr) *face = hit.face;
  return true;
}
