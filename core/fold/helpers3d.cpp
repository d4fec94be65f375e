/*
 * Small geometry helpers for points, boxes and angles, and two operations on the linked lists of
 * folds and faces.
 */
#include "core/fold/helpers3d.h"

#include <cmath>

#include "core/fold/foldscene.h"

float dist3d(zpt3 p, zpt3 q) {
  const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

zpt3 pointplus2(zpt3 p, zpt3 u, zpt3 v, float a, float b) {
  return {p.x + a * u.x + b * v.x, p.y + a * u.y + b * v.y, p.z + a * u.z + b * v.z};
}

// Undoes xformpt3d by subtracting the translation, then applying the transposed rotation; this
// holds only for a matrix without scale or shear.
zpt3 invxformpt3d(zpt3 p, const zmatrix3d& t) {
  const float* m = t.m;
  const float x = p.x - m[9], y = p.y - m[10], z = p.z - m[11];
  return {m[0] * x + m[1] * y + m[2] * z, m[3] * x + m[4] * y + m[5] * z, m[6] * x + m[7] * y + m[8] * z};
}

// The box starts inside out, so the first point given to extendbox3d sets both its minimum and
// maximum.
float* initbox3d(float* box) {
  for (int i = 0; i < 3; ++i) {
    box[i] = 1e11f;
    box[i + 3] = -1e11f;
  }
  return box;
}

void extendbox3d(zpt3 p, float* box) {
  const float v[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) {
    if (v[i] < box[i]) box[i] = v[i];
    if (v[i] > box[i + 3]) box[i + 3] = v[i];
  }
}

bool samepoint3d(zpt3 p, zpt3 q) {
  return std::fabs(p.x - q.x) < 0.005f && std::fabs(p.y - q.y) < 0.005f && std::fabs(p.z - q.z) < 0.005f;
}

// Rounding can push a cosine slightly past 1, where acos would return NaN.
float safeacos(float x) {
  if (x >= 1.0f) return 0.0f;
  if (x <= -1.0f) return 3.14159265f;
  return std::acos(x);
}

float safeacosmin(float x) {
  const float a = safeacos(x);
  return a < 1e-5f ? 1e-5f : a;
}

void appendnode(zfold* fold, zfold** head) {
  fold->masterlink = nullptr;
  zfold** slot = head;
  while (*slot != nullptr) slot = &(*slot)->masterlink;
  *slot = fold;
}

int unlinkface(zfoldface* face, zfoldface** head) {
  for (zfoldface** slot = head; *slot != nullptr; slot = &(*slot)->next) {
    if (*slot == face) {
      *slot = face->next;
      face->next = nullptr;
      return 1;
    }
  }
  // The face's link is cleared even when it was not in the list.
  face->next = nullptr;
  return 0;
}

