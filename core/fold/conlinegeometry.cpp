/*
 * Turns con-lines stored in a face's flat coordinates into scene points, and scene directions or
 * points back into the flat face. The end point functions share liftedstart, which moves a line
 * off the surface towards the eye so that both ends stay on the visible side. conlinedirection
 * falls back on facelevelline when the plane gives no usable direction. The two nearest point
 * searches return mesh indices, or -1 when nothing lies close enough.
 */
#include "core/fold/conlinegeometry.h"

#include <cmath>

#include "core/fold/camera3d.h"
#include "core/fold/conlines3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/pick3d.h"
#include "core/fold/picklines.h"

namespace {

void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

zpt3 pointon(zfolddesign* d, zfoldface* f, const float p[2], zpt3* n) {
  // These values stand if getfacepoint3d writes nothing: the origin with a normal along z.
  zpt3 q{0, 0, 0}, nn{0, 0, 1};
  getfacepoint3d(d, f, p, &q, &nn);
  *n = nn;
  return q;
}

// Half the caliper for a face whose two surfaces are drawn, else a hair.
float surfacelift(const zfolddesign* d, const zfoldface* f) {
  if (d != nullptr && f->mesh != nullptr && f->mesh->npoints < f->mesh->nvertices) return d->caliper() * 0.5f;
  return 0.0001f;
}

// The start lifted towards the eye, with its normal and the signed lift.
struct zliftedstart {
  zpt3 point, lifted, normal;
  float lift;
};

zliftedstart liftedstart(z3dcamera* camera, const z3dconlinerec* line) {
  zliftedstart s{};
  s.point = pointon(line->design, line->face, line->flatstart, &s.normal);
  const zpt3 eye{camera->eye[0], camera->eye[1], camera->eye[2]};
  s.lift = surfacelift(line->design, line->face);
  // A negative dot product means the eye is behind the face, so the lift turns negative and the
  // point moves against the normal.
  if (vec3::dot(vec3::sub(eye, s.point), s.normal) < 0.0f) s.lift = -s.lift;
  s.lifted = vec3::add(s.point, vec3::mul(s.normal, s.lift));
  return s;
}

}  // namespace

// Without a camera, line or face the result is 0 and the output arrays are left as they were.
float conlineends(z3dcamera* camera, const z3dconlinerec* line, float start[3], float end[3], float normal[3]) {
  if (camera == nullptr || line == nullptr || line->face == nullptr) return 0.0f;
  const zliftedstart s = liftedstart(camera, line);
  zpt3 ne;
  zpt3 e = pointon(line->design, line->face, line->flatend, &ne);
  zpt3 a = s.lifted;
  // A line of this kind stays on the face itself: neither end is lifted, though the lift is still
  // returned.
  if (line->linekind == 99) {
    a = s.point;
  } else {
    // The normal at the end may point opposite to the one at the start. With normals (0,0,1) and
    // (0,0,-1) and a lift of 1.5, sign is -1 and the end also moves by +1.5 in z.
    const float sign = vec3::dot(ne, s.normal) < 0.0f ? -1.0f : 1.0f;
    e = vec3::add(e, vec3::mul(ne, sign * s.lift));
  }
  put(a, start);
  put(e, end);
  if (normal != nullptr) put(s.normal, normal);
  return s.lift;
}

void conlineendslifted(z3dcamera* camera, const z3dconlinerec* line, float lift, float start[3], float end[3],
                       float normal[3]) {
  if (camera == nullptr || line == nullptr || line->face == nullptr) return;
  const zliftedstart s = liftedstart(camera, line);
  bool back;
  // A real board lift already tells the side by its sign. The 0.0001 hair is below this limit, so
  // there the side is tested again from the lifted point.
  if (std::fabs(s.lift) > 0.005f) {
    back = s.lift < 0.0f;
  } else {
    const zpt3 eye{camera->eye[0], camera->eye[1], camera->eye[2]};
    back = vec3::dot(s.normal, vec3::sub(eye, s.lifted)) < 0.0f;
  }
  // A positive lift thus leads towards the eye on either side: with s.lift -1.5 and lift 2, both
  // ends move -3.5 along the start's normal.
  if (back) lift = -lift;
  zpt3 ne;
  zpt3 e = pointon(line->design, line->face, line->flatend, &ne);
  const float sign = vec3::dot(ne, s.normal) < 0.0f ? -1.0f : 1.0f;
  e = vec3::add(e, vec3::mul(ne, sign * (lift + s.lift)));
  put(vec3::add(s.lifted, vec3::mul(s.normal, lift)), start);
  put(e, end);
  if (normal != nullptr) put(s.normal, normal);
}

void conlinedirection(const float* planenormal, zfolddesign* design, zfoldface* face, float direction[2]) {
  if (face == nullptr) return;
  if (planenormal != nullptr) {
    const float* m = face->facetransform.m;
    const zpt3 fn{m[6], m[7], m[8]};
    const zpt3 k = vec3::cross(fn, {planenormal[0], planenormal[1], planenormal[2]});
    // Crossing twice leaves the part of the plane normal that lies in the face: fn (0,0,1) and
    // (1,0,1) give k (0,1,0) and d (1,0,0). When the normals are almost parallel that part
    // vanishes and the level line is used.
    if (vec3::len(k) >= 0.001f) {
      const zpt3 d = vec3::unit(vec3::cross(k, fn), 1e-12f);
      // The transposed placement takes a scene direction into the face.
      const float x = m[0] * d.x + m[1] * d.y + m[2] * d.z;
      const float y = m[3] * d.x + m[4] * d.y + m[5] * d.z;
      const float l = std::sqrt(x * x + y * y);
      if (l > 0.0f) {
        direction[0] = x / l;
        direction[1] = y / l;
        return;
      }
    }
  }
  facelevelline(design, face, direction);
}

void facelevelline(zfolddesign* design, zfoldface* face, float direction[2]) {
  // Set first, so that each early return below leaves the x direction as the answer.
  direction[0] = 1.0f;
  direction[1] = 0.0f;
  if (face == nullptr) return;
  float box[4];
  if (!faceflatbox(face, box)) return;
  const float c[2] = {(box[0] + box[2]) * 0.5f, (box[1] + box[3]) * 0.5f};
  zpt3 n;
  const zpt3 p = pointon(design, face, c, &n);
  n = vec3::unit(n, 1e-12f);
  const zpt3 z{0, 0, 1};
  // Within 10 degrees of level every direction is as good: x is taken.
  if (vec3::len(vec3::cross(n, z)) < std::sin(0.17453f)) return;
  // Perpendicular to both z and the normal, h is horizontal and lies in the face: a normal of
  // (0,-1,0) gives (1,0,0). A unit step along it from the centre, mapped back to the flat, yields
  // the direction.
  const zpt3 h = vec3::unit(vec3::cross(z, n), 1e-12f);
  float q[3], flat[2] = {c[0], c[1]}, image[3], normal[3];
  put(vec3::add(p, h), q);
  facepointof3d(design, face, q, flat, image, normal);
  const float dx = flat[0] - c[0], dy = flat[1] - c[1];
  const float l = std::sqrt(dx * dx + dy * dy);
  // Written this way round, the test also rejects a NaN length.
  if (!(l > 0.0f)) return;
  direction[0] = dx / l;
  direction[1] = dy / l;
}

int nearestflatpoint(const zfoldface* face, const float p[2]) {
  if (face == nullptr || face->mesh == nullptr || face->mesh->points == nullptr) return -1;
  const zfacemesh* m = face->mesh;
  int best = -1;
  float bestd = 1e10f;
  for (int i = 0; i < m->npoints; ++i) {
    const float dx = m->points[2 * i] - p[0], dy = m->points[2 * i + 1] - p[1];
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < bestd) {
      bestd = d;
      best = i;
    }
  }
  // The nearest point counts only within 0.02; an empty mesh leaves bestd at 1e10 and gives -1.
  return bestd <= 0.02f ? best : -1;
}

int nearestmeshpoint(const zfoldface* face, const float q[3]) {
  if (face == nullptr || face->mesh == nullptr || face->mesh->points == nullptr) return -1;
  const zfacemesh* mesh = face->mesh;
  const float* m = face->facetransform.m;
  int best = -1;
  float bestd = 1e10f;
  for (int i = 0; i < mesh->npoints; ++i) {
    const float x = mesh->points[2 * i], y = mesh->points[2 * i + 1];
    // Flat points have no height, so only the two in-plane axes and the offset of the placement
    // are needed, not m[6] to m[8].
    const zpt3 s{m[0] * x + m[3] * y + m[9], m[1] * x + m[4] * y + m[10], m[2] * x + m[5] * y + m[11]};
    const float d = vec3::len(vec3::sub(s, {q[0], q[1], q[2]}));
    if (d < bestd) {
      bestd = d;
      best = i;
    }
  }
  return bestd <= 0.02f ? best : -1;
}
