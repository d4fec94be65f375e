/*
 * Finds the folds under the cursor or inside a window rectangle and hands them to the fold model
 * for selection. Folds are placed in the scene by their bend strips or by the straight line
 * between their ends, projected through a copy of the view's camera, and measured in the window. A
 * cursor pick weighs window distance against depth and, failing a direct hit, falls back to the
 * folds of the face under the cursor. The window selection uses selmark as a scratch mark and
 * clears it before and after each design. Angles go out in degrees, with the sign turned for
 * reversed folds.
 */
#include "3d/scene/foldpick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/scene/drag3d.h"
#include "3d/scene/projection.h"
#include "3d/scene/selection.h"
#include "core/fold/creaseprofile.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/helpers3d.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kFar = 1e11f;

bool shown(const z3dstate* s, const zfolddesign* d) { return d->invisible == 0 || s->showinvisible != 0; }

bool bent(const zfold* f) { return f->bendradius > 0.0f || f->bend != nullptr; }

// A fold without items reads as type 0, so it passes the tests against 101.
int16_t itemtype(const zfold* f) {
  return f->items != nullptr ? static_cast<const zitemhdr*>(f->items)->typecode : 0;
}

// Folds of rule type 206 form one class, all others the other: the rule
// type the fold model selects classes by.
int foldclass(const zfold* f) { return nearestoutlinetype(f) == 206 ? 1 : 0; }

int itemcount(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

// The view's camera sized to its window.
bool viewcamera(zview_tag* view, z3dcamera* cam) {
  if (view == nullptr) return false;
  *cam = view->camera;
  const int w = view->winwidth > 0 ? view->winwidth : cam->words[0];
  const int h = view->winheight > 0 ? view->winheight : cam->words[1];
  if (w <= 0 || h <= 0) return false;
  // The size must be in the camera before anything is measured: folddistance divides by words[0]
  // to turn window distance into scene distance.
  cam->words[0] = w;
  cam->words[1] = h;
  return true;
}

// The second face's transform is preferred, then the first's. A fold with neither face stays where
// its flat coordinates put it.
void foldends3d(const zfold* f, float a[3], float b[3]) {
  const zfoldface* face = f->secondface != nullptr ? f->secondface : f->firstface;
  const zmatrix3d& t = face != nullptr ? face->facetransform : kIdentity3d;
  const zpt3 p = xformflatpt(f->start[0], f->start[1], t), q = xformflatpt(f->end[0], f->end[1], t);
  a[0] = p.x, a[1] = p.y, a[2] = p.z;
  b[0] = q.x, b[1] = q.y, b[2] = q.z;
}

// Beyond an end, the distance is to that end: for a segment from (0, 0) to (10, 0) and the point
// (13, 4), t is 13 and the result is 5. A segment shorter than 0.005 is treated as a point, since
// its direction could not be scaled reliably.
float segdist(float x, float y, const float a[2], const float b[2]) {
  double dx = b[0] - a[0], dy = b[1] - a[1];
  const double l = std::hypot(dx, dy);
  if (l < 0.005) return static_cast<float>(std::hypot(x - a[0], y - a[1]));
  dx /= l;
  dy /= l;
  const double t = (x - a[0]) * dx + (y - a[1]) * dy;
  if (t < 0) return static_cast<float>(std::hypot(x - a[0], y - a[1]));
  if (t > l) return static_cast<float>(std::hypot(x - b[0], y - b[1]));
  return static_cast<float>(std::fabs((x - a[0]) * dy - (y - a[1]) * dx));
}

// The bend line of a bent fold in the scene, as the view draws it: the
// runs of its bend strips over its first face. None when the fold has no
// bend of that face (it is then taken by its straight line).
std::vector<std::vector<zpt3>> bendlines(zfolddesign* d, const zfold* f) {
  std::vector<std::vector<zpt3>> runs;
  const zbend* b = f->bend;
  if (d == nullptr || b == nullptr || f->firstface == nullptr) return runs;
  if (b->face1 != f->firstface && b->face2 != f->firstface) return runs;
  for (int k = 0; k < b->nstrips && k < 2; ++k) {
    const zbendstrip& strip = b->strips[k];
    // Each strip starts a run of its own, so that no segment joins the end of one strip to the
    // start of the next.
    runs.emplace_back();
    for (int i = 0; i < strip.npoints && strip.points != nullptr; ++i) {
      const float p[2] = {strip.points[i].x, strip.points[i].y};
      zpt3 q{}, n{};
      try {
        getfacepoint3d(d, f->firstface, p, &q, &n);
      } catch (...) {
        // A point the face cannot place breaks the run there.
        runs.emplace_back();
        continue;
      }
      runs.back().push_back(xformpt3d(q, d->transform));
    }
  }
  // A run needs two points to make a segment. If the second of five points fails, the runs hold
  // one and three points, and the single one is dropped here.
  runs.erase(std::remove_if(runs.begin(), runs.end(), [](const std::vector<zpt3>& r) { return r.size() < 2; }),
             runs.end());
  return runs;
}

// The cursor's window distance from the segment a to b and the depth at
// its nearest point.
float segmentdepthdistance(z3dcamera* cam, float x, float y, const float a[3], const float b[3], float* depth) {
  float pa[2], pb[2];
  const float da = project3dpoint(cam, cam->view, a, &pa[0], &pa[1]);
  const float db = project3dpoint(cam, cam->view, b, &pb[0], &pb[1]);
  const float m = segdist(x, y, pa, pb);
  const double dx = pb[0] - pa[0], dy = pb[1] - pa[1];
  const double l2 = dx * dx + dy * dy;
  // Clamping keeps the depth between those of the two ends. It is linear in the window, so under
  // perspective it is an estimate.
  const double t = std::clamp(l2 > 0 ? ((x - pa[0]) * dx + (y - pa[1]) * dy) / l2 : 0.0, 0.0, 1.0);
  *depth = static_cast<float>(da + (db - da) * t);
  return m;
}

// Solves for the positions t and u of the crossing along both segments; touching at an end counts.
// Parallel segments give false, even when they overlap.
bool segmentscross(const float a[2], const float b[2], const float c[2], const float d[2]) {
  const double r0 = b[0] - a[0], r1 = b[1] - a[1], s0 = d[0] - c[0], s1 = d[1] - c[1];
  const double den = r0 * s1 - r1 * s0;
  if (std::fabs(den) < 1e-12) return false;
  const double t = ((c[0] - a[0]) * s1 - (c[1] - a[1]) * s0) / den;
  const double u = ((c[0] - a[0]) * r1 - (c[1] - a[1]) * r0) / den;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// The corners must come ordered, x1 <= x2 and y1 <= y2. The end points are tested first because a
// segment lying wholly inside crosses none of the sides.
bool segmentinrect(const float a[2], const float b[2], float x1, float y1, float x2, float y2) {
  auto inside = [&](const float p[2]) { return p[0] >= x1 && p[0] <= x2 && p[1] >= y1 && p[1] <= y2; };
  if (inside(a) || inside(b)) return true;
  const float c[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  for (int k = 0; k < 4; ++k)
    if (segmentscross(a, b, c[k], c[(k + 1) % 4])) return true;
  return false;
}

// Whether the fold's line (a bent fold's bend line) crosses the rectangle.
bool foldinrect(z3dcamera* cam, zfolddesign* d, const zfold* f, float x1, float y1, float x2, float y2) {
  auto crosses = [&](const float a[3], const float b[3]) {
    float pa[2], pb[2];
    project3dpoint(cam, cam->view, a, &pa[0], &pa[1]);
    project3dpoint(cam, cam->view, b, &pb[0], &pb[1]);
    return segmentinrect(pa, pb, x1, y1, x2, y2);
  };
  const std::vector<std::vector<zpt3>> runs = bent(f) ? bendlines(d, f) : std::vector<std::vector<zpt3>>{};
  for (const std::vector<zpt3>& run : runs)
    for (size_t i = 1; i < run.size(); ++i) {
      const float a[3] = {run[i - 1].x, run[i - 1].y, run[i - 1].z}, b[3] = {run[i].x, run[i].y, run[i].z};
      if (crosses(a, b)) return true;
    }
  // Once a bend line was found it alone decides; the straight line between the ends may run
  // through the rectangle where nothing of the fold is drawn.
  if (!runs.empty()) return false;
  float a[3], b[3];
  foldends3d(f, a, b);
  return crosses(a, b);
}

// Every fold of the class, with its group, that a window could have taken
// and that is neither the fold given nor of its group, nor selected yet
// (through the group of one that was).
int selectclass(zdoc_tag* doc, zfolddesign* d, int cls, zfold* except) {
  int r = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    // The fold itself needs its own test, because samefoldgroup answers false for a fold compared
    // with itself when it has no joint.
    if (f == except || samefoldgroup(d, except, f)) continue;
    if (f->selmark != 0 || f->order != 0 || f->excluded != 0 || itemtype(f) == 101) continue;
    if (f->secondface == nullptr || foldclass(f) != cls) continue;
    r = selectfoldgroup(doc, d, f);
  }
  return r;
}

}  // namespace

// The first fold settles which rule applies: a curved piece is compared by its curved fold, any
// other by membership of its joint. A fold without a joint has no group.
bool samefoldgroup(const zfolddesign* design, zfold* a, zfold* b) {
  if (design == nullptr || a == nullptr || b == nullptr) return false;
  if (a->kind != 0 && a->curvegroup != 0) {
    // Pieces of one curved fold lead to the same curved fold.
    zfold* master = nearestcurvefold(design, a);
    return master != nullptr && b->kind != 0 && nearestcurvefold(design, b) == master;
  }
  const zfoldjoint* j = findfoldjoint(design, a);
  if (j == nullptr) return false;
  for (int i = 0; i < j->nfolds; ++i)
    if (j->folds[i] == b) return true;
  return false;
}

// With bentok, a bent fold is accepted whatever its order, kind or exclusion. Type 101 is refused
// in both cases.
bool foldselectable(const zfolddesign*, const zfold* f, bool bentok) {
  if (f == nullptr || itemtype(f) == 101) return false;
  if (bentok && bent(f)) return true;
  return f->order != 1 && f->secondface != nullptr && f->kind < 4 && f->excluded == 0;
}

// Returns the window distance. The depth and the distance in scene units go to the optional
// outputs, each of which may be null.
float folddistance(z3dcamera* cam, float x, float y, zfolddesign* design, const zfold* f, float* depth,
                   float* world) {
  float m = 1e30f, z = 0.0f;
  // A bent fold is where its bend line runs, which a rounded or curved
  // fold leaves well off the straight line between its ends.
  const std::vector<std::vector<zpt3>> runs = bent(f) ? bendlines(design, f) : std::vector<std::vector<zpt3>>{};
  for (const std::vector<zpt3>& run : runs)
    for (size_t i = 1; i < run.size(); ++i) {
      const float a[3] = {run[i - 1].x, run[i - 1].y, run[i - 1].z}, b[3] = {run[i].x, run[i].y, run[i].z};
      float dz = 0.0f;
      const float d = segmentdepthdistance(cam, x, y, a, b, &dz);
      if (d < m) {
        m = d;
        z = dz;
      }
    }
  if (runs.empty()) {
    float a[3], b[3];
    foldends3d(f, a, b);
    m = segmentdepthdistance(cam, x, y, a, b, &z);
  }
  if (depth != nullptr) *depth = z;
  if (world != nullptr) {
    *world = 1000.0f;
    // The view is 2 * z * tan(angle / 2) wide at depth z, spread over words[0] pixels. With a 90
    // degree angle, z 500 and a width of 1000, 8 pixels are 8 scene units. From 100 pixels on, the
    // figure stays at 1000.
    if (m < 100.0f && cam->words[0] > 0)
      *world = static_cast<float>(std::tan(cam->viewangle * 0.5) * 2.0 * z * m / cam->words[0]);
  }
  return m;
}

zfold* nearestfold(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, float depthlimit, bool bentok,
                   zfolddesign** design) {
  if (design != nullptr) *design = nullptr;
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(x) || !std::isfinite(y)) return nullptr;
  // An unusable tolerance becomes 0 and does not end the search, because the caliper test can
  // still accept a fold.
  if (!std::isfinite(tol) || tol < 0) tol = 0;
  z3dcamera cam;
  if (!viewcamera(view, &cam)) return nullptr;
  z3dstate* s = doc->foldmodel;
  float bestm = kFar, bestz = kFar;
  zfold* best = nullptr;
  zfolddesign* bestd = nullptr;
  // What a move or turn drags along is not picked.
  const int dragmode = drag3d().doc == doc ? drag3d().dragmode : 0;
  const bool dragging = dragmode == 1 || dragmode == 3 || dragmode == 5;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (!shown(s, d) || (dragging && d->moving != 0)) continue;
    const float caliper = d->caliper();
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      if (!foldselectable(d, f, bentok)) continue;
      float z = 0, w = 0;
      const float m = folddistance(&cam, x, y, d, f, &z, &w);
      // Seen from close by, a fold may be many pixels away and still be within its board, so the
      // scene distance can qualify it as well. With caliper 2 the limits are 1.4, and 2.3 for a
      // bent fold.
      bool candidate = m < tol || w < 0.7f * caliper || (bent(f) && w < 1.15f * caliper);
      // Keeps out folds behind the given depth: limit 100 and caliper 2 allow depths below 112. A
      // limit of 0 or less, or of 1e10 and above, switches the test off.
      if (depthlimit > 0 && depthlimit < 1e10f) candidate = candidate && z < 1.1f * depthlimit + caliper;
      if (!candidate) continue;
      bool wins;
      // Against a best fold of the same design, a fold of kind 1 or 2 wins by having fewer items,
      // whatever the distances.
      if ((f->kind == 1 || f->kind == 2) && best != nullptr && bestd == d) {
        wins = itemcount(f->items) < itemcount(best->items);
      } else {
        // A fold in front wins unless it is twice as far from the cursor; one behind must be under
        // half as far. With the best at depth 100 and 4 pixels, depth 90 wins at 7 pixels, but
        // depth 110 needs less than 2.
        wins = z < bestz ? m < 2.0f * bestm : m < 0.5f * bestm;
      }
      if (best == nullptr) wins = true;
      if (!wins) continue;
      // Later folds are compared with this one and not with all earlier ones, so list order can
      // affect the outcome.
      bestm = m;
      bestz = z;
      best = f;
      bestd = d;
    }
  }
  if (design != nullptr) *design = bestd;
  return best;
}

// First tries for a fold near the cursor, without the bent-fold exception. If there is none, the
// face under the cursor supplies its nearest selectable fold, however far away, and bent folds are
// then admitted. Returns 0 when neither way finds one.
int selectfoldat(zdoc_tag* doc, zview_tag* view, int x, int y, float tol, int mode) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  zfolddesign* d = nullptr;
  zfold* f = nearestfold(doc, view, static_cast<float>(x), static_cast<float>(y), tol, 0.0f, false, &d);
  if (f == nullptr) {
    zfoldface* face = nullptr;
    d = pick3ddesign(doc, view, x, y, tol, &face, nullptr);
    if (d == nullptr || face == nullptr || d->vertexdata != nullptr) return 0;
    z3dcamera cam;
    if (!viewcamera(view, &cam)) return 0;
    float bestm = kFar, altm = kFar;
    zfold* alt = nullptr;
    for (zfold* g = d->foldlist; g != nullptr; g = g->masterlink) {
      if (!foldselectable(d, g, true) || (g->firstface != face && g->secondface != face)) continue;
      const float m = folddistance(&cam, static_cast<float>(x), static_cast<float>(y), d, g, nullptr, nullptr);
      if (m < bestm) {
        bestm = m;
        f = g;
      }
      // Kept apart from the overall nearest: the closest fold that has this face as its second
      // face.
      if (g->secondface == face && m < altm) {
        altm = m;
        alt = g;
      }
    }
    if (f == nullptr) return 0;
    // That fold is preferred while the cursor is clear of the nearest one and the other is less
    // than three times as far. With tol 5, distances 40 and 100 pass the first test, as 100 < 120,
    // and the switch is made if the caliper term is below 40. At a nearest distance of 4 the
    // nearest fold stays.
    if (alt != nullptr && alt != f && altm < 3.0f * bestm &&
        bestm > std::max(tol, 2.4f * view3dpixelscale(doc, &cam) * d->caliper()))
      f = alt;
  }
  // Through the fold model: the fold with its group (or its whole curved
  // fold), or every fold of its class.
  return selectfolds(doc, d, f, mode != 0);
}

// The corners may come in any order. Returns the last nonzero result of a group selection, or 0 if
// there was none.
int selectwindowfolds(zdoc_tag* doc, zview_tag* view, int x1, int y1, int x2, int y2, bool similar) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dcamera cam;
  if (!viewcamera(view, &cam)) return 0;
  z3dstate* s = doc->foldmodel;
  const float rx1 = static_cast<float>(std::min(x1, x2)), rx2 = static_cast<float>(std::max(x1, x2));
  const float ry1 = static_cast<float>(std::min(y1, y2)), ry2 = static_cast<float>(std::max(y1, y2));
  int result = 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (!shown(s, d)) continue;
    // Marks left from elsewhere would make folds look already taken in the loop below.
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->selmark = 0;
    bool seen[2] = {false, false};
    zfold* remembered = nullptr;
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      if (f->order != 0 || f->secondface == nullptr || itemtype(f) == 101) continue;
      if (!foldinrect(&cam, d, f, rx1, ry1, rx2, ry2) || f->excluded != 0) continue;
      // Noted before the skip below, so that with similar set each class met in the window is
      // known, although just the first fold is selected in this loop.
      seen[foldclass(f)] = true;
      if (similar && remembered != nullptr) continue;
      if (f->selmark != 0) continue;
      const int r = selectfoldgroup(doc, d, f);
      if (r != 0) result = r;
      if (similar) remembered = f;
    }
    if (similar && remembered != nullptr)
      for (int c = 0; c < 2; ++c)
        if (seen[c]) {
          // The remembered fold and its group were selected in the loop above, so selectclass is
          // told to leave them out.
          const int r = selectclass(doc, d, c, remembered);
          if (r != 0) result = r;
        }
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->selmark = 0;
  }
  return result;
}

// ---------------------------------------------------------------- services

int iGetNearestFoldAngle_impl(zwnddata_tag*, int x, int y, int flag, float tol, float* angle) {
  if (angle != nullptr) *angle = 0.0f;
  zfolddesign* d = nullptr;
  zfold* f = nearestfold(getcurdoc(), getcurview(), static_cast<float>(x), static_cast<float>(y), tol, 0.0f,
                         flag != 0, &d);
  if (f == nullptr) return 0;
  // An angle of 0.5236 radians is reported as about 30 degrees, or -30 for a reversed fold.
  if (angle != nullptr) *angle = (f->reversedangle ? -f->angle : f->angle) / 0.01745329f;
  return 1;
}

int iSelectFold_impl(zwnddata_tag*, int x, int y, float tol, int mode) {
  return selectfoldat(getcurdoc(), getcurview(), x, y, tol, mode);
}

int iSelectWindowFold_impl(zwnddata_tag*, int x1, int y1, int x2, int y2, zselwindow3d* selection) {
  // Without a selection record, only folds crossing the rectangle and their groups are taken, not
  // their whole classes.
  return selectwindowfolds(getcurdoc(), getcurview(), x1, y1, x2, y2, selection != nullptr && selection->flag != 0);
}

// Reads the first node of the fold selection and no further. An answer of 0 can mean an empty
// selection as well as a fold with angle 0.
float firstcreaseangle(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0.0f;
  const zselnode3d* n = doc->foldmodel->foldselection;
  if (n == nullptr || n->fold == nullptr) return 0.0f;
  const zfold* f = n->fold;
  // A fold of a group answers with the group's first member.
  if (n->design != nullptr)
    if (const zfoldjoint* j = findfoldjoint(n->design, f); j != nullptr && j->nfolds > 0 && j->folds[0] != nullptr)
      f = j->folds[0];
  // Both the angle and its sign come from the fold settled on above, so a group member answers
  // with the first member's direction too.
  const float degrees = f->angle / 0.01745329f;
  return f->reversedangle ? -degrees : degrees;
}
