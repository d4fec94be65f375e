/*
 * Turns the flat outlines of raised features into rounded 3D beads on their face. facefeatures
 * picks a face's drawable features from the design's list and hands them to featuresurface, which
 * allocates the output arrays when they are null and otherwise refills them. freefeaturesurface
 * releases those arrays, so it has to run before a feature whose point count has grown is built
 * again.
 */
#include "core/fold/surfacefeatures.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/rangefault.h"

using namespace vec3;

void facefeatures(zfolddesign* design, zfoldface* face) {
  for (zsurfacefeature* f = design->features; f != nullptr; f = f->next)
    if (f->owner == face && f->kind == 2 && f->reference != nullptr) featuresurface(design, face, f);
}

void freefeaturesurface(zsurfacefeature* feature) {
  std::free(feature->positions);
  std::free(feature->normals);
  // Nulled so that the next featuresurface call allocates afresh and a second free does nothing.
  feature->positions = feature->normals = nullptr;
}

void featuresurface(zfolddesign* design, zfoldface* face, zsurfacefeature* feature) {
  // Points after the last full group get no output: with npoints 10, g is 2 and 8 points are
  // written.
  const int g = feature->npoints / 4;
  if (g <= 0 || feature->outline == nullptr) return;
  if (feature->positions == nullptr)
    feature->positions = static_cast<float*>(std::calloc(static_cast<size_t>(4 * g) * 3, sizeof(float)));
  if (feature->normals == nullptr)
    feature->normals = static_cast<float*>(std::calloc(static_cast<size_t>(4 * g) * 3, sizeof(float)));
  limitcheck(feature->positions != nullptr && feature->normals != nullptr, "featalloc");
  const float half = design->caliper() / 2;
  const float* o = feature->outline;
  std::vector<zpt3> P(static_cast<size_t>(g)), N(static_cast<size_t>(g));
  for (int a = 0; a < g; ++a)
    facelocalpoint(nullptr, design, face, o[8 * a], o[8 * a + 1], &P[static_cast<size_t>(a)], &N[static_cast<size_t>(a)]);
  for (int a = 0; a < g; ++a) {
    const size_t ua = static_cast<size_t>(a);
    const zpt3 T = unit(a > 0 ? sub(P[ua], P[ua - 1]) : (g > 1 ? sub(P[1], P[0]) : zpt3{0, 0, 0}), 1e-6f);
    const zpt3 B = unitover(cross(T, N[ua]));
    const float* q = o + 8 * a;
    const float H = std::hypot(q[6] - q[0], q[7] - q[1]);
    // Above a width of 1.8 the height stops growing in proportion: H of 0.9 gives K 0.45 and
    // middle points raised 0.1, H of 3.6 gives K 0.9 and 0.2.
    const float I = H > 1.8f ? 1.8f / H : 1.0f;
    const float J = 0.6f * I, K = 0.5f * H * I;
    for (int i = 0; i < 4; ++i) {
      // L takes -1/2, -1/6, 1/6 and 1/2, so the outer two points rise by half the caliper alone.
      const float L = i / 3.0f - 0.5f;
      const float M = L * J;
      const float rise = (0.25f - L * L) * K + half;
      zpt3 p = P[ua], n = N[ua];
      if (i > 0) facelocalpoint(nullptr, design, face, q[2 * i], q[2 * i + 1], &p, &n);
      if (feature->side == 1) n = mul(n, -1.0f);
      const zpt3 pos = add(p, mul(n, rise));
      const zpt3 nrm = unitover(add(n, mul(B, M)));
      float* dp = feature->positions + 3 * (4 * a + i);
      float* dn = feature->normals + 3 * (4 * a + i);
      dp[0] = pos.x, dp[1] = pos.y, dp[2] = pos.z;
      dn[0] = nrm.x, dn[1] = nrm.y, dn[2] = nrm.z;
    }
  }
}
