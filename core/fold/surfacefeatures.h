// Surface features laid on a face: a raised feature (kind 2) is a rounded
// bead across its outline of four-point groups, given here its 3D points
// and normals in the face's frame.
#pragma once

#include <cstdint>

struct zfolddesign;
struct zfoldface;

struct zsurfacefeature {
  int16_t kind = 0;             // 2: raised
  int16_t side = 0;             // 1: on the other side of the face
  zfoldface* owner = nullptr;
  void* reference = nullptr;    // required: a feature without one is not drawn
  float* outline = nullptr;     // x, y per point, in groups of four
  int32_t npoints = 0;
  float* positions = nullptr;   // x, y, z per point
  float* normals = nullptr;
  zsurfacefeature* next = nullptr;
};

void facefeatures(zfolddesign* design, zfoldface* face);
void featuresurface(zfolddesign* design, zfoldface* face, zsurfacefeature* feature);
// The output arrays freed (the outline is the owner's).
void freefeaturesurface(zsurfacefeature* feature);
