/*
 * Converts between model space, a camera's view space and window pixels, and uses that for box
 * handles, plane picking, face points and a design's extent on screen. In view space x runs right,
 * y runs away from the eye and z runs up, while pixel y grows downwards. projectpoint3d maps a
 * point to a pixel and pickonplane runs the same scale backwards, so the two must change together.
 * Both may write a default window size into the camera. The bitmap path is separate: it renders
 * the document to an image, then copies that into a DIB.
 */
#include "core/fold/picture3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/boxtree.h"
#include "core/fold/designextent.h"
#include "core/fold/displaydata.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "korvid/context.h"
#include "korvid/dib.h"
#include "korvid/plotcore.h"

namespace {

void toview(const z3dcamera* c, const float p[3], float out[3]) {
  const float* m = c->view.m;
  for (int k = 0; k < 3; ++k) out[k] = p[0] * m[k] + p[1] * m[3 + k] + p[2] * m[6 + k] + m[9 + k];
}

// Undoes toview by subtracting the translation and multiplying by the transposed 3x3 part. The
// transpose is the inverse only while that part is a pure rotation, so a scaled view matrix would
// give wrong points.
void fromview(const z3dcamera* c, const float v[3], float out[3]) {
  const float* m = c->view.m;
  const float d[3] = {v[0] - m[9], v[1] - m[10], v[2] - m[11]};
  for (int k = 0; k < 3; ++k) out[k] = d[0] * m[3 * k] + d[1] * m[3 * k + 1] + d[2] * m[3 * k + 2];
}

void applytransform(const zmatrix3d& t, float p[3]) {
  // Copied first because p is both input and output; writing p[0] in place would spoil the other
  // two sums.
  const float q[3] = {p[0], p[1], p[2]};
  for (int k = 0; k < 3; ++k) p[k] = q[0] * t.m[k] + q[1] * t.m[3 + k] + q[2] * t.m[6 + k] + t.m[9 + k];
}

// Acts only when both sizes are zero, and the 100 by 100 it sets stays in the camera for later
// calls.
void sizedefault(z3dcamera* c) {
  if (c->words[0] == 0 && c->words[1] == 0) c->words[0] = c->words[1] = 100;
}

}  // namespace

// Returns the depth along the view axis. In perspective a point behind the eye has a negative
// depth and lands mirrored through the window centre, so callers need the depth to tell.
float projectpoint3d(z3dcamera* c, const float p[3], float screen[2]) {
  sizedefault(c);
  float v[3];
  toview(c, p, v);
  const double e = c->perspective != 0 ? v[1] : c->distance;
  const double t = std::tan(c->viewangle / 2.0) * e;
  // Pixels per model unit, taken from the window height for both axes. With height 100, half-angle
  // tangent 1 and depth 10 this is 5, so a point 2 to the right lies 10 pixels right of the
  // centre. A zero depth puts the point at the centre instead of dividing by zero.
  const double f = t != 0.0 ? (c->words[1] / 2.0) / t : 0.0;
  screen[0] = static_cast<float>(v[0] * f + c->words[0] / 2.0);
  screen[1] = static_cast<float>(c->words[1] / 2.0 - v[2] * f);
  return v[1];
}

// Fills the handles in a fixed order: 0-7 around the z0 ring, 8-11 the middles of the uprights,
// 12-19 the z1 ring, 20-25 the side centres. In the rings even indices are corners and odd ones
// edge middles, so upright 8 + k joins corners 2k and 12 + 2k. Without centres it returns 20 and
// leaves the last six output slots untouched.
int boxhandlepoints(z3dcamera* camera, float x0, float y0, float z0, float x1, float y1, float z1, bool centres,
                    const zmatrix3d* transform, float screen[52], float points3d[78]) {
  const float mx = (x0 + x1) / 2, my = (y0 + y1) / 2, mz = (z0 + z1) / 2;
  const float ring[8][2] = {{x0, y0}, {mx, y0}, {x1, y0}, {x1, my}, {x1, y1}, {mx, y1}, {x0, y1}, {x0, my}};
  float p[26][3];
  for (int k = 0; k < 8; ++k) {
    p[k][0] = p[12 + k][0] = ring[k][0];
    p[k][1] = p[12 + k][1] = ring[k][1];
    p[k][2] = z0;
    p[12 + k][2] = z1;
  }
  const float upright[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (int k = 0; k < 4; ++k) {
    p[8 + k][0] = upright[k][0];
    p[8 + k][1] = upright[k][1];
    p[8 + k][2] = mz;
  }
  const float middles[6][3] = {{mx, my, z0}, {mx, my, z1}, {x0, my, mz}, {x1, my, mz}, {mx, y0, mz}, {mx, y1, mz}};
  for (int k = 0; k < 6; ++k) std::memcpy(p[20 + k], middles[k], sizeof p[0]);
  const int n = centres ? 26 : 20;
  for (int k = 0; k < n; ++k) {
    if (transform != nullptr) applytransform(*transform, p[k]);
    if (points3d != nullptr) std::memcpy(points3d + 3 * k, p[k], sizeof p[0]);
    float s[2];
    projectpoint3d(camera, p[k], s);
    if (screen != nullptr) {
      screen[2 * k] = s[0];
      screen[2 * k + 1] = s[1];
    }
  }
  return n;
}

bool pickonplane(z3dcamera* c, const float q[3], const float n[3], float px, float py, float out[3]) {
  sizedefault(c);
  // Model units per pixel at the camera's distance, the inverse of the factor in projectpoint3d:
  // height 100, tangent 1 and distance 10 give 0.2, so 10 pixels right of the centre is 2 units.
  const float l = std::tan(c->viewangle / 2.0f) * 2.0f * c->distance / static_cast<float>(c->words[1]);
  const float x = (px - c->words[0] / 2.0f) * l;
  const float z = (c->words[1] / 2.0f - py) * l;
  float e[3];
  if (c->perspective != 0) {
    std::memcpy(e, c->eye, sizeof e);
  } else {
    // Without perspective the rays are parallel, so each starts at its own pixel on the plane
    // through the eye.
    const float v[3] = {x, 0.0f, z};
    fromview(c, v, e);
  }
  float through[3];
  const float v2[3] = {x, c->distance, z};
  fromview(c, v2, through);
  float d[3] = {through[0] - e[0], through[1] - e[1], through[2] - e[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // With a unit direction t is a true length, which the comparison with the distance at the end
  // relies on.
  if (len > 0.0f)
    for (float& k : d) k /= len;
  const float dn = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
  // A ray along the plane meets it nowhere: the start point stands in.
  const float t = dn != 0.0f ? ((q[0] - e[0]) * n[0] + (q[1] - e[1]) * n[1] + (q[2] - e[2]) * n[2]) / dn : 0.0f;
  for (int k = 0; k < 3; ++k) out[k] = e[k] + t * d[k];
  // The point is written even when the result is false, which happens only in perspective for a
  // hit at least the camera's distance behind the eye.
  return !(c->perspective != 0 && t <= -c->distance);
}

// The caller owns the returned block. Null comes back for an empty image, one whose block would
// exceed kDibBlockMax, or a row that can't be read.
zdibblock* picturetodib(const zimageitem* image) {
  if (image == nullptr || image->width <= 0 || image->height <= 0) return nullptr;
  const int32_t w = image->width, h = image->height;
  // DIB rows are padded to a multiple of four bytes: width 3 needs 9 bytes of pixels and gets 12.
  // The 64-bit arithmetic keeps large sizes from overflowing before the limit is checked.
  const int64_t stride = ((static_cast<int64_t>(w) * 24 + 31) / 32) * 4;
  const int64_t total = 40 + stride * h;
  if (total > static_cast<int64_t>(kDibBlockMax)) return nullptr;
  zdibblock* dib = new zdibblock;
  dib->bytes.assign(static_cast<size_t>(total), 0);
  newdibheader(dib->bytes.data(), w, h, 24);
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * 3);
  for (int32_t r = 0; r < h; ++r) {
    if (!readimagerow(image, r, rgb.data())) {
      freedib(dib);
      return nullptr;
    }
    // The bitmap keeps its bottom row first.
    uint8_t* out = dib->bytes.data() + 40 + stride * (h - 1 - r);
    // A 24-bit DIB stores blue first, so red and blue change places; the padding keeps the zeros
    // from assign.
    for (int32_t x = 0; x < w; ++x) {
      out[3 * x] = rgb[3 * x + 2];
      out[3 * x + 1] = rgb[3 * x + 1];
      out[3 * x + 2] = rgb[3 * x];
    }
  }
  return dib;
}

void* iCreate3DDIBBitmap_impl(zdoc_tag* doc, zview_tag* view, int width, int height, int, int) {
  if (doc == nullptr || doc->foldmodel == nullptr || width <= 0 || height <= 0) {
    setmsg("PICSIZ");
    return nullptr;
  }
  // Rendering runs with doc as the current document. The previous one is put back before the
  // result is tested, so a failed render restores it too.
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  zimageitem* image = render3dimage(doc, view, width, height, 1);
  setcurdoc(saved);
  if (image == nullptr) return nullptr;
  zdibblock* dib = picturetodib(image);
  // The pixels have been copied, so the image can go whether or not the conversion succeeded.
  destroyimageitem(&image);
  return dib;
}

// Only widens extent, so the caller must initialise it and can gather several designs in one box.
// smallestdepth works the same way: its incoming value takes part in the minimum, and null means
// the depth isn't wanted.
void designscreenextent(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, zsize_tag* extent,
                        float* smallestdepth) {
  if (camera == nullptr || design == nullptr || extent == nullptr) return;
  float least = smallestdepth != nullptr ? *smallestdepth : 1e30f;
  auto take = [&](const zmatrix3d& t, const float* points, int n) {
    for (int i = 0; i < n; ++i) {
      float out[2];
      const float depth = projectdepth(camera, {points[3 * i], points[3 * i + 1], points[3 * i + 2]}, t, out);
      extent->xmin = std::min(extent->xmin, out[0]);
      extent->xmax = std::max(extent->xmax, out[0]);
      extent->ymin = std::min(extent->ymin, out[1]);
      extent->ymax = std::max(extent->ymax, out[1]);
      least = std::min(least, depth);
    }
  };
  if (const z3dmodel* model = designsolid(doc, design)) {
    // Model points go through the design's placement first and the view second; both are combined
    // once so each vertex needs a single transform.
    const zmatrix3d t = followedby(design->transform, camera->view);
    for (const z3dmesh& m : model->meshes) take(t, m.vertices.data(), m.vertexcount());
  } else {
    const float half = design->caliper() / 2;
    for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
      const zmatrix3d t = followedby(f->facetransform, camera->view);
      if (simplifiedoutline(f)) {
        for (const zitem* it = f->mesh->simplified; it != nullptr; it = it->next) {
          if (it->type != ITEM_LINE) continue;
          const zgeomline& g = asline(it)->geom;
          // Only the start of each line is taken, at both surfaces half a caliper either side of
          // the face's plane. In a closed outline each end is the next line's start, so no corner
          // is lost.
          const float q[6] = {g.startx, g.starty, -half, g.startx, g.starty, half};
          take(t, q, 2);
        }
        continue;
      }
      const zfacenode* node = f->curnode;
      if (node == nullptr || node->positions == nullptr || f->mesh == nullptr) continue;
      const int n = f->mesh->nvertices;
      // When the node gives a positive allocation smaller than the mesh's vertex count, that
      // smaller count is used, which keeps the reads inside the positions array.
      take(t, node->positions, node->nallocated > 0 && node->nallocated < n ? node->nallocated : n);
    }
  }
  if (smallestdepth != nullptr) *smallestdepth = least;
}

float facepointtoscreen(z3dcamera* camera, zfolddesign* design, zfoldface* face, bool back, const float p[2],
                        float screen[2]) {
  zpt3 q{0, 0, 0}, n{0, 0, 1};
  getfacepoint3d(design, face, p, &q, &n);
  // Moves from the face's middle plane to one surface along the normal: a caliper of 0.5 gives
  // 0.25 for the front and -0.25 for the back. The returned depth is that of the shifted point.
  const float shift = (back ? -0.5f : 0.5f) * design->caliper();
  const float at[3] = {q.x + n.x * shift, q.y + n.y * shift, q.z + n.z * shift};
  return projectpoint3d(camera, at, screen);
}
