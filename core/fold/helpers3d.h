// Point, box and list helpers of the fold model.
#pragma once

#include <cmath>

#include "core/fold/matrix3d.h"

struct zfold;
struct zfoldface;

struct zpt3 {
  float x, y, z;
};

// Vector arithmetic of points in 3D, for the files that pose faces; kept in
// a namespace of its own so that short names clash with nothing.
namespace vec3 {
inline zpt3 sub(zpt3 a, zpt3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline zpt3 add(zpt3 a, zpt3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline zpt3 mul(zpt3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(zpt3 a, zpt3 b) {
  const zvec3d u{a.x, a.y, a.z}, v{b.x, b.y, b.z};
  return dot3d(&u, &v);
}
inline zpt3 cross(zpt3 a, zpt3 b) {
  const zvec3d u{a.x, a.y, a.z}, v{b.x, b.y, b.z};
  zvec3d w;
  cross3d(&u, &v, &w);
  return {w.x, w.y, w.z};
}
// p + f v, through the kernel.
inline zpt3 along(zpt3 p, zpt3 v, float f) {
  const zvec3d a{p.x, p.y, p.z}, d{v.x, v.y, v.z};
  zvec3d r;
  pointalong3d(&a, &d, f, &r);
  return {r.x, r.y, r.z};
}
inline float len(zpt3 a) { return std::sqrt(dot(a, a)); }
// The unit vector of a, or a itself when it is shorter than least.
inline zpt3 unit(zpt3 a, float least) {
  const float l = len(a);
  return l >= least ? mul(a, 1.0f / l) : a;
}
// As unit, but a of exactly length least stays as it is: the bend solvers
// were tuned against that edge.
inline zpt3 unitover(zpt3 a, float least = 1e-7f) {
  const float l = len(a);
  return l > least ? mul(a, 1.0f / l) : a;
}
// v turned by t's rotation, its translation left out.
inline zpt3 rotateonly(zpt3 v, const zmatrix3d& t) {
  const float* m = t.m;
  return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
          m[2] * v.x + m[5] * v.y + m[8] * v.z};
}
}  // namespace vec3

float dist3d(zpt3 p, zpt3 q);
zpt3 pointplus2(zpt3 p, zpt3 u, zpt3 v, float a, float b);
// Inline: every face pose goes through them.
inline zpt3 xformpt3d(zpt3 p, const zmatrix3d& t) {
  const float* m = t.m;
  return {m[0] * p.x + m[3] * p.y + m[6] * p.z + m[9], m[1] * p.x + m[4] * p.y + m[7] * p.z + m[10],
          m[2] * p.x + m[5] * p.y + m[8] * p.z + m[11]};
}
zpt3 invxformpt3d(zpt3 p, const zmatrix3d& t);
inline zpt3 xformflatpt(float x, float y, const zmatrix3d& t) { return xformpt3d({x, y, 0.0f}, t); }
// Minimum x, y, z, then maximum x, y, z.
float* initbox3d(float* box);
void extendbox3d(zpt3 p, float* box);
bool samepoint3d(zpt3 p, zpt3 q);
float safeacos(float x);
float safeacosmin(float x);
void appendnode(zfold* fold, zfold** head);
int unlinkface(zfoldface* face, zfoldface** head);

// "A followed by B".
inline zmatrix3d followedby(const zmatrix3d& a, const zmatrix3d& b) { return multmatrix3d(a, b); }
inline zmatrix3d inverse3d(const zmatrix3d& t) { return rigidinverse3d(t); }
