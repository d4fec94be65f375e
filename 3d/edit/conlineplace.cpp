// Placing 3D construction lines on the edge the line tool started from: a
// line parallel to the edge at a distance, or one at an angle from it. Each
// placed line becomes the start of the next.
#include "3d/edit/conlineplace.h"

#include <algorithm>
#include <cmath>

#include "3d/edit/panelupdate.h"
#include "3d/render/glcontext.h"
#include "core/fold/conlines3d.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/toolrecords.h"
#include "core/fold/picklines.h"
#include "core/fold/undo3d.h"
#include "core/geom/intersect.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"

namespace {

// A kind 1 line (a pure construction line) is this long.
constexpr float kConlineLength = 100.0f;

int facenumberin(const zfolddesign* d, const zfoldface* face) {
  int k = 1;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next, ++k)
    if (f == face) return k;
  return 0;
}

// The flat point on the face lifted half a caliper along the entry's
// normal, to the other side when side is negative.
void liftedpoint(const z3dconlineentry& e, const float p[2], float side, float out[3]) {
  const zpt3 q = xformflatpt(p[0], p[1], e.face->facetransform);
  const float lift = e.design->reals3[1] * 0.5f * (side < 0.0f ? -1.0f : 1.0f);
  out[0] = q.x + e.normal[0] * lift;
  out[1] = q.y + e.normal[1] * lift;
  out[2] = q.z + e.normal[2] * lift;
}

// The flat direction at the angle from the entry's edge, on the side the
// last drag went: the drag's signs are taken in the view, where the side
// across the edge is the normal towards the eye crossed with the edge.
void angledirection(const z3dconlinetool* t, const z3dconlineentry& e, float angle, float out[2]) {
  const float a = t->perpendicular != 0 ? 1.5707964f - angle : angle;
  const float s0 = t->signs[0] < 0.0f ? -1.0f : 1.0f;
  float s1 = t->signs[1] < 0.0f ? -1.0f : 1.0f;
  // The face's own up (its frame's third axis) may face away from the eye;
  // the flat left of the edge then shows on the other side.
  const zmatrix3d& m = e.face->facetransform;
  if (m.m[6] * e.normal[0] + m.m[7] * e.normal[1] + m.m[8] * e.normal[2] < 0.0f) s1 = -s1;
  const float u[2] = {e.edgedir[0], e.edgedir[1]};
  const float left[2] = {-u[1], u[0]};
  out[0] = u[0] * s0 * std::cos(a) + left[0] * s1 * std::sin(a);
  out[1] = u[1] * s0 * std::cos(a) + left[1] * s1 * std::sin(a);
}

// The entry of the tool's current edge: the chosen one, else the first;
// -1 before a line was started.
int currententry(const z3dconlinetool* t) {
  if (t == nullptr || t->count <= 0) return -1;
  const int k = t->chosen >= 0 && t->chosen < t->count && t->chosen < kConlineEntries ? t->chosen : 0;
  const z3dconlineentry& e = t->entries[k];
  return e.design != nullptr && e.face != nullptr ? k : -1;
}

zgeomline straight(float sx, float sy, float ex, float ey) {
  zgeomline g{};
  g.startx = sx, g.starty = sy, g.endx = ex, g.endy = ey;
  g.length = std::hypot(ex - sx, ey - sy);
  g.radius = -1.0f;
  return g;
}

// The line of the value on the tool's current edge: shown (step 1) or
// placed (any other step), and then made the start of the next. The placed
// line, else none.
// With keepopen the step that records the line stays open for the caller
// to add to and close.
z3dconlinerec* placeconline(zdoc_tag* doc, const zview_tag* view, float value, int step, bool keepopen = false) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  z3dconlinetool* t = s != nullptr ? s->conlinedata : nullptr;
  // Before a line was started there is no edge to place it on.
  const int current = currententry(t);
  if (current < 0 || !std::isfinite(value)) return nullptr;
  z3dconlineentry& e = t->entries[current];
  if (e.anglemode != 0) {
    t->start[0] = e.start2d[0];
    t->start[1] = e.start2d[1];
    float d[2];
    angledirection(t, e, value, d);
    const float length = t->kind == 1 ? kConlineLength : t->defaultlength;
    t->end[0] = t->start[0] + d[0] * length;
    t->end[1] = t->start[1] + d[1] * length;
  } else {
    t->lastoffset = value;
    const float g = t->negative != 0 ? -value : value;
    const float offset[2] = {e.edgedir[1] * g, -e.edgedir[0] * g};
    for (int k = 0; k < 2; ++k) {
      t->start[k] = e.edge[0][k] + offset[k];
      t->end[k] = e.edge[1][k] + offset[k];
    }
  }
  // The entry's normal faced the eye when the line was started; the view
  // may have turned round since, and the line stays in front of the face.
  float side = 1.0f;
  if (view != nullptr) {
    const float* eye = view->camera.eye;
    side = (eye[0] - e.start3d[0]) * e.normal[0] + (eye[1] - e.start3d[1]) * e.normal[1] +
           (eye[2] - e.start3d[2]) * e.normal[2];
    if (!std::isfinite(side)) side = 1.0f;
  }
  if (step == 1) {
    t->previewing = 1;
    liftedpoint(e, t->start, side, t->start3d);
    liftedpoint(e, t->end, side, t->end3d);
    if (s->dragoverlay == 0) s->dragoverlay = 1;
    return nullptr;
  }
  z3dconlinerec* line = new z3dconlinerec;
  line->design = e.design;
  line->face = e.face;
  for (int k = 0; k < 2; ++k) {
    line->flatstart[k] = t->start[k];
    line->flatend[k] = t->end[k];
  }
  line->facenumber = static_cast<int16_t>(facenumberin(e.design, e.face));
  z3dundostep* undo = push3dundo(s, 1);
  recordconline(undo, line, t->kind, 0);
  z3dconlinerec** end = &s->conlines[t->kind == 1 ? 0 : 1];
  while (*end != nullptr) end = &(*end)->next;
  *end = line;
  if (!keepopen || undo == nullptr) trim3dundo(doc);
  dropdragbitmap(doc);
  // The next line starts where this one ends, on the same edge record.
  liftedpoint(e, t->end, side, t->end3d);
  for (int k = 0; k < 3; ++k) t->start3d[k] = t->end3d[k];
  t->previewing = 0;
  t->start[0] = t->end[0];
  t->start[1] = t->end[1];
  if (current != 0) t->entries[0] = e;
  t->chosen = 0;
  t->entries[0].start2d[0] = t->end[0];
  t->entries[0].start2d[1] = t->end[1];
  return line;
}

}  // namespace

int placeconlinehit(zdoc_tag* doc, const z3dconlinetool* t, zitem** line, std::vector<zconlinecrossing>* out) {
  if (line != nullptr) *line = nullptr;
  if (out != nullptr) out->clear();
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  const int current = s != nullptr ? currententry(t) : -1;
  if (current < 0) return 0;
  const z3dconlineentry& e = t->entries[current];
  const float a[2] = {e.edge[0][0], e.edge[0][1]}, b[2] = {e.edge[1][0], e.edge[1][1]};
  const float len = std::hypot(b[0] - a[0], b[1] - a[1]);
  float box[4];
  if (!(len > 0.005f) || !std::isfinite(len) || !faceflatbox(e.face, box)) return 0;
  const float u[2] = {(b[0] - a[0]) / len, (b[1] - a[1]) / len};
  const float reach = (box[2] - box[0]) + (box[3] - box[1]);
  const float from[2] = {a[0] - u[0] * reach, a[1] - u[1] * reach};
  const zgeomline probe = straight(from[0], from[1], b[0] + u[0] * reach, b[1] + u[1] * reach);
  std::vector<zconlinecrossing> found;
  const auto add = [&](const zgeomline& g, const zitem* item, const z3dconlinerec* conline) {
    int16_t n = 0;
    zcoord_tag p[2]{};
    iintersect_impl(&probe, &g, &n, &p[0], &p[1]);
    // A count below 0: the two lie along each other and cross nowhere.
    for (int k = 0; k < n && k < 2; ++k) {
      const float at = (p[k].x - from[0]) * u[0] + (p[k].y - from[1]) * u[1];
      found.push_back({{p[k].x, p[k].y}, at, item, conline});
    }
  };
  for (const zitem* i = e.face->outlineitems; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) add(asline(i)->geom, i, nullptr);
  for (const z3dconlinerec* list : s->conlines)
    for (const z3dconlinerec* l = list; l != nullptr; l = l->next)
      if (l->face == e.face) add(straight(l->flatstart[0], l->flatstart[1], l->flatend[0], l->flatend[1]), nullptr, l);
  std::stable_sort(found.begin(), found.end(),
                   [](const zconlinecrossing& p, const zconlinecrossing& q) { return p.along < q.along; });
  if (line != nullptr) *line = newlinexy(probe.startx, probe.starty, probe.endx, probe.endy);
  const int count = static_cast<int>(found.size());
  if (out != nullptr) *out = std::move(found);
  return count;
}

void iSet3dConLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, float value, int step) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->conlinedata == nullptr) return;
  s->conlinedata->kind = 1;
  placeconline(doc, view, value, step);
}

void iSet3dLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, float value, float length, int step, int style) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->conlinedata == nullptr || !std::isfinite(length)) return;
  s->conlinedata->kind = 0;
  s->conlinedata->defaultlength = length;
  // The placed line and the cut it makes are one step for the user: the
  // update joins the step that recorded the line, and finds the line there.
  z3dconlinerec* line = placeconline(doc, view, value, step, true);
  if (line == nullptr) return;
  line->linekind = static_cast<int16_t>(style);
  iUpdatePanel_impl(doc);
  if (s->undoopen != 0) trim3dundo(doc);
  if (step == 2) {
    // The panel update rebuilds display data: the view's context is made
    // current again before the view paints with them.
    makeglcurrent();
    if (view != nullptr) view->fitstate = 0;
  }
}
