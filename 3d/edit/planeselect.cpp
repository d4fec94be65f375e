#include "3d/edit/planeselect.h"

#include <algorithm>
#include <cmath>

#include "3d/edit/axisplanes.h"
#include "3d/render/foldmodelservices.h"
#include "3d/scene/selection.h"
#include "core/fold/collisions.h"
#include "core/fold/designmoves.h"
#include "core/fold/dragplanes.h"
#include "core/fold/facebends.h"
#include "core/fold/facecontacts.h"
#include "core/fold/facefills.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"
#include "core/fold/toolrecords.h"
#include "core/fold/toolstart.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// A gutter no scene needs is refused.
constexpr float kGutterLimit = 1e6f;

zpt3 pt(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

bool bent(const zfoldface* f) { return f->facebend != nullptr || f->benddata != nullptr || f->bendshaped != 0; }

// Moves every selected design by a vector (the drag moves them for good).
void shiftselection(zdoc_tag* doc, zpt3 v) {
  if (!(std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z) > 0.0f)) return;
  for (zselnode3d* c = doc->foldmodel->designselection; c != nullptr; c = c->next)
    if (c->design != nullptr) shiftdesign(doc, c->design, v.x, v.y, v.z);
}

// Whether a bent face of a standing design reaches into the slab over the
// plane's outline that the selection slides through.
bool bentobstacle(z3dstate* s, const zplanedrag* p) {
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  if (p->plane.planeoutline == nullptr) return false;
  itemlistextent(p->plane.planeoutline, &box);
  const float depth = std::max({p->box[3] - p->box[0], p->box[4] - p->box[1], p->box[5] - p->box[2]});
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->selected != 0 || d->invisible != 0) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (!bent(f)) continue;
      zpt3 centre{};
      float r = 0.0f;
      if (!facesphere(f, &centre, &r)) continue;
      const zpt3 q = invxformpt3d(centre, p->plane.planexform);
      const float reach = r + depth;
      if (q.x > box.xmin - reach && q.x < box.xmax + reach && q.y > box.ymin - reach && q.y < box.ymax + reach &&
          std::fabs(q.z) < reach)
        return true;
    }
  }
  return false;
}

// The rectangle of an extent (x from, x to, y from, y to) as four lines.
zitem* rectangleoutline(const float ext[4]) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float corners[4][2] = {{ext[0], ext[2]}, {ext[1], ext[2]}, {ext[1], ext[3]}, {ext[0], ext[3]}};
  for (int k = 0; k < 4; ++k) {
    zitem* line = newlinexy(corners[k][0], corners[k][1], corners[(k + 1) % 4][0], corners[(k + 1) % 4][1]);
    if (tail != nullptr) tail->next = line;
    else head = line;
    tail = line;
  }
  return head;
}

}  // namespace

void matcharrayaxes(zarraycopy* a, const zmatrix3d& plane) {
  if (a == nullptr) return;
  bool worldtaken[3] = {false, false, false}, planetaken[3] = {false, false, false};
  for (int round = 0; round < 3; ++round) {
    int bw = -1, bp = -1;
    float best = -1.0f;
    for (int w = 0; w < 3; ++w) {
      if (worldtaken[w]) continue;
      for (int k = 0; k < 3; ++k) {
        if (planetaken[k]) continue;
        // Column k of the plane against world axis w is its w-th component.
        const float d = std::fabs(plane.m[3 * k + w]);
        if (d > best) {
          best = d;
          bw = w;
          bp = k;
        }
      }
    }
    if (bw < 0) break;
    worldtaken[bw] = planetaken[bp] = true;
    a->slot[bp] = bw;
  }
}

int iSelectDragPlane_impl(zwnddata_tag*, int x, int y, float tol) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  zplanedrag* p = s != nullptr ? s->planedragdata : nullptr;
  if (p == nullptr || p->active == 0 || view == nullptr || !std::isfinite(tol) || tol < 0.0f) return 0;
  z3dcamera* cam = &view->camera;
  cleardragplane(&p->plane);
  const float mx = static_cast<float>(x), my = static_cast<float>(y);
  const zpt3 centre = xformpt3d(pt(p->framecentre), p->frame);
  put(centre, p->scenecentre);

  float a1[3], a2[3];
  const bool axisplane = pickaxisplane(cam, p->scenecentre, mx, my, tol, a1, a2) != 0;
  zpt3 planepoint = centre;
  zpt3 normal{};
  if (axisplane) {
    normal = vec3::unit(vec3::cross(pt(a1), pt(a2)), 1e-12f);
    const zpt3 cols[4] = {pt(a1), pt(a2), normal, centre};
    for (int k = 0; k < 4; ++k) put(cols[k], &p->plane.planexform.m[3 * k]);
    put(normal, p->plane.normal);
    put(centre, p->plane.anchor);
  } else {
    zfoldface* face = nullptr;
    float depth = 1e30f, soliddepth = 1e30f;
    int part = -1, polygon = -1;
    zfolddesign* d = pick3ddesign(doc, view, x, y, tol, &face, &depth);
    zfolddesign* solid = picksolidpolygon(doc, cam, mx, my, &part, &polygon, &soliddepth);
    if (d != nullptr && face != nullptr && solid != nullptr) {
      // The face's depth where the cursor meets its plane, as the solid's.
      float q[3], n[3], at[3], unused[2];
      zpt3 fq{}, fn{};
      const zcoord_tag s0 = face->outlineitems != nullptr ? itemstartpoint(face->outlineitems) : zcoord_tag{0, 0};
      const float p2[2] = {s0.x, s0.y};
      getfacepoint3d(d, face, p2, &fq, &fn);
      put(fq, q);
      put(fn, n);
      if (pickonplane(cam, q, n, mx, my, at)) depth = projectpoint3d(cam, at, unused);
    }
    zfolddesign* hit = solid != nullptr && (d == nullptr || face == nullptr || soliddepth < depth) ? solid : d;
    int first = 0, last = 0;
    const bool grouped = hit != nullptr && designrange3d(s, designposition(s->designlist, hit), &first, &last);
    if (grouped) {
      // A design of a group: the face of the group's box under the cursor.
      const zdesignrange group{static_cast<int16_t>(first), static_cast<int16_t>(last), 0, nullptr};
      zmatrix3d frame = kIdentity3d;
      float box[6], c[3], ax[3], ay[3], n[3], ext[4], hitpt[3];
      if (!groupbox(doc, &group, &frame, box) || !(box[3] >= box[0])) return 0;
      boxfaceplane(cam, mx, my, frame, box, c, ax, ay, n, ext);
      if (!(ext[1] > ext[0]) || !(ext[3] > ext[2]) || !pickonplane(cam, c, n, mx, my, hitpt)) return 0;
      p->plane.design = hit;
      const zpt3 cols[4] = {pt(ax), pt(ay), pt(n), pt(c)};
      for (int k = 0; k < 4; ++k) put(cols[k], &p->plane.planexform.m[3 * k]);
      for (int i = 0; i < 3; ++i) p->plane.normal[i] = n[i];
      p->plane.planeoutline = rectangleoutline(ext);
      put(pt(c), p->plane.anchor);
      normal = pt(n);
      planepoint = pt(hitpt);
    } else if (solid != nullptr && hit == solid) {
      // A model's polygon: the plane of the polygons lying with it, its
      // outline the rectangle they span.
      float hit[3], n[3], ax[3], ay[3], ext[4];
      zmatrix3d frame = kIdentity3d;
      if (solidplane(doc, cam, mx, my, solid, part, polygon, &frame, hit, n, ax, ay, ext) == 0 ||
          !(ext[1] > ext[0]) || !(ext[3] > ext[2]))
        return 0;
      p->plane.design = solid;
      p->plane.planexform = frame;
      for (int i = 0; i < 3; ++i) p->plane.normal[i] = n[i];
      p->plane.planeoutline = rectangleoutline(ext);
      p->plane.insidept[0] = (ext[0] + ext[1]) * 0.5f;
      p->plane.insidept[1] = (ext[2] + ext[3]) * 0.5f;
      put(pt(hit), p->plane.anchor);
      normal = pt(n);
      planepoint = pt(hit);
    } else {
      if (d == nullptr || face == nullptr || face->outlineitems == nullptr || bent(face)) return 0;
      faceplane(doc, cam, d, face, &p->plane);
      normal = pt(p->plane.normal);
      float hit[3];
      if (!pickonplane(cam, p->plane.anchor, p->plane.normal, mx, my, hit)) {
        cleardragplane(&p->plane);
        return 0;
      }
      planepoint = pt(hit);
    }
  }
  p->picked = p->plane.design;
  p->tolerance = tol;
  p->active = 2;

  // On a face the selection is set down on the plane point and lifted along
  // the normal until it stands clear of every standing design.
  zpt3 offset = planepoint;
  bool bentfound = false;
  if (!axisplane) {
    // The collision search moves the marked designs.
    refreshselstate3d(s);
    shiftselection(doc, vec3::sub(planepoint, centre));
    float n[3], o[3];
    put(normal, n);
    put(planepoint, o);
    setcollisionplane(doc, n, o);
    const int count = collisiongutter(doc, s->gutteron != 0 ? s->guttervalue : 0.0f);
    const float lift = count > 0 && s->collisiondata->intervals != nullptr
                           ? std::fmax(0.0f, s->collisiondata->intervals[count - 1].to)
                           : 0.0f;
    offset = vec3::add(planepoint, vec3::mul(normal, lift));
    shiftselection(doc, vec3::sub(offset, planepoint));
    bentfound = bentobstacle(s, p);
  }
  put(planepoint, p->pick);
  put(planepoint, p->startpoint);

  // The region the selection may slide in: the face's outline; a
  // coordinate plane has none.
  for (zholesec*& l : p->loops) deletelooplist(&l);
  if (!axisplane && p->plane.planeoutline != nullptr) p->loops[0] = itemloops(p->plane.planeoutline, false);
  p->axisplane = axisplane ? 1 : 0;

  // The drag itself moves the designs: they go back, and the drag starts
  // from where they were set down.
  shiftselection(doc, vec3::sub(centre, offset));
  put(planepoint, p->plane.anchor);
  put(vec3::sub(offset, centre), p->baseoffset);
  iDragOnPlane_impl(doc, view, nullptr, x, y, 2);
  if (bentfound) return 3;
  return axisplane ? 2 : 1;
}

int iSelectArrayPlane_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  zarraycopy* a = s != nullptr ? s->arraycopydata : nullptr;
  if (a == nullptr || view == nullptr) return 0;
  if (iInitPlaneDrag_impl(doc) == 0) return 0;
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  setcurdoc(doc);
  setcurview(view);
  const int picked = iSelectDragPlane_impl(wnd, x, y, 5.0f);
  setcurdoc(saveddoc);
  setcurview(savedview);
  zplanedrag* p = s->planedragdata;
  if (picked == 0 || p == nullptr) {
    iClearDragPlaneData_impl(doc);
    return 0;
  }
  // The array takes the region over; the plane drag forgets it.
  deletelooplist(&a->loops);
  a->loops = p->loops[0];
  p->loops[0] = nullptr;
  const bool region = a->loops != nullptr;
  a->container = p->plane.design;
  matcharrayaxes(a, p->plane.planexform);
  a->arrayframe = p->plane.planexform;
  for (int i = 0; i < 3; ++i) a->basepoint[i] = p->pick[i];
  for (int i = 0; i < 3; ++i) {
    a->xaxis[i] = p->plane.planexform.m[i];
    a->yaxis[i] = p->plane.planexform.m[3 + i];
    a->zaxis[i] = a->zaxis2[i] = p->plane.planexform.m[6 + i];
  }
  // Copies grow away from the eye along each axis, and stand on the side
  // of the plane the eye sees.
  const zpt3 v = vec3::unit(vec3::sub(pt(a->basepoint), pt(view->camera.eye)), 1e-12f);
  a->dirsign[0] = vec3::dot(v, pt(a->xaxis)) >= 0.0f ? 1.0f : -1.0f;
  a->dirsign[1] = vec3::dot(v, pt(a->yaxis)) >= 0.0f ? 1.0f : -1.0f;
  if (vec3::dot(v, pt(a->zaxis2)) > 0.0f) put(vec3::mul(pt(a->zaxis2), -1.0f), a->zaxis2);
  s->editmode = 6;
  a->dragmode = 2;
  a->fillall = region ? 1 : 0;
  iClearDragPlaneData_impl(doc);
  return region ? 1 : 2;
}

void iSetCollisionGutter_impl(zdoc_tag* doc, zview_tag*, zwnddata_tag*, int on, int gutteron, float gutter,
                              int startgutteron, float startgutter) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  if (!std::isfinite(gutter) || !std::isfinite(startgutter) || std::fabs(gutter) > kGutterLimit ||
      std::fabs(startgutter) > kGutterLimit)
    return;
  zplanedrag* p = s->planedragdata;
  if (p == nullptr || p->active == 0) {
    if (on != 0) {
      const float g = startgutteron != 0 ? startgutter : 0.0f;
      zcollision* c = s->collisiondata;
      // A change of at most 0.005 keeps what was found.
      if (c == nullptr || std::fabs(c->gutter - g) > 0.005f) {
        float n[3] = {0.0f, 0.0f, 1.0f}, o[3] = {0.0f, 0.0f, 0.0f};
        if (c != nullptr) {
          for (int i = 0; i < 3; ++i) {
            n[i] = c->normal[i];
            o[i] = c->origin[i];
          }
        }
        setcollisionplane(doc, n, o);
        collisiongutter(doc, g);
      }
    } else if (s->collisiondata != nullptr) {
      zcollision* c = s->collisiondata;
      for (int i = 0; i < c->count && c->intervals != nullptr; ++i)
        for (void*& slot : c->intervals[i].display) std::free(slot);
      std::free(c->intervals);
      delete c;
      s->collisiondata = nullptr;
    }
  } else if (on != 0) {
    const float g = gutteron != 0 ? gutter : 0.0f;
    if (!(p->loops[1] != nullptr && std::fabs(p->gutter - g) <= 0.005f)) {
      p->gutter = g;
      deletelooplist(&p->loops[1]);
    }
  }
  s->collisionon = static_cast<int16_t>(on);
  s->gutteron = gutteron;
  s->guttervalue = gutter;
}
