#include "3d/edit/planeselect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "3d/edit/arrayrefresh.h"
#include "3d/edit/axisplanes.h"
#include "3d/edit/loopregions.h"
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
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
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

zpt3 column(const zmatrix3d& t, int k) { return {t.m[3 * k], t.m[3 * k + 1], t.m[3 * k + 2]}; }

bool bent(const zfoldface* f) { return f->facebend != nullptr || f->benddata != nullptr || f->bendshaped != 0; }

// Moves every selected design by a vector (the drag moves them for good).
void shiftselection(zdoc_tag* doc, zpt3 v) {
  if (!(std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z) > 0.0f)) return;
  for (zselnode3d* c = doc->foldmodel->designselection; c != nullptr; c = c->next)
    if (c->design != nullptr) shiftdesign(doc, c->design, v.x, v.y, v.z);
}

// The plane's frame: two in-plane axes, the normal the drag uses and the
// point the plane goes through.
struct zplaneframe {
  zpt3 axis[2];
  zpt3 normal;
  zpt3 origin;
  zmatrix3d xform;
  // In-plane coordinates and the height over the plane along the normal.
  zpt3 local(zpt3 w) const {
    const zpt3 q = invxformpt3d(w, xform);
    return {q.x, q.y, vec3::dot(vec3::sub(w, origin), normal)};
  }
};

// Half the selection's size along the two plane axes and the normal.
void selectionhalves(const zplanedrag* p, const zplaneframe& f, float half[3]) {
  const zpt3 dirs[3] = {f.axis[0], f.axis[1], f.normal};
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (int c = 0; c < 8; ++c) {
    const zpt3 corner{p->box[(c & 1) != 0 ? 3 : 0], p->box[(c & 2) != 0 ? 4 : 1], p->box[(c & 4) != 0 ? 5 : 2]};
    const zpt3 w = xformpt3d(corner, p->frame);
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::fmin(lo[k], vec3::dot(w, dirs[k]));
      hi[k] = std::fmax(hi[k], vec3::dot(w, dirs[k]));
    }
  }
  for (int k = 0; k < 3; ++k) half[k] = hi[k] >= lo[k] ? (hi[k] - lo[k]) * 0.5f : 0.0f;
}

// A standing face that reaches into the slab the selection slides
// through: where it does, seen on the plane, as segments, and the way it
// faces along the plane.
struct zobstacle {
  int kind;                   // 1 it faces mostly along the first axis, 2 the second
  float direction[2];         // unit, in the plane
  float halfcaliper;
  std::vector<std::array<float, 4>> segments;  // x0, y0, x1, y1
};

// The part of a polygon (plane coordinates, height in z) between two
// heights.
std::vector<zpt3> clipheights(std::vector<zpt3> poly, float lo, float hi) {
  for (int side = 0; side < 2 && !poly.empty(); ++side) {
    const auto keep = [&](zpt3 q) { return side == 0 ? q.z >= lo : q.z <= hi; };
    const float at = side == 0 ? lo : hi;
    std::vector<zpt3> out;
    for (size_t k = 0; k < poly.size(); ++k) {
      const zpt3 a = poly[k], b = poly[(k + 1) % poly.size()];
      if (keep(a)) out.push_back(a);
      if (keep(a) != keep(b)) {
        const float t = (at - a.z) / (b.z - a.z);
        out.push_back(vec3::add(a, vec3::mul(vec3::sub(b, a), t)));
      }
    }
    poly = std::move(out);
  }
  return poly;
}

// The faces of the designs that stand still (not selected, not moving,
// shown) whose display sphere reaches the outline's box grown by the
// selection's half sizes and the slab it slides through, as obstacles; a
// bent face among them only sets the flag. A face lying along the plane
// (its normal within 0.04 of the plane's in both axes) is none: the lift
// off the plane already clears it.
std::vector<zobstacle> nearobstaclefaces(z3dstate* s, const zplanedrag* p, const zplaneframe& f, const float half[3],
                                         float lift, bool* bentfound) {
  std::vector<zobstacle> found;
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  if (p->plane.planeoutline == nullptr) return found;
  itemlistextent(p->plane.planeoutline, &box);
  // Faces only touching the slab do not stand in the way.
  const float lo = lift - half[2] + 0.01f, hi = lift + half[2] - 0.01f;
  if (!(hi > lo)) return found;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->selected != 0 || d->moving != 0 || d->invisible != 0) continue;
    for (zfoldface* g = d->facelist; g != nullptr; g = g->next) {
      zpt3 centre{};
      float r = 0.0f;
      if (!facesphere(g, &centre, &r)) continue;
      const zpt3 q = f.local(centre);
      if (!(q.x > box.xmin - half[0] - r && q.x < box.xmax + half[0] + r && q.y > box.ymin - half[1] - r &&
            q.y < box.ymax + half[1] + r && q.z > lo - r && q.z < hi + r))
        continue;
      if (bent(g)) {
        *bentfound = true;
        continue;
      }
      if (g->outlineitems == nullptr) continue;
      const zpt3 n = vec3::unit(column(g->facetransform, 2), 1e-12f);
      const float dx = vec3::dot(n, f.axis[0]), dy = vec3::dot(n, f.axis[1]);
      if (std::fabs(dx) < 0.04f && std::fabs(dy) < 0.04f) continue;
      std::vector<zpt3> poly;
      for (const zitem* i = g->outlineitems; i != nullptr; i = i->next) {
        const zcoord_tag a = itemstartpoint(i);
        poly.push_back(f.local(xformflatpt(a.x, a.y, g->facetransform)));
        if (i->type != ITEM_LINE) {
          zcoord_tag m{};
          igetmidpt_impl(i, &m);
          poly.push_back(f.local(xformflatpt(m.x, m.y, g->facetransform)));
        }
      }
      poly = clipheights(std::move(poly), lo, hi);
      zobstacle o{std::fabs(dx) >= std::fabs(dy) ? 1 : 2, {dx, dy}, d->reals3[1] * 0.5f, {}};
      const float len = std::hypot(dx, dy);
      o.direction[0] /= len;
      o.direction[1] /= len;
      for (size_t k = 0; k < poly.size() && poly.size() > 1; ++k) {
        const zpt3 a = poly[k], b = poly[(k + 1) % poly.size()];
        if (std::hypot(b.x - a.x, b.y - a.y) > 0.005f) o.segments.push_back({a.x, a.y, b.x, b.y});
      }
      if (!o.segments.empty()) found.push_back(std::move(o));
    }
  }
  return found;
}

// The outline's closed loops, each outer loop counter-clockwise and its
// holes clockwise, so that the inside of the region lies to the left of
// every edge.
zholesec* orientedloops(const zitem* outline) {
  zholesec* groups = itemloops(outline, false);
  zholesec* out = nullptr;
  zholesec** tail = &out;
  for (zholesec* g = groups; g != nullptr; g = g->next) {
    zholesec* runs = listtoloops(icopyitemlist_impl(g->items, nullptr));
    bool outer = true;
    for (zholesec* r = runs; r != nullptr; r = r->next, outer = false) {
      if (r->items != nullptr && (calcchainarea(r->items) < 0.0f) == outer) reverseitemlist(&r->items);
      *tail = r;
      tail = &r->next;
    }
  }
  deletelooplist(&groups);
  return out;
}

// The region less one band: taken from every loop in turn, which keeps a
// point's count of the loops holding it odd exactly where it was odd and
// the band is not.
void subtractband(zholesec** region, const zholesec* band) {
  zholesec* result = nullptr;
  zholesec** tail = &result;
  for (zholesec* l = *region; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    zholesec* part = nullptr;
    combineloops(l->items, nullptr, icopyitemlist_impl(band->items, nullptr), nullptr, 1, &part);
    *tail = part;
    while (*tail != nullptr) tail = &(*tail)->next;
  }
  deletelooplist(region);
  *region = result;
}

// The region the selection's centre may go in: the outline less bands
// along its edges as wide as the selection's half size across them, and
// bands around every obstacle, reaching the selection's half size, half
// the obstacle's board and the gutter to both sides of it and its other
// half size and the gutter beyond its ends. True when any band was added.
// A region with nothing left is a small square round the plane's inside
// point.
bool buildregion(zplanedrag* p, const std::vector<zobstacle>& obstacles, const float half[3], float gutter) {
  deletelooplist(&p->region);
  zholesec* base = orientedloops(p->plane.planeoutline);
  if (base == nullptr) return false;
  const bool quiet = msgok();
  zholesec* bands = nullptr;
  bool added = false;
  for (int axis = 0; axis < 2; ++axis) {
    const float h = half[axis], w = half[1 - axis];
    for (const zobstacle& o : obstacles) {
      if (o.kind != axis + 1) continue;
      const float* d = o.direction;
      const float n[2] = {-d[1], d[0]};
      for (const auto& sg : o.segments) {
        float u[2] = {sg[2] - sg[0], sg[3] - sg[1]};
        const float len = std::hypot(u[0], u[1]);
        const float across = std::fabs(d[0] * u[1] - d[1] * u[0]) / len;
        if (!(across > 0.04f)) continue;
        u[0] /= len;
        u[1] /= len;
        // Past its ends by the other half size, so that the band's reach
        // across, less the 0.4 it loses, covers the selection's corners.
        const float grow = (w + gutter) / across + 0.2f;
        const float a[2] = {sg[0] - u[0] * grow, sg[1] - u[1] * grow};
        const float b[2] = {sg[2] + u[0] * grow, sg[3] + u[1] * grow};
        const float e = across * (len + 2.0f * grow) - 0.4f;
        // The band of a pushed segment reaches 0.6 h + 1 to either side of
        // it and stands half its reach across to one side: pushed by
        // 0.4 h - 1 more than half the board and the gutter, to each side
        // in turn, its far edge lies the half size and the gutter off the
        // board's face.
        for (float side : {1.0f, -1.0f}) {
          const float push = side * (0.4f * h - 1.0f + o.halfcaliper + gutter);
          const float shift[2] = {d[0] * push + n[0] * e * 0.5f, d[1] * push + n[1] * e * 0.5f};
          const float pa[2] = {a[0] + shift[0], a[1] + shift[1]}, pb[2] = {b[0] + shift[0], b[1] + shift[1]};
          added = addregionboundary(pa, pb, d, h, &bands) || added;
        }
      }
    }
  }
  // An edge running along one axis keeps the selection's half size across
  // it, along the other axis.
  for (int axis = 0; axis < 2; ++axis) {
    zitem* edges = nullptr;
    for (const zholesec* l = base; l != nullptr; l = l->next)
      for (const zitem* i = l->items; i != nullptr; i = i->next) {
        zcoord_tag s0{}, e0{};
        itemends(i, &s0, &e0);
        const bool alongx = std::fabs(e0.x - s0.x) >= std::fabs(e0.y - s0.y);
        if (alongx == (axis == 0)) appenditem(&edges, icopyitem_impl(i));
      }
    added = addedgeboundaries(edges, -half[1 - axis], &bands, base) || added;
    idelitemlist_impl(&edges);
  }
  for (const zholesec* b = bands; b != nullptr; b = b->next)
    if (b->items != nullptr) subtractband(&base, b);
  deletelooplist(&bands);
  simplifyregion(0.2f, 0.2f, &base);
  float area = 0.0f;
  for (const zholesec* l = base; l != nullptr; l = l->next) area += std::fabs(calcchainarea(l->items));
  if (!(area > 1e-4f)) {
    deletelooplist(&base);
    newloop(&base);
    const float* c = p->plane.insidept;
    base->items = makerectitems(c[0] - 0.1f, c[1] - 0.1f, c[0] + 0.1f, c[1] + 0.1f, 1);
  }
  if (quiet) clearmsg();
  for (zholesec* l = base; l != nullptr; l = l->next) rebuildlooptree(l);
  p->region = base;
  return added;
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

// The drag's region over the chosen plane, the selection standing its lift
// off it, with the record's gutter kept round the faces in its way. True
// when bands were added.
bool makeregion(z3dstate* s, zplanedrag* p, bool* bentfound) {
  const zplaneframe f{{column(p->plane.planexform, 0), column(p->plane.planexform, 1)}, pt(p->plane.normal),
                      pt(p->pick), p->plane.planexform};
  float half[3];
  selectionhalves(p, f, half);
  std::vector<zobstacle> obstacles;
  // Only a face's plane looks for what stands on it.
  if (p->plane.face != nullptr) obstacles = nearobstaclefaces(s, p, f, half, p->lift, bentfound);
  return buildregion(p, obstacles, half, std::fmax(0.0f, p->gutter));
}

// The outline's two edge directions in the plane, through the plane's
// axes into the scene, with the edges' lengths: its first edge of any
// length and the next edge not running along it. False when the outline
// has no such pair.
bool outlineedgedirs(const zmatrix3d& plane, const zitem* outline, zpt3* d1, zpt3* d2, float len[2]) {
  float u[2][2] = {};
  int found = 0;
  for (const zitem* i = outline; i != nullptr && found < 2; i = i->next) {
    zcoord_tag a{}, b{};
    itemends(i, &a, &b);
    const float l = std::hypot(b.x - a.x, b.y - a.y);
    if (!(l > 0.005f) || !std::isfinite(l)) continue;
    const float v[2] = {(b.x - a.x) / l, (b.y - a.y) / l};
    if (found == 1 && std::fabs(u[0][0] * v[1] - u[0][1] * v[0]) < 0.1f) continue;
    u[found][0] = v[0];
    u[found][1] = v[1];
    len[found] = l;
    ++found;
  }
  if (found < 2) return false;
  const zpt3 ax = column(plane, 0), ay = column(plane, 1);
  *d1 = vec3::unit(vec3::add(vec3::mul(ax, u[0][0]), vec3::mul(ay, u[0][1])), 1e-12f);
  *d2 = vec3::unit(vec3::add(vec3::mul(ax, u[1][0]), vec3::mul(ay, u[1][1])), 1e-12f);
  return true;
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
    a->worldslot[bw] = bp;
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
      p->plane.insidept[0] = (ext[0] + ext[1]) * 0.5f;
      p->plane.insidept[1] = (ext[2] + ext[3]) * 0.5f;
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
  float lift = 0.0f;
  if (!axisplane) {
    // The collision search moves the marked designs.
    refreshselstate3d(s);
    shiftselection(doc, vec3::sub(planepoint, centre));
    float n[3], o[3];
    put(normal, n);
    put(planepoint, o);
    setcollisionplane(doc, n, o);
    const int count = collisiongutter(doc, s->gutteron != 0 ? s->guttervalue : 0.0f);
    lift = count > 0 && s->collisiondata->intervals != nullptr
               ? std::fmax(0.0f, s->collisiondata->intervals[count - 1].to)
               : 0.0f;
    offset = vec3::add(planepoint, vec3::mul(normal, lift));
    shiftselection(doc, vec3::sub(offset, planepoint));
  }
  put(planepoint, s->axispos);
  put(planepoint, p->pick);
  put(planepoint, p->startpoint);
  put(planepoint, p->current);

  // The outline stays for an array to fill; the drag keeps to the region
  // inside it, clear of its edges and of the faces standing on the plane.
  // A coordinate plane has neither.
  for (zholesec*& l : p->loops) deletelooplist(&l);
  deletelooplist(&p->region);
  bool bentfound = false, bands = false;
  p->lift = lift;
  p->gutter = s->gutteron != 0 ? s->guttervalue : 0.0f;
  if (!axisplane && p->plane.planeoutline != nullptr) {
    p->loops[0] = itemloops(p->plane.planeoutline, false);
    dragplaneloops(doc, p->plane.planeoutline);
    bands = makeregion(s, p, &bentfound);
  }
  p->axisplane = axisplane ? 1 : 0;

  // The drag itself moves the designs: they go back, and the drag starts
  // from where they were set down.
  shiftselection(doc, vec3::sub(centre, offset));
  put(planepoint, p->plane.anchor);
  put(vec3::sub(offset, centre), p->baseoffset);
  // The plane drag draws the scene itself; no window picture is wanted.
  s->dragoverlay = 0;
  iDragOnPlane_impl(doc, view, nullptr, x, y, 2);
  if (bentfound) return 3;
  if (bands) return 4;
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
  // The array takes the drag region over (the room for the copies'
  // centres, the outline less half a copy along its edges); the plane drag
  // forgets it.
  deletelooplist(&a->loops);
  a->loops = p->region;
  p->region = nullptr;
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
  // Over a region the copies run along its edges, the edge nearer the
  // plane's first axis first; the edges' lengths are the region's steps.
  if (region && a->loops->items != nullptr) {
    zpt3 d1{}, d2{};
    float len[2] = {0.0f, 0.0f};
    if (outlineedgedirs(a->arrayframe, a->loops->items, &d1, &d2, len)) {
      const zpt3 first = pt(a->xaxis);
      float l1 = len[0], l2 = len[1];
      if (std::fabs(vec3::dot(d2, first)) > std::fabs(vec3::dot(d1, first))) {
        const zpt3 t = d1;
        d1 = d2;
        d2 = vec3::mul(t, -1.0f);
        l1 = len[1];
        l2 = -len[0];
      }
      put(d1, a->xaxis);
      put(d2, a->yaxis);
      a->edgestep[0] = l1;
      a->edgestep[1] = -l2;
    }
  }
  // Copies grow away from the eye along each axis, and stand on the side
  // of the plane the eye sees.
  const zpt3 v = vec3::unit(vec3::sub(pt(a->basepoint), pt(view->camera.eye)), 1e-12f);
  a->dirsign[0] = vec3::dot(v, pt(a->xaxis)) >= 0.0f ? 1.0f : -1.0f;
  a->dirsign[1] = vec3::dot(v, pt(a->yaxis)) >= 0.0f ? 1.0f : -1.0f;
  if (vec3::dot(v, pt(a->zaxis2)) > 0.0f) put(vec3::mul(pt(a->zaxis2), -1.0f), a->zaxis2);
  // The copies are measured along the plane's axes now.
  updatearraybox(doc);
  arraysteps(doc);
  s->editmode = 6;
  a->dragmode = 2;
  // Only the outer loop of a group fills every area at once.
  a->fillall = region && a->loops->nesting != 0 ? 1 : 0;
  // On a pallet or case the selection stays as one of the copies.
  a->keepcopy = 1;
  a->keep = a->container != nullptr ? 1 : 0;
  iClearDragPlaneData_impl(doc);
  if (region) rebuildarrayfill(doc);
  else arrayrefresh(doc, 0);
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
        // Built anew along the drag the view runs: the move axis through
        // its point, not the plane an earlier search used.
        freecollisiondata(s);
        float n[3];
        put(vec3::unit(pt(s->axisdir), 1e-12f), n);
        if (!(std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]) > 0.5f)) n[0] = 1.0f;
        setcollisionplane(doc, n, s->axispos);
        collisiongutter(doc, g);
      }
    } else {
      freecollisiondata(s);
    }
  } else if (on != 0) {
    const float g = gutteron != 0 ? gutter : 0.0f;
    if (!(p->loops[1] != nullptr && std::fabs(p->gutter - g) <= 0.005f)) {
      p->gutter = g;
      deletelooplist(&p->loops[1]);
      dragplaneloops(doc, p->plane.planeoutline);
      // The region keeps the new gutter round the faces in the way.
      bool bentfound = false;
      if (p->region != nullptr && p->active == 2 && p->axisplane == 0) makeregion(s, p, &bentfound);
    }
  }
  s->collisionon = static_cast<int16_t>(on);
  s->gutteron = gutteron;
  s->guttervalue = gutter;
}
