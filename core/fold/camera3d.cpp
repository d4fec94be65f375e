/*
 * Places the eye of a 3D view and builds its matrix, converts between a perspective setting and an
 * eye distance, and supplies geometry helpers and pools of vertex data. A perspective change runs
 * in a fixed order: new distance, matching view angle, eye position, then the matrix, which reads
 * the eye. Distances are measured against the designs' extent, so reading a setting back needs the
 * same scene.
 */
#include "core/fold/camera3d.h"

#include <cmath>
#include <cstdlib>

#include "core/fold/designextent.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldpool.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"

namespace {

constexpr double kLawPower = 0.587593019;
constexpr double kLawShift = 0.0969782;
constexpr double kLawOffset = 0.311596;


}  // namespace

// The camera distance and the perspective law share one measure of the
// scene with the base face's camera: the folded designs' own extent.
float scenedistance(zdoc_tag* doc) { return designsdiagonal(doc); }

// Keeps distance * tan(angle / 2) constant, so what fills the view at the target keeps its size.
// Going from 10 to 20 turns 90 degrees into about 53. An unset distance on either side leaves the
// angle alone.
void rescaleviewangle(float d0, z3dcamera* camera) {
  if (!(camera->distance > 0.0f) || !(d0 > 0.0f)) return;
  camera->viewangle = static_cast<float>(
      2.0 * std::atan(std::tan(camera->viewangle / 2.0) * static_cast<double>(d0) / camera->distance));
}

void placeeye(z3dcamera* c) {
  const double a = c->azimuth, e = c->elevation, d = c->distance;
  c->eye[0] = static_cast<float>(c->target[0] - std::sin(a) * d * std::cos(e));
  c->eye[1] = static_cast<float>(c->target[1] - std::cos(a) * d * std::cos(e));
  c->eye[2] = static_cast<float>(c->target[2] + std::sin(e) * d);
}

// Needs the eye already placed. The middle row is the direction from eye to target, so a mapped y
// is the depth. The matrix is stored column by column, translation last.
void setviewmatrix(z3dcamera* c) {
  const double a = c->azimuth, e = c->elevation, r = c->roll;
  const double ca = std::cos(a), sa = std::sin(a), ce = std::cos(e), se = std::sin(e), cr = std::cos(r),
               sr = std::sin(r);
  const double rows[3][3] = {
      {ca * cr - se * sa * sr, -sa * cr - se * ca * sr, -ce * sr},
      {ce * sa, ce * ca, -se},
      {ca * sr + se * sa * cr, -sa * sr + se * ca * cr, ce * cr},
  };
  zmatrix3d& m = c->view;
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) m.m[col * 3 + row] = static_cast<float>(rows[row][col]);
  for (int row = 0; row < 3; ++row)
    m.m[9 + row] = static_cast<float>(-(rows[row][0] * c->eye[0] + rows[row][1] * c->eye[1] + rows[row][2] * c->eye[2]));
}

void setperspective3d(zdoc_tag* doc, z3dcamera* camera, int flag, float r) {
  const float d = scenedistance(doc);
  const float d0 = camera->distance;
  camera->spare = 0.0f;
  if (flag != 0) {
    // An r of 0 gives about 10 d, 0.5 about d and 1 about 0.6 d. Tiny values skip the logarithm,
    // which is not finite at 0.
    const double s = r < 1e-5f ? 0.0 : std::exp(kLawPower * std::log(static_cast<double>(r)));
    camera->distance = static_cast<float>(d * (1.0 / (s + kLawShift) - kLawOffset));
  } else if (camera->distance == 0.0f) {
    camera->distance = d;
  }
  rescaleviewangle(d0, camera);
  placeeye(camera);
  camera->perspective = static_cast<int16_t>(flag != 0 ? 1 : 0);
  setviewmatrix(camera);
  // The frames' fitted view angles were worked out for the old distance.
  invalidateframezoom(doc);
  // The limits are 30 degrees up to the middle of the range and about 47 above it.
  const float limit = r <= 0.5001f ? 0.5235988f : 0.82f;
  if (camera->viewangle > limit) camera->viewangle = limit;
  camera->viewangleinuse = camera->viewangle;
}

// Solves the distance law for r, whatever the stored flag: a distance equal to d gives about 0.5,
// and one well beyond 10 d gives 0. A scene without extent also gives 0.
bool getperspective3d(zdoc_tag* doc, const z3dcamera* camera, float* r) {
  const float d = scenedistance(doc);
  float value = 0.0f;
  if (d > 0.0f) {
    const double b = 1.0 / (camera->distance / d + kLawOffset) - kLawShift;
    value = b < 1e-5 ? 0.0f : static_cast<float>(std::exp(std::log(b) / kLawPower));
  }
  if (r != nullptr) *r = value;
  return camera->perspective > 0;
}

float matrixtoaxisangle(const zmatrix3d& mat, float axis[3], float point[3]) {
  // Rows of M - I.
  double a[3][3];
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) a[row][col] = mat.m[col * 3 + row] - (row == col ? 1.0 : 0.0);
  auto cross = [](const double* u, const double* v, double* out) {
    out[0] = -(u[1] * v[2] - u[2] * v[1]);
    out[1] = -(u[2] * v[0] - u[0] * v[2]);
    out[2] = -(u[0] * v[1] - u[1] * v[0]);
  };
  double c[3][3];
  cross(a[0], a[1], c[0]);
  cross(a[1], a[2], c[1]);
  cross(a[2], a[0], c[2]);
  double l[3];
  for (int i = 0; i < 3; ++i) l[i] = c[i][0] * c[i][0] + c[i][1] * c[i][1] + c[i][2] * c[i][2];
  int k = (l[0] >= l[1] && l[0] >= l[2]) ? 0 : (l[1] > l[2] ? 1 : 2);
  const double len = std::sqrt(l[k]);
  // For a small angle t about z the length is about t squared, so turns under roughly 0.003
  // radians count as none. The point is not written then.
  if (len < 1e-5) {
    axis[0] = 1.0f;
    axis[1] = axis[2] = 0.0f;
    return 0.0f;
  }
  const double x = c[k][0] / len, y = c[k][1] / len, z = c[k][2] / len;
  double p[3];
  // Builds a unit vector p across the axis. Choosing by the larger of |x| and |z| keeps q well
  // away from 0.
  if (x * x + y * y > z * z + y * y) {
    const double q = std::sqrt(x * x + y * y);
    p[0] = -z / q;
    p[1] = 0.0;
    p[2] = x / q;
  } else {
    const double q = std::sqrt(z * z + y * y);
    p[0] = 0.0;
    p[1] = z / q;
    p[2] = -y / q;
  }
  double mp[3];
  for (int row = 0; row < 3; ++row)
    mp[row] = mat.m[row] * p[0] + mat.m[3 + row] * p[1] + mat.m[6 + row] * p[2];
  const double pxmp[3] = {p[1] * mp[2] - p[2] * mp[1], p[2] * mp[0] - p[0] * mp[2], p[0] * mp[1] - p[1] * mp[0]};
  // The signed angle from p to its image. A counterclockwise quarter turn about +z comes out as
  // axis (0, 0, -1) with minus a quarter turn, which is the same rotation.
  double angle = std::atan2(x * pxmp[0] + y * pxmp[1] + z * pxmp[2], p[0] * mp[0] + p[1] * mp[1] + p[2] * mp[2]);
  if (angle < -3.1415827) angle += 6.2831855;
  axis[0] = static_cast<float>(x);
  axis[1] = static_cast<float>(y);
  axis[2] = static_cast<float>(z);
  const double s = std::sin(angle / 2.0);
  if (std::fabs(s) > 1e-12) {
    // Half the cotangent of the half angle. A counterclockwise quarter turn about +z with
    // translation (1, -1, 0) gives the point (1, 0, 0).
    const double cc = std::cos(angle / 2.0) / s * 0.5;
    const double tx = mat.m[9], ty = mat.m[10], tz = mat.m[11];
    point[0] = static_cast<float>(tx / 2 - cc * (ty * z - tz * y));
    point[1] = static_cast<float>(ty / 2 - cc * (tz * x - tx * z));
    point[2] = static_cast<float>(tz / 2 - cc * (tx * y - ty * x));
  }
  return static_cast<float>(angle);
}

// For distinct points the returned length is the sine of the angle between the two edges, near 0
// when they lie in a line; up to 1e-5 the normal is left unscaled.
float normal3pts(const float p1[3], const float p2[3], const float p3[3], float n[3]) {
  float u[3], v[3];
  for (int i = 0; i < 3; ++i) {
    u[i] = p2[i] - p1[i];
    v[i] = p3[i] - p2[i];
  }
  auto unit = [](float* w) {
    const float l = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (l >= 1e-6f)
      for (int i = 0; i < 3; ++i) w[i] /= l;
  };
  unit(u);
  unit(v);
  n[0] = u[1] * v[2] - u[2] * v[1];
  n[1] = u[2] * v[0] - u[0] * v[2];
  n[2] = u[0] * v[1] - u[1] * v[0];
  const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (l > 1e-5f)
    for (int i = 0; i < 3; ++i) n[i] /= l;
  return l;
}

namespace {
void centreradius(const float* box, float* centre, float* radius) {
  double d2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    centre[i] = (box[i] + box[i + 3]) * 0.5f;
    const double w = static_cast<double>(box[i + 3]) - box[i];
    d2 += w * w;
  }
  *radius = static_cast<float>(0.5 * std::sqrt(d2));
}
void widenbox(const float* points, int count, float* box) {
  for (int i = 0; i < count; ++i) extendbox3d({points[3 * i], points[3 * i + 1], points[3 * i + 2]}, box);
}
}  // namespace

// The caller's box collects the union, while the centre and radius come from this block's points
// alone.
void blockextent(zvertexblock* block, float* box) {
  float own[6];
  initbox3d(own);
  if (block->points != nullptr) widenbox(block->points, block->count, own);
  if (box != nullptr) {
    for (int i = 0; i < 3; ++i) {
      if (own[i] < box[i]) box[i] = own[i];
      if (own[i + 3] > box[i + 3]) box[i + 3] = own[i + 3];
    }
  }
  centreradius(own, block->centre, &block->radius);
}

// A record's own points win over its blocks; going through the blocks also refreshes each one's
// centre and radius.
void vertexextent(zvertexrecord* record) {
  float box[6];
  initbox3d(box);
  if (record->points != nullptr) {
    widenbox(record->points, record->count, box);
  } else {
    for (zvertexblock* b = record->blocks; b != nullptr; b = b->next) blockextent(b, box);
  }
  centreradius(box, record->centre, &record->radius);
}

namespace {
zpool3d<zvertexrecord, &zvertexrecord::next> gvertexrecords;
zpool3d<zvertexblock, &zvertexblock::next> gvertexblocks;
}  // namespace

zvertexrecord* newvertexrecord() { return gvertexrecords.take(); }

// Points must come from malloc. The next link also serves the pool, so the list head moves on
// before a block is given.
void freevertexrecord(zvertexrecord* record) {
  if (record == nullptr) return;
  std::free(record->points);
  record->points = nullptr;
  while (record->blocks != nullptr) {
    zvertexblock* b = record->blocks;
    record->blocks = b->next;
    std::free(b->points);
    b->points = nullptr;
    gvertexblocks.give(b);
  }
  gvertexrecords.give(record);
}

void freevertexrecords(zvertexrecord** list) {
  zvertexrecord* r = *list;
  *list = nullptr;
  while (r != nullptr) {
    zvertexrecord* next = r->next;
    freevertexrecord(r);
    r = next;
  }
}

zvertexblock* newvertexblock() { return gvertexblocks.take(); }

void releasevertexblock(zvertexblock** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  gvertexblocks.give(*slot);
  *slot = nullptr;
}

int32_t livevertexrecords() { return gvertexrecords.live; }

void freevertexpools() {
  gvertexrecords.drain();
  gvertexblocks.drain();
}
