/*
 * Turns points, segments and placements into what the drawing code consumes. Thick lines are
 * checked for length and finite ends in design coordinates and pushed onto a shared queue, overlay
 * lines become linked items, and the array builders write at a running count and return the next
 * one. Vertices of the overlay lines and placement matrices are converted to the rendering frame
 * on the way. The last functions work on cameras: one uses up the pending device motion, another
 * carries a window's zoom forward from its last recorded value.
 */
#include "3d/render/scenegeometry.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "3d/render/camera.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/thicklines.h"
#include "3d/render/viewturn.h"
#include "3d/scene/viewangles.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/matrix3d.h"
#include "core/fold/measure3d.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "korvid/screendraw.h"

namespace {

constexpr float kShortest = 0.005f;
// Stands in for a width that is zero, negative or not a number; queueplainline uses it for its
// lines throughout.
constexpr float kDefaultWidth = 0.3f;

float dist3(const float a[3], const float b[3]) {
  const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
bool finite3(const float a[3]) { return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]); }

// The first nine numbers are the images of the three axes, m[9] to m[11] the translation: with
// plain axes and m[9] = 5, (1, 2, 3) becomes (6, 2, 3). out must not be p itself, since all of p
// is read for each component.
void place(const zmatrix3d& t, const float p[3], float out[3]) {
  const float* m = t.m;
  for (int i = 0; i < 3; ++i) out[i] = m[i] * p[0] + m[3 + i] * p[1] + m[6 + i] * p[2] + m[9 + i];
}

// Design up, (0, 0, 1), becomes (0, 1, 0). p and out must be separate arrays, because out[1] is
// written before p[1] is read.
void toframe(const float p[3], float out[3]) {
  out[0] = p[0];
  out[1] = p[2];
  out[2] = -p[1];
}

// Ends must be finite and apart already; the callers test that. False from the queue travels up
// and makes them return 0.
bool pushline(const float from[3], const float to[3], float width, uint32_t colour, int kind) {
  zthickline l{};
  std::memcpy(l.from, from, sizeof l.from);
  std::memcpy(l.to, to, sizeof l.to);
  thicklineside(from, to, l.side);
  l.width0 = l.width1 = width > 0.0f ? width : kDefaultWidth;
  l.colour = colour;
  l.kind = kind;
  return pushthickline(l);
}

// The profile of the bulb and of its halo, top of the globe to the bottom
// of the base.
constexpr float kBulb[kBulbRows][4] = {
    {0, 23.5472f, 0, 25.5472f},
    {6.0945f, 22.7448f, 6.6121f, 24.6767f},
    {11.7736f, 20.3924f, 12.7736f, 22.1245f},
    {16.6504f, 16.6504f, 18.0646f, 18.0646f},
    {20.3924f, 11.7736f, 22.1245f, 12.7736f},
    {22.7448f, 6.0945f, 24.6767f, 6.6121f},
    {23.5472f, 0, 25.5472f, 0},
    {22.7448f, -6.0945f, 24.6767f, -6.6121f},
    {20.3924f, -11.7736f, 22.1245f, -12.7736f},
    {16.6949f, -16.6949f, 18.1180f, -18.1181f},
    {13.4494f, -22.3208f, 15.3158f, -23.0396f},
    {12.0491f, -29.8525f, 14.0491f, -29.8525f},
    {12.0491f, -38.2582f, 14.0491f, -38.2582f},
    {11.4954f, -39.8351f, 13.1577f, -40.9472f},
    {10.2492f, -40.9487f, 11.1681f, -42.7251f},
    {8.5947f, -42.4924f, 10.3032f, -43.5321f},
    {7.9839f, -44.6712f, 9.9839f, -44.6712f},
    {7.9839f, -51.6869f, 9.9839f, -52.4148f},
    {5.0650f, -55.1654f, 5.9976f, -57.1654f},
    {0, -55.1654f, 0, -57.1654f},
};

// Cuts a line item into dashes of 4 pixels with gaps of 4, the first dash
// in the item's place and the others after it; *tail follows the last.
void dash(zlineitem* l, float pixel, zitem** tail) {
  zgeomline& g = l->geom;
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float len = std::hypot(dx, dy);
  // One dash and one gap. With pixel 0.5 and a length of 18 the period is 4 and n is 4: dashes
  // cover 0-2, 4-6, 8-10 and 12-14, and the rest beyond the last full period stays empty.
  const float period = 8.0f * pixel;
  const int n = period > 0.0f ? static_cast<int>(len / period) : 0;
  *tail = l;
  // A line shorter than one period stays solid, with *tail already on it.
  if (n < 1) return;
  const float ux = dx / len, uy = dy / len, sx = g.startx, sy = g.starty;
  // Kept because l->next is about to be overwritten. The items that followed are hooked on behind
  // the last dash made, also when newlinexy fails partway.
  zitem* after = l->next;
  zitem* prev = l;
  for (int k = 0; k < n; ++k) {
    const float a = period * k, b = a + 4.0f * pixel;
    if (k == 0) {
      g.endx = sx + ux * b;
      g.endy = sy + uy * b;
      // The stored length has to follow the shortened end.
      g.length = b;
      continue;
    }
    zlineitem* d = newlinexy(sx + ux * a, sy + uy * a, sx + ux * b, sy + uy * b);
    if (d == nullptr) break;
    prev->next = d;
    prev = d;
  }
  prev->next = after;
  *tail = prev;
}

}  // namespace

void thicklineside(const float from[3], const float to[3], float side[3]) {
  const float len = dist3(from, to);
  // Coincident ends leave this direction along x, so the side still comes out as a unit vector,
  // (0, 1, 0).
  float d[3] = {1, 0, 0};
  if (len > 0.0f)
    for (int i = 0; i < 3; ++i) d[i] = (to[i] - from[i]) / len;
  // reference x (d) with reference (0, 0, 1), or (1, 0, 0) near upright
  const bool upright = std::fabs(d[2]) > 0.9f;
  // The upright test switches at about 26 degrees from the vertical, where the product with (0, 0,
  // 1) is getting short and would vanish for a vertical line. A line along x gets side (0, 1, 0),
  // one straight up gets (0, -1, 0).
  if (upright) {
    side[0] = 0, side[1] = -d[2], side[2] = d[1];
  } else {
    side[0] = -d[1], side[1] = d[0], side[2] = 0;
  }
  const float s = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
  if (s > 0.0f) {
    for (int i = 0; i < 3; ++i) side[i] /= s;
  } else {
    // Reached when the ends are not finite: s is then not a number and fails the comparison.
    side[0] = 0, side[1] = 1, side[2] = 0;
  }
}

int queuepixelline(const z3dcamera* camera, const float from[3], const float to[3], float pixels, uint32_t colour,
                   int kind) {
  if (camera == nullptr || !finite3(from) || !finite3(to)) return 0;
  if (!(dist3(from, to) >= kShortest)) return 0;
  // Zero pixels does not mean no line: pushline replaces a width that is not positive by the
  // default.
  const float width = pixels * pixelsize3d(camera, nullptr);
  return pushline(from, to, width, colour, kind) ? 1 : 0;
}

// The placement is applied first, so length and finiteness are judged on the placed ends. A
// segment that a placement shrinks below the limit is dropped although its own ends lie further
// apart.
int queueplainline(const float from[3], const float to[3], const zmatrix3d* transform, uint32_t colour) {
  float a[3], b[3];
  if (transform != nullptr) {
    place(*transform, from, a);
    place(*transform, to, b);
  } else {
    std::memcpy(a, from, sizeof a);
    std::memcpy(b, to, sizeof b);
  }
  if (!finite3(a) || !finite3(b) || !(dist3(a, b) >= kShortest)) return 0;
  return pushline(a, b, kDefaultWidth, colour, 1) ? 1 : 0;
}

// The point is placed and handed on without the finiteness test that lines get here.
void queuemarkeratxyz(const z3dcamera* camera, float x, float y, float z, const zmatrix3d* transform,
                      uint32_t colour) {
  const float p[3] = {x, y, z};
  float q[3];
  if (transform != nullptr) {
    place(*transform, p, q);
  } else {
    std::memcpy(q, p, sizeof q);
  }
  queuemarker(camera, q, kMarkerSize, colour, 2);
}

// Takes a single item: its next pointer is cleared, so a chain behind it would be lost from the
// list. A non-null *tail must really be the last item, since whatever followed it would be cut
// off.
void appendtolisttail(zitem* node, zitem** head, zitem** tail) {
  if (node == nullptr || head == nullptr) return;
  node->next = nullptr;
  zitem* last = tail != nullptr ? *tail : nullptr;
  // A tail that is still null while the list has items is found by walking, then stored for the
  // next call.
  if (last == nullptr && *head != nullptr) {
    last = *head;
    while (last->next != nullptr) last = last->next;
  }
  if (last == nullptr) {
    *head = node;
  } else {
    last->next = node;
  }
  if (tail != nullptr) *tail = node;
}

zitem* overlayline(const zwndpoint* points, int i, int j, zitem** list) {
  if (points == nullptr) return nullptr;
  zlineitem* l = newlinexy(points[i].x, points[i].y, points[j].x, points[j].y);
  if (l == nullptr) return nullptr;
  l->geom.centrex = points[i].depth;
  l->geom.centrey = points[j].depth;
  // No tail is handed over, so each append walks the whole list; with a null list the returned
  // item belongs to the caller alone.
  if (list != nullptr) appendtolisttail(l, list, nullptr);
  return l;
}

zitem* overlaylineshifted(const zwndpoint* points, int i, int j, const float direction[2], float offset,
                          zitem** list) {
  if (points == nullptr || direction == nullptr) return nullptr;
  // Copies, so the caller's points keep their values. With offset 2 and direction (1, 0), two
  // depths of 10 become 8 and 12 and both x values grow by 0.8.
  zwndpoint p[2] = {points[i], points[j]};
  p[0].depth -= offset;
  p[1].depth += offset;
  for (zwndpoint& q : p) {
    q.x += direction[0] * 0.4f * offset;
    q.y += direction[1] * 0.4f * offset;
  }
  return overlayline(p, 0, 1, list);
}

// Swaps the outer colour bytes and drops the input's top byte: 0x00112233 becomes 0xFF332211.
uint32_t vertexcolour(uint32_t c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Stores the point as given, without the turn into the rendering frame that the builders below
// make. The count is of points, and both arrays need room for 3 x (count + 1) floats.
int addpointnormal(float* positions, float* normals, const float point[3], const float normal[3], int count) {
  std::memcpy(positions + 3 * count, point, 3 * sizeof(float));
  std::memcpy(normals + 3 * count, normal, 3 * sizeof(float));
  return count + 1;
}

// The count is of vertices, not lines: at 4, records 4 and 5 are filled and 6 is returned.
int addcolouredline(zcolouredvertex* v, const float from[3], const float to[3], uint32_t colour, int count) {
  toframe(from, v[count].pos);
  v[count].colour = colour;
  toframe(to, v[count + 1].pos);
  v[count + 1].colour = colour;
  return count + 2;
}

// The count is of pairs: a pair fills six floats.
int addlinepair(float* v, const float from[3], const float to[3], int count) {
  toframe(from, v + 6 * count);
  toframe(to, v + 6 * count + 3);
  return count + 1;
}

int addcolouredpoint(zcolouredvertex* v, const float point[3], uint32_t colour, int count) {
  toframe(point, v[count].pos);
  v[count].colour = colour;
  return count + 1;
}

// Any of the three outputs may be null and is then skipped.
void bulbprofile(float bulb[kBulbRows][2], float halo[kBulbRows][2], float normals[kBulbRows][2]) {
  for (int i = 0; i < kBulbRows; ++i) {
    const float* r = kBulb[i];
    if (bulb != nullptr) bulb[i][0] = r[0], bulb[i][1] = r[1];
    if (halo != nullptr) halo[i][0] = r[2], halo[i][1] = r[3];
    if (normals != nullptr) {
      // The normal is the direction from the bulb's row to the halo's row. The first row differs
      // by (0, 2) and gives (0, 1), the last gives (0, -1).
      const float dr = r[2] - r[0], dz = r[3] - r[1];
      const float l = std::hypot(dr, dz);
      normals[i][0] = l > 0.0f ? dr / l : 0.0f;
      normals[i][1] = l > 0.0f ? dz / l : 1.0f;
    }
  }
}

void bulbmesh(const float c[3], float size, bool halo, float* positions, float* normals) {
  float bulb[kBulbRows][2], outer[kBulbRows][2], nrm[kBulbRows][2];
  bulbprofile(bulb, outer, nrm);
  const float(*prof)[2] = halo ? outer : bulb;
  // The divisor is the globe's radius in the profile, rounded up. The halo uses the same scale and
  // so stays proportionally outside the bulb.
  const float scale = size / 23.55f;
  // The first and last rows have radius 0 and become the two single poles below. Row 2 at k = 5 is
  // vertex 29; the poles follow the rings as vertices 432 and 433.
  for (int row = 1; row < kBulbRows - 1; ++row) {
    for (int k = 0; k < kBulbAround; ++k) {
      const double th = k * 2.0 * 3.14159265358979 / kBulbAround;
      const float ct = static_cast<float>(std::cos(th)), st = static_cast<float>(std::sin(th));
      const int v = (row - 1) * kBulbAround + k;
      const float r = prof[row][0] * scale;
      positions[3 * v] = c[0] + ct * r;
      positions[3 * v + 1] = c[1] + st * r;
      positions[3 * v + 2] = c[2] + prof[row][1] * scale;
      // The row's normal is swung round with its vertex, which keeps its length at one.
      normals[3 * v] = ct * nrm[row][0];
      normals[3 * v + 1] = st * nrm[row][0];
      normals[3 * v + 2] = nrm[row][1];
    }
  }
  const int top = (kBulbRows - 2) * kBulbAround, bottom = top + 1;
  const float zt = c[2] + prof[0][1] * scale, zb = c[2] + prof[kBulbRows - 1][1] * scale;
  const float pt[3] = {c[0], c[1], zt}, pb[3] = {c[0], c[1], zb}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  std::memcpy(positions + 3 * top, pt, sizeof pt);
  std::memcpy(normals + 3 * top, up, sizeof up);
  std::memcpy(positions + 3 * bottom, pb, sizeof pb);
  std::memcpy(normals + 3 * bottom, down, sizeof down);
}

zitem* dashedcsecline(const z3dstate* s, const z3dcamera* camera, float pixel) {
  if (s == nullptr || camera == nullptr || !(pixel > 0.0f) || !std::isfinite(pixel)) return nullptr;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  auto add = [&](float x0, float y0, float x1, float y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    if (l == nullptr) return;
    appendtolisttail(l, &head, &tail);
    // dash moves tail to its last piece, so the next stretch is joined after all the dashes and
    // not after the first.
    dash(l, pixel, &tail);
  };
  const float* a = s->csecdragstart;
  const float* b = s->csecdragend;
  // In mode 2 the line runs outward from both ends, with the stretch from a to b and 20 pixels
  // beyond b left free. Ends 0.01 or less apart give no usable direction and yield no line.
  if (s->csecdragmode == 2) {
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float d = std::hypot(dx, dy);
    if (!(d > 0.01f)) return nullptr;
    const float ux = dx / d, uy = dy / d;
    const float w = static_cast<float>(camera->words[0]), h = static_cast<float>(camera->words[1]);
    // The window's diagonal: a 300 by 400 window gives 500 pixels, enough to reach the edge from
    // any point inside.
    const float L = std::sqrt(w * w + h * h) * pixel;
    add(a[0] - ux * L, a[1] - uy * L, a[0], a[1]);
    const float gx = b[0] + ux * 20.0f * pixel, gy = b[1] + uy * 20.0f * pixel;
    add(gx, gy, gx + ux * L, gy + uy * L);
  } else {
    // In the other modes there is one stretch, from the drag's end to its current position.
    add(b[0], b[1], s->csecdragpos[0], s->csecdragpos[1]);
  }
  return head;
}

// Multiplying a point already in the rendering frame by this gives the same as placing it first
// and converting after. The columns are therefore the images of design x, of design z, of negated
// design y, and the translation: a shift of (1, 2, 3) ends up as (1, 3, -2).
void transformtoframe(const zmatrix3d& t, float out[16]) {
  const float* a = t.m;
  const float r[16] = {a[0],  a[2],  -a[1], 0, a[6],  a[8],  -a[7],  0,
                       -a[3], -a[5], a[4],  0, a[9], a[11], -a[10], 1};
  std::memcpy(out, r, sizeof r);
}

// Needs a current context and acts on whichever matrix stack is selected. The placement takes
// effect on vertices before the transforms already there.
void multtransform(const zmatrix3d& t) {
  float m[16];
  transformtoframe(t, m);
  glMultMatrixf(m);
}

// The sign tells the winding: (0, 0), (4, 0), (0, 3) gives 6, and swapping the last two gives -6.
float trianglearea2d(const float p[2], const float q[2], const float r[2]) {
  return 0.5f * ((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]));
}

void checkMaxVdist(const z3dcamera* camera, const std::vector<zdrawentry>& entries,
                   const std::vector<z3ddim*>& dims, float* nearplane, float* farplane) {
  if (camera == nullptr || nearplane == nullptr || farplane == nullptr) return;
  float deepest = 0.0f;
  for (const zdrawentry& e : entries)
    if (std::isfinite(e.depth)) deepest = std::fmax(deepest, e.depth);
  for (const z3ddim* d : dims) {
    if (d == nullptr) continue;
    // A dimension counts with its midpoint only; its ends may lie deeper.
    const float mid[3] = {(d->start[0] + d->end[0]) / 2, (d->start[1] + d->end[1]) / 2,
                          (d->start[2] + d->end[2]) / 2};
    float v[3];
    worldtoview3d(camera, mid, v);
    if (std::isfinite(v[1])) deepest = std::fmax(deepest, v[1]);
  }
  // Up to 1.3 times the camera's distance the far plane is left as passed in. With distance 100, a
  // deepest point of 120 changes nothing, while 200 sets it to 260 and lifts a smaller near plane
  // to 2.6, since near is held to at least a hundredth of far.
  if (deepest > 1.3f * camera->distance) *farplane = 1.3f * deepest;
  if (*nearplane < 0.01f * *farplane) {
    *nearplane = 0.01f * *farplane;
  } else if (*farplane < *nearplane) {
    *nearplane = 0.25f * *farplane;
  }
}

bool apply3dmousemotion(zdoc_tag* doc, zview_tag* view) {
  zmotion3d& m = motion3d();
  if (m.pending == 0 || doc == nullptr || view == nullptr) return false;
  const int w = view->winwidth > 0 ? view->winwidth : view->camera.words[0];
  const int h = view->winheight > 0 ? view->winheight : view->camera.words[1];
  // A requested fit replaces the motion: the values that came with it are not applied.
  if (m.fitrequested != 0) {
    fitcamera3d(doc, &view->camera, w, h, 0, 0.3f);
    m.fitrequested = 0;
  } else if (w > 0 && h > 0) {
    const float pan1 = m.values[0], pan2 = m.values[1], zoom = m.values[2];
    const float turn1 = m.values[3], turn2 = m.values[4], scale = m.values[6];
    // Bounds the value before rounding, so that the conversion to int cannot overflow. fmin passes
    // over a value that is not a number, which comes out as 1000000.
    auto px = [](double v) { return static_cast<int>(std::lround(std::fmax(-1e6, std::fmin(1e6, v)))); };
    const int cx = w / 2, cy = h / 2;
    // Each step imitates a pointer drag from the window's centre. The start is taken anew before
    // every one, so that it works from the camera the step before has left.
    startviewdrag3d(doc, view, cx, cy);
    panview3d(doc, view, h, px(-1800.0 * pan1), px(-1800.0 * pan2));
    startviewdrag3d(doc, view, cx, cy);
    zoomdrag3d(doc, view, false, h, cy + px(0.15 * zoom));
    startviewdrag3d(doc, view, cx, cy);
    // The turn's second value is up the screen: a pointer above the start.
    rotateview3d(doc, view, w, h, 0, 0, cx + px(0.7 * scale * turn2 * h), cy - px(-0.7 * scale * turn1 * h));
    // The device's twist turns in the second frame, but only where turns
    // follow the distance moved rather than the time taken.
    if (doc->foldmodel != nullptr && doc->foldmodel->rotatebydistance != 0) {
      const float turn3 = m.values[5];
      startviewdrag3d(doc, view, cx, cy);
      rotateview3d(doc, view, w, h, 1, 0, cx + px(-0.7 * scale * turn3 * h), cy - px(0.7 * scale * turn2 * h));
    }
  }
  // Cleared also when the window has no size and nothing was applied, so that old motion is not
  // replayed later.
  m.pending = 0;
  return true;
}

void updatezoomcamera(const z3dcamera* viewcamera, zwnddata_tag* wnd) {
  if (viewcamera == nullptr || wnd == nullptr || wnd->width <= 0 || wnd->height <= 0) return;
  if (!(wnd->zoom > 0.0f) || !std::isfinite(wnd->zoom)) return;
  z3dcamera& zc = wnd->zoomcamera;
  if (wnd->zoomreset != 0 || !(zc.distance > 0.0f)) {
    zc = *viewcamera;
    zc.words[0] = wnd->width;
    zc.words[1] = wnd->height;
    const double viewheight = viewcamera->words[1] > 0 ? viewcamera->words[1] : wnd->height;
    // The zoom point is an offset from the window's centre, so (0, 0) is the centre itself. With a
    // view 800 high, a window 200 high and zoom 2 the factor is 800 x 2 / 200 = 8.
    zoomtorect3d(&zc, wnd->zoompointx + wnd->width / 2.0, wnd->zoompointy + wnd->height / 2.0,
                 viewheight * wnd->zoom / wnd->height);
    wnd->zoomreset = 0;
  } else if (std::fabs(wnd->zoom - wnd->lastzoom) > 0.001f || zc.words[0] != wnd->width ||
             zc.words[1] != wnd->height) {
    // The height before the change is needed for the factor after words has been overwritten.
    const z3dcamera start = zc;
    zc.background = viewcamera->background;
    zc.words[0] = wnd->width;
    zc.words[1] = wnd->height;
    const double last = wnd->lastzoom > 0.0f ? wnd->lastzoom : wnd->zoom;
    const double startheight = start.words[1] > 0 ? start.words[1] : wnd->height;
    // The camera already holds the last magnification, so only the change is applied: going from 2
    // to 3 in an unchanged window gives a factor of 1.5.
    zoomtorect3d(&zc, wnd->width / 2.0, wnd->height / 2.0, startheight * wnd->zoom / (wnd->height * last));
  }
  wnd->lastzoom = wnd->zoom;
}
