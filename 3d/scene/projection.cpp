#include "3d/scene/projection.h"

#include <cmath>
#include <cstring>

#include "3d/render/drawdesigns.h"
#include "core/fold/displaydata.h"
#include "core/fold/helpers3d.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"

namespace {

// The view point of p and the window's pixels per view unit there (0 for a
// point in the eye's plane or a camera without distance).
double viewpoint(z3dcamera* c, const zmatrix3d& view, const float p[3], float v[3]) {
  if (c->words[0] == 0 && c->words[1] == 0) c->words[0] = c->words[1] = 100;
  const float* m = view.m;
  for (int k = 0; k < 3; ++k) v[k] = p[0] * m[k] + p[1] * m[3 + k] + p[2] * m[6 + k] + m[9 + k];
  const double d = c->perspective ? v[1] : c->distance;
  const double denom = d * std::tan(c->viewangle * 0.5);
  return denom != 0.0 ? (c->words[1] * 0.5) / denom : 0.0;
}

}  // namespace

float project3dpoint(z3dcamera* c, const zmatrix3d& view, const float p[3], float* px, float* py) {
  float v[3];
  // A point in the eye's plane has no finite pixel: it is put at the
  // centre rather than at infinity.
  const double s = viewpoint(c, view, p, v);
  *px = static_cast<float>(v[0] * s + c->words[0] * 0.5);
  *py = static_cast<float>(c->words[1] * 0.5 - v[2] * s);
  return v[1];
}

float pickpixel3d(z3dcamera* c, const float p[3], float size, float* px, float* py, float* radius) {
  float v[3];
  const double s = viewpoint(c, c->view, p, v);
  *px = static_cast<float>(v[0] * s + c->words[0] * 0.5);
  *py = static_cast<float>(c->words[1] * 0.5 - v[2] * s);
  *radius = static_cast<float>(std::fabs(s) * size * 1.2);
  return v[1];
}

bool spherenearpixel(z3dcamera* c, const float centre[3], float size, float x, float y, float tolerance) {
  if (!(size >= 0.0f)) return true;
  float px = 0, py = 0, r = 0;
  const float depth = pickpixel3d(c, centre, size, &px, &py, &r);
  // A sphere reaching the eye's plane has no circle on the screen, and one
  // that cannot be measured is not ruled out either.
  if (c->perspective != 0 && !(depth > size)) return true;
  const float d = std::hypot(px - x, py - y);
  if (!std::isfinite(d) || !std::isfinite(r)) return true;
  return d < r + tolerance;
}

bool facespherenearpixel(z3dcamera* c, const zmatrix3d& placement, const zfacenode* node, float x, float y,
                         float tolerance, float widen) {
  if (node == nullptr || node->mesh == nullptr || node->mesh->ready == 0 || !(node->radius > 0.0f)) return true;
  const zpt3 w = xformpt3d({node->centre[0], node->centre[1], node->centre[2]}, placement);
  // The placement may stretch: the radius grows with its longest axis.
  const float* m = placement.m;
  float grow = 1.0f;
  for (int k = 0; k < 3; ++k) grow = std::fmax(grow, std::hypot(m[3 * k], m[3 * k + 1], m[3 * k + 2]));
  const float centre[3] = {w.x, w.y, w.z};
  return spherenearpixel(c, centre, node->radius * grow + std::fmax(widen, 0.0f), x, y, tolerance);
}

bool outlinespherenearpixel(z3dcamera* c, const zfoldface* f, float x, float y, float tolerance, float widen) {
  // A bent face's outline, placed flat, may leave the sphere of its bent
  // surface.
  if (f->facebend != nullptr || f->benddata != nullptr || f->bendshaped != 0) return true;
  return facespherenearpixel(c, f->facetransform, f->curnode, x, y, tolerance, widen);
}

float project3dpointflip(z3dcamera* c, const float p[3], int flip, float out[2]) {
  const float depth = project3dpoint(c, c->view, p, &out[0], &out[1]);
  if (flip) out[1] = -out[1];
  return depth;
}

float boxpixelscale(z3dcamera* c, const float box[6]) {
  const float c0[3] = {box[0], box[1], box[2]};
  float p0[2];
  project3dpointflip(c, c0, 0, p0);
  double pixels = 0, model = 0;
  for (int axis = 0; axis < 3; ++axis) {
    float c1[3] = {c0[0], c0[1], c0[2]};
    c1[axis] = box[axis + 3];
    float p1[2];
    project3dpointflip(c, c1, 0, p1);
    const double dp = std::hypot(p1[0] - p0[0], p1[1] - p0[1]);
    if (dp > 1.0) {
      pixels += dp;
      model += std::fabs(static_cast<double>(c1[axis]) - c0[axis]);
    }
  }
  if (!(model > 0.0) || !(pixels > 0.0)) return 1.0f;
  return static_cast<float>(pixels / model);
}

bool anyfaceunbuilt(const zdoc_tag* doc) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return false;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
      if (f->curnode == nullptr) return true;
  return false;
}

float view3dpixelscale(zdoc_tag* doc, z3dcamera* c) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 1.0f;
  float box[6];
  if (s->bboxpending != 0) {
    std::memcpy(box, s->bboxsave, sizeof box);
  } else if (anyfaceunbuilt(doc)) {
    // Measuring the designs would build their faces: the scene box serves
    // until the next frame has built them.
    std::memcpy(box, s->bbox, sizeof box);
  } else {
    if (!designsextent3d(doc, box)) return 1.0f;
    std::memcpy(s->bboxsave, box, sizeof box);
    s->bboxpending = 1;
  }
  if (!(box[0] <= box[3])) return 1.0f;
  return boxpixelscale(c, box);
}

void fitimagesize(float width, float height, int n, int cap, int* w, int* h) {
  const double sum = static_cast<double>(width) + height;
  if (!(sum > 0.0)) {
    *w = *h = 0;
    return;
  }
  const int w0 = static_cast<int>(width * 2.0 * n / sum);
  const int h0 = static_cast<int>(height * 2.0 * n / sum);
  if (w0 > cap) {
    *w = cap;
    *h = static_cast<int>(static_cast<double>(h0) * cap / w0);
  } else if (h0 > cap) {
    *w = static_cast<int>(static_cast<double>(w0) * cap / h0);
    *h = cap;
  } else {
    *w = w0;
    *h = h0;
  }
}

float dim3dheadlength(float textsize, int headclass) {
  static const float kFactor[4] = {0.55f, 0.7f, 0.9f, 1.1f};
  return textsize * (headclass >= 1 && headclass <= 4 ? kFactor[headclass - 1] : 1.3f);
}

float dim3dlinefactor(int lineclass) {
  static const float kFactor[4] = {0.02f, 0.028f, 0.0392f, 0.05488f};
  return lineclass >= 1 && lineclass <= 4 ? kFactor[lineclass - 1] : 0.07683f;
}

char dim3dformatletter(char letter) {
  if (letter == 'F' || letter == 'Q') return letter;
  if (letter == 'S') return '`';
  return 'D';
}
