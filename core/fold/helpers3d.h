// Point, box and list helpers of the fold model.
#pragma once

#include "core/fold/matrix3d.h"

struct zfold;
struct zfoldface;

struct zpt3 {
  float x, y, z;
};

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
zmatrix3d followedby(const zmatrix3d& a, const zmatrix3d& b);
zmatrix3d inverse3d(const zmatrix3d& t);
