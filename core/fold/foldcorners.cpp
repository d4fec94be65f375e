/*
 * Finds the points where at least three working folds of a design end together, and compares two
 * placements within tolerances. Corners are gathered in one pass over the fold ends, then a second
 * pass sorts each corner's records by angle, moving its parallel arrays together. The design is
 * only read; results go into the caller's array.
 */
#include "core/fold/foldcorners.h"

#include <cmath>
#include <utility>

#include "core/fold/foldscene.h"
#include "core/geom/points.h"

namespace {

constexpr float kPi = 3.14159265358979f;

float distance(const float a[2], const float b[2]) { return pointdistance({a[0], a[1]}, {b[0], b[1]}); }

void swaprecords(zfoldvertex* v, int i, int j) {
  std::swap(v->folds[i], v->folds[j]);
  std::swap(v->nearend[i], v->nearend[j]);
  std::swap(v->farend[i], v->farend[j]);
  std::swap(v->angle[i], v->angle[j]);
}

}  // namespace

int groupfoldvertices(const zfolddesign* design, zfoldvertex* vertices) {
  if (design == nullptr || vertices == nullptr) return 0;
  // Ends closer than the caliper plus 1 count as one corner: at caliper 0.5, ends 1.4 apart meet
  // and ends 1.5 apart do not.
  const float r = design->caliper() + 1.0f;
  int n = 0;
  for (zfold* f = design->workingfolds; f != nullptr && n < kMaxFoldVertices; f = f->working) {
    for (int side = 0; side < 2 && n < kMaxFoldVertices; ++side) {
      const float* at = side == 0 ? f->start : f->end;
      const float* other = side == 0 ? f->end : f->start;
      bool known = false;
      for (int k = 0; k < n && !known; ++k) known = distance(at, vertices[k].point) < r;
      // A NaN end is near no known corner, so it has to be turned away here.
      if (known || !std::isfinite(at[0]) || !std::isfinite(at[1])) continue;
      zfoldvertex v;
      v.point[0] = at[0];
      v.point[1] = at[1];
      auto record = [&](zfold* w, const float* nearp, const float* farp) {
        // Folds past the sixth are counted but leave no record, so loops over a corner run to
        // recorded, not count.
        ++v.count;
        if (v.recorded >= kMaxVertexFolds) return;
        const int i = v.recorded++;
        v.folds[i] = w;
        v.nearend[i][0] = nearp[0];
        v.nearend[i][1] = nearp[1];
        v.farend[i][0] = farp[0];
        v.farend[i][1] = farp[1];
      };
      record(f, at, other);
      for (zfold* w = design->workingfolds; w != nullptr; w = w->working) {
        if (w == f) continue;
        if (distance(w->start, v.point) < r) record(w, w->start, w->end);
        else if (distance(w->end, v.point) < r) record(w, w->end, w->start);
      }
      if (v.count >= 3) vertices[n++] = v;
    }
  }
  for (int k = 0; k < n; ++k) {
    zfoldvertex* v = &vertices[k];
    int ref = 0;
    for (int i = 0; i < v->recorded; ++i) {
      v->angle[i] = std::atan2(v->farend[i][1] - v->nearend[i][1], v->farend[i][0] - v->nearend[i][0]);
      if (std::fabs(v->angle[i] - kPi / 2) < std::fabs(v->angle[ref] - kPi / 2)) ref = i;
    }
    float rel[kMaxVertexFolds];
    const float base = v->angle[ref];
    for (int i = 0; i < v->recorded; ++i) {
      // Offsets wrap into 0 to 2 pi: angles of 80, 170 and -100 degrees with 80 as reference give
      // 0, 90 and 180.
      rel[i] = v->angle[i] - base;
      if (rel[i] < 0.0f) rel[i] += 2.0f * kPi;
    }
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (int i = 0; i + 1 < v->recorded; ++i) {
        if (!(rel[i] > rel[i + 1])) continue;
        std::swap(rel[i], rel[i + 1]);
        swaprecords(v, i, i + 1);
        swapped = true;
      }
    }
  }
  return n;
}

bool sameplacement(const float a[12], const float b[12]) {
  // The negated less-than makes a NaN term fail the match.
  for (int i = 0; i < 9; ++i)
    if (!(std::fabs(a[i] - b[i]) < 1e-5f)) return false;
  for (int i = 9; i < 12; ++i)
    if (!(std::fabs(a[i] - b[i]) < 0.015f)) return false;
  return true;
}
