/*
 * Collects line and marker records in one shared queue, then draws them grouped by colour and
 * kind. Callers add records through queuethickline and queuemarker, which turn widths in pixels
 * into world units with pixelsize3d. drawthicklinequeue sends kind 1 to the plain line drawer and
 * the others to the box drawer, marking records as drawn on the way. The records stay in the array
 * until clearthicklines resets the count.
 */
#include "3d/render/thicklines.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "3d/render/drawdesigns.h"
#include "3d/scene/drawmodes.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"

namespace {

int64_t gthickbatches = 0;
int64_t gplainbatches = 0;

void sub(const float a[3], const float b[3], float r[3]) {
  for (int i = 0; i < 3; ++i) r[i] = a[i] - b[i];
}
void cross(const float a[3], const float b[3], float r[3]) {
  r[0] = a[1] * b[2] - a[2] * b[1];
  r[1] = a[2] * b[0] - a[0] * b[2];
  r[2] = a[0] * b[1] - a[1] * b[0];
}
float length(const float a[3]) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
bool finite3(const float a[3]) { return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]); }

// The rendering frame the GL matrices take: (x, z, -y).
void toframe(const float p[3], float* out) {
  // This is a rotation, not a mirroring, so it serves normals as well as points and keeps the
  // winding of triangles.
  out[0] = p[0];
  out[1] = p[2];
  out[2] = -p[1];
}

// Ignores the records' widths. The depth test and lighting are left off here, and
// drawthicklinequeue turns them on again at its end.
void drawplainlines(const std::vector<const zthickline*>& lines, uint32_t colour, const z3dcamera* camera) {
  ++gplainbatches;
  std::vector<float> v;
  v.reserve(lines.size() * 6);
  for (const zthickline* l : lines) {
    float a[3], b[3];
    toframe(l->from, a);
    toframe(l->to, b);
    v.insert(v.end(), a, a + 3);
    v.insert(v.end(), b, b + 3);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_COLOR_MATERIAL);
  // Red is the lowest byte: 0xFF0000 comes out blue.
  glColor3f((colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, ((colour >> 16) & 0xFF) / 255.0f);
  identitythencamera(camera);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, v.data());
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(v.size() / 3));
  glDisableClientState(GL_VERTEX_ARRAY);
}

// Each record a box: w across along its side vector, its end width deep.
void drawthicklines(const std::vector<const zthickline*>& lines, uint32_t colour, int kind, const z3dcamera* camera) {
  ++gthickbatches;
  std::vector<float> pos, nrm;
  std::vector<GLuint> idx;
  // A box takes 72 floats: six sides of four corners with three coordinates each.
  pos.reserve(lines.size() * 72);
  for (const zthickline* l : lines) {
    const float w = l->width0;
    float dir[3], side[3], depth[3], start[3], len;
    float seg[3];
    sub(l->to, l->from, seg);
    len = length(seg);
    // queuemarker stores the same point twice, which gives length 0. queuethickline refuses
    // segments under 0.005, so a line it queued is not taken for a marker.
    const bool marker = len < 1e-9f;
    if (marker) {
      // A marker: a cube about the point.
      dir[0] = 1, dir[1] = 0, dir[2] = 0;
      side[0] = 0, side[1] = 1, side[2] = 0;
      // Moved back by half the width, because the corners below run from start to start + len and
      // the cube has to be centred on the point.
      for (int i = 0; i < 3; ++i) start[i] = l->from[i] - dir[i] * w / 2;
      len = w;
    } else {
      for (int i = 0; i < 3; ++i) dir[i] = seg[i] / len;
      std::memcpy(side, l->side, sizeof side);
      std::memcpy(start, l->from, sizeof start);
    }
    const float dw = marker ? w : l->width1;
    // A unit vector only if side is of unit length and perpendicular to dir, as queuethickline
    // makes it. Other records would give skewed or wrongly sized boxes.
    cross(side, dir, depth);
    // Corners: along the segment (0, len), across (-w/2, w/2), deep (-d/2, d/2).
    float c[8][3];
    for (int k = 0; k < 8; ++k) {
      // Each bit of k picks one end of an axis: corner 5 (bits 1 and 4) is at the far end, on the
      // negative side across and the positive side in depth.
      const float t = k & 1 ? len : 0.0f, s = k & 2 ? w / 2 : -w / 2, d = k & 4 ? dw / 2 : -dw / 2;
      for (int i = 0; i < 3; ++i) c[k][i] = start[i] + dir[i] * t + side[i] * s + depth[i] * d;
    }
    // Six sides, each two triangles with its outward normal.
    static const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    // The order must match quads: its first side holds corners 0, 1, 3 and 2, all without bit 4,
    // and so faces along -depth.
    const float* normals[6] = {nullptr};
    float neg[3][3];
    for (int i = 0; i < 3; ++i) {
      neg[0][i] = -depth[i];
      neg[1][i] = -side[i];
      neg[2][i] = -dir[i];
    }
    normals[0] = neg[0], normals[1] = depth, normals[2] = neg[1], normals[3] = side, normals[4] = neg[2],
    normals[5] = dir;
    for (int q = 0; q < 6; ++q) {
      // Corners are repeated for each side rather than shared, since each side needs its own
      // normal for flat shading.
      const GLuint base = static_cast<GLuint>(pos.size() / 3);
      float n[3];
      toframe(normals[q], n);
      for (int k = 0; k < 4; ++k) {
        float p[3];
        toframe(c[quads[q][k]], p);
        pos.insert(pos.end(), p, p + 3);
        nrm.insert(nrm.end(), n, n + 3);
      }
      const GLuint tri[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
      idx.insert(idx.end(), tri, tri + 6);
    }
  }
  // Only crease lines (kind 3) hide behind the faces; the rest show through.
  setaxesdrawmode(camera, kind == 3);
  // With culling off, both windings of a side are drawn.
  glDisable(GL_CULL_FACE);
  zfoldmaterial m;
  setmaterialfromcolour(&m, colour, 0.0f);
  setColor(m, 1.0f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, pos.data());
  glNormalPointer(GL_FLOAT, 0, nrm.data());
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, idx.data());
}

}  // namespace

zthickqueue& thicklinequeue() {
  static zthickqueue q;
  return q;
}

void clearthicklines() { thicklinequeue().count = 0; }

// Growing replaces the array, so pointers into it do not survive a push. When memory runs out the
// old array and its records stay intact.
bool pushthickline(const zthickline& line) {
  zthickqueue& q = thicklinequeue();
  if (q.count >= q.capacity) {
    auto* grown = new (std::nothrow) zthickline[static_cast<size_t>(q.capacity) + 60];
    if (grown == nullptr) return false;
    if (q.count > 0) std::memcpy(grown, q.lines, sizeof(zthickline) * static_cast<size_t>(q.count));
    delete[] q.lines;
    q.lines = grown;
    q.capacity += 60;
  }
  q.lines[q.count++] = line;
  return true;
}


// The visible height at distance d is 2 d tan(angle / 2), shared among h pixels. At distance 1000,
// angle 0.5 radians and 800 pixels, a pixel is about 0.64 units. Without perspective the point
// makes no difference.
float pixelsize3d(const z3dcamera* c, const float* at) {
  const int h = c->words[1] > 0 ? c->words[1] : 100;
  float d = c->distance;
  if (at != nullptr && c->perspective) {
    float v[3];
    sub(at, c->eye, v);
    d = length(v);
  }
  const float angle = c->viewangleinuse > 0.0f ? c->viewangleinuse : c->viewangle;
  return static_cast<float>(2.0 * d * std::tan(angle / 2.0) / h);
}

void queuethickline(const z3dcamera* camera, const float a[3], const float b[3], float factor, uint32_t colour,
                    int kind) {
  if (!finite3(a) || !finite3(b)) return;
  float seg[3];
  sub(b, a, seg);
  const float len = length(seg);
  if (!(len >= 0.005f)) return;
  zthickline l{};
  std::memcpy(l.from, a, sizeof l.from);
  std::memcpy(l.to, b, sizeof l.to);
  const float dir[3] = {seg[0] / len, seg[1] / len, seg[2] / len};
  const float z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  // The side is perpendicular to the line and to z. Near vertical, that cross product shrinks
  // towards zero and could not be normalised, so x takes the place of z. A line along x gets its
  // side along y.
  cross(std::fabs(dir[2]) > 0.9f ? x : z, dir, l.side);
  const float s = length(l.side);
  for (float& v : l.side) v /= s;
  // A width that comes out nothing (no camera, a flat view) is the plain
  // default rather than an invisible line.
  const float wide = factor * pixelsize3d(camera, nullptr);
  l.width0 = l.width1 = wide > 0.0f && std::isfinite(wide) ? wide : 0.3f;
  l.colour = colour;
  l.kind = kind;
  pushthickline(l);
}

// The width is measured at the point itself, not at the target, so a marker keeps its size on
// screen under perspective.
void queuemarker(const z3dcamera* camera, const float p[3], float factor, uint32_t colour, int kind) {
  if (!finite3(p)) return;
  zthickline l{};
  std::memcpy(l.from, p, sizeof l.from);
  std::memcpy(l.to, p, sizeof l.to);
  l.side[0] = 1.0f;
  l.width0 = l.width1 = factor * pixelsize3d(camera, p);
  l.colour = colour;
  l.kind = kind;
  pushthickline(l);
}

// Drawing uses the records up: a second call without new ones draws nothing. Groups come out in
// the order of their first record.
void drawthicklinequeue(zdoc_tag* doc, const z3dcamera* camera) {
  zthickqueue& q = thicklinequeue();
  if (q.count == 0) return;
  // Lines are lit alike whatever lights the scene has.
  twolightpass(doc, camera);
  for (int first = 0; first < q.count; ++first) {
    if (q.lines[first].kind == -1) continue;
    // Colour and kind are copied because this record is itself marked -1 at the end of the round,
    // while the loop there still compares against them.
    const uint32_t colour = q.lines[first].colour;
    const int kind = q.lines[first].kind;
    // 500 boxes of one colour and kind go out as 220, 220 and 60, the last batch after the loop.
    const size_t cap = kind == 1 ? kPlainLinesPerCall : kThickLinesPerCall;
    std::vector<const zthickline*> batch;
    for (int i = first; i < q.count; ++i) {
      zthickline& l = q.lines[i];
      if (l.kind != kind || l.colour != colour) continue;
      // The batch points into the queue's array, so nothing may be pushed while drawing.
      batch.push_back(&l);
      if (batch.size() == cap) {
        if (kind == 1) {
          drawplainlines(batch, colour, camera);
        } else {
          drawthicklines(batch, colour, kind, camera);
        }
        batch.clear();
      }
    }
    if (!batch.empty()) {
      if (kind == 1) {
        drawplainlines(batch, colour, camera);
      } else {
        drawthicklines(batch, colour, kind, camera);
      }
    }
    for (int i = first; i < q.count; ++i)
      if (q.lines[i].kind == kind && q.lines[i].colour == colour) q.lines[i].kind = -1;
  }
  // Puts back the state both drawers change, whichever of them ran last.
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}

int64_t thickbatchesdrawn() { return gthickbatches; }
int64_t plainbatchesdrawn() { return gplainbatches; }
