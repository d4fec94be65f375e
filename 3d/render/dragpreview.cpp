/*
 * Works out where a running drag would put the selected designs, without moving them: the one
 * thing written to the document is each design's moving mark. Callers mark the designs, ask
 * dragmovematrix for the transform of the marked ones, then ask dragcopymatrix for each copy from
 * 1 to dragcopycount. An array layout still being sized takes precedence over the plain drag in
 * all of these. The drag itself is shared by all documents, so it counts only for the document it
 * names.
 */
#include "3d/render/dragpreview.h"

#include <algorithm>
#include <cmath>

#include "3d/edit/arrayrefresh.h"
#include "3d/scene/designset.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/selection.h"
#include "core/fold/editservices.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"

namespace {

// The move tool's drag modes.
constexpr int kDragMove = 1;
constexpr int kDragCopies = 2;
constexpr int kDragRotate = 3;
constexpr int kDragMirror = 4;
constexpr int kDragArray = 6;

// The drag of the document, or none when no drag of it runs.
const z3ddrag* documentdrag(const zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  const z3ddrag& g = drag3d();
  return g.doc == doc && g.dragmode != 0 ? &g : nullptr;
}

// The array copy tool's layout while it is being sized and not yet made.
const zarraycopy* arraypreview(const zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  const z3dstate* s = doc->foldmodel;
  const zarraycopy* a = s->arraycopydata;
  if (a == nullptr || a->committed != 0) return nullptr;
  const z3ddrag& g = drag3d();
  // Either sign is enough: the document is in the array edit mode, or its own running drag is an
  // array drag.
  const bool dragged = s->editmode == kDragArray || (g.doc == doc && g.dragmode == kDragArray);
  return dragged ? a : nullptr;
}

// Also turns down finite values beyond 1e20 in size, not just NaN and infinity.
bool finite(const float* v, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(v[k]) || std::fabs(v[k]) > 1e20f) return false;
  return true;
}

// A translation by the drag's offset and steps times its distance along
// the axis.
bool translation(const zdoc_tag* doc, const z3ddrag& g, float steps, zmatrix3d* out) {
  const float* dir = doc->foldmodel->axisvec;
  zmatrix3d t = kIdentity3d;
  // Elements 9 to 11 hold the shift. Offset (10, 0, 0), distance 5, axis (0, 1, 0) and 2 steps
  // give (10, 10, 0); the axis is used at its stored length.
  for (int k = 0; k < 3; ++k) t.m[9 + k] = g.dragoffset[k] + steps * g.dragdist * dir[k];
  if (!finite(t.m + 9, 3)) return false;
  *out = t;
  return true;
}

}  // namespace

void markdraggeddesigns(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  const bool dragging = documentdrag(doc) != nullptr || arraypreview(doc) != nullptr;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    d->moving = dragging && design3dselected(doc->foldmodel, d) ? 1 : 0;
}

bool dragmovematrix(const zdoc_tag* doc, zmatrix3d* out) {
  if (const zarraycopy* a = arraypreview(doc)) {
    // Kept originals are shown back where they stood.
    zmatrix3d t = kIdentity3d;
    // A false here ends the matter: the plain drag below is not tried while an array layout is
    // shown.
    if (!keptoriginalsoffset(a, t.m + 9) || !finite(t.m + 9, 3)) return false;
    *out = t;
    return true;
  }
  const z3ddrag* g = documentdrag(doc);
  if (g == nullptr) return false;
  if (g->dragmode == kDragMove) return translation(doc, *g, 1.0f, out);
  if (g->dragmode != kDragRotate) return false;
  const z3dstate* s = doc->foldmodel;
  if (!finite(s->axisvec, 3) || !finite(s->pickpt, 3) || !std::isfinite(g->dragdist)) return false;
  const double l = std::hypot(s->axisvec[0], s->axisvec[1], s->axisvec[2]);
  // Written as a negation so that a NaN length fails too; a shorter axis gives no direction to
  // divide by.
  if (!(l > 1e-6)) return false;
  const float axis[3] = {static_cast<float>(s->axisvec[0] / l), static_cast<float>(s->axisvec[1] / l),
                         static_cast<float>(s->axisvec[2] / l)};
  // The same turn the rotation gives the designs once the drag ends (a
  // fold turn is flat at pi).
  *out = foldrotation3d(axis, s->pickpt, g->dragdist + 3.14159265f);
  // The result is already in *out when this check fails, so a caller must not use it after false.
  return finite(out->m, 12);
}

int dragcopycount(const zdoc_tag* doc) {
  if (const zarraycopy* a = arraypreview(doc)) return std::min(arraycopycount(a), kMaxDragCopies);
  const z3ddrag* g = documentdrag(doc);
  if (g == nullptr) return 0;
  if (g->dragmode == kDragMirror) return mirrorableselection3d(doc) ? 1 : 0;
  if (g->dragmode != kDragCopies || g->dragvalue <= 0) return 0;
  return g->dragvalue < kMaxDragCopies ? g->dragvalue : kMaxDragCopies;
}

bool dragcopymatrix(const zdoc_tag* doc, int n, zmatrix3d* out) {
  // Besides bounding n, this guarantees that documentdrag below finds a drag: without an array
  // layout, a count above 0 comes only from one.
  if (n < 1 || n > dragcopycount(doc)) return false;
  if (const zarraycopy* a = arraypreview(doc)) {
    zmatrix3d t = kIdentity3d;
    if (!arraycopyoffset(a, n, t.m + 9) || !finite(t.m + 9, 3)) return false;
    *out = t;
    return true;
  }
  const z3ddrag* g = documentdrag(doc);
  if (g->dragmode == kDragMirror) return mirrorcopytransform(doc, g->dragdist, out) && finite(out->m, 12);
  // The offset counts once and the distance n times: copy 3 at distance 4 stands 12 axis lengths
  // past the offset.
  return translation(doc, *g, static_cast<float>(n), out);
}

bool dragmirrors(const zmatrix3d* drag) {
  if (drag == nullptr) return false;
  const float* t = drag->m;
  // The determinant of the 3 x 3 part: identity gives 1, while a mirror across x (t[0] = -1) gives
  // -1 and so true.
  const double det = static_cast<double>(t[0]) * (t[4] * t[8] - t[7] * t[5]) -
                     static_cast<double>(t[3]) * (t[1] * t[8] - t[7] * t[2]) +
                     static_cast<double>(t[6]) * (t[1] * t[5] - t[4] * t[2]);
  return det < 0.0;
}
