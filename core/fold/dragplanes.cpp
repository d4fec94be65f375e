/*
 * Works out the planes in which something can be dragged or placed in the 3D scene. A plane comes
 * from a face joined with its near-coplanar neighbours, from the side of a design's or group's box
 * nearest the cursor, or from a flat patch of a design's solid mesh. For a mesh, picksolidpolygon
 * yields the part and polygon that solidplane takes, and solidplane then runs coplanartriangles in
 * modes 1, 2 and 3, each relying on the result before. In-plane axes are lined up with the
 * prevailing edge direction and ordered by the world axes. At the end, dragplaneloops turns an
 * outline into loops appended to the document's plane drag data.
 */
#include "core/fold/dragplanes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/designextent.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/pick3d.h"
#include "core/fold/picture3d.h"
#include "core/fold/selqueries.h"
#include "core/fold/toolrecords.h"
#include "core/fold/facefills.h"
#include "core/geom/itemends.h"
#include "core/geom/itemshapes.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zpt3 of(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

// A frame stores its x, y and z axes and then its origin, three floats each, so k = 0 to 2 yields
// an axis and k = 3 the origin.
zpt3 column(const zmatrix3d& t, int k) { return {t.m[3 * k], t.m[3 * k + 1], t.m[3 * k + 2]}; }

// The face's point and normal at the start of its outline, the normal
// turned towards the eye.
void facepointnormal(zfolddesign* d, zfoldface* f, const float eye[3], zpt3* q, zpt3* n) {
  // A face without an outline is sampled at its flat origin.
  float p[2] = {0.0f, 0.0f};
  if (f->outlineitems != nullptr) {
    const zcoord_tag s = itemstartpoint(f->outlineitems);
    p[0] = s.x;
    p[1] = s.y;
  }
  getfacepoint3d(d, f, p, q, n);
  if (vec3::dot(*n, vec3::sub(of(eye), *q)) < 0.0f) *n = vec3::mul(*n, -1.0f);
}

// A copy of the face's outline carried from its own frame into the plane's.
zitem* outlineinplane(zfoldface* f, const zmatrix3d& plane) {
  // The ends go from the face's flat frame into the scene and back into the plane's frame, where z
  // is dropped; slightly offset faces are thereby flattened onto the plane. The copy belongs to
  // the caller.
  zitem* copy = icopyitemlist_impl(f->outlineitems, nullptr);
  for (zitem* i = copy; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    const zpt3 a = invxformpt3d(xformflatpt(s.x, s.y, f->facetransform), plane);
    const zpt3 b = invxformpt3d(xformflatpt(e.x, e.y, f->facetransform), plane);
    const zcoord_tag sa{a.x, a.y}, eb{b.x, b.y};
    setitemends(&sa, &eb, i);
  }
  return copy;
}

// The union of the outline with the other when they make one loop: the
// outline is replaced and true returned; the other is used up either way.
bool joinoutline(zitem** outline, zitem* other) {
  // An empty outline takes over the other chain itself, without copying, and counts as joined.
  if (*outline == nullptr) {
    *outline = other;
    return true;
  }
  zholesec* loops = nullptr;
  combineloops(*outline, nullptr, other, nullptr, 3, &loops);
  clearmsg();
  int outer = 0;
  for (zholesec* l = loops; l != nullptr; l = l->next)
    if (l->items != nullptr && l->cls != 2) ++outer;
  // Loops of class 2 are not counted. Exactly one remaining loop means the two shapes touch or
  // overlap; with two or more they lie apart and the outline stays as it was.
  const bool joined = outer == 1;
  if (joined) {
    for (zholesec* l = loops; l != nullptr; l = l->next)
      if (l->items != nullptr && l->cls != 2) {
        // The loop is copied because deletelooplist below releases the items with the list.
        idelitemlist_impl(outline);
        *outline = icopyitemlist_impl(l->items, nullptr);
        break;
      }
  }
  deletelooplist(&loops);
  return joined;
}

zpt3 turnedlike(zpt3 v, zpt3 like) { return vec3::dot(v, like) < 0.0f ? vec3::mul(v, -1.0f) : v; }

}  // namespace

// Starts with the given face and collects further faces of the design that point the same way, lie
// at nearly the same height and join its outline into one loop. The result is a common frame,
// outline, averaged normal and anchor. Without camera, design or face the plane stays cleared.
void faceplane(zdoc_tag*, z3dcamera* camera, zfolddesign* d, zfoldface* f, zdragplane* plane) {
  cleardragplane(plane);
  if (camera == nullptr || d == nullptr || f == nullptr || plane == nullptr) return;
  plane->design = d;
  plane->face = f;
  const float caliper = d->reals3[1];
  zpt3 q0, n0;
  facepointnormal(d, f, camera->eye, &q0, &n0);
  zmatrix3d frame = f->facetransform;
  zpt3 sum = n0;
  zitem* outline = icopyitemlist_impl(f->outlineitems, nullptr);
  // Height difference allowed between members: a caliper of 0.5 gives 1.9.
  const float test = 1.8f * caliper + 1.0f;
  std::vector<zfoldface*> members{f};
  // Passes over the face list repeat until one adds nothing, since a face that did not touch the
  // outline earlier may touch it after another has been joined.
  for (bool added = true; added;) {
    added = false;
    for (zfoldface* g = d->facelist; g != nullptr; g = g->next) {
      if (g->outlineitems == nullptr) continue;
      bool member = false;
      for (zfoldface* m : members) member = member || m == g;
      if (member) continue;
      zpt3 q, n;
      facepointnormal(d, g, camera->eye, &q, &n);
      // A cosine of 0.98 allows about 11 degrees between a face and the running normal. The height
      // is then tested along either normal, and one match is enough.
      if (!(std::fabs(vec3::dot(n, sum)) > 0.98f)) continue;
      const zpt3 off = vec3::sub(q, q0);
      if (!(std::fabs(vec3::dot(off, sum)) < test || std::fabs(vec3::dot(off, n)) < test)) continue;
      // Comes last because it replaces the outline on success; a face failing the cheaper tests
      // must not alter it.
      if (!joinoutline(&outline, outlineinplane(g, frame))) continue;
      members.push_back(g);
      // Brought back to unit length so that the cosine test and the heights of the next faces keep
      // their scale.
      sum = vec3::unit(vec3::add(sum, n), 1e-12f);
      added = true;
    }
  }
  if (members.size() > 1) {
    // The plane goes through the top of a stack of near-coplanar faces.
    const zpt3 z = turnedlike(sum, column(frame, 2));
    // The axes are rebuilt square to the averaged normal, each turned to the side of the face's
    // old axis, so the frame tilts slightly but does not flip.
    const zpt3 y = turnedlike(vec3::unit(vec3::cross(column(frame, 0), z), 1e-12f), column(frame, 1));
    const zpt3 x = turnedlike(vec3::unit(vec3::cross(y, z), 1e-12f), column(frame, 0));
    zpt3 origin = q0;
    float top = -1e30f;
    for (zfoldface* m : members)
      for (const zitem* i = m->outlineitems; i != nullptr; i = i->next) {
        const zcoord_tag s = itemstartpoint(i);
        const zpt3 p = xformflatpt(s.x, s.y, m->facetransform);
        // Height of each outline point along the common normal; the highest becomes the origin, so
        // no member's item start stands above the plane.
        const float h = vec3::dot(p, sum);
        if (h > top) {
          top = h;
          origin = p;
        }
      }
    zmatrix3d next = kIdentity3d;
    const zpt3 cols[4] = {x, y, z, origin};
    for (int k = 0; k < 4; ++k) put(cols[k], &next.m[3 * k]);
    // The outline gathered so far is in the coordinates of the first face's frame. The new frame
    // has other axes and another origin, so it is built again from the members.
    idelitemlist_impl(&outline);
    for (zfoldface* m : members) joinoutline(&outline, outlineinplane(m, next));
    if (outline != nullptr) mergechainflag(outline, 0.02f, false);
    frame = next;
  }
  plane->planexform = frame;
  put(sum, plane->normal);
  plane->planeoutline = outline;
  zcoord_tag inside{0.0f, 0.0f};
  if (outline != nullptr) findinsidepointchain(outline, &inside);
  clearmsg();
  plane->insidept[0] = inside.x;
  plane->insidept[1] = inside.y;
  // The anchor is the inside point carried into the scene and raised half a caliper along the
  // normal: 0.2 for a caliper of 0.4.
  put(vec3::add(xformflatpt(inside.x, inside.y, frame), vec3::mul(sum, caliper * 0.5f)), plane->anchor);
  plane->nmembers = static_cast<int32_t>(members.size());
  // The array is allocated for the plane, while the faces it points to remain the design's.
  plane->members = static_cast<zfoldface**>(std::calloc(members.size(), sizeof(zfoldface*)));
  for (size_t k = 0; k < members.size(); ++k) plane->members[k] = members[k];
}

// Scores a line by its own length plus that of all later lines parallel or square to it, and takes
// the direction with the highest score. A 30 by 10 rectangle gives its first side a score of 80.
// Without lines the direction is (1, 0).
void dominantdirection(zitem* items, float direction[2]) {
  direction[0] = 1.0f;
  direction[1] = 0.0f;
  std::vector<const zitem*> list;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) list.push_back(i);
  std::vector<char> visited(list.size(), 0);
  float best = -1.0f;
  for (size_t k = 0; k < list.size(); ++k) {
    if (visited[k] != 0) continue;
    const zgeomline& g = static_cast<const zlineitem*>(list[k])->geom;
    const zcoord_tag s{g.startx, g.starty};
    zcoord_tag t{};
    itangentvec_impl(&g, &s, &t);
    float score = itemlength(list[k]);
    for (size_t j = k + 1; j < list.size(); ++j) {
      const zgeomline& h = static_cast<const zlineitem*>(list[j])->geom;
      const zcoord_tag hs{h.startx, h.starty};
      zcoord_tag u{};
      itangentvec_impl(&h, &hs, &u);
      const float dot = std::fabs(t.x * u.x + t.y * u.y);
      // Near 0 is square and near 1 parallel, each to within about a tenth of a degree. A line
      // counted here is not scored as a start of its own, since it belongs to the same group.
      if (dot < 0.001f || dot > 0.999999f) {
        score += itemlength(list[j]);
        visited[j] = 1;
      }
    }
    // On equal scores the earlier line in the chain keeps its direction.
    if (score > best) {
      best = score;
      direction[0] = t.x;
      direction[1] = t.y;
    }
  }
}

// Builds the turn that lays segment a along segment b, with the midpoints on each other and no
// scaling. A segment 10 long laid on one 12 long therefore stops 1 short at both ends. A segment
// of no length counts as pointing along x.
void segmenttransform(const float a1[2], const float a2[2], const float b1[2], const float b2[2], bool reverse,
                      ztransform_tag* out) {
  const auto unit = [](float x, float y, float v[2]) {
    const float l = std::hypot(x, y);
    v[0] = l > 0.0f ? x / l : 1.0f;
    v[1] = l > 0.0f ? y / l : 0.0f;
  };
  float d1[2], d2[2];
  unit(b2[0] - b1[0], b2[1] - b1[1], d1);
  // The mirroring in x comes after the turn, so the target is mirrored beforehand. For a along (1,
  // 0) and b along (0.6, 0.8), the turn leads to (-0.6, 0.8), and the mirroring brings that to
  // (0.6, 0.8).
  if (reverse) d1[0] = -d1[0];
  unit(a2[0] - a1[0], a2[1] - a1[1], d2);
  const float c = d2[0] * d1[0] + d2[1] * d1[1], s = d2[0] * d1[1] - d2[1] * d1[0];
  ztransform_tag t{0.0f, 0.0f, c, -s, s, c};
  if (reverse) {
    // Mirrored in x after the turn.
    t.m11 = -t.m11;
    t.m12 = -t.m12;
  }
  const float ma[2] = {(a1[0] + a2[0]) * 0.5f, (a1[1] + a2[1]) * 0.5f};
  const float mb[2] = {(b1[0] + b2[0]) * 0.5f, (b1[1] + b2[1]) * 0.5f};
  // Has to follow the mirroring, as the shift is computed from the final matrix.
  t.tx = mb[0] - (t.m11 * ma[0] + t.m12 * ma[1]);
  t.ty = mb[1] - (t.m21 * ma[0] + t.m22 * ma[1]);
  *out = t;
}

// Makes x the axis that runs more along world x. When both have less than 0.1 of it, the one
// rising more along world z becomes y.
bool orderplaneaxes(float x[3], float y[3]) {
  bool swap;
  if (std::fabs(x[0]) < 0.1f && std::fabs(y[0]) < 0.1f) swap = std::fabs(x[2]) > std::fabs(y[2]);
  else swap = std::fabs(y[0]) > std::fabs(x[0]);
  if (!swap) return false;
  for (int i = 0; i < 3; ++i) {
    const float t = x[i];
    x[i] = y[i];
    // A quarter turn instead of a plain exchange: the new x is the old y and the new y the negated
    // old x, which keeps the cross product and thus the plane's normal. The return value tells
    // callers to turn their own directions likewise.
    y[i] = -t;
  }
  return true;
}

// Projects the three box sides that face the eye and picks the one nearest the cursor on screen.
// The box is given in the frame t, while the centre and axes come back in the scene. Without a
// camera the result is 1e10 and the outputs are untouched.
float boxfaceplane(z3dcamera* camera, float sx, float sy, const zmatrix3d& t, const float box[6], float centre[3],
                   float xaxis[3], float yaxis[3], float normal[3], float extent[4]) {
  if (camera == nullptr) return 1e10f;
  const zpt3 c = xformpt3d({(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f}, t);
  const float size[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
  zpt3 axes[3];
  // Turning each axis towards the eye selects the front side of each opposite pair. The extents
  // are symmetrical about the side's centre, so a reversed axis does not disturb them.
  for (int k = 0; k < 3; ++k) axes[k] = turnedlike(vec3::unit(column(t, k), 1e-12f), vec3::sub(of(camera->eye), c));
  float best = 1e10f;
  for (int k = 0; k < 3; ++k) {
    // The other two axes in cyclic order span the side: for k = 1 these are axes 2 and 0.
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const zpt3 fc = vec3::add(c, vec3::mul(axes[k], size[k] * 0.5f));
    float q[4][2];
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int m = 0; m < 4; ++m) {
      const zpt3 p = vec3::add(fc, vec3::add(vec3::mul(axes[i], signs[m][0] * size[i] * 0.5f),
                                             vec3::mul(axes[j], signs[m][1] * size[j] * 0.5f)));
      float pv[3];
      put(p, pv);
      projectpoint3d(camera, pv, q[m]);
    }
    const float d = quaddistance(q, sx, sy);
    if (d < best) {
      best = d;
      put(fc, centre);
      put(axes[i], xaxis);
      put(axes[j], yaxis);
      put(axes[k], normal);
      extent[0] = -size[i] * 0.5f;
      extent[1] = size[i] * 0.5f;
      extent[2] = -size[j] * 0.5f;
      extent[3] = size[j] * 0.5f;
    }
  }
  return best;
}

// Projects the ends of the items onto u and returns the spread between lowest and highest; an
// empty list gives 0.
float rotatedwidth(const zitem* items, const float u[2]) {
  float lo = 1e30f, hi = -1e30f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    for (const zcoord_tag& p : {s, e}) {
      const float v = p.x * u[0] + p.y * u[1];
      lo = std::fmin(lo, v);
      hi = std::fmax(hi, v);
    }
  }
  return hi >= lo ? hi - lo : 0.0f;
}

void orientarrayaxes(const zmatrix3d& plane, zitem* items, float xaxis[3], float yaxis[3], float direction[2]) {
  float d[2];
  dominantdirection(items, d);
  put(vec3::rotateonly({d[0], d[1], 0.0f}, plane), xaxis);
  put(vec3::rotateonly({-d[1], d[0], 0.0f}, plane), yaxis);
  direction[0] = d[0];
  direction[1] = d[1];
  // After the quarter turn the x axis is the former y, so the flat direction becomes (-d[1], d[0])
  // to keep describing the same axis: (0, 1) turns into (-1, 0).
  if (orderplaneaxes(xaxis, yaxis)) {
    direction[0] = -d[1];
    direction[1] = d[0];
  }
}

namespace {

// The corners of polygon k of the mesh, none when it has fewer than three.
bool polygoncorners(const z3dmesh& m, size_t k, zpt3 c[3], int* first, int* end) {
  // Polygon k owns the indices from offsets[k] up to offsets[k + 1], so the table has one entry
  // more than there are polygons. With offsets 0, 4, 7 polygon 1 has the indices 4 to 6. The end
  // returned is one past the last.
  if (k + 1 >= m.offsets.size()) return false;
  const int a = m.offsets[k], b = m.offsets[k + 1];
  const int nv = m.vertexcount();
  if (a < 0 || b - a < 3 || static_cast<size_t>(b) > m.indices.size()) return false;
  for (int i = 0; i < 3; ++i) {
    const int v = m.indices[static_cast<size_t>(a + i)];
    if (v < 0 || v >= nv) return false;
    c[i] = {m.vertices[3 * static_cast<size_t>(v)], m.vertices[3 * static_cast<size_t>(v) + 1],
            m.vertices[3 * static_cast<size_t>(v) + 2]};
  }
  *first = a;
  *end = b;
  return true;
}

// The index must lie within the index table, which polygoncorners ensures for its range. A vertex
// number out of range yields the origin instead of a read outside the vertices.
zpt3 vertexof(const z3dmesh& m, int index) {
  const int v = m.indices[static_cast<size_t>(index)];
  if (v < 0 || v >= m.vertexcount()) return {0.0f, 0.0f, 0.0f};
  return {m.vertices[3 * static_cast<size_t>(v)], m.vertices[3 * static_cast<size_t>(v) + 1],
          m.vertices[3 * static_cast<size_t>(v) + 2]};
}

// The first three corners alone decide the normal, so the polygon is taken as flat.
zpt3 polygonnormal(const zpt3 c[3]) {
  float p[3][3], n[3];
  for (int i = 0; i < 3; ++i) put(c[i], p[i]);
  normal3pts(p[0], p[1], p[2], n);
  return of(n);
}

// In-plane axes of the normal: across the world x axis, or the y axis when
// the normal runs nearly along x.
void startaxes(zpt3 n, zpt3* x, zpt3* y) {
  // The order of the products makes the axes right-handed with the normal: n = (0, 0, 1) gives y =
  // (0, 1, 0) and x = (1, 0, 0).
  const zpt3 a = std::fabs(n.x) > 0.9f ? zpt3{0.0f, 1.0f, 0.0f} : zpt3{1.0f, 0.0f, 0.0f};
  *y = vec3::unit(vec3::cross(n, a), 1e-12f);
  *x = vec3::unit(vec3::cross(*y, n), 1e-12f);
}

}  // namespace

// Gathers the mesh polygons lying in the plane through the point and returns their count. Mode 1
// refines the normal, mode 2 turns the axes along the prevailing edges, and mode 3 measures the
// extent about the point. The normal and axes serve as input too, so they have to be set before
// the call.
int coplanartriangles(const z3dmodel* solid, const float point[3], int mode, float normal[3], float xaxis[3],
                      float yaxis[3], float extent[4]) {
  if (solid == nullptr || point == nullptr || normal == nullptr) return 0;
  const zpt3 q = of(point);
  const zpt3 n = of(normal);
  const zpt3 x = xaxis != nullptr ? of(xaxis) : zpt3{1.0f, 0.0f, 0.0f};
  const zpt3 y = yaxis != nullptr ? of(yaxis) : zpt3{0.0f, 1.0f, 0.0f};
  // Mode 1 allows twice the distance, as the normal it starts from has not been refined yet.
  const float near = mode == 1 ? 0.03f : 0.015f;
  int count = 0;
  // Mode 1: the corners reaching least and farthest along each axis.
  zpt3 lo[2]{}, hi[2]{};
  float lov[2] = {1e30f, 1e30f}, hiv[2] = {-1e30f, -1e30f};
  zitem* edges = nullptr;
  zitem* tail = nullptr;
  for (const z3dmesh& m : solid->meshes) {
    for (size_t k = 0; k + 1 < m.offsets.size(); ++k) {
      zpt3 c[3];
      int first = 0, end = 0;
      if (!polygoncorners(m, k, c, &first, &end)) continue;
      if (!(std::fabs(vec3::dot(vec3::sub(c[0], q), n)) < near)) continue;
      const zpt3 pn = polygonnormal(c);
      // The absolute value accepts polygons wound the other way; 0.999 allows about 2.5 degrees.
      if (!(std::fabs(vec3::dot(pn, n)) > 0.999f)) continue;
      ++count;
      for (int i = first; i < end; ++i) {
        const zpt3 p = vertexof(m, i);
        if (mode == 1) {
          const float v[2] = {vec3::dot(p, x), vec3::dot(p, y)};
          for (int a = 0; a < 2; ++a) {
            if (v[a] < lov[a]) lov[a] = v[a], lo[a] = p;
            if (v[a] > hiv[a]) hiv[a] = v[a], hi[a] = p;
          }
        } else {
          // Each edge becomes a flat line in the x and y axes, measured from the point; the last
          // corner is joined back to the first to close the polygon.
          const zpt3 r = vec3::sub(p, q), s = vec3::sub(vertexof(m, i + 1 < end ? i + 1 : first), q);
          zitem* line = newlinexy(vec3::dot(r, x), vec3::dot(r, y), vec3::dot(s, x), vec3::dot(s, y));
          if (tail != nullptr) tail->next = line;
          else edges = line;
          tail = line;
        }
      }
    }
  }
  if (mode == 1 && count > 0) {
    // The corners farthest apart along the two axes span the patch, so their cross product
    // averages out the small errors of a single polygon. It is turned to the old normal's side; if
    // the spans are parallel or empty, the old normal stays.
    const zpt3 refined = vec3::cross(vec3::sub(hi[0], lo[0]), vec3::sub(hi[1], lo[1]));
    if (vec3::len(refined) > 1e-12f) put(turnedlike(vec3::unit(refined, 1e-12f), n), normal);
  } else if (mode == 2 && edges != nullptr && xaxis != nullptr && yaxis != nullptr) {
    float d[2];
    dominantdirection(edges, d);
    const zpt3 nx = vec3::unit(vec3::add(vec3::mul(x, d[0]), vec3::mul(y, d[1])), 1e-12f);
    // Both axes are derived again through the normal, so they are square to it even if the ones
    // passed in were slightly off.
    const zpt3 ny = vec3::unit(vec3::cross(n, nx), 1e-12f);
    put(vec3::unit(vec3::cross(ny, n), 1e-12f), xaxis);
    put(ny, yaxis);
  } else if (mode == 3 && extent != nullptr) {
    // Starts inverted, so when no polygon matches, the low values stay above the high ones.
    extent[0] = extent[2] = 1e11f;
    extent[1] = extent[3] = -1e11f;
    for (const zitem* i = edges; i != nullptr; i = i->next) {
      zcoord_tag s, e;
      itemstartpt(i, &s);
      itemendpt(i, &e);
      for (const zcoord_tag& p : {s, e}) {
        extent[0] = std::fmin(extent[0], p.x);
        extent[1] = std::fmax(extent[1], p.x);
        extent[2] = std::fmin(extent[2], p.y);
        extent[3] = std::fmax(extent[3], p.y);
      }
    }
  }
  idelitemlist_impl(&edges);
  return count;
}

// Grows the picked polygon into its whole flat patch and returns the scene frame of that patch,
// centred where the cursor meets it. Each output may be null. A return of 0 means the solid, the
// camera or the polygon is not usable, and nothing has been written.
int solidplane(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, zfolddesign* design, int part, int polygon,
               zmatrix3d* transform, float picked[3], float normal[3], float xaxis[3], float yaxis[3],
               float extent[4]) {
  const z3dmodel* solid = designsolid(doc, design);
  if (solid == nullptr || camera == nullptr || part < 0 || static_cast<size_t>(part) >= solid->meshes.size() ||
      polygon < 0)
    return 0;
  zpt3 c[3];
  int first = 0, end = 0;
  if (!polygoncorners(solid->meshes[static_cast<size_t>(part)], static_cast<size_t>(polygon), c, &first, &end))
    return 0;
  float q[3], n[3], x[3], y[3];
  put(c[0], q);
  put(polygonnormal(c), n);
  zpt3 ax, ay;
  startaxes(of(n), &ax, &ay);
  put(ax, x);
  put(ay, y);
  coplanartriangles(solid, q, 1, n, x, y, nullptr);
  // Mode 1 has changed the normal, so the axes are set up again; the old ones would no longer lie
  // in the plane when mode 2 turns them.
  startaxes(of(n), &ax, &ay);
  put(ax, x);
  put(ay, y);
  coplanartriangles(solid, q, 2, n, x, y, nullptr);
  // Into the scene by the design's placement.
  const zmatrix3d& place = design->transform;
  const zpt3 sn = vec3::unit(vec3::rotateonly(of(n), place), 1e-12f);
  float wx[3], wy[3], wq[3], hit[3];
  put(vec3::unit(vec3::rotateonly(of(x), place), 1e-12f), wx);
  put(vec3::unit(vec3::rotateonly(of(y), place), 1e-12f), wy);
  put(xformpt3d(of(q), place), wq);
  float wn[3];
  put(sn, wn);
  // If the cursor's line does not meet the plane, the polygon's first corner stands in for the
  // picked point.
  if (!pickonplane(camera, wq, wn, sx, sy, hit)) std::copy(wq, wq + 3, hit);
  // Ordering goes by the world axes, so it has to wait until the axes are in the scene.
  orderplaneaxes(wx, wy);
  // The extent is measured in the solid's own frame about the picked point.
  const zmatrix3d back = inverse3d(place);
  float lq[3], lx[3], ly[3], ext[4];
  put(xformpt3d(of(hit), back), lq);
  put(vec3::unit(vec3::rotateonly(of(wx), back), 1e-12f), lx);
  put(vec3::unit(vec3::rotateonly(of(wy), back), 1e-12f), ly);
  // Uses the ordered axes brought back into the solid's frame, so the extent matches the axes
  // returned. It counts from the picked point: -3 to 5 means 3 on one side and 5 on the other.
  coplanartriangles(solid, lq, 3, n, lx, ly, ext);
  if (transform != nullptr) {
    const zpt3 cols[4] = {of(wx), of(wy), sn, of(hit)};
    for (int k = 0; k < 4; ++k) put(cols[k], &transform->m[3 * k]);
  }
  if (picked != nullptr) std::copy(hit, hit + 3, picked);
  if (normal != nullptr) std::copy(wn, wn + 3, normal);
  if (xaxis != nullptr) std::copy(wx, wx + 3, xaxis);
  if (yaxis != nullptr) std::copy(wy, wy + 3, yaxis);
  if (extent != nullptr) std::copy(ext, ext + 4, extent);
  return 1;
}

// Tests the polygons of the visible solids against the cursor on screen and keeps the one with the
// smallest depth. If none is hit, the result is null, the depth is 1e30, and part and polygon keep
// their values.
zfolddesign* picksolidpolygon(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, int* part, int* polygon,
                              float* depth) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr) return nullptr;
  zfolddesign* best = nullptr;
  float bestdepth = 1e30f;
  const auto inside = [&](const float a[2], const float b[2], const float c[2]) {
    // Each value tells on which side of one triangle edge the cursor lies. Mixed signs mean
    // outside; the winding does not matter, and a cursor on an edge counts as inside.
    const float d1 = (sx - b[0]) * (a[1] - b[1]) - (a[0] - b[0]) * (sy - b[1]);
    const float d2 = (sx - c[0]) * (b[1] - c[1]) - (b[0] - c[0]) * (sy - c[1]);
    const float d3 = (sx - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (sy - a[1]);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
  };
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->invisible != 0 && s->showinvisible == 0) continue;
    const z3dmodel* solid = designsolid(doc, d);
    if (solid == nullptr) continue;
    for (size_t m = 0; m < solid->meshes.size(); ++m) {
      const z3dmesh& mesh = solid->meshes[m];
      for (size_t k = 0; k + 1 < mesh.offsets.size(); ++k) {
        zpt3 c[3];
        int first = 0, end = 0;
        if (!polygoncorners(mesh, k, c, &first, &end)) continue;
        float px[3][2], dz[3], p[3];
        put(xformpt3d(vertexof(mesh, first), d->transform), p);
        dz[0] = projectpoint3d(camera, p, px[0]);
        // Splits the polygon into a fan of triangles around its first corner: four corners give
        // 0-1-2 and 0-2-3.
        for (int i = first + 1; i + 1 < end; ++i) {
          put(xformpt3d(vertexof(mesh, i), d->transform), p);
          dz[1] = projectpoint3d(camera, p, px[1]);
          put(xformpt3d(vertexof(mesh, i + 1), d->transform), p);
          dz[2] = projectpoint3d(camera, p, px[2]);
          if (!inside(px[0], px[1], px[2])) continue;
          // The depth where the cursor meets the polygon's plane.
          float q[3], n[3], at[3];
          put(xformpt3d(c[0], d->transform), q);
          put(vec3::rotateonly(polygonnormal(c), d->transform), n);
          // The nearest corner's depth is a fallback for when the cursor's line misses the plane.
          // A large polygon can have a near corner far from the cursor, so the depth at the cursor
          // itself is preferred.
          float dd = std::fmin(dz[0], std::fmin(dz[1], dz[2]));
          float unused[2];
          if (pickonplane(camera, q, n, sx, sy, at)) dd = projectpoint3d(camera, at, unused);
          if (dd < bestdepth) {
            bestdepth = dd;
            best = d;
            if (part != nullptr) *part = static_cast<int>(m);
            if (polygon != nullptr) *polygon = static_cast<int>(k);
          }
        }
      }
    }
  }
  if (depth != nullptr) *depth = bestdepth;
  return best;
}

namespace {

// The extent of designs first .. last in the frame (none: the scene's).
void extentinframe(zdoc_tag* doc, zfolddesign* first, zfolddesign* last, const zmatrix3d* frame, float box[6]) {
  float t[12];
  if (frame != nullptr) {
    // Rows of the turn are the frame's axes; the centre its origin.
    for (int k = 0; k < 12; ++k) t[k] = frame->m[k];
  }
  designextent3d(doc, first, last, true, frame != nullptr ? t : nullptr, &box[0], &box[1], &box[2], &box[3], &box[4],
                 &box[5]);
}

}  // namespace

// The return value tells whether the box was measured in an oriented frame; false with valid input
// means scene axes.
bool designbox(zdoc_tag* doc, zfolddesign* design, int mode, zmatrix3d* transform, float box[6]) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || design == nullptr || box == nullptr) return false;
  if (s->rotatebbox != 0 && transform != nullptr) {
    // Mode 1 measures in the frame given; otherwise in the design's own.
    if (mode != 1) orthoframe(design, transform);
    extentinframe(doc, design, design, transform, box);
    return true;
  }
  // The box is in scene axes here, and the identity keeps frame and box matching for callers that
  // use both.
  if (transform != nullptr) *transform = kIdentity3d;
  extentinframe(doc, design, design, nullptr, box);
  return false;
}

void groupends(const z3dstate* s, const zdesignrange* group, zfolddesign** first, zfolddesign** last) {
  *first = *last = nullptr;
  // Designs are numbered from 1 along the list, so a group of 2 to 3 takes the second and third. A
  // number past the end of the list leaves its pointer null.
  int n = 1;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next, ++n) {
    if (n == group->first) *first = d;
    if (n == group->last) *last = d;
  }
}

// Measures in scene axes whatever rotatebbox says, unlike groupbox. The document must not be null;
// the box is untouched when the group's first design is not in the list.
bool groupextent3d(zdoc_tag* doc, const zdesignrange* group, float box[6]) {
  zfolddesign* first = nullptr;
  zfolddesign* last = nullptr;
  groupends(doc->foldmodel, group, &first, &last);
  if (first == nullptr) return false;
  designextent3d(doc, first, last, true, nullptr, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
  return true;
}

// With rotatebbox set and a transform asked for, the whole group is measured in the frame of its
// largest member; otherwise in scene axes, with the identity as frame.
bool groupbox(zdoc_tag* doc, const zdesignrange* group, zmatrix3d* transform, float box[6]) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || group == nullptr || box == nullptr) return false;
  zfolddesign* first = nullptr;
  zfolddesign* last = nullptr;
  zfolddesign* largest = nullptr;
  float size = -1.0f;
  int n = 1;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next, ++n) {
    if (n < group->first || n > group->last) continue;
    if (first == nullptr) first = d;
    last = d;
    float b[6];
    extentinframe(doc, d, d, nullptr, b);
    // The size is the diagonal of the design's scene box, so sides of 3, 4 and 12 count as 13. The
    // starting value of -1 lets even a design of no size be chosen.
    const float diag = std::hypot(b[3] - b[0], std::hypot(b[4] - b[1], b[5] - b[2]));
    if (diag > size) {
      size = diag;
      largest = d;
    }
  }
  if (first == nullptr) return false;
  zmatrix3d frame = kIdentity3d;
  const bool oriented = s->rotatebbox != 0 && transform != nullptr;
  if (oriented) orthoframe(largest, &frame);
  extentinframe(doc, first, last, oriented ? &frame : nullptr, box);
  if (transform != nullptr) *transform = frame;
  return true;
}

float pickdesignbox(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, zfolddesign* design, zmatrix3d* transform,
                    float box[6]) {
  zmatrix3d frame = kIdentity3d;
  float b[6];
  if (camera == nullptr) return 1e10f;
  designbox(doc, design, 0, &frame, b);
  // A high x below the low one marks an empty box. Written as a negated comparison, the test also
  // rejects undefined numbers.
  if (!(b[3] >= b[0])) return 1e10f;
  float c[3], x[3], y[3], n[3], e[4];
  const float d = boxfaceplane(camera, sx, sy, frame, b, c, x, y, n, e);
  if (transform != nullptr) *transform = frame;
  if (box != nullptr) std::copy(b, b + 6, box);
  return d;
}

float pickgroupbox(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, const zdesignrange* group,
                   zmatrix3d* transform, float box[6]) {
  zmatrix3d frame = kIdentity3d;
  float b[6];
  // The order matters: the box is filled in by groupbox, so its values may be looked at after that
  // call has succeeded.
  if (camera == nullptr || !groupbox(doc, group, &frame, b) || !(b[3] >= b[0])) return 1e10f;
  float c[3], x[3], y[3], n[3], e[4];
  const float d = boxfaceplane(camera, sx, sy, frame, b, c, x, y, n, e);
  if (transform != nullptr) *transform = frame;
  if (box != nullptr) std::copy(b, b + 6, box);
  return d;
}

namespace {

// Two lines closer together than this count as the sides of a slot; twice the value is the least
// side length in the first search.
constexpr float kSlotWidth = 0.405f;

// A negative radius marks a line as straight.
bool straightline(const zitem* it) { return it != nullptr && it->type == ITEM_LINE && asline(it)->geom.radius < 0.0f; }

// Where the point stands in the line's frame: along it from its start, and
// off it to the side.
void lineframe(const zgeomline& g, float x, float y, float* along, float* off) {
  // The offset is positive to the left of the line's direction: for a line from (0, 0) to (10, 0),
  // the point (3, 2) stands 3 along and 2 off. A line of no length gives 0 along and the plain
  // distance.
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float l = std::hypot(dx, dy);
  if (l <= 0.0f) {
    *along = 0.0f;
    *off = std::hypot(x - g.startx, y - g.starty);
    return;
  }
  *along = ((x - g.startx) * dx + (y - g.starty) * dy) / l;
  *off = ((x - g.startx) * -dy + (y - g.starty) * dx) / l;
}

// The middle lines of the slots among the lines longer than the limit; each
// line pairs at most once.
zitem* slotmiddles(const zitem* chain, float limit, float shorten) {
  std::vector<const zitem*> lines;
  for (const zitem* it = chain; it != nullptr; it = it->next)
    if (straightline(it) && asline(it)->geom.length > limit) lines.push_back(it);
  std::vector<bool> paired(lines.size(), false);
  zitem* out = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (paired[i]) continue;
    const zgeomline& a = asline(lines[i])->geom;
    // Runs over all lines, not just the later ones, because the test is one-sided: the second line
    // must fit within the first. A short side met first fails against a longer one, and the pair
    // is found when the longer one's turn comes.
    for (size_t j = 0; j < lines.size(); ++j) {
      if (j == i || paired[j]) continue;
      const zgeomline& b = asline(lines[j])->geom;
      float t1, o1, t2, o2;
      lineframe(a, b.startx, b.starty, &t1, &o1);
      lineframe(a, b.endx, b.endy, &t2, &o2);
      // The sides of a slot are mostly equally long: the second's ends may
      // sit right at the first's.
      const float lo = -0.005f, hi = a.length + 0.005f;
      if (std::fabs(o1) >= kSlotWidth || std::fabs(o2) >= kSlotWidth) continue;
      if (t1 < lo || t1 > hi || t2 < lo || t2 > hi) continue;
      // The end of the second line nearer the first's start faces it.
      const bool startfirst = t1 <= t2;
      // The sides may run in opposite directions, so the ends are matched by position; joining
      // start to start regardless could shrink the middle line to a point.
      const zcoord_tag bnear = startfirst ? zcoord_tag{b.startx, b.starty} : zcoord_tag{b.endx, b.endy};
      const zcoord_tag bfar = startfirst ? zcoord_tag{b.endx, b.endy} : zcoord_tag{b.startx, b.starty};
      zcoord_tag m1{(a.startx + bnear.x) / 2, (a.starty + bnear.y) / 2};
      zcoord_tag m2{(a.endx + bfar.x) / 2, (a.endy + bfar.y) / 2};
      const float l = std::hypot(m2.x - m1.x, m2.y - m1.y);
      if (shorten > 0.0f) {
        // Skips a middle line that shortening at both ends would use up: with 0.005 a line of 0.01
        // goes, and one of 0.4 becomes 0.39.
        if (l <= 2 * shorten) continue;
        const float ux = (m2.x - m1.x) / l, uy = (m2.y - m1.y) / l;
        m1 = {m1.x + shorten * ux, m1.y + shorten * uy};
        m2 = {m2.x - shorten * ux, m2.y - shorten * uy};
      } else if (l <= 0.0f) {
        continue;
      }
      // The middle line starts as a copy of the first side, keeping that item's other properties,
      // and has its ends replaced.
      zitem* middle = icopyitem_impl(lines[i]);
      middle->next = nullptr;
      setitemend(1, &m1, middle);
      setitemend(2, &m2, middle);
      appenditem(&out, middle);
      paired[i] = paired[j] = true;
      break;
    }
  }
  return out;
}

}  // namespace

// Draws the given outline in by the gutter, looks for slots in the result, then draws it in by
// another 0.2 and appends outline and slot lines as loops. The chain passed in is not changed.
void dragplaneloops(zdoc_tag* doc, const zitem* chain) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  zplanedrag* p = s != nullptr ? s->planedragdata : nullptr;
  if (p == nullptr || chain == nullptr) return;
  // Inwards is to the left of a counter-clockwise outline; a clockwise one
  // is drawn in the other way.
  const float in = calcchainarea(chain) >= 0.0f ? -1.0f : 1.0f;
  zitem* work = offsetchaincopy(in * p->gutter, 0, 0, chain);
  if (work == nullptr) return;
  mergeandclose(&work, 0.005f, 0);
  // The slots must be found before the next inset. Moving both sides in by 0.2 takes 0.4 off the
  // gap, which leaves a narrow slot no room, so its middle line stands for it. The second search
  // accepts shorter sides when the first finds none.
  zitem* middles = slotmiddles(work, 2 * kSlotWidth, 0.0f);
  if (middles == nullptr) middles = slotmiddles(work, 0.4f, 0.005f);
  // If this inset yields nothing, the outline at the gutter distance is kept.
  if (zitem* drawn = offsetchaincopy(in * 0.2f, 0, 0, work); drawn != nullptr) {
    idelitemlist_impl(&work);
    work = drawn;
  }
  zholesec** tail = &p->loops[1];
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = itemloops(work, false);
  idelitemlist_impl(&work);
  while (*tail != nullptr) tail = &(*tail)->next;
  while (middles != nullptr) {
    zitem* m = middles;
    middles = m->next;
    // Each middle line is cut from the chain to become a loop of its own, which takes over the
    // item; still linked, the first loop would contain all the following lines too.
    m->next = nullptr;
    zholesec* loop = nullptr;
    newloop(&loop);
    loop->items = m;
    loop->cls = 3;
    *tail = loop;
    tail = &loop->next;
  }
}
