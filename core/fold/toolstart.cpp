#include "core/fold/toolstart.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/fold/camera3d.h"
#include "core/fold/designextent.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/pick3d.h"
#include "core/fold/picture3d.h"
#include "core/fold/render3d.h"
#include "core/fold/selqueries.h"
#include "core/fold/tearaway.h"
#include "core/fold/tearbase.h"
#include "core/fold/tearends.h"
#include "core/fold/toolrecords.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"

namespace {

z3dstate* stateof(zdoc_tag* doc) { return doc != nullptr ? doc->foldmodel : nullptr; }

bool hassolid(const zfolddesign* d) { return d->vertexdata != nullptr; }

zpt3 pt(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

int selectedcount(const z3dstate* s) {
  int n = 0;
  for (const zselnode3d* c = s->designselection; c != nullptr; c = c->next)
    if (c->design != nullptr) ++n;
  return n;
}

// The extent of the selected designs, each measured through the transform
// (rows of a rotation, then a centre; none for the scene's own axes).
bool selectionbox(zdoc_tag* doc, const float* transform, float box[6]) {
  initbox3d(box);
  bool any = false;
  for (zselnode3d* c = doc->foldmodel->designselection; c != nullptr; c = c->next) {
    if (c->design == nullptr) continue;
    float e[6];
    designextent3d(doc, c->design, c->design, true, transform, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
    if (e[3] < e[0]) continue;
    extendbox3d({e[0], e[1], e[2]}, box);
    extendbox3d({e[3], e[4], e[5]}, box);
    any = true;
  }
  return any;
}

}  // namespace

void matrixcolumns(const float m[9], float a[3], float b[3], float c[3]) {
  for (int i = 0; i < 3; ++i) {
    a[i] = m[i];
    b[i] = m[3 + i];
    c[i] = m[6 + i];
  }
}

void updatearraybox(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr || s->arraycopydata == nullptr) return;
  zarraycopy* a = s->arraycopydata;
  float rows[12] = {};
  for (int i = 0; i < 3; ++i) {
    rows[i] = a->xaxis[i];
    rows[3 + i] = a->yaxis[i];
    rows[6 + i] = a->zaxis[i];
  }
  float box[6];
  a->nselected = selectedcount(s);
  if (!selectionbox(doc, rows, box)) {
    for (float& v : a->boxsize) v = 0.0f;
    for (float& v : a->boxcentre) v = 0.0f;
    return;
  }
  for (int i = 0; i < 3; ++i) a->boxsize[i] = box[3 + i] - box[i];
  // The centre back from the array frame into the scene.
  const zpt3 c = {(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
  const zpt3 w = vec3::add(vec3::add(vec3::mul(pt(a->xaxis), c.x), vec3::mul(pt(a->yaxis), c.y)),
                           vec3::mul(pt(a->zaxis), c.z));
  put(w, a->boxcentre);
}

void outlinerect(const zitem* items, const float u[2], float centre[2], float* length, float* width) {
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  bool any = false;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    const zcoord_tag p = itemstartpoint(i);
    const float v[2] = {p.x * u[0] + p.y * u[1], -p.x * u[1] + p.y * u[0]};
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::fmin(lo[k], v[k]);
      hi[k] = std::fmax(hi[k], v[k]);
    }
    any = true;
  }
  if (!any) lo[0] = lo[1] = hi[0] = hi[1] = 0.0f;
  if (length != nullptr) *length = hi[0] - lo[0];
  if (width != nullptr) *width = hi[1] - lo[1];
  if (centre != nullptr) {
    const float m = (lo[0] + hi[0]) * 0.5f, n = (lo[1] + hi[1]) * 0.5f;
    centre[0] = m * u[0] - n * u[1];
    centre[1] = m * u[1] + n * u[0];
  }
}

void iInitArrayCopy_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  zarraycopy* a = s->arraycopydata;
  if (a == nullptr) {
    a = new zarraycopy{};
    for (int32_t& c : a->counts) c = 1;
    a->totalcopies = 1;
    a->dragmode = 1;
    for (int k = 0; k < 3; ++k) a->worldslot[k] = k;
    a->arrayframe = kIdentity3d;
    matrixcolumns(a->arrayframe.m, a->xaxis, a->yaxis, a->zaxis);
    for (int i = 0; i < 3; ++i) a->zaxis2[i] = a->zaxis[i];
    s->arraycopydata = a;
  }
  updatearraybox(doc);
  for (int k = 0; k < 2; ++k) a->step[k] = a->boxsize[k] + a->gutter[k];
  for (int i = 0; i < 3; ++i) a->dragcentre[i] = a->boxcentre[i];
  a->started = 1;
  a->dirsign[0] = a->dirsign[1] = 1.0f;
  const int n = selectedcount(s);
  if (n == 0) return;
  std::free(a->designs);
  a->designs = static_cast<zfolddesign**>(std::calloc(static_cast<size_t>(n), sizeof(zfolddesign*)));
  a->ndesigns = 0;
  // The selection list is newest first; the designs are kept in the order
  // they were picked.
  for (zselnode3d* c = s->designselection; c != nullptr; c = c->next)
    if (c->design != nullptr) a->designs[n - 1 - a->ndesigns++] = c->design;
  if (!designrefpoint(a->designs[0], a->origin))
    for (float& v : a->origin) v = 0.0f;
}

bool iGetArrayFillAll_impl(zdoc_tag* doc, int* fill) {
  const z3dstate* s = stateof(doc);
  const zarraycopy* a = s != nullptr ? s->arraycopydata : nullptr;
  if (fill != nullptr) *fill = a != nullptr ? a->nfill : 0;
  return a != nullptr && a->fillall > 0;
}

namespace {

// Output k of x, y, z; none for a slot out of range.
template <typename T>
T* slotout(int slot, T* x, T* y, T* z) {
  return slot == 0 ? x : slot == 1 ? y : slot == 2 ? z : nullptr;
}

template <typename T>
void zero3(T* x, T* y, T* z, T v) {
  if (x != nullptr) *x = v;
  if (y != nullptr) *y = v;
  if (z != nullptr) *z = v;
}

}  // namespace

void iGetArrayGutter_impl(zdoc_tag* doc, float* x, float* y, float* z) {
  zero3(x, y, z, 0.0f);
  const z3dstate* s = stateof(doc);
  const zarraycopy* a = s != nullptr ? s->arraycopydata : nullptr;
  if (a == nullptr) return;
  for (int k = 0; k < 3; ++k)
    if (float* o = slotout(a->slot[k], x, y, z)) *o = a->gutter[k];
}

void iGetArrayMargin_impl(zdoc_tag* doc, float* x, float* y, float* z) {
  const z3dstate* s = stateof(doc);
  const zarraycopy* a = s != nullptr ? s->arraycopydata : nullptr;
  if (a == nullptr) {
    zero3(x, y, z, 0.0f);
    return;
  }
  zero3(x, y, z, -9999.0f);
  if (a->container == nullptr) return;
  for (int k = 0; k < 2; ++k)
    if (float* o = slotout(a->slot[k], x, y, z))
      *o = (a->span[k] - static_cast<float>(a->counts[k] - 1) * a->step[k]) * 0.5f;
}

void iGetArrayNumber_impl(zdoc_tag* doc, int* x, int* y, int* z) {
  zero3(x, y, z, 0);
  const z3dstate* s = stateof(doc);
  zarraycopy* a = s != nullptr ? s->arraycopydata : nullptr;
  if (a == nullptr) return;
  if (a->slot[0] == 0 && a->slot[1] == 0 && a->slot[2] == 0) {
    // No plane chosen yet: the directions stand in x, y, z order.
    a->slot[1] = 1;
    a->slot[2] = 2;
    return;
  }
  for (int k = 0; k < 3; ++k)
    if (int* o = slotout(a->slot[k], x, y, z)) *o = a->counts[k];
}

void iInitPanelData_impl(zdoc_tag* doc, int mode) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  if (s->paneldata == nullptr) s->paneldata = new zpaneltool{};
  s->paneldata->panelmode = static_cast<int16_t>(mode);
  s->panelmode = static_cast<int16_t>(mode);
}

int iInitPlaneDrag_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr || selectedcount(s) == 0) return 0;
  // The frame the largest selected design stands square in; the box is
  // measured in it.
  zfolddesign* largest = nullptr;
  float best = -1.0f;
  for (zselnode3d* c = s->designselection; c != nullptr; c = c->next) {
    if (c->design == nullptr) continue;
    float e[6];
    designextent3d(doc, c->design, c->design, true, nullptr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
    const float size = (e[3] - e[0]) + (e[4] - e[1]) + (e[5] - e[2]);
    if (size > best) {
      best = size;
      largest = c->design;
    }
  }
  zmatrix3d frame = kIdentity3d;
  orthoframe(largest, &frame);
  frame.m[9] = frame.m[10] = frame.m[11] = 0.0f;
  float rows[12] = {};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) rows[c * 3 + r] = frame.m[c * 3 + r];
  float box[6];
  if (!selectionbox(doc, rows, box)) return 0;
  if (box[3] - box[0] <= 0.0f && box[4] - box[1] <= 0.0f && box[5] - box[2] <= 0.0f) return 0;
  zplanedrag* p = s->planedragdata;
  if (p == nullptr) p = s->planedragdata = new zplanedrag{};
  p->active = 1;
  p->frame = frame;
  for (int i = 0; i < 6; ++i) p->box[i] = box[i];
  for (int i = 0; i < 3; ++i) p->framecentre[i] = (box[i] + box[3 + i]) * 0.5f;
  put(xformpt3d(pt(p->framecentre), frame), p->scenecentre);
  p->picked = nullptr;
  cleardragplane(&p->plane);
  return 1;
}

int iInitScaleDesigns_impl(zdoc_tag* doc, zscalerec* scale) {
  z3dstate* s = stateof(doc);
  if (scale == nullptr) return 0;
  *scale = zscalerec{};
  if (s == nullptr) return 2;
  // Parts of solids are scaled as whole designs.
  droppieceselection(doc);
  int solids = 0, folded = 0;
  for (zselnode3d* c = s->designselection; c != nullptr; c = c->next)
    if (c->design != nullptr) ++(hassolid(c->design) ? solids : folded);
  int result;
  if (solids > 0) {
    result = 1;
    if (folded > 0) {
      for (zselnode3d** at = &s->designselection; *at != nullptr;) {
        zselnode3d* c = *at;
        if (c->design != nullptr && hassolid(c->design)) {
          at = &c->next;
          continue;
        }
        if (c->design != nullptr) c->design->selected = 0;
        *at = c->next;
        c->next = nullptr;
        releaseselnode(&c);
      }
      result = 3;
    }
  } else {
    bool anysolid = false;
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) anysolid = anysolid || hassolid(d);
    if (!anysolid) return 2;
    if (folded > 0) return 0;
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
      if (hassolid(d)) {
        selectdesign(d, &s->designselection, nullptr);
        d->selected = 1;
      }
    scale->allsolids = 1;
    result = 1;
  }
  s->redraw = 0;
  float box[6];
  if (!selectionbox(doc, nullptr, box))
    for (int i = 0; i < 6; ++i) box[i] = 0.0f;
  for (float& f : scale->factors) f = 1.0f;
  for (auto& copy : scale->sizes)
    for (int i = 0; i < 3; ++i) copy[i] = box[3 + i] - box[i];
  for (int i = 0; i < 6; ++i) scale->box[i] = box[i];
  for (int i = 0; i < 3; ++i) scale->centre[i] = (box[i] + box[3 + i]) * 0.5f;
  if (result == 1 && findanimation(doc, 0) != nullptr) result = 4;
  return result;
}

bool setpanelframe(zdoc_tag* doc, bool angles) {
  z3dstate* s = stateof(doc);
  zpaneltool* t = s != nullptr ? s->paneldata : nullptr;
  if (t == nullptr) return false;
  zpaneledge& e = t->edges[0];
  if (e.design == nullptr || e.face == nullptr) return false;
  refreshpaneledge(&e);
  if (e.side == 0) panellineside(&e);
  const float dx = e.end[0] - e.start[0], dy = e.end[1] - e.start[1];
  const float l = std::hypot(dx, dy);
  if (!(l > 0.005f)) return false;
  // Away from the material: to the right of the edge when the material lies
  // on its left.
  const float side = e.side == 1 ? 1.0f : -1.0f;
  const float mid[2] = {0.5f * (e.start[0] + e.end[0]), 0.5f * (e.start[1] + e.end[1])};
  const float off[2] = {mid[0] + side * dy / l, mid[1] - side * dx / l};
  zpt3 a{}, b{}, n{};
  getfacepoint3d(e.design, e.face, mid, &a, &n);
  getfacepoint3d(e.design, e.face, off, &b, &n);
  const zpt3 flat = vec3::unit(vec3::sub(b, a), 1e-9f);
  // The reference is the face's normal at the edge: the turned panel's
  // normal is o = q sin a - p cos a, its direction o x hinge, and the hinge
  // runs so that the flat panel (a = pi) continues the face away from the
  // material (p x hinge = flat).
  const zpt3 p = vec3::unit(pt(e.normal), 1e-9f);
  zpt3 h0 = pt(e.start3d), h1 = pt(e.end3d);
  if (vec3::dot(vec3::cross(p, vec3::sub(h1, h0)), flat) < 0.0f) std::swap(h0, h1);
  put(h0, t->hinge[0]);
  put(h1, t->hinge[1]);
  put(p, t->refdir);
  t->face = e.face;
  t->design = e.design;
  const float* at = e.middlegiven != 0 ? e.middle : mid;
  zpt3 q{};
  getfacepoint3d(e.design, e.face, at, &q, &n);
  put(q, t->point3d);
  if (!angles) return true;
  // The tool's own angle is the one the frame keeps between drags; a panel
  // without one lies flat.
  const float angle = t->anglemode == 1 ? t->angle : 3.14159265f;
  t->baseangle = t->curangle = angle;
  t->dragangle = t->mode4angle = angle;
  t->dragprogress = 0.0f;
  panelrotation(doc, 0, nullptr, 0.0f, 0.0f);
  // A drag of the angle measures towards the panel as it stands now.
  for (int k = 0; k < 3; ++k) t->dragdir[k] = t->unit1[k];
  return true;
}

void panelrotation(zdoc_tag* doc, int mode, z3dcamera* camera, float x, float y) {
  z3dstate* s = stateof(doc);
  zpaneltool* t = s != nullptr ? s->paneldata : nullptr;
  if (t == nullptr) return;
  const zpt3 h0 = pt(t->hinge[0]);
  const zpt3 sdir = vec3::unit(vec3::sub(pt(t->hinge[1]), h0), 1e-9f);
  const zpt3 p = pt(t->refdir);
  const zpt3 q = vec3::unit(vec3::cross(p, sdir), 1e-9f);
  t->dragangle = t->mode4angle;
  float a = t->baseangle;
  const bool rotating = mode == 1 || mode == 4;
  const bool pointmode = t->pointpick == 1 || t->pointflag == 1;
  if (t->lock != 0) {
    a = t->baseangle;
    t->source = 0;
  } else if (mode < 6) {
    zpt3 l{0, 0, 0};
    bool measure = false, tomid = false;
    if (t->typedangle != 0.0f) {
      a = t->typedangle;
      t->source = 1;
    } else if (t->dragprogress != 0.0f) {
      float hit[3];
      if (camera != nullptr && pickonplane(camera, t->point3d, t->rotated, x, y, hit)) {
        l = vec3::sub(pt(hit), pt(t->point3d));
        if (vec3::dot(l, pt(t->dragdir)) < 0.0f) l = vec3::mul(l, -1.0f);
        measure = true;
      } else if (camera == nullptr) {
        a = t->curangle;
        t->dragprogress = a;
      }
    } else if (rotating && pointmode) {
      const zpt3 a3 = pt(t->picked[0]), b3 = pt(t->picked[1]);
      const zpt3 mid = vec3::mul(vec3::add(a3, b3), 0.5f);
      float d = dist3d(a3, b3);
      zpt3 between = d > 0.0f ? vec3::mul(vec3::sub(b3, a3), 1.0f / d) : zpt3{0, 0, 0};
      if (d < 0.005f || vec3::len(vec3::cross(between, sdir)) < 0.1f) {
        const zpt3 m = vec3::sub(mid, pt(t->point3d));
        d = vec3::len(m);
        l = vec3::unit(m, 1e-9f);
        tomid = true;
      } else {
        // The second point lies on the far side: the line runs towards the
        // hinge instead.
        const auto fromhinge = [&](zpt3 v) { return vec3::len(vec3::cross(vec3::sub(v, h0), sdir)); };
        l = fromhinge(b3) > fromhinge(a3) ? vec3::mul(between, -1.0f) : between;
      }
      if (vec3::len(vec3::cross(l, sdir)) * d > 2.0f) measure = true;
      else t->source = 0;
    } else {
      t->source = 0;
      a = 3.14159265f;
    }
    if (measure) {
      const float g = std::atan2(-vec3::dot(l, p), -vec3::dot(l, q));
      if (std::fabs(g) > 0.1f) {
        t->dragangle = g;
        if (mode == 4) t->mode4angle = g;
        t->source = tomid ? 1 : 2;
      } else {
        t->source = 0;
      }
    }
  } else {
    a = t->curangle;
    t->dragangle = a;
    t->mode4angle = a;
    t->source = 0;
  }
  if (t->lock == 0 && t->dragangle > -3.1416028f) a = t->dragangle;
  t->curangle = a;
  const zpt3 o = vec3::unit(vec3::sub(vec3::mul(q, std::sin(a)), vec3::mul(p, std::cos(a))), 1e-9f);
  put(vec3::unit(vec3::cross(o, sdir), 1e-9f), t->unit1);
  put(vec3::unit(vec3::cross(p, sdir), 1e-9f), t->unit2);
  put(sdir, t->axis);
  put(o, t->rotated);
}

void setcollisionplane(zdoc_tag* doc, const float normal[3], const float origin[3]) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  zcollision* c = s->collisiondata;
  if (c == nullptr) c = s->collisiondata = new zcollision{};
  const zpt3 n = pt(normal);
  zpt3 aux{1, 0, 0};
  if (std::fabs(vec3::dot(n, aux)) > 0.9f) aux = {0, 1, 0};
  const zpt3 axis2 = vec3::unit(vec3::cross(n, aux), 1e-9f);
  const zpt3 axis1 = vec3::unit(vec3::cross(axis2, n), 1e-9f);
  put(n, c->normal);
  put(pt(origin), c->origin);
  put(axis1, c->axes[0]);
  put(axis2, c->axes[1]);
  const zpt3 cols[4] = {axis1, axis2, n, pt(origin)};
  for (int k = 0; k < 4; ++k) put(cols[k], &c->plane.m[3 * k]);
  for (int i = 0; i < c->count && c->intervals != nullptr; ++i)
    for (void*& slot : c->intervals[i].display) std::free(slot);
  c->count = 0;
}

void resettabslotpick(ztabslottool* t) {
  if (t == nullptr) return;
  t->pairs[0] = t->pairs[1] = 0;
  t->tab = t->slot = -1;
  t->pairstate = 0;
}

void ialigndesignOrthogonal_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr || s->designlist == nullptr) return;
  // Designs swapped out of the scene do not set how it stands.
  zmatrix3d frame = kIdentity3d;
  largestdesignframe(s->designlist, nullptr, false, &frame);
  if (isaxisaligned(frame)) return;
  clear3dselection(doc, &s->designselection);
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    selectdesign(d, &s->designselection, nullptr);
    d->selected = 1;
  }
  zmatrix3d back = kIdentity3d;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) back.m[c * 3 + r] = frame.m[r * 3 + c];
  transformselection(doc, back);
  clear3dselection(doc, &s->designselection);
  // The scene's extent is measured again at the next draw.
  for (int i = 0; i < 3; ++i) {
    s->sceneextent[i] = 1e11f;
    s->sceneextent[3 + i] = -1e11f;
  }
  s->redraw = 1;
}

int iInitTearAwayAnim_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int firstmode,
                           int showmode, bool continues, zTearAwayAnimData* anim) {
  z3dstate* s = stateof(doc);
  if (s == nullptr || anim == nullptr) return 0;
  clear3dselection(doc, &s->designselection);
  clear3dselection(doc, &s->foldselection);
  zfolddesign* d = nullptr;
  zfoldface* f = nullptr;
  float start[2] = {0.0f, 0.0f};
  if (continues) {
    // Going on from where the last tear ended: the start follows from the
    // pieces torn so far.
    d = anim->design;
    zcoord_tag end{0.0f, 0.0f};
    if (d != nullptr) f = initialtearend(doc, d, 0, &end);
    start[0] = end.x;
    start[1] = end.y;
  } else if (view != nullptr) {
    pickfaceunder(doc, &view->camera, static_cast<float>(x), static_cast<float>(y), &d, &f, start);
  }
  if (d == nullptr || f == nullptr) return 0;
  if (d->tearparts <= 0) return 3;
  if (d->tearpart == 0) {
    // An intact design is made tearable first, on the same point.
    const int r = static_cast<int>(iEnableTearAway_impl(doc, view, wnd, x, y, tol, 0, &d, &f, nullptr));
    if (r != 1) return r;
    if (d == nullptr) return 0;
  }
  cleartearawaydata(anim);
  *anim = zTearAwayAnimData{};
  anim->design = d;
  anim->startface = f;
  anim->startpoint[0] = start[0];
  anim->startpoint[1] = start[1];
  if (showmode != 0) setgroupinvisible(doc, d, true);
  const int r = inittearaway(doc, firstmode, anim);
  // A piece too large to tear whose group the animation already tears is
  // told apart from one that cannot be torn at all.
  if (r == 2 && firstmode != 0 && grouphastearframes(doc, d)) return 3;
  return r;
}
