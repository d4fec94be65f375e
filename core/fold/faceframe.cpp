// Face frames at points of faces.
#include "core/fold/faceframe.h"

#include <cmath>

#include "core/fold/facebends.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"

void facexformat(zfolddesign* design, zfoldface* face, zcoord_tag p, zmatrix3d* out) {
  *out = kIdentity3d;
  if (face == nullptr) return;
  if (face->kind == 4 && face->standsfor != nullptr) face = face->standsfor;
  if (face->facebend == nullptr) {
    *out = face->facetransform;
    return;
  }
  // A bent face: its positions on either side of the point give the local
  // x direction, its normal there the z axis.
  // The solver's positions are in the face's own frame; its placement
  // follows.
  zpt3 q1{}, q0{}, q2{}, n{}, nn{};
  bentfacepoint(design, face, p.x - 1.0f, p.y, &q1, &nn);
  bentfacepoint(design, face, p.x, p.y, &q0, &n);
  bentfacepoint(design, face, p.x + 1.0f, p.y, &q2, &nn);
  zpt3 d{q2.x - q1.x, q2.y - q1.y, q2.z - q1.z};
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (len >= 1e-6f) d = {d.x / len, d.y / len, d.z / len};
  const zpt3 z{-n.x, -n.y, -n.z};
  // The flat x direction is (1, 0): x goes to d, y to -(d x -N), z to -N.
  const zpt3 w{d.y * z.z - d.z * z.y, d.z * z.x - d.x * z.z, d.x * z.y - d.y * z.x};
  zmatrix3d f{};
  const zpt3 rows[3] = {d, {-w.x, -w.y, -w.z}, z};
  for (int i = 0; i < 3; ++i) {
    f.m[3 * i] = rows[i].x;
    f.m[3 * i + 1] = rows[i].y;
    f.m[3 * i + 2] = rows[i].z;
  }
  f.m[9] = q0.x - (p.x * f.m[0] + p.y * f.m[3]);
  f.m[10] = q0.y - (p.x * f.m[1] + p.y * f.m[4]);
  f.m[11] = q0.z - (p.x * f.m[2] + p.y * f.m[5]);
  *out = multmatrix3d(f, face->facetransform);
}

void placeatface(zfolddesign* a, const zmatrix3d& m, zfoldmate* label) {
  if (label == nullptr) return;
  zmatrix3d t{};
  facexformat(a, label->face, zcoord_tag{label->point[0], label->point[1]}, &t);
  zmatrix3d& out = label->placement;
  // T is a rotation: its inverse is its transpose.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out.m[3 * i + j] = m.m[3 * i] * t.m[3 * j] + m.m[3 * i + 1] * t.m[3 * j + 1] + m.m[3 * i + 2] * t.m[3 * j + 2];
  const float dt[3] = {m.m[9] - t.m[9], m.m[10] - t.m[10], m.m[11] - t.m[11]};
  for (int j = 0; j < 3; ++j) out.m[9 + j] = dt[0] * t.m[3 * j] + dt[1] * t.m[3 * j + 1] + dt[2] * t.m[3 * j + 2];
}

void placeatface(zfolddesign* a, const zfolddesign* b, zfoldmate* label) {
  if (b == nullptr) return;
  placeatface(a, b->transform, label);
}

bool suppressplacement = false;

void transformdesign3d(const zmatrix3d& transform, zfolddesign* design) {
  if (design == nullptr) return;
  if (design->vertexdata != nullptr) {
    design->transform = multmatrix3d(design->transform, transform);
    orthonormalise3d(&design->transform);
    return;
  }
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    f->facetransform = multmatrix3d(f->facetransform, transform);
    orthonormalise3d(&f->facetransform);
  }
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    f->frame = multmatrix3d(f->frame, transform);
    orthonormalise3d(&f->frame);
  }
}
