/*
 * Keeps the box around a document's designs and the shadow they cast on the floor. The box is six
 * floats in the fold model, the minima of x, y and z and then the maxima; picking, dragging and
 * moving a side first make sure that it is measured. Picks and drags project it with the current
 * view's camera and work in window coordinates, y downwards, with side 1 left, 2 right, 3 at the
 * bottom and 4 at the top. A drag reports values, while a move writes the box. The shadow is built
 * by viewing the designs from each light, darkening the floor cells hidden from it and blurring
 * the sum.
 */
#include "3d/render/boundingbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "3d/render/camera.h"
#include "3d/render/dims3d.h"
#include "3d/render/foldmodelservices.h"
#include "3d/render/overlays.h"
#include "3d/render/pipeline.h"
#include "3d/render/renderstate.h"
#include "3d/render/textures.h"
#include "3d/render/thicklines.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/projection.h"
#include "core/fold/designextent.h"
#include "core/fold/dragplanes.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/helpers3d.h"
#include "core/fold/undo3d.h"
#include "core/fold/render3d.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

// The out-records of the edge pick: a 3D point each.
struct zbboxedge {
  float p[3];
};

namespace {

z3dstate* currentstate() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->foldmodel : nullptr;
}

// A minimum x above the maximum x stands for a box not yet measured. An all-zero box counts as
// computed.
bool computed(const float box[6]) { return !(box[0] > box[3]); }

// The extent of every design, hidden ones too; false when it is empty.
bool designsbox(zdoc_tag* doc, float b[6]) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  // Zeroed first, so that callers have defined numbers when there is no design to measure.
  for (int i = 0; i < 6; ++i) b[i] = 0.0f;
  if (s == nullptr || s->designlist == nullptr) return false;
  designextent3d(doc, s->designlist, nullptr, true, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  // Emptiness is judged by x alone: designs without any width in x give false.
  return b[3] > b[0];
}

void computebox(zdoc_tag* doc) {
  z3dstate* s = doc->foldmodel;
  designsbox(doc, s->bbox);
  // Set when the box has just been measured from the designs; movebbox3d and carrybox3d clear it
  // once the box has been carried elsewhere.
  s->bboxpending = 1;
  std::memcpy(s->bboxsave, s->bbox, sizeof s->bbox);
}

z3dcamera* pickcamera() {
  zview_tag* view = getcurview();
  return view != nullptr ? &view->camera : nullptr;
}

void corners(const float b[6], float out[8][3]) {
  // The bits of i choose the maximum for x, y and z in turn: corner 5 (binary 101) has maximum x,
  // minimum y and maximum z.
  for (int i = 0; i < 8; ++i) {
    out[i][0] = b[(i & 1) ? 3 : 0];
    out[i][1] = b[(i & 2) ? 4 : 1];
    out[i][2] = b[(i & 4) ? 5 : 2];
  }
}

// Distance from p to the segment a-b, the nearer end beyond its ends.
float segmentdistance(const float p[2], const float a[2], const float b[2]) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double l2 = dx * dx + dy * dy;
  // A segment without length gives t = 0, the distance to a. For the segment (0,0)-(10,0) the
  // point (3,4) gives t 0.3 and distance 4; for (13,4) t is cut to 1 and the distance is 5.
  double t = l2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return static_cast<float>(std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy)));
}

bool finite2(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace

bool ensurebbox(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return false;
  // A box already there is returned as it stands, even if the designs have changed since;
  // iRecomputeBoundingBox_impl measures it again.
  if (computed(s->bbox)) return true;
  if (s->designlist == nullptr) return false;
  computebox(doc);
  return true;
}

void projectedbox(z3dcamera* camera, const float box[6], float out[4]) {
  float c[8][3];
  corners(box, c);
  out[0] = out[1] = 1e11f;
  out[2] = out[3] = -1e11f;
  // All eight corners are projected, since in a turned or perspective view any of them may be the
  // outermost in the window.
  for (auto& p : c) {
    float w[2];
    project3dpointflip(camera, p, 0, w);
    out[0] = std::min(out[0], w[0]);
    out[1] = std::min(out[1], w[1]);
    out[2] = std::max(out[2], w[0]);
    out[3] = std::max(out[3], w[1]);
  }
}

// Distances are taken to the endless lines through the sides, so a point beyond the end of a side
// can still pick it. In a box from (0,0) to (100,50) with t 5, the point (98,20) is 2 from the
// right side and gives 2. At a corner with equal distances the left or right side wins.
int boxsideat(const float w[4], float x, float y, float t) {
  const float dminy = std::fabs(y - w[1]), dmaxy = std::fabs(y - w[3]);
  const float dminx = std::fabs(x - w[0]), dmaxx = std::fabs(x - w[2]);
  const float best = std::min(std::min(dminy, dmaxy), std::min(dminx, dmaxx));
  if (!(best < t)) return 0;
  if (dminy < dmaxy && dminy < dminx && dminy < dmaxx) return 4;
  if (dmaxy < dminx && dmaxy < dmaxx) return 3;
  if (dminx > dmaxx) return 2;
  return 1;
}

// Handles 0 to 7 go round the bottom, corners at even numbers and edge middles at odd ones; 12 to
// 19 lie above them in the same order, and 8 to 11 are the middles of the uprights. The edge table
// of the edge pick relies on this numbering.
void boxhandles3d(const float b[6], float p[20][3]) {
  const float xs[8] = {b[0], (b[0] + b[3]) / 2, b[3], b[3], b[3], (b[0] + b[3]) / 2, b[0], b[0]};
  const float ys[8] = {b[1], b[1], b[1], (b[1] + b[4]) / 2, b[4], b[4], b[4], (b[1] + b[4]) / 2};
  for (int i = 0; i < 8; ++i) {
    p[i][0] = p[12 + i][0] = xs[i];
    p[i][1] = p[12 + i][1] = ys[i];
    p[i][2] = b[2];
    p[12 + i][2] = b[5];
  }
  for (int i = 0; i < 4; ++i) {
    p[8 + i][0] = xs[2 * i];
    p[8 + i][1] = ys[2 * i];
    p[8 + i][2] = (b[2] + b[5]) / 2;
  }
}

int igetBoundingBox_impl(z3dsize* size) {
  zdoc_tag* doc = getcurdoc();
  float b[6];
  // The designs are measured afresh; the stored box, whose sides may have been moved away from
  // them, is neither read nor changed.
  const bool any = designsbox(doc, b);
  if (size != nullptr) *size = z3dsize{b[0], b[1], b[2], b[3], b[4], b[5]};
  return any ? 1 : 0;
}

int iRecomputeBoundingBox_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  computebox(doc);
  return 1;
}

int iDisplayBoundingBox_impl(int on) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = currentstate();
  if (s == nullptr) return 0;
  // The flag stays set even if there is nothing to measure; only the return value tells that.
  s->bboxflag = static_cast<int16_t>(on != 0 ? 1 : 0);
  if (on == 0) return 0;
  return ensurebbox(doc) ? 1 : 0;
}

int iSelectBoundingBoxSide_impl(zbboxside*, int x, int y, float tol) {
  zdoc_tag* doc = getcurdoc();
  z3dcamera* camera = pickcamera();
  if (camera == nullptr || !ensurebbox(doc) || !std::isfinite(tol)) return 0;
  float w[4];
  projectedbox(camera, doc->foldmodel->bbox, w);
  return boxsideat(w, static_cast<float>(x), static_cast<float>(y), tol);
}

int iSelectBoundingBoxEdge_impl(int x, int y, float tol, int flag, float size[3], zbboxedge* enda, zbboxedge* endb) {
  zdoc_tag* doc = getcurdoc();
  z3dcamera* camera = pickcamera();
  if (camera == nullptr || !ensurebbox(doc) || !std::isfinite(tol)) return -1;
  z3dstate* s = doc->foldmodel;
  const float* b = s->bbox;
  float p[20][3], w[20][2];
  boxhandles3d(b, p);
  for (int i = 0; i < 20; ++i) project3dpointflip(camera, p[i], 0, w[i]);
  // Each row holds two corner handles and the axis of the edge, 1 for x, 2 for y and 3 for z: {2,
  // 14, 3} is the upright at maximum x and minimum y.
  static const int edges[12][3] = {{0, 2, 1},   {2, 4, 2},   {4, 6, 1},   {6, 0, 2},   {0, 12, 3},  {2, 14, 3},
                                   {4, 16, 3},  {6, 18, 3},  {12, 14, 1}, {14, 16, 2}, {16, 18, 1}, {18, 12, 2}};
  const float c[2] = {static_cast<float>(x), static_cast<float>(y)};
  float best = 1e10f;
  int bestedge = -1;
  for (int e = 0; e < 12; ++e) {
    const float* a = w[edges[e][0]];
    const float* z = w[edges[e][1]];
    // An edge seen end on has no window direction to be near.
    if (!(std::hypot(z[0] - a[0], z[1] - a[1]) >= 0.005f)) continue;
    const float d = segmentdistance(c, a, z);
    if (d < best) {
      best = d;
      bestedge = e;
    }
  }
  // Filled before the exit below, so the caller gets the box's size even when no edge could be
  // picked.
  if (size != nullptr)
    for (int i = 0; i < 3; ++i) size[i] = b[3 + i] - b[i];
  if (bestedge < 0) return -1;
  const int kind = edges[bestedge][2];
  const float* pa = p[edges[bestedge][0]];
  const float* pb = p[edges[bestedge][1]];
  if (enda != nullptr) std::memcpy(enda->p, pa, sizeof enda->p);
  if (endb != nullptr) std::memcpy(endb->p, pb, sizeof endb->p);
  // Flag 1 records the edge with its ends, other values just the kind under the cursor. Both take
  // the nearest edge whatever its distance; tol decides the return value alone.
  if (flag == 1) {
    s->bboxedgekind = static_cast<int16_t>(kind);
    std::memcpy(s->bboxedgea, pa, sizeof s->bboxedgea);
    std::memcpy(s->bboxedgeb, pb, sizeof s->bboxedgeb);
    s->bboxedgeset = 1;
  } else {
    s->bboxhoverkind = static_cast<int16_t>(kind);
  }
  // The kinds 1 to 3 come back as axis numbers 0 to 2, which leaves -1 free for no edge.
  return best < tol ? kind - 1 : -1;
}

// Works out what dragging a side to (x, y) gives, without moving the stored box. kind tells what
// the dragged value a means: 1 the offset from the box's side, 2 the gap to the designs, 3 the
// whole size across. The other two quantities are then derived from a.
float* iDragBoundingBoxSide_impl(zwnddata_tag*, int side, int kind, int x, int y, float step, float snap, int symmetric,
                                 float* offsetout, float* gapout, float* sizeout, int* p1, int* p2, int* p3, int* p4) {
  // Holds the result for callers that pass no sizeout; the next such call overwrites it.
  static float sizekept = 0.0f;
  zdoc_tag* doc = getcurdoc();
  z3dcamera* camera = pickcamera();
  if (camera == nullptr || side < 1 || side > 4 || !ensurebbox(doc)) return nullptr;
  z3dstate* s = doc->foldmodel;
  float designs[6];
  if (!designsbox(doc, designs)) return nullptr;
  float box[4], des[4];
  projectedbox(camera, s->bbox, box);
  projectedbox(camera, designs, des);
  const float k = view3dpixelscale(doc, camera);
  if (!(k > 0.0f)) return nullptr;
  const float cx = static_cast<float>(x), cy = static_cast<float>(y);
  float a = 0.0f, g = 0.0f, w = 0.0f;
  const float* ref = kind == 2 ? des : box;
  if (side == 3 || side == 4) {
    if (symmetric) {
      // The local copy of the box is first centred on the designs, so that both sides start with
      // equal gaps.
      const float shift = (des[1] + des[3]) / 2 - (box[1] + box[3]) / 2;
      box[1] += shift;
      box[3] += shift;
    }
    if (side == 3) {
      a = cy - ref[3];
      g = box[3] - des[3];
    } else {
      a = ref[1] - cy;
      g = des[1] - box[1];
    }
    w = (box[3] - box[1]) / k;
  } else {
    if (side == 1) {
      a = ref[0] - cx;
      g = des[0] - box[0];
    } else {
      a = cx - ref[2];
      g = box[2] - des[2];
    }
    w = (box[2] - box[0]) / k;
  }
  a /= k;
  // A symmetric drag moves both sides, so the size changes by twice the drag: a width of 100
  // dragged by 10 becomes 120.
  const float n = symmetric ? 2.0f : 1.0f;
  if (kind == 3) a = n * a + w;
  // A step of 0.005 or less, zero included, means no rounding, which also keeps zero out of the
  // division.
  if (step > 0.005f) {
    const float m = std::round(a / step) * step;
    if (std::fabs(m - a) < k * snap) a = m;
  }
  g /= k;
  float offset = 0.0f, gap = 0.0f, size = 0.0f;
  // g is the gap before the drag and w the size before it. With w 100, g 5 and no symmetry, an
  // offset of 7 (kind 1), a gap of 12 (kind 2) and a size of 107 (kind 3) all describe the same
  // drag.
  if (kind == 3) {
    size = a;
    offset = (a - w) / n;
    gap = offset + g;
  } else {
    if (kind == 1) {
      offset = a;
      gap = g + a;
    } else {
      gap = a;
      offset = a - g;
    }
    size = n * offset + w;
  }
  if (offsetout != nullptr) *offsetout = offset;
  if (gapout != nullptr) *gapout = gap;
  if (sizeout != nullptr) *sizeout = size;
  // The dragged side at its new place and the opposite side (moved too
  // when symmetric), each as two window points.
  const float move = offset * k;
  // These are placed from the rounded offset and not from the cursor, so the lines jump in the
  // same steps as the numbers.
  float dragged[2][2], opposite[2][2];
  if (side == 1 || side == 2) {
    const float at = side == 1 ? box[0] - move : box[2] + move;
    const float other = side == 1 ? box[2] + (symmetric ? move : 0) : box[0] - (symmetric ? move : 0);
    dragged[0][0] = dragged[1][0] = at;
    opposite[0][0] = opposite[1][0] = other;
    dragged[0][1] = opposite[0][1] = box[1];
    dragged[1][1] = opposite[1][1] = box[3];
  } else {
    const float at = side == 3 ? box[3] + move : box[1] - move;
    const float other = side == 3 ? box[1] - (symmetric ? move : 0) : box[3] + (symmetric ? move : 0);
    dragged[0][1] = dragged[1][1] = at;
    opposite[0][1] = opposite[1][1] = other;
    dragged[0][0] = opposite[0][0] = box[0];
    dragged[1][0] = opposite[1][0] = box[2];
  }
  int* outs[4] = {p1, p2, p3, p4};
  const float* pts[4] = {dragged[0], dragged[1], opposite[0], opposite[1]};
  for (int i = 0; i < 4; ++i)
    if (outs[i] != nullptr && finite2(pts[i][0], pts[i][1])) {
      outs[i][0] = static_cast<int>(std::lround(pts[i][0]));
      outs[i][1] = static_cast<int>(std::lround(pts[i][1]));
    }
  // A side dragged past the opposite one gives a negative size and a null result; the out values
  // have been written by then.
  if (!(size >= 0.0f)) return nullptr;
  if (sizeout == nullptr) {
    sizekept = size;
    return &sizekept;
  }
  return sizeout;
}

// Changes the stored box by a given value: kind 1 moves the side outward by v, 2 puts it v away
// from the designs, 3 makes v the size, 5 lays both sides on the designs. The work is done on a
// copy, so a return of 0 leaves the side where it was.
int iMoveBoundingBoxSide_impl(int side, int kind, float v, int symmetric, float* changeout, float* gapout,
                              float* sizeout) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (view == nullptr || side < 1 || side > 4 || !std::isfinite(v) || !ensurebbox(doc)) return 0;
  z3dstate* s = doc->foldmodel;
  float box[6];
  std::memcpy(box, s->bbox, sizeof box);
  float des[6];
  designsbox(doc, des);
  // The side's direction in the world: the window's across axis for the
  // left and right sides, its up axis for the others, outward.
  const float* m = view->camera.view.m;
  float dir[3];
  const int col = side <= 2 ? 0 : 2;
  for (int j = 0; j < 3; ++j) dir[j] = m[3 * j + col];
  // Window y grows downwards: the maximum-y side is the bottom one.
  if (side == 1 || side == 3) for (float& c : dir) c = -c;
  int axis = 0;
  if (std::fabs(dir[0]) > 0.5f) axis = 0;
  else if (!(std::fabs(dir[1]) > 0.5f)) axis = 2;
  else axis = 1;
  const float c = dir[axis];
  // The sign of c tells whether outward means the minimum or the maximum. If the window's across
  // axis is (-1, 0, 0), side 2 gives c = -1: the minimum x side moves, and h = -v pushes it
  // outward.
  const int moved = c < 0 ? axis : axis + 3;
  const int other = c < 0 ? axis + 3 : axis;
  const float d = des[moved], e = des[other];
  const float oldsize = std::fabs(box[axis + 3] - box[axis]);
  const float h = c * v;
  switch (kind) {
    case 1:
      box[moved] += h;
      if (symmetric) box[other] -= h;
      break;
    case 2:
      box[moved] = d + h;
      if (symmetric) box[other] = e - h;
      break;
    case 3: {
      // The wanted size becomes a growth: from 100 to 120 a symmetric change moves each side by
      // 10, otherwise the chosen side takes all 20.
      const float grow = v - oldsize;
      if (symmetric) {
        box[moved] += c * grow / 2;
        box[other] -= c * grow / 2;
      } else {
        box[moved] += c * grow;
      }
      break;
    }
    case 5:
      box[moved] = d;
      box[other] = e;
      break;
    default:
      return 0;
  }
  // Refuses a box turned inside out or not finite before the stored one is touched.
  for (int i = 0; i < 3; ++i)
    if (box[i] > box[i + 3] || !std::isfinite(box[i]) || !std::isfinite(box[i + 3])) return 0;
  if (symmetric) {
    // Centring shifts both sides by the same amount, so the size and the check above still hold.
    const float shift = (des[axis] + des[axis + 3]) / 2 - (box[axis] + box[axis + 3]) / 2;
    box[axis] += shift;
    box[axis + 3] += shift;
  }
  std::memcpy(s->bbox, box, sizeof box);
  const float size = std::fabs(box[moved] - box[other]);
  float change = size - oldsize;
  float gap = size - std::fabs(d - e);
  // Symmetric results are per side: growing from 100 to 120 around designs 90 wide reports a
  // change of 10 and a gap of 15.
  if (symmetric) {
    change /= 2;
    gap /= 2;
  }
  if (sizeout != nullptr) *sizeout = size;
  if (changeout != nullptr) *changeout = change;
  if (gapout != nullptr) *gapout = gap;
  return 1;
}

// ---- the floor shadow

float shadowelevation(float elevation) { return std::max(elevation, 1.0471975f); }

// Projects each floor cell into the light's 1000 x 1000 picture and darkens the cell where the
// picture is inked, because a design then lies between it and the light. E is the unit viewing
// direction, downward for a positive elevation; U and V span the picture plane.
void shadowlightpass(const float eye[3], float azimuth, float elevation, float fov,
                     const std::function<bool(int, int)>& inked, zshadowgrid* grid, int darkening) {
  if (grid == nullptr || grid->rows <= 0 || grid->columns <= 0) return;
  const double ca = std::cos(azimuth), sa = std::sin(azimuth);
  const double ce = std::cos(elevation), se = std::sin(elevation);
  const double E[3] = {sa * ce, ca * ce, -se};
  // U: the unit cross product of the z axis and E; V = U x E.
  double U[3] = {-E[1], E[0], 0.0};
  const double lu = std::hypot(U[0], U[1]);
  // Looking straight down or up, E has no horizontal part and U no direction, so the pass leaves
  // the grid alone.
  if (!(lu > 1e-12)) return;
  U[0] /= lu;
  U[1] /= lu;
  const double V[3] = {U[1] * E[2] - U[2] * E[1], U[2] * E[0] - U[0] * E[2], U[0] * E[1] - U[1] * E[0]};
  // The focal length in pixels: the half angle covers 500 of them, so a fov of 0.5 gives about
  // 1958.
  const double k = 1000.0 / (2.0 * std::tan(fov / 2.0));
  const double sx = (grid->xmax - grid->xmin) / grid->columns;
  const double sy = (grid->ymax - grid->ymin) / grid->rows;
  for (int r = 0; r < grid->rows; ++r)
    for (int c = 0; c < grid->columns; ++c) {
      // Row 0 lies at maximum y and column 0 at minimum x; whatever draws the grid has to keep
      // this order.
      const double D[3] = {grid->xmin + c * sx - eye[0], grid->ymax - r * sy - eye[1], grid->floorz - eye[2]};
      const double l = D[0] * E[0] + D[1] * E[1] + D[2] * E[2];
      const double m = D[0] * U[0] + D[1] * U[1] + D[2] * U[2];
      const double n = D[0] * V[0] + D[1] * V[1] + D[2] * V[2];
      // Points beside or behind the light have no place in its picture, and l = 0 would divide by
      // zero.
      if (!(l > 0.0)) continue;
      const double fi = m / l * k, fj = n / std::sqrt(m * m + l * l) * k;
      // Keeps the conversions to int below within range; a NaN fails the test too.
      if (!(std::fabs(fi) < 1e6 && std::fabs(fj) < 1e6)) continue;
      const int i = 500 - static_cast<int>(fi);
      const int j = static_cast<int>(fj) + 500;
      if (i < 0 || i > 999 || j < 0 || j > 999 || !inked(j, i)) continue;
      uint8_t& cell = grid->cells[static_cast<size_t>(r) * grid->columns + c];
      // Lights add up in the cell and stop at 0: 20 darkened by 60 stays 0, where a plain byte
      // would wrap to 216.
      cell = static_cast<uint8_t>(std::max(0, cell - darkening));
    }
}

void blurshadowgrid(zshadowgrid* grid, int horizontal, int vertical) {
  if (grid == nullptr || grid->rows <= 0 || grid->columns <= 0) return;
  const int R = grid->rows, C = grid->columns;
  auto run = [](std::vector<int>& line, int radius) {
    if (radius <= 0) return;
    const int n = static_cast<int>(line.size()), width = 2 * radius + 1;
    std::vector<int> out(n);
    // The running sum over the box around each cell, 255 beyond the ends.
    long sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? line[i] : 255;
    for (int i = 0; i < n; ++i) {
      out[i] = static_cast<int>(sum / width);
      // One cell leaves the sum and one enters at each step, so the cost does not grow with the
      // radius. Results go to a second line because the sum still needs the old values.
      const int leave = i - radius, enter = i + radius + 1;
      sum -= (leave >= 0 && leave < n) ? line[leave] : 255;
      sum += (enter >= 0 && enter < n) ? line[enter] : 255;
    }
    line.swap(out);
  };
  std::vector<int> line;
  if (horizontal > 0)
    for (int r = 0; r < R; ++r) {
      line.assign(grid->cells.begin() + static_cast<long>(r) * C, grid->cells.begin() + static_cast<long>(r + 1) * C);
      run(line, horizontal);
      for (int c = 0; c < C; ++c) grid->cells[static_cast<size_t>(r) * C + c] = static_cast<uint8_t>(line[c]);
    }
  if (vertical > 0)
    for (int c = 0; c < C; ++c) {
      line.resize(R);
      for (int r = 0; r < R; ++r) line[r] = grid->cells[static_cast<size_t>(r) * C + c];
      run(line, vertical);
      for (int r = 0; r < R; ++r) grid->cells[static_cast<size_t>(r) * C + c] = static_cast<uint8_t>(line[r]);
    }
}

void clearshadowgrid(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  delete s->shadowgrid;
  s->shadowgrid = nullptr;
}

namespace {

// The scene as the light's camera sees it, off screen, through a scratch
// view, with the plain look of a silhouette; the document's look is put
// back afterwards.
bool renderlightpicture(zdoc_tag* doc, z3dcamera* camera, std::function<bool(int, int)>* inked,
                        zimageitem** image) {
  z3dstate* s = doc->foldmodel;
  // The look of a silhouette: only whether something is drawn counts.
  int16_t* words[] = {&s->bboxflag,      &s->axesflag,  &s->backgroundflag, &s->creasepink, &s->dimvisible,
                      &s->showinvisible, &s->showmates, &s->graphflag,      &s->value1,     &s->shadowmode};
  // Matched to the list above by position: an entry added there needs its plain value at the same
  // place here.
  const int16_t plain[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, -1};
  int16_t kept[std::size(words)];
  for (size_t i = 0; i < std::size(words); ++i) {
    kept[i] = *words[i];
    *words[i] = plain[i];
  }
  // Solid, unlit faces: a lit face never washes out to the white of the
  // background.
  int32_t* longs[] = {&s->backgroundmode, &s->viewmode, &s->lightcount};
  int32_t keptlongs[std::size(longs)];
  for (size_t i = 0; i < std::size(longs); ++i) {
    keptlongs[i] = *longs[i];
    *longs[i] = 0;
  }
  zview_tag* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  view->camera = *camera;
  view->winwidth = view->winheight = 1000;
  *image = offscreen3dimage(doc, view, 1000, 1000, nullptr, kRenderImage);
  // The look is put back before the picture is examined, so the early returns below leave the
  // document as it was.
  for (size_t i = 0; i < std::size(words); ++i) *words[i] = kept[i];
  for (size_t i = 0; i < std::size(longs); ++i) *longs[i] = keptlongs[i];
  std::free(view);
  if (*image == nullptr) return false;
  zimageitem* im = *image;
  // The picture remains the caller's to destroy, after false as well.
  if (im->width < 1000 || im->height < 1000) return false;
  *inked = [im](int row, int column) {
    // The caller's camera has a white background, so a first channel other than 255 marks
    // something drawn. The function reads the image on each call and must not outlive it.
    uint8_t p[3];
    return getimagepixel(im, row, column, p) && p[0] != 255;
  };
  return true;
}

}  // namespace

zshadowgrid* buildshadowgrid(zdoc_tag* doc, const zlightpicture& picture) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return nullptr;
  // The old grid goes first, so a document without measurable designs ends up with no shadow
  // instead of a stale one.
  clearshadowgrid(doc);
  float b[6];
  if (!designsbox(doc, b)) return nullptr;
  auto* g = new zshadowgrid;
  const float dx = b[3] - b[0], dy = b[4] - b[1], dz = b[5] - b[2];
  const float L = 6.0f * std::sqrt(dx * dx + dy * dy + dz * dz);
  // The floor lies slightly below the lowest point, so that it does not share a plane with faces
  // there: a diagonal of 100 gives L 600 and a drop of 0.012.
  g->floorz = b[2] - L * 0.00002f;
  g->margin = dz;
  // One height of room on each side is enough, as shadowelevation keeps lights at 60 degrees or
  // more: a shadow then reaches about 0.58 of the height.
  g->xmin = b[0] - dz;
  g->xmax = b[3] + dz;
  g->ymin = b[1] - dz;
  g->ymax = b[4] + dz;
  const int level = s->texturelevel;
  const float q = level == 2 ? 1.5f : level == 3 ? 2.2f : level == 4 ? 3.2f : 1.0f;
  const float W = g->xmax - g->xmin, H = g->ymax - g->ymin;
  const float f = q * 2000.0f / (W + H);
  // f shares about 2000 q cells between the two directions: W 300 and H 200 with q 1 give f 4,
  // hence 1200 columns and 800 rows.
  int c = static_cast<int>(f * W), r = static_cast<int>(f * H);
  float t = (100.0f - s->shadowsharpness) * static_cast<float>(c + r) / 3000.0f;
  if (t > 10.0f * q) {
    // A wide blur is done on a coarser grid. With 1200 + 800 cells and sharpness 70, t is 20 and u
    // is 2: the grid shrinks to 600 x 400 and t to 10, the same softness on the floor.
    const float u = std::min(t / (10.0f * q), 4.0f);
    c = static_cast<int>(f / u * W);
    r = static_cast<int>(f / u * H);
    t /= u;
  }
  c = std::max(c, 1);
  r = std::max(r, 1);
  // Without a known texture limit 4096 is used, and a limit below 512 is taken as 512.
  const int cap = renderstate().caps.maxtexsize > 0 ? renderstate().caps.maxtexsize : 4096;
  g->columns = std::min(pow2atleast512(c), std::max(cap, 512));
  g->rows = std::min(pow2atleast512(r), std::max(cap, 512));
  g->cells.assign(static_cast<size_t>(g->rows) * g->columns, 255);
  // A softness beyond its range blurs at most across the whole grid.
  auto radius = [&](int side, int cells) {
    // t counts cells of the planned size, so it is scaled to the final side: 10 on 600 planned
    // cells becomes 17 on 1024.
    return t > 0 ? static_cast<int>(std::min<double>(side, static_cast<double>(side) * t / cells)) : 0;
  };
  const int vradius = radius(g->rows, r);
  const int hradius = radius(g->columns, c);

  const int nlights = std::clamp(s->lightcount, 0, kMaxLights);
  float sum = 0.0f;
  for (int i = 0; i < nlights; ++i)
    if (s->lightelevation[i] > 0.0f) sum += static_cast<float>(brightestchannel(s->lightcolour[i]));
  // Lights all below the floor still shadow: then every one counts.
  const bool all = !(sum > 0.0f);
  if (all)
    for (int i = 0; i < nlights; ++i) sum += static_cast<float>(brightestchannel(s->lightcolour[i]));
  // Shares the intensity among the lights by brightness. Two lights of 255 at intensity 60 give a
  // unit of 0.3 and darken by 76 each, together about 60 percent of 255.
  const float unit = sum > 0.0f ? s->shadowintensity * 0.01f * 255.0f / sum : 0.0f;
  for (int i = 0; i < nlights; ++i) {
    if (!all && !(s->lightelevation[i] > 0.0f)) continue;
    z3dcamera camera{};
    resetcamera3d(&camera);
    camera.azimuth = s->lightazimuth[i];
    camera.elevation = shadowelevation(s->lightelevation[i]);
    camera.roll = 0.0f;
    camera.fixedfov = 0.0f;
    camera.distance = L;
    camera.viewangle = 0.5f;
    camera.perspective = 1;
    camera.background = 0xFFFFFFu;
    camera.words[0] = camera.words[1] = 1000;
    fitcamera3d(doc, &camera, 1000, 1000, 0, 0.2f);
    std::function<bool(int, int)> inked;
    zimageitem* image = nullptr;
    const bool ok = picture ? picture(doc, &camera, &inked) : renderlightpicture(doc, &camera, &inked, &image);
    if (ok && inked) {
      const int darkening = static_cast<int>(static_cast<float>(brightestchannel(s->lightcolour[i])) * unit);
      // Eye, angles and opening come from the camera that took the picture; with other values the
      // shadow would shift against the designs.
      shadowlightpass(camera.eye, camera.azimuth, camera.elevation, camera.viewangle, inked, g, darkening);
    }
    // Only now may the image go, since inked read its pixels during the pass.
    if (image != nullptr) destroyimageitem(&image);
  }
  blurshadowgrid(g, hradius, vradius);
  s->shadowgrid = g;
  return g;
}

void movebbox3d(zdoc_tag* doc, float dx, float dy, float dz) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || !std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz)) return;
  // An unmeasured box is left alone; ensurebbox measures it later where the designs then stand.
  if (!(s->bbox[0] < s->bbox[3])) return;
  const float d[3] = {dx, dy, dz};
  for (int i = 0; i < 3; ++i) {
    s->bbox[i] += d[i];
    s->bbox[i + 3] += d[i];
  }
  // The box no longer stands where the designs were measured.
  s->bboxpending = 0;
}

void moveshadowgrid3d(zdoc_tag* doc, float dx, float dy, float dz) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->shadowgrid == nullptr || !std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz))
    return;
  // The cells hold darkness and no positions, so moving the frame carries the shadow along without
  // new light pictures.
  zshadowgrid* g = s->shadowgrid;
  g->xmin += dx;
  g->xmax += dx;
  g->ymin += dy;
  g->ymax += dy;
  g->floorz += dz;
}

// Carries dimensions, shadow and box by one shift; the designs themselves are not moved here.
void moveother3dobjects(zdoc_tag* doc, float dx, float dy, float dz) {
  movedims3d(doc, dx, dy, dz);
  moveshadowgrid3d(doc, dx, dy, dz);
  movebbox3d(doc, dx, dy, dz);
}

namespace {

void transformpoint(const zmatrix3d& t, float p[3]) {
  const float* m = t.m;
  // Taken out first, because the loop overwrites p while all three old coordinates are still
  // needed.
  const float x = p[0], y = p[1], z = p[2];
  for (int k = 0; k < 3; ++k) p[k] = m[k] * x + m[3 + k] * y + m[6 + k] * z + m[9 + k];
}

bool samemove(const zmatrix3d& a, const zmatrix3d& b) {
  // Turn terms are compared more tightly than shifts, since a small difference in angle grows with
  // the distance from the origin.
  for (int i = 0; i < 9; ++i)
    if (std::fabs(a.m[i] - b.m[i]) > 1e-4f) return false;
  for (int i = 9; i < 12; ++i)
    if (std::fabs(a.m[i] - b.m[i]) > 0.005f) return false;
  return true;
}

}  // namespace

bool carrybox3d(zdoc_tag* doc, const std::vector<zundopose>& poses) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return false;
  // Cleared before the checks, so the box no longer counts as freshly measured even when false is
  // returned.
  s->bboxpending = 0;
  int designs = 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) ++designs;
  if (designs == 0 || static_cast<int>(poses.size()) < designs) return false;
  // The move from each design's noted pose to where it stands now: one and
  // the same for all, or the box and dimensions cannot follow.
  bool first = true;
  zmatrix3d move = kIdentity3d;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    const zundopose* p = nullptr;
    for (const zundopose& q : poses)
      if (q.design == d) p = &q;
    if (p == nullptr) return false;
    // Undoes the noted placement and then applies the present one: a design noted at x 10 and now
    // at 25, unturned, gives a shift of 15.
    const zmatrix3d t = followedby(inverse3d(p->placement), currentpose(d).placement);
    if (first) move = t;
    else if (!samemove(move, t)) return false;
    first = false;
  }
  if (s->bbox[0] < s->bbox[3]) {
    float c[8][3];
    corners(s->bbox, c);
    // The new box encloses the moved corners along the axes, so a turn can enlarge it: a 10 x 10
    // base turned by 45 degrees about z needs about 14.1 x 14.1.
    float box[6] = {1e11f, 1e11f, 1e11f, -1e11f, -1e11f, -1e11f};
    for (auto& p : c) {
      transformpoint(move, p);
      for (int k = 0; k < 3; ++k) {
        box[k] = std::min(box[k], p[k]);
        box[k + 3] = std::max(box[k + 3], p[k]);
      }
    }
    std::memcpy(s->bbox, box, sizeof box);
  }
  // Reached only after every design has passed the comparison, so a false return has moved neither
  // box nor dimensions.
  for (z3ddim* m : s->dims3d)
    for (float* p : {m->exts, m->exte, m->extpick, m->start, m->end, m->textpoint}) transformpoint(move, p);
  return true;
}

namespace {

// The twelve edges of a box as plain lines of the extras' queue, each with
// a marker at its middle.
void queueoutlinebox(const z3dcamera* camera, const float box[6], uint32_t colour) {
  boxoutline(camera, box, nullptr, false, colour);
}

}  // namespace

bool drawselectionboxes(zdoc_tag* doc, const z3dcamera* camera, int mode) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr) return false;
  bool drew = false;
  constexpr uint32_t kExtended = 0xFF7F00u;
  // A box drawn where a design stood before a move or turn began would
  // contradict the design shown in its new place.
  const z3ddrag& g = drag3d();
  // A drag in another document does not hide boxes in this one.
  const int dragmode = g.doc == doc ? g.dragmode : 0;
  const bool dragging = dragmode == 1 || dragmode == 3 || dragmode == 5;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->extentflag == 0 || d->invisible != 0 || (dragging && d->moving != 0)) continue;
    float b[6];
    designextent3d(doc, d, d, true, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    if (!(b[3] > b[0])) continue;
    queueoutlinebox(camera, b, kExtended);
    drew = true;
  }
  if (mode == 1)
    for (const zdesignrange* r = s->ranges; r != nullptr; r = r->next) {
      float b[6];
      if (r->extentflag == 0) continue;
      if (dragmode == 3) {
        zfolddesign *first = nullptr, *last = nullptr;
        // In drag mode 3 the first design's moving mark stands for the whole group.
        groupends(s, r, &first, &last);
        if (first != nullptr && first->moving != 0) continue;
      }
      if (!groupextent3d(doc, r, b) || !(b[3] > b[0])) continue;
      queueoutlinebox(camera, b, kExtended);
      drew = true;
    }
  // The stored box is drawn as it is and not measured here; an unmeasured or empty one is passed
  // over.
  if (s->bboxflag != 0 && s->bbox[0] < s->bbox[3]) {
    queueoutlinebox(camera, s->bbox, 159u);
    drew = true;
  }
  // Where the last extended design meets the board and the designs round
  // it.
  if (mode == 1 && s->contacts != nullptr) {
    segmentmarks(camera, s->contacts, kExtended);
    drew = true;
  }
  return drew;
}
