// Mating a label with a nearby plain design.
#include "core/fold/labelhome.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/facebends.h"
#include "core/fold/faceframe.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

zpt3 sub(const zpt3& a, const zpt3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const zpt3& a, const zpt3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
zpt3 cross(const zpt3& a, const zpt3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A vector shorter than least comes back unscaled, which avoids dividing by zero; a collapsed edge
// therefore stays near zero instead of gaining a random direction.
zpt3 unitof(const zpt3& a, float least) {
  const float l = std::sqrt(dot(a, a));
  return l < least ? a : zpt3{a.x / l, a.y / l, a.z / l};
}

// Signed distance of p beyond the edge from a to b (2D), 0 for a short edge.
float beyond(float ax, float ay, float bx, float by, float px, float py) {
  // For the edge from (0,0) to (2,0) and the point (1,-3), the result is (1*0 - (-3)*2) / 2 = 3:
  // three units to the right. A point to the left gives a negative value.
  const float ex = bx - ax, ey = by - ay, l = std::hypot(ex, ey);
  if (l < 0.005f) return 0.0f;
  // Right of the direction of travel is beyond for a counter-clockwise
  // triangle.
  return ((px - ax) * ey - (py - ay) * ex) / l;
}

// The point in the frame of the placement (rows of the rotation, then the
// translation): the transpose applied to point - translation.
zpt3 intoframe(const zmatrix3d& m, const zpt3& p) {
  // The transpose undoes the rotation only while its rows are unit length and at right angles, so
  // a placement with scale in it would distort the distances measured afterwards.
  const zpt3 d{p.x - m.m[9], p.y - m.m[10], p.z - m.m[11]};
  return {d.x * m.m[0] + d.y * m.m[1] + d.z * m.m[2], d.x * m.m[3] + d.y * m.m[4] + d.z * m.m[5],
          d.x * m.m[6] + d.y * m.m[7] + d.z * m.m[8]};
}

}  // namespace

// Splits the distance into the height s above the triangle's plane and the overshoot m past its
// edges within that plane, then joins the two by Pythagoras.
float pointtriangledist(const zpt3& p, const zpt3& a, const zpt3& b, const zpt3& d, float limit) {
  const zpt3 u = unitof(sub(b, a), 1e-6f), v = unitof(sub(d, a), 1e-6f);
  const zpt3 n = unitof(cross(v, u), 1e-7f);
  const float s = dot(sub(p, a), n);
  // The height alone is already a lower bound of the distance, so past the limit the edge tests
  // could not bring the result back under it.
  if (std::fabs(s) > limit) return std::fabs(s);
  // Together with u this spans the plane, giving 2D coordinates with a as the origin and the edge
  // ab along x.
  const zpt3 w = cross(n, u);
  auto plane = [&](const zpt3& q, float* x, float* y) {
    const zpt3 r = sub(q, a);
    *x = dot(r, u);
    *y = dot(r, w);
  };
  float ax, ay, bx, by, dx, dy, px, py;
  plane(a, &ax, &ay);
  plane(b, &bx, &by);
  plane(d, &dx, &dy);
  plane(p, &px, &py);
  float e[3] = {beyond(ax, ay, bx, by, px, py), beyond(bx, by, dx, dy, px, py), beyond(dx, dy, ax, ay, px, py)};
  // The edge tests assume a counter-clockwise triangle. If the third corner itself counts as
  // beyond the first edge, the winding is the other way round and the three signs are flipped.
  if (beyond(ax, ay, bx, by, dx, dy) > 0.0f)
    for (float& x : e) x = -x;
  // Inside the triangle the edge values are not positive, so m is 0 and only the height counts. A
  // point 3 above the plane and 4 past one edge gives 5.
  const float m = std::max({e[0], e[1], e[2], 0.0f});
  return std::sqrt(m * m + s * s);
}

// The point is carried into the design's own frame once, rather than each vertex into the scene.
// Render meshes take precedence; the first face's mesh is used when the model has no vertices.
float pointdesigndist(zdoc_tag* doc3d, const zpt3& point, float limit, const zfolddesign* design) {
  if (design == nullptr) return 1e10f;
  const z3dmodel* model = designsolid(doc3d, design);
  float box[6];
  initbox3d(box);
  bool any = false;
  if (model != nullptr)
    for (const z3dmesh& m : model->meshes)
      for (size_t v = 0; v + 2 < m.vertices.size(); v += 3) {
        extendbox3d({m.vertices[v], m.vertices[v + 1], m.vertices[v + 2]}, box);
        any = true;
      }
  if (any) {
    // A design given as render meshes: its sphere first, so that a far
    // design costs no triangle.
    // The sphere its vertex record keeps (of its first block when it has
    // blocks), else the one round the meshes' box.
    zpt3 mid{(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
    // Half the box diagonal reaches the corners of the box, so this sphere holds each vertex.
    float radius = 0.5f * std::sqrt((box[3] - box[0]) * (box[3] - box[0]) + (box[4] - box[1]) * (box[4] - box[1]) +
                                    (box[5] - box[2]) * (box[5] - box[2]));
    if (const zvertexrecord* r = design->vertexdata; r != nullptr) {
      const float* c = r->blocks != nullptr ? r->blocks->centre : r->centre;
      const float rr = r->blocks != nullptr ? r->blocks->radius : r->radius;
      // A record with a non-finite centre or a radius that is not positive is passed over, and the
      // box's sphere stays in use.
      if (std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]) && rr > 0.0f && std::isfinite(rr)) {
        mid = {c[0], c[1], c[2]};
        radius = rr;
      }
    }
    // The centre is given in the design's frame while the point is in the scene, so the centre is
    // moved before the two are compared.
    const zpt3 c = xformpt3d(mid, design->transform);
    const zpt3 d = sub(c, point);
    const float away = std::sqrt(dot(d, d)) - radius;
    if (away > limit) return away;
    const zpt3 q = intoframe(design->transform, point);
    float best = 1e10f;
    for (const z3dmesh& m : model->meshes) {
      const int nv = m.vertexcount();
      auto corner = [&](size_t at, zpt3* out) {
        // Both the position in the index list and the vertex number it yields are checked, so a
        // damaged mesh loses a polygon rather than reading past its arrays.
        if (at >= m.indices.size()) return false;
        const int32_t v = m.indices[at];
        if (v < 0 || v >= nv) return false;
        *out = {m.vertices[3 * static_cast<size_t>(v)], m.vertices[3 * static_cast<size_t>(v) + 1],
                m.vertices[3 * static_cast<size_t>(v) + 2]};
        return true;
      };
      // Neighbouring offsets bound one polygon: offsets 0, 4, 7 mean corners 0 to 3 and then 4 to
      // 6, hence one polygon fewer than there are offsets.
      for (size_t k = 0; k + 1 < m.offsets.size(); ++k) {
        const int32_t a = m.offsets[k], b = m.offsets[k + 1];
        if (a < 0 || b - a < 3) continue;
        const size_t first = static_cast<size_t>(a);
        zpt3 p0, p1, p2, p3;
        if (!corner(first, &p0) || !corner(first + 1, &p1) || !corner(first + 2, &p2)) continue;
        best = std::min(best, pointtriangledist(q, p0, p1, p2, limit));
        if (b - a > 3 && corner(first + 3, &p3)) best = std::min(best, pointtriangledist(q, p0, p2, p3, limit));
      }
    }
    return best;
  }
  if (design->facelist == nullptr) return 1e10f;
  const zfoldface* f = design->facelist;
  const zfacemesh* mesh = f->mesh;
  if (mesh == nullptr || mesh->points == nullptr || mesh->triangles == nullptr || mesh->ntriangles == 0) return 1e10f;
  // The face mesh holds flat x,y pairs in the face's frame, so the point goes into that frame and
  // the corners get z = 0.
  const zpt3 q = intoframe(f->facetransform, point);
  float best = 1e10f;
  for (int k = 0; k < mesh->ntriangles; ++k) {
    zpt3 v[3];
    bool ok = true;
    for (int c = 0; c < 3; ++c) {
      const int32_t i = mesh->triangles[3 * k + c];
      if (i < 0 || i >= mesh->npoints) {
        ok = false;
        break;
      }
      v[c] = {mesh->points[2 * i], mesh->points[2 * i + 1], 0.0f};
    }
    if (ok) best = std::min(best, pointtriangledist(q, v[0], v[1], v[2], limit));
  }
  return best;
}

// Measures from several points of the label's face to each plain design and mates with the nearest
// one. When nothing is within reach it returns before any field of the label is written.
int rehomematelabel(zdoc_tag* doc3d, bool widened, zfoldmate* label) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr || label == nullptr || label->face == nullptr ||
      label->design == nullptr)
    return 0;
  std::vector<zpt3> samples;
  zpt3 p{}, n{};
  getfacepoint3d(label->design, label->face, label->point, &p, &n);
  samples.push_back(p);
  int k = 0;
  // The count runs over markers of any type, so items that are not lines use up the 19 as well;
  // with the label's own point there are at most 20 samples.
  for (const zitem* i = label->markers; i != nullptr && k < 19; i = i->next, ++k) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    const float e[2] = {g.endx, g.endy};
    getfacepoint3d(label->design, label->face, e, &p, &n);
    samples.push_back(p);
  }
  // With a caliper of 2 the reach is 2*2 + 3 = 7, or 17 when widened.
  const float reach = 2.0f * label->design->caliper() + 3.0f + (widened ? 10.0f : 0.0f);
  zfolddesign* found = nullptr;
  float best = 1e10f;
  for (zfolddesign* d = doc3d->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == label->design || d->foldlist != nullptr || d->mates != nullptr) continue;
    for (const zpt3& s : samples) {
      const float dist = pointdesigndist(doc3d, s, reach, d);
      // Strictly nearer, so of two designs at the same distance the earlier one in the list is
      // kept.
      if (dist < best) {
        best = dist;
        found = d;
      }
    }
  }
  // A far design can be the best so far, because pointdesigndist also answers with distances over
  // its limit; this test turns it down. A distance equal to the reach is refused too.
  if (found == nullptr || !(best < reach)) return 0;
  const zmatrix3d& h = found->facelist != nullptr ? found->facelist->facetransform : found->transform;
  placeatface(label->design, h, label);
  label->engaged = 2;
  label->partnerdesign = found;
  label->partner = nullptr;
  return 1;
}
