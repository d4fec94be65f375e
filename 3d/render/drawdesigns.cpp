#include "3d/render/drawdesigns.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include "3d/render/backgrounddraw.h"
#include "3d/render/camera.h"
#include "3d/render/dragpreview.h"
#include "3d/render/edgepass.h"
#include "3d/render/glcontext.h"
#include "3d/render/vertexbuffers.h"
#include "3d/render/gluedraw.h"
#include "3d/render/printimages.h"
#include "3d/render/recordgraphics.h"
#include "3d/render/renderstate.h"
#include "3d/render/solidbuffers.h"
#include "3d/render/stripgroup.h"
#include "3d/render/textures.h"
#include "3d/render/wireframe.h"
#include "3d/scene/bends.h"
#include "3d/scene/boardsettings.h"
#include "3d/scene/projection.h"
#include "core/fold/boardedges.h"
#include "core/fold/displaydata.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/matelabels.h"
#include "core/fold/rangefault.h"
#include "core/fold/sharedgroups.h"
#include "core/fold/surfacefeatures.h"
#include "core/fold/gluegroups.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/fold/renderrecord.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "korvid/context.h"

namespace {

int64_t gbuffersbuilt = 0;
int64_t glistsbuilt = 0;
int64_t gcolourpictures = 0;
// The render kind of the frame being drawn: the materials' ambient follows
// it (white surfaces in 4, lightened in 3).
int gdrawkind = 0;
// The order the surfaces of the design being drawn run when seen from
// their front: a design drawn through a mirror (a mirror copy's preview)
// runs the other way round.
GLenum gfrontface = GL_CCW;

bool usable(float v) { return std::isfinite(v) && std::fabs(v) < 1e20f; }

}  // namespace

// The face's node for the current pose, or none when the fold model cannot
// make one (a range fault in a broken face leaves the face out).
zfacenode* facenode(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  try {
    zfacenode* n = makeref(doc, design, face, 0);
    if (n == nullptr || n->positions == nullptr || n->mesh == nullptr) return nullptr;
    for (int k = 0; k < 3 * n->mesh->nvertices; ++k)
      if (!usable(n->positions[k])) return nullptr;
    // Raised features laid on the face follow it as it is posed.
    if (design->features != nullptr) facefeatures(design, face);
    return n;
  } catch (...) {
    return nullptr;
  }
}

zmatrix3d faceplacement(const zfolddesign* design, const zfoldface* face) {
  return followedby(face->facetransform, design->transform);
}

namespace {

zpt3 at(const float* p) { return {p[0], p[1], p[2]}; }

// One side's or edge's primitives of a face in the face's own coordinates:
// group 0 outside, 1 inside, 2 the board's edges.
template <class Emit>
void faceparts(const zfacenode* node, Emit emit);
template <class Emit>
void faceprimitives(const zfacenode* node, Emit emit) {
  faceparts(node, [&](int, int group, zpt3 n, int a, int b, int c) { emit(group, n, a, b, c); });
}
// The same with the part (polygon of the face) each triangle comes from.
template <class Emit>
void faceparts(const zfacenode* node, Emit emit) {
  const zfacemesh* m = node->mesh;
  if (m->primitives == nullptr || m->indices == nullptr) return;
  for (int p = 0; p < m->nprimitives; ++p) {
    const int first = m->primitives[2 * p], kind = m->primitives[2 * p + 1];
    const int last = m->primitives[2 * p + 2];
    const int count = last - first;
    if (count < 3 || first < 0 || last > m->nindices) continue;
    const int32_t* ix = m->indices + first;
    bool ok = true;
    for (int k = 0; k < count; ++k) ok = ok && ix[k] >= 0 && ix[k] < m->nvertices;
    if (!ok) continue;
    // The lower surface (kind 0) is the outside the carton shows folded.
    const int group = kind == 0 ? 0 : kind == 1 ? 1 : 2;
    zpt3 n{0, 0, kind == 1 ? 1.0f : -1.0f};
    if (group == 2) {
      const zpt3 a = at(node->positions + 3 * ix[0]), b = at(node->positions + 3 * ix[1]),
                 c = at(node->positions + 3 * ix[count - 1]);
      const zpt3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
      n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
      const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      if (l > 1e-12f) n = {n.x / l, n.y / l, n.z / l};
    }
    for (int k = 1; k + 1 < count; ++k) emit(p, group, n, ix[0], ix[k], ix[k + 1]);
  }
}

// The board-edge picture's pair of a wall corner: along the edge the
// flute coordinate of the wall's outline segment (the picture repeating
// once a flute pitch), across it 1 on the outside and 0 on the inside, as
// the record's edge strip takes it. False when the part is not a wall.
bool walltexcoord(const zfolddesign* d, const zfacemesh* m, int part, int v, float* s, float* t) {
  if (m->primitives == nullptr || m->indices == nullptr || m->points == nullptr || part >= m->nprimitives) return false;
  const int first = m->primitives[2 * part], kind = m->primitives[2 * part + 1], last = m->primitives[2 * part + 2];
  const int n = m->npoints;
  if (kind < 2 || last - first != 4 || first < 0 || last > m->nindices || n <= 0) return false;
  const int32_t* ix = m->indices + first;
  const int a = ix[0] % n, b = ix[1] % n;
  float u0 = 0.0f, u1 = 0.0f;
  int entry = -1;
  for (int e = 0; m->outlineindex != nullptr && e + 1 < m->noutlineindex && entry < 0; ++e)
    if (m->outlineindex[e] == a && m->outlineindex[e + 1] == b) entry = e;
  if (entry >= 0) {
    faceedgeflutes(d, m, 2, entry, entry + 1, false, &u0, &u1);
  } else {
    const float* p = m->points + 2 * a;
    const float* q = m->points + 2 * b;
    float length = 0.0f, factor = 0.0f, c = 0.0f;
    if (edgeflutecoords(d, m, p, q, &length, &factor, &c)) {
      u0 = 0.0f, u1 = 0.0004f;
    } else {
      const float pitch = d->flutepitch != 0.0f ? d->flutepitch : 1.0f;
      const float period = factor != 0.0f ? std::fabs(pitch / factor) : std::fabs(pitch);
      u0 = c;
      u1 = c + (period > 0.0f ? length / period : 0.0f);
    }
  }
  if (!std::isfinite(u0) || !std::isfinite(u1)) return false;
  *s = v == ix[0] || v == ix[3] ? u0 : u1;
  *t = v < n ? 1.0f : 0.0f;
  return true;
}

uint32_t drawncolour(uint32_t c) { return c & 0xFFFFFFu; }

void glcolour4(uint32_t c, float alpha, float out[4]) {
  out[0] = (c & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = ((c >> 16) & 0xFF) / 255.0f;
  out[3] = alpha;
}

// The GL model-view matrix of a placement seen through the camera, for
// points given in the rendering frame.
void glmatrix(const z3dcamera* camera, const zmatrix3d& placement, float out[16]) {
  const zmatrix3d a = followedby(placement, camera->view);
  auto map = [&](const float q[3], bool point, float r[3]) {
    const float p[3] = {q[0], -q[2], q[1]};  // rendering frame back to the model's
    zpt3 v = point ? xformpt3d(at(p), a) : vec3::rotateonly(at(p), a);
    r[0] = v.x;
    r[1] = v.z;
    r[2] = -v.y;
  };
  const float e[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int j = 0; j < 3; ++j) {
    float r[3];
    map(e[j], false, r);
    out[4 * j] = r[0];
    out[4 * j + 1] = r[1];
    out[4 * j + 2] = r[2];
    out[4 * j + 3] = 0;
  }
  const float o[3] = {0, 0, 0};
  float r[3];
  map(o, true, r);
  out[12] = r[0];
  out[13] = r[1];
  out[14] = r[2];
  out[15] = 1;
}

// Binds a mesh's buffers: positions from the start of the vertex buffer,
// normals from the given offset; unbindmesh takes them off again.
void bindmesh(GLuint vbo, GLuint ibo, int64_t normals) {
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(normals));
}

void unbindmesh() {
  glDisable(GL_CULL_FACE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// ---- carton buffers, kept per design while its pose stays the same

// A run of consecutive triangles of one surface: its indices, the axis and
// the cosine and sine of the half angle of the cone that holds the facing
// of every triangle in it (by its corners' winding), and the sphere that
// holds its corners. cullable is false when the facings spread too wide to
// say anything.
struct zfacingrun {
  int64_t first = 0, count = 0;
  double axis[3] = {0, 0, 0};
  double cosine = 0, sine = 0;
  double centre[3] = {0, 0, 0};
  double radius = 0;
  bool cullable = false;
};

// Triangles a run holds: enough that a frame tests few runs, few enough
// that a run seldom straddles a silhouette.
constexpr int64_t kRunTriangles = 64;

// The runs of a surface's triangles (indices into positions, three a
// triangle).
std::vector<zfacingrun> facingruns(const std::vector<uint32_t>& indices, const std::vector<float>& positions) {
  std::vector<zfacingrun> runs;
  const int64_t triangles = static_cast<int64_t>(indices.size() / 3);
  const size_t points = positions.size() / 3;
  for (int64_t t0 = 0; t0 < triangles; t0 += kRunTriangles) {
    zfacingrun r;
    r.first = 3 * t0;
    r.count = 3 * std::min(kRunTriangles, triangles - t0);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    double sum[3] = {0, 0, 0};
    std::vector<std::array<double, 3>> normals;
    bool bad = false;
    for (int64_t k = r.first; k < r.first + r.count && !bad; k += 3) {
      double v[3][3];
      for (int j = 0; j < 3; ++j) {
        const uint32_t i = indices[static_cast<size_t>(k + j)];
        if (i >= points) {
          bad = true;
          break;
        }
        for (int c = 0; c < 3; ++c) {
          v[j][c] = positions[3 * static_cast<size_t>(i) + c];
          if (!std::isfinite(v[j][c])) bad = true;
          lo[c] = std::min(lo[c], v[j][c]);
          hi[c] = std::max(hi[c], v[j][c]);
        }
      }
      if (bad) break;
      const double e1[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
      const double e2[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
      const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // A triangle without area draws nothing whichever way it faces.
      if (!(l > 0.0)) continue;
      normals.push_back({n[0] / l, n[1] / l, n[2] / l});
      for (int c = 0; c < 3; ++c) sum[c] += n[c] / l;
    }
    const double l = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    if (!bad && !normals.empty() && l > 0.0) {
      double cosine = 1.0;
      for (int c = 0; c < 3; ++c) r.axis[c] = sum[c] / l;
      for (const auto& n : normals)
        cosine = std::min(cosine, n[0] * r.axis[0] + n[1] * r.axis[1] + n[2] * r.axis[2]);
      // Facings within some 80 degrees of the axis: a wider run is drawn
      // whole.
      if (cosine > 0.17) {
        r.cosine = std::min(1.0, cosine);
        r.sine = std::sqrt(std::max(0.0, 1.0 - r.cosine * r.cosine));
        double radius2 = 0;
        for (int c = 0; c < 3; ++c) r.centre[c] = (lo[c] + hi[c]) / 2;
        for (int64_t k = r.first; k < r.first + r.count; ++k) {
          const float* q = &positions[3 * static_cast<size_t>(indices[static_cast<size_t>(k)])];
          double d2 = 0;
          for (int c = 0; c < 3; ++c) d2 += (q[c] - r.centre[c]) * (q[c] - r.centre[c]);
          radius2 = std::max(radius2, d2);
        }
        r.radius = std::sqrt(radius2);
        r.cullable = true;
      }
    }
    runs.push_back(r);
  }
  return runs;
}

// Where the eye is in the coordinates of points drawn through the
// model-view matrix m (column major, affine): a point for a perspective,
// the direction it looks in for a parallel view; false when m cannot be
// inverted. flip tells whether m turns the winding over.
bool eyeinbuffer(const float m[16], bool perspective, double eye[3], bool* flip) {
  const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], k = m[10];
  const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
  if (!std::isfinite(det) || std::fabs(det) < 1e-30) return false;
  // The inverse of the 3 x 3 part.
  const double inv[9] = {(e * k - f * h) / det, (c * h - b * k) / det, (b * f - c * e) / det,
                         (f * g - d * k) / det, (a * k - c * g) / det, (c * d - a * f) / det,
                         (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
  // A point for the eye at the origin, the direction -z for a parallel view.
  const double v[3] = {perspective ? -static_cast<double>(m[12]) : 0.0, perspective ? -static_cast<double>(m[13]) : 0.0,
                       perspective ? -static_cast<double>(m[14]) : -1.0};
  for (int r = 0; r < 3; ++r) eye[r] = inv[3 * r] * v[0] + inv[3 * r + 1] * v[1] + inv[3 * r + 2] * v[2];
  *flip = det < 0;
  for (int r = 0; r < 3; ++r)
    if (!std::isfinite(eye[r])) return false;
  return true;
}

// Whether every triangle of the run is turned away from the eye by a clear
// margin, so that culling the back faces would leave all of it out: the
// sign of a triangle's facing is the side of its plane the eye is on.
// front is +1 when the front faces wind counter-clockwise as drawn, -1
// when clockwise.
bool runturnedaway(const zfacingrun& r, const double eye[3], bool perspective, double front) {
  if (!r.cullable) return false;
  double v[3];
  if (perspective) {
    for (int c = 0; c < 3; ++c) v[c] = r.centre[c] - eye[c];
  } else {
    for (int c = 0; c < 3; ++c) v[c] = eye[c];
  }
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(l > 0.0) || !std::isfinite(l)) return false;
  if (perspective && l <= 2 * r.radius) return false;
  // The least, over the cone, of the cosine between the line of sight and
  // a facing: cos(phi + theta).
  const double cosphi = front * (v[0] * r.axis[0] + v[1] * r.axis[1] + v[2] * r.axis[2]) / l;
  const double sinphi = std::sqrt(std::max(0.0, 1.0 - cosphi * cosphi));
  const double least = cosphi * r.cosine - sinphi * r.sine;
  // The corners lie within the radius of the centre; the margin keeps the
  // runs near edge-on, where rounding could turn a sliver round, drawn.
  const double margin = 0.02;
  return perspective ? l * (least - margin) > r.radius : least > margin;
}

struct zcartonbuffer {
  uint64_t stamp = 0;
  bool textured = false;
  GLuint vbo = 0, ibo = 0;
  int64_t nvertices = 0;
  int64_t counts[3] = {0, 0, 0};
  int64_t offsets[3] = {0, 0, 0};
  int ibytes = 2;
  zbufferlayout layout;
  // With OpenGL off: the Direct3D layer's records of the outside, the
  // inside and the edges, each with its own vertices.
  bool records = false;
  zvertexbuffer parts[3];
  // The outside's and inside's triangles in runs of consecutive ones, each
  // with the cone of its triangles' facing and the sphere around their
  // corners, so that a frame can leave out the runs turned wholly away
  // (see facingruns).
  std::vector<zfacingrun> runs[2];
  // The pose the buffers were built in, and the one the design's extent
  // was measured in, with that extent (see keptpose).
  std::vector<uint32_t> pose;
  std::vector<uint32_t> extentpose;
  float extent[6] = {0, 0, 0, 0, 0, 0};
  bool extentany = false;
  bool built() const {
    if (!records) return vbo != 0 && ibo != 0;
    for (const zvertexbuffer& p : parts)
      if (p.ntriangles > 0) return true;
    return false;
  }
};
std::map<const zfolddesign*, zcartonbuffer>& cartonbuffers() {
  static std::map<const zfolddesign*, zcartonbuffer> m;
  return m;
}

zfolddesign* masterof(zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

// Whether the design stands as *kept says: where it and each of its faces
// are placed and which node each face shows, word for word; *kept takes
// the pose as it stands when it differs. With makenodes, a face not yet
// given a node for the current pose gets one first (in the same walk). Compared whole rather than hashed,
// and in one pass that writes nothing while it matches, so that an
// unchanged design of many faces costs one read of them a frame.
bool keptpose(zfolddesign* d, std::vector<uint32_t>* kept, zdoc_tag* makenodes = nullptr) {
  // Each face as one run of words: its placement, then its node.
  constexpr size_t kRun = sizeof(zmatrix3d::m) / 4 + (sizeof(void*) + 3) / 4;
  uint32_t run[kRun];
  size_t at = 0;
  bool same = true;
  auto take = [&](size_t n) {
    if (same && at + n <= kept->size() && std::memcmp(kept->data() + at, run, n * 4) == 0) {
      at += n;
      return;
    }
    if (same) {
      kept->resize(at);
      same = false;
    }
    kept->insert(kept->end(), run, run + n);
    at += n;
  };
  std::memcpy(run, d->transform.m, sizeof d->transform.m);
  take(sizeof d->transform.m / 4);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    if (makenodes != nullptr && f->curnode == nullptr) facenode(makenodes, d, f);
    std::memset(run, 0, sizeof run);
    std::memcpy(run, f->facetransform.m, sizeof f->facetransform.m);
    const zfacenode* n = f->curnode;
    std::memcpy(run + sizeof f->facetransform.m / 4, &n, sizeof n);
    take(kRun);
  }
  if (same && at != kept->size()) {
    kept->resize(at);
    same = false;
  }
  return same;
}

// What a design's buffers depend on besides its pose (keptpose): its
// outside's look and, textured, the print pictures their texture pairs
// follow.
uint64_t posestamp(const zfolddesign* d, const zrenderrecord* record) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(&record, sizeof record);
  if (record != nullptr) {
    mix(record->images, sizeof record->images);
    mix(record->atlascoords, sizeof record->atlascoords);
    mix(&record->edgeimage, sizeof record->edgeimage);
  }
  mix(&d->outside, sizeof d->outside);
  return h;
}

void deletebuffer(zcartonbuffer* b, bool live) {
  if (live) {
    if (b->vbo != 0) glDeleteBuffers(1, &b->vbo);
    if (b->ibo != 0) glDeleteBuffers(1, &b->ibo);
  }
  b->vbo = b->ibo = 0;
  for (std::vector<zfacingrun>& r : b->runs) r.clear();
  // The extent is measured again with the buffers it goes with.
  b->extentpose.clear();
  for (zvertexbuffer& p : b->parts) {
    if (live) freevertexbuffer(&p);
    else p = zvertexbuffer{};
  }
  b->records = false;
}

// The records of each drawn part with the vertices that part uses, its
// indices renumbered to them; false when a part needs more vertices than
// 16-bit indices reach.
bool cartonrecords(const zcartonarrays& a, bool textured, zvertexbuffer parts[3]) {
  const int64_t n = a.vertexcount();
  std::vector<int32_t> local(static_cast<size_t>(n), -1);
  std::vector<zvertex> vertices;
  std::vector<uint16_t> indices;
  for (int g = 0; g < 3; ++g) {
    vertices.clear();
    indices.clear();
    std::fill(local.begin(), local.end(), -1);
    for (uint32_t i : a.groups[g]) {
      if (i >= static_cast<uint64_t>(n)) return false;
      int32_t& k = local[i];
      if (k < 0) {
        if (vertices.size() >= 65535) return false;
        k = static_cast<int32_t>(vertices.size());
        const float* p = &a.positions[3 * static_cast<size_t>(i)];
        const float* q = &a.normals[3 * static_cast<size_t>(i)];
        const float* t = textured ? &a.texcoords[2 * static_cast<size_t>(i)] : nullptr;
        vertices.push_back(zvertex{p[0], p[1], p[2], q[0], q[1], q[2], t != nullptr ? t[0] : 0.0f,
                                   t != nullptr ? t[1] : 0.0f});
      }
      indices.push_back(static_cast<uint16_t>(k));
    }
    setVertexBuffer2(&parts[g], vertices.data(), indices.data(), textured, static_cast<int>(vertices.size()),
                     static_cast<int>(indices.size()));
  }
  return true;
}

// The board-edge picture of a design whose edge shows its flute or has a
// picture of its own, made when missing; true when one was made.
bool makeedgepicture(zdoc_tag* doc, zfolddesign* design, zrenderrecord* record) {
  if (record == nullptr || record->edgeimage != nullptr || docoutofmemory(doc)) return false;
  zfolddesign* m = masterof(design);
  if (m->fluteflag == 0 && boardtextureimage(m, 3) == nullptr) return false;
  return buildedgeimage(doc, 0, design) != nullptr;
}

zcartonbuffer* cartonbuffer(zdoc_tag* doc, zfolddesign* design, bool textured) {
  zcartonbuffer& b = cartonbuffers()[design];
  // The record first: building it sets the board edges of the faces' nodes.
  zrenderrecord* record = textured ? drawingrecord(doc, design) : nullptr;
  // Faces not yet given a node for the current pose get one first, so that
  // the pose seen is that of the nodes the buffers are built from.
  uint64_t stamp = posestamp(design, record);
  const bool posed = keptpose(design, &b.pose, doc);
  // Buffers made for the other setting are made again.
  const bool records = guseopengl == 0;
  if (b.records != records) deletebuffer(&b, true);
  if (posed && b.built() && b.stamp == stamp && b.textured == textured) return &b;
  // Printed graphics switched off keep the buffer with its texture pairs:
  // it is drawn in plain colours, the pairs left unused.
  if (posed && !textured && b.built() && b.textured && b.stamp == posestamp(design, masterof(design)->renderrecord))
    return &b;
  deletebuffer(&b, true);
  // The texture pairs follow the print pictures: those missing are made
  // first (a side without print makes none and costs no more next time).
  if (record != nullptr && (record->images[0] == nullptr || record->images[1] == nullptr) && !docoutofmemory(doc)) {
    buildprintimages(doc, design, 1);
    stamp = posestamp(design, record);
    keptpose(design, &b.pose);
  }
  if (makeedgepicture(doc, design, record)) {
    stamp = posestamp(design, record);
    keptpose(design, &b.pose);
  }
  zcartonarrays a;
  buildcartonarrays(doc, design, textured, &a, record);
  b.stamp = stamp;
  b.textured = textured;
  b.nvertices = a.vertexcount();
  if (b.nvertices == 0) return &b;
  // With OpenGL off the parts go into the Direct3D layer's records; a part
  // past 16-bit indices keeps the shared buffers.
  if (records && a.texcoords.size() >= (textured ? 2 * static_cast<size_t>(b.nvertices) : 0) &&
      cartonrecords(a, textured, b.parts)) {
    b.records = true;
    ++gbuffersbuilt;
    return &b;
  }
  for (zvertexbuffer& p : b.parts) freevertexbuffer(&p);
  // Each distinct corner of a face goes into the buffer once, so that it
  // is lit and placed once however many of the face's triangles share it;
  // the triangles keep their corners' values bit for bit.
  std::vector<uint32_t> place;
  const int64_t listed = b.nvertices;
  if (static_cast<int64_t>(a.twin.size()) == listed) {
    place.resize(static_cast<size_t>(listed));
    const bool pairs = textured && static_cast<int64_t>(a.texcoords.size()) >= 2 * listed;
    int64_t kept = 0;
    for (int64_t i = 0; i < listed; ++i) {
      const uint32_t t = a.twin[static_cast<size_t>(i)];
      if (t < i) {
        place[static_cast<size_t>(i)] = place[t];
        continue;
      }
      place[static_cast<size_t>(i)] = static_cast<uint32_t>(kept);
      if (kept != i) {
        std::memmove(&a.positions[3 * kept], &a.positions[3 * i], 12);
        std::memmove(&a.normals[3 * kept], &a.normals[3 * i], 12);
        if (pairs) std::memmove(&a.texcoords[2 * kept], &a.texcoords[2 * i], 8);
      }
      ++kept;
    }
    b.nvertices = kept;
  }
  auto placed = [&](uint32_t i) { return i < place.size() ? place[i] : i; };
  b.layout = bufferlayout(b.nvertices, textured);
  b.ibytes = indexbytes(b.nvertices);
  glGenBuffers(1, &b.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  glBufferData(GL_ARRAY_BUFFER, b.layout.bytes, nullptr, GL_STATIC_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, b.nvertices * 12, a.positions.data());
  glBufferSubData(GL_ARRAY_BUFFER, b.layout.normals, b.nvertices * 12, a.normals.data());
  if (textured) glBufferSubData(GL_ARRAY_BUFFER, b.layout.texcoords, b.nvertices * 8, a.texcoords.data());
  int64_t total = 0;
  for (int g = 0; g < 3; ++g) {
    b.offsets[g] = total * b.ibytes;
    b.counts[g] = static_cast<int64_t>(a.groups[g].size());
    total += b.counts[g];
  }
  std::vector<uint8_t> indices(static_cast<size_t>(total * b.ibytes));
  size_t at = 0;
  for (int g = 0; g < 3; ++g)
    for (uint32_t listedi : a.groups[g]) {
      const uint32_t i = placed(listedi);
      if (b.ibytes == 2) {
        const uint16_t v = static_cast<uint16_t>(i);
        std::memcpy(&indices[at], &v, 2);
      } else {
        std::memcpy(&indices[at], &i, 4);
      }
      at += b.ibytes;
    }
  for (int g = 0; g < 2; ++g) {
    std::vector<uint32_t> drawn(a.groups[g].size());
    for (size_t k = 0; k < drawn.size(); ++k) drawn[k] = placed(a.groups[g][k]);
    b.runs[g] = facingruns(drawn, a.positions);
  }
  glGenBuffers(1, &b.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size()), indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  if (checkglerror("makeDisplayLists::Below glBufferData") == GL_OUT_OF_MEMORY) deletebuffer(&b, true);
  ++gbuffersbuilt;
  return &b;
}

// A surface of the board is seen only from its own side: where the board
// has no thickness both surfaces lie in one plane, and the one turned away
// must not show through. The edges are seen from either side.
// Two-sided lighting gives a front the colour one-sided lighting gives it,
// so a surface whose backs are culled is lit one-sided: the driver lights
// each of its vertices once instead of once for each side.
void sidefacing(int group) {
  if (group == 2) {
    glDisable(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(gfrontface);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  }
}

// What is drawn after a design sees both sides lit again.
void bothsideslit() { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE); }

const zfoldmaterial& sidematerial(const zfolddesign* d, int group) { return group == 0 ? d->outside : d->inside; }

// The design whose base face is being chosen shows its board edges in
// this colour, solid.
constexpr uint32_t kBaseFaceColour = 0x7F007Fu;

bool baseedgesmarked(const zdoc_tag* doc, const zfolddesign* d) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  return s != nullptr && d != nullptr && s->basefacedesign == d && s->basefacemode == 1;
}

void setgroupmaterial(const zfolddesign* d, int group, float alpha, bool hiddenshown, bool textured = false,
                      bool baseface = false, bool lighten = true) {
  zfoldmaterial m = sidematerial(d, group);
  // A print picture carries the side's own colour: the material only
  // modulates it in grey.
  if (textured) greymodulation(&m.diffuse, &m.ambient);
  if (hiddenshown) setmaterialfromcolour(&m, kHiddenColour, 0.0f);
  if (d->selected) setmaterialfromcolour(&m, kHighlightColour, 0.0f);
  if (baseface) {
    setmaterialfromcolour(&m, kBaseFaceColour, m.specularpercent);
    alpha = 1.0f;
  }
  // The views that draw an edge picture over the surfaces want them light:
  // white in 4, each channel halfway to white in 3.
  if (lighten && gdrawkind == 4) m.ambient = 0xFFFFFFu;
  else if (lighten && gdrawkind == 3) m.ambient = lightenambient(m.diffuse);
  setColor(m, alpha);
}

// Plain 64 x 64 pictures of one colour, kept by colour while the context
// lives: in view mode 3 a face side without a print picture shows one.
std::map<uint32_t, ztexture*>& colourpictures() {
  static std::map<uint32_t, ztexture*> m;
  return m;
}

ztexture* plaincolourtexture(zdoc_tag* doc, uint32_t colour, bool force) {
  constexpr int kSide = 64;
  uint8_t* texels = new (std::nothrow) uint8_t[kSide * kSide * 3];
  if (texels == nullptr) return nullptr;
  for (int i = 0; i < kSide * kSide; ++i) {
    texels[3 * i] = colour & 0xFF;
    texels[3 * i + 1] = (colour >> 8) & 0xFF;
    texels[3 * i + 2] = (colour >> 16) & 0xFF;
  }
  return makeGLtexture1(doc, texels, kSide, kSide, force);
}

const ztexture* colourpicture(zdoc_tag* doc, uint32_t colour) {
  colour &= 0xFFFFFFu;
  auto& m = colourpictures();
  const auto it = m.find(colour);
  if (it != m.end()) return it->second;
  ztexture* t = plaincolourtexture(doc, colour, false);
  // A picture that could not be made is not tried again this context.
  m[colour] = t;
  if (t != nullptr) ++gcolourpictures;
  return t;
}

// The plain magenta texture a highlighted surface with texture pairs is
// drawn with, made once a context, even short of graphics memory.
ztexture* gplaceholder = nullptr;
int64_t gplaceholdersmade = 0;

const ztexture* placeholdertexture(zdoc_tag* doc) {
  if (gplaceholder == nullptr) {
    gplaceholder = plaincolourtexture(doc, kHighlightColour, true);
    if (gplaceholder != nullptr) ++gplaceholdersmade;
  }
  return gplaceholder;
}

void releasecolourpictures(bool live) {
  for (auto& [colour, t] : colourpictures()) forgettexture(&t, live);
  colourpictures().clear();
  forgettexture(&gplaceholder, live);
}

// The group's material and its print texture (0 outside, 1 inside) when
// the record has one; a texture left on by an earlier step must not tint a
// plain group. Returns whether a texture is bound.
bool bindgroup(zdoc_tag* doc, zrenderrecord* record, const zfolddesign* d, int group, float alpha,
               bool hiddenshown, bool colourpictures = false, const ztexture* instead = nullptr,
               bool lighten = true, ztexture** onedraw = nullptr) {
  const bool baseface = group == 2 && baseedgesmarked(doc, d);
  const ztexture* tex = nullptr;
  if (record != nullptr && (group < 2 || record->edgeimage != nullptr)) tex = recordtexture(doc, record, group);
  if (tex == nullptr && record != nullptr && onedraw != nullptr && !baseface)
    tex = *onedraw = onedrawtexture(doc, record, group);
  if (group < 2 && instead != nullptr) tex = instead;
  if (tex == nullptr && colourpictures && group < 2 && gdrawkind == 3)
    tex = colourpicture(doc, sidematerial(d, group).diffuse);
  if (baseface) tex = nullptr;
  setgroupmaterial(d, group, alpha, hiddenshown, tex != nullptr, baseface, lighten);
  if (tex != nullptr) {
    drawSetTexture(doc, tex);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  return tex != nullptr;
}

void drawcartonrecords(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, const zcartonbuffer* b, float alpha,
                       bool hiddenshown, bool textured, const zmatrix3d* drag) {
  float m[16];
  glmatrix(camera, drag != nullptr ? *drag : kIdentity3d, m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
  const bool pairs = textured && b->textured;
  zrenderrecord* record = pairs && !hiddenshown && !d->selected ? masterof(d)->renderrecord : nullptr;
  const ztexture* magenta = pairs && !hiddenshown && d->selected != 0 ? placeholdertexture(doc) : nullptr;
  for (int g = 0; g < 3; ++g) {
    if (b->parts[g].ntriangles == 0) continue;
    ztexture* onedraw = nullptr;
    const bool bound = bindgroup(doc, record, d, g, alpha, hiddenshown, false, magenta, g < 2, &onedraw);
    sidefacing(g);
    // Plain drawing leaves the pairs of a textured record unread: no
    // texture is bound.
    drawvertexrecords(b->parts[g]);
    if (bound) {
      glBindTexture(GL_TEXTURE_2D, 0);
      glDisable(GL_TEXTURE_2D);
    }
    if (onedraw != nullptr) deletetexture(&onedraw);
  }
  bothsideslit();
  enableGLtextCoordArray(false);
  checkglerror("drawcarton::Below DrawIndexedPrimitive");
}

void drawcarton(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, float alpha, bool hiddenshown,
                bool textured, const zmatrix3d* drag = nullptr) {
  zcartonbuffer* b = cartonbuffer(doc, d, textured);
  if (!b->built()) return;
  if (b->records) {
    drawcartonrecords(doc, camera, d, b, alpha, hiddenshown, textured, drag);
    return;
  }
  // The buffers hold the design where it stands: a drag moves them whole.
  float m[16];
  glmatrix(camera, drag != nullptr ? *drag : kIdentity3d, m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
  bindmesh(b->vbo, b->ibo, b->layout.normals);
  enableGLtextCoordArray(textured && b->textured);
  if (textured && b->textured) {
    glTexCoordPointer(2, GL_FLOAT, 0, reinterpret_cast<const void*>(b->layout.texcoords));
  }
  // Ghosted designs keep their plain colours; highlighted ones show the
  // magenta texture on the surfaces that carry texture pairs.
  zrenderrecord* record = textured && b->textured && !hiddenshown && !d->selected ? masterof(d)->renderrecord : nullptr;
  const ztexture* magenta =
      textured && b->textured && !hiddenshown && d->selected != 0 ? placeholdertexture(doc) : nullptr;
  const GLenum type = b->ibytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  // The surfaces are drawn with their back faces culled: the runs of
  // triangles all turned away are left out before they are sent, the rest
  // drawn in their order, each stretch of runs in one go.
  double eye[3] = {0, 0, 0};
  bool flip = false;
  const bool perspective = camera->perspective != 0;
  const bool culling = eyeinbuffer(m, perspective, eye, &flip);
  const double front = (gfrontface == GL_CCW) != flip ? 1.0 : -1.0;
  std::vector<GLsizei> counts;
  std::vector<const void*> starts;
  for (int g = 0; g < 3; ++g) {
    if (b->counts[g] == 0) continue;
    // The board's edges of a carton keep their own ambient in every view.
    // Short of graphics memory a texture made for this draw is let go after.
    ztexture* onedraw = nullptr;
    const bool bound = bindgroup(doc, record, d, g, alpha, hiddenshown, false, magenta, g < 2, &onedraw);
    sidefacing(g);
    counts.clear();
    starts.clear();
    if (g < 2 && culling && !b->runs[g].empty()) {
      int64_t from = -1, to = -1;
      for (const zfacingrun& r : b->runs[g]) {
        if (runturnedaway(r, eye, perspective, front)) continue;
        if (from >= 0 && r.first == to) {
          to += r.count;
          continue;
        }
        if (from >= 0) {
          counts.push_back(static_cast<GLsizei>(to - from));
          starts.push_back(reinterpret_cast<const void*>(b->offsets[g] + from * b->ibytes));
        }
        from = r.first;
        to = r.first + r.count;
      }
      if (from >= 0) {
        counts.push_back(static_cast<GLsizei>(to - from));
        starts.push_back(reinterpret_cast<const void*>(b->offsets[g] + from * b->ibytes));
      }
      if (counts.size() == 1) {
        glDrawElements(GL_TRIANGLES, counts[0], type, starts[0]);
      } else if (!counts.empty()) {
        glMultiDrawElements(GL_TRIANGLES, counts.data(), type, starts.data(), static_cast<GLsizei>(counts.size()));
      }
    } else {
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b->counts[g]), type,
                     reinterpret_cast<const void*>(b->offsets[g]));
    }
    if (bound) {
      glBindTexture(GL_TEXTURE_2D, 0);
      glDisable(GL_TEXTURE_2D);
    }
    if (onedraw != nullptr) deletetexture(&onedraw);
  }
  enableGLtextCoordArray(false);
  unbindmesh();
  checkglerror("drawcarton::Below glDrawElements");
  if (!hiddenshown) drawstripgroup(doc, camera, d, drag);
}

// The three display lists of a face node (outside, inside, edges), in the
// face's own coordinates; made once and kept while the node keeps its
// vertices. Kept here rather than in the node: a context that goes takes
// every list with it, and the map goes with it without touching nodes that
// may be gone.
struct zfacelists {
  GLuint base = 0;
  const zfolddesign* design = nullptr;
  const float* positions = nullptr;
  const zfacemesh* mesh = nullptr;
  int nvertices = 0;
  float first[3] = {0, 0, 0};
  // The print pictures the texture pairs were taken from (none: untextured):
  // the design's two, its two atlas pairs, its edge picture and the face's
  // own two.
  const void* pictures[7] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  // With OpenGL off the three parts are the Direct3D layer's records
  // instead of lists; a part past 16-bit indices keeps the lists.
  bool records = false;
  bool forrecords = false;  // made for that setting (lists stand in for records too big)
  zvertexbuffer parts[3];
  bool built() const { return records || base != 0; }
};

void dropfacelists(zfacelists* l, bool live) {
  if (live && l->base != 0) glDeleteLists(l->base, 3);
  l->base = 0;
  for (zvertexbuffer& p : l->parts) {
    if (live) freevertexbuffer(&p);
    else p = zvertexbuffer{};
  }
  l->records = false;
}

// One part of a face as its lists or records hold it.
void drawfacepart(const zfacelists& l, int g) {
  if (l.records) drawvertexrecords(l.parts[g]);
  else if (l.base != 0) glCallList(l.base + g);
}
std::map<const zfacenode*, zfacelists>& facelistmap() {
  static std::map<const zfacenode*, zfacelists> m;
  return m;
}

// The textures of faces' own print pictures, by picture; a picture whose
// pixels or size are not the texture's any more (made anew in its place)
// gets a new one.
struct zfacetexture {
  const uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  ztexture* texture = nullptr;
};
// Never destroyed: faces freed while the program ends still let go of
// their entries here.
std::map<const zimageitem*, zfacetexture>& facetexturemap() {
  static auto* m = new std::map<const zimageitem*, zfacetexture>;
  return *m;
}
// Textures of pictures that went outside a frame, deleted by the next
// frame: outside one the renderer's context is not made current.
std::vector<ztexture*>& droppedfacetextures() {
  static auto* v = new std::vector<ztexture*>;
  return *v;
}
int64_t gfacetexturesmade = 0;

void deletedroppedfacetextures(bool live) {
  for (ztexture*& t : droppedfacetextures()) forgettexture(&t, live);
  droppedfacetextures().clear();
}

const ztexture* facetexture(zdoc_tag* doc, const zimageitem* image) {
  if (image == nullptr || image->pixels == nullptr) return nullptr;
  zfacetexture& e = facetexturemap()[image];
  if (e.texture != nullptr && e.texture->name != 0 && e.pixels == image->pixels && e.width == image->width &&
      e.height == image->height)
    return e.texture;
  if (e.texture != nullptr) deletetexture(&e.texture);
  e = zfacetexture{};
  if (!rendereractive(doc) || !makeglcurrent()) return nullptr;
  e.texture = makeTexture(doc, image, -2.0f, false);
  if (e.texture == nullptr) return nullptr;
  ++gfacetexturesmade;
  e.pixels = image->pixels;
  e.width = image->width;
  e.height = image->height;
  return e.texture;
}

// Face textures stay while their lists are rebuilt; their pictures or the
// context take them.
void forgetfacetextures(bool live) {
  for (auto& [image, e] : facetexturemap()) forgettexture(&e.texture, live);
  facetexturemap().clear();
  deletedroppedfacetextures(live);
}

// The triangles of the face's three parts (outside, inside, edges) in the
// rendering frame, three vertices each; with a record the outside and
// inside carry texture pairs into the face's own pictures or the record's,
// the edges into its edge picture. A vertex no pair reaches keeps the pair
// before it, as the current pair of a list would.
void facepartvertices(zfolddesign* design, const zfacenode* node, const zrenderrecord* record, int32_t firstpoint,
                      const zfoldface* own, std::vector<zvertex> out[3]) {
  for (int g = 0; g < 3; ++g) out[g].clear();
  float pair[2] = {0, 0};
  const zfacemesh* m = node->mesh;
  faceparts(node, [&](int part, int group, zpt3 n, int a, int b, int c) {
    float q[3];
    const float nn[3] = {n.x, n.y, n.z};
    toglframe(nn, q);
    for (int v : {a, b, c}) {
      if (record != nullptr && group < 2 && m->points != nullptr && m->npoints > 0) {
        const int p = v % m->npoints;
        float ts = 0, tt = 0;
        const zimageitem* mine = own != nullptr ? own->printimages[group] : nullptr;
        if (mine != nullptr ? imagetexcoord(mine, group, m->points[2 * p], m->points[2 * p + 1], &ts, &tt)
                            : recordtexcoord(record, group, firstpoint + p, m->points[2 * p], m->points[2 * p + 1],
                                             &ts, &tt))
          pair[0] = ts, pair[1] = tt;
      }
      float ws = 0, wt = 0;
      if (record != nullptr && group == 2 && record->edgeimage != nullptr && walltexcoord(design, m, part, v, &ws, &wt))
        pair[0] = ws, pair[1] = wt;
      float r[3];
      toglframe(node->positions + 3 * v, r);
      out[group].push_back(zvertex{r[0], r[1], r[2], q[0], q[1], q[2], pair[0], pair[1]});
    }
  });
}

// The parts as display lists; 0 when none could be made.
GLuint compilefacelists(const std::vector<zvertex> parts[3], bool textured) {
  const GLuint base = glGenLists(3);
  if (base == 0) return 0;
  for (int g = 0; g < 3; ++g) {
    glNewList(base + g, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (const zvertex& v : parts[g]) {
      glNormal3f(v.nx, v.ny, v.nz);
      if (textured) glTexCoord2f(v.u, v.v);
      glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
    glEndList();
  }
  return base;
}

// The parts as the Direct3D layer's records; false when a part has more
// vertices than 16-bit indices reach.
bool facerecords(const std::vector<zvertex> parts[3], bool textured, zvertexbuffer out[3]) {
  for (int g = 0; g < 3; ++g)
    if (parts[g].size() > 65535) return false;
  std::vector<uint16_t> indices;
  for (int g = 0; g < 3; ++g) {
    indices.resize(parts[g].size());
    for (size_t k = 0; k < indices.size(); ++k) indices[k] = static_cast<uint16_t>(k);
    setVertexBuffer2(&out[g], parts[g].data(), indices.data(), textured, static_cast<int>(parts[g].size()),
                     static_cast<int>(indices.size()));
  }
  return true;
}

// With a record, the outside and inside carry texture pairs into its print
// pictures; firstpoint is the face's first 2D point among the design's.
// Made for the setting in use: display lists with OpenGL, the Direct3D
// layer's records without.
const zfacelists* facelists(zdoc_tag* doc, zfolddesign* design, zfacenode* node, const zrenderrecord* record = nullptr,
                            int32_t firstpoint = 0, zfoldface* face = nullptr) {
  zfacelists& l = facelistmap()[node];
  const void* pictures[7] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  zfoldface* own = record != nullptr ? masterface(design, face) : nullptr;
  auto takepictures = [&] {
    if (record == nullptr) return;
    pictures[0] = record->images[0], pictures[1] = record->images[1];
    pictures[2] = record->atlascoords[0], pictures[3] = record->atlascoords[1];
    pictures[4] = record->edgeimage;
    if (own != nullptr) pictures[5] = own->printimages[0], pictures[6] = own->printimages[1];
  };
  takepictures();
  const bool records = guseopengl == 0;
  const bool same = l.built() && l.forrecords == records && l.design == design && l.positions == node->positions &&
                    l.mesh == node->mesh && l.nvertices == node->mesh->nvertices &&
                    std::equal(l.first, l.first + 3, node->positions) && std::equal(pictures, pictures + 7, l.pictures);
  if (same) return &l;
  // The texture pairs follow the print pictures: those missing are made
  // first (a side without print makes none and costs no more next time).
  if (record != nullptr && (record->images[0] == nullptr || record->images[1] == nullptr) && !docoutofmemory(doc)) {
    buildprintimages(doc, design, 1);
    takepictures();
  }
  // A face drawn alone shows the print of its own sides in pictures of
  // their own.
  if (own != nullptr && (own->printimages[0] == nullptr || own->printimages[1] == nullptr) && !docoutofmemory(doc)) {
    buildfaceprintimages(doc, design, face, 1);
    takepictures();
  }
  if (record != nullptr && makeedgepicture(doc, design, const_cast<zrenderrecord*>(record))) takepictures();
  dropfacelists(&l, true);
  l = zfacelists{};
  std::vector<zvertex> parts[3];
  facepartvertices(design, node, record, firstpoint, own, parts);
  if (records && facerecords(parts, record != nullptr, l.parts)) {
    l.records = true;
  } else {
    for (zvertexbuffer& p : l.parts) freevertexbuffer(&p);
    l.base = compilefacelists(parts, record != nullptr);
    if (l.base == 0) return nullptr;
  }
  l.forrecords = records;
  l.design = design;
  l.positions = node->positions;
  l.mesh = node->mesh;
  l.nvertices = node->mesh->nvertices;
  std::copy(node->positions, node->positions + 3, l.first);
  std::copy(pictures, pictures + 7, l.pictures);
  ++glistsbuilt;
  return &l;
}

}  // namespace

int32_t facefirstpoint(const zfolddesign* d, const zfoldface* face) {
  int32_t n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr && f != face; f = f->next)
    if (f->mesh != nullptr && f->mesh->points != nullptr) n += f->mesh->npoints;
  return n;
}

namespace {

void drawface(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, zfoldface* f, float alpha, bool hiddenshown,
              bool lines, bool white = false, bool textured = false, const zmatrix3d* drag = nullptr) {
  zfacenode* node = facenode(doc, d, f);
  if (node == nullptr) return;
  const zmatrix3d place = drag != nullptr ? followedby(faceplacement(d, f), *drag) : faceplacement(d, f);
  for (float v : place.m)
    if (!usable(v)) return;
  // A highlighted face is plain magenta, solid, whatever its design's look.
  const bool highlight = node->highlight != 0;
  if (highlight) alpha = 1.0f;
  float m[16];
  glmatrix(camera, place, m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
  if (lines) {
    // Wire frame: the face's outline edges, unlit, in the outside colour.
    glDisable(GL_LIGHTING);
    float c[4];
    glcolour4(d->selected ? kHighlightColour : drawncolour(d->outside.diffuse), 1.0f, c);
    glColor4fv(c);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  // Highlighted, ghosted, outlined and edge-pass faces keep plain colours.
  textured = textured && !highlight && !hiddenshown && !lines && !white && d->selected == 0;
  zrenderrecord* record = textured ? drawingrecord(doc, d) : nullptr;
  const zfacelists* parts = facelists(doc, d, node, record, record != nullptr ? facefirstpoint(d, f) : 0, f);
  const zfoldface* own = record != nullptr ? masterface(d, f) : nullptr;
  if (white) {
    // The edge pass: faces only hide what lies behind them, in the
    // background's white, a little behind their own edge lines.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3ub(255, 255, 255);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    sidefacing(2);
    for (int g = 0; g < 3 && parts != nullptr; ++g) drawfacepart(*parts, g);
    enableGLtextCoordArray(false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_LIGHTING);
    return;
  }
  for (int g = 0; g < 3 && parts != nullptr; ++g) {
    if (highlight && !lines) {
      zfoldmaterial mg{};
      setmaterialfromcolour(&mg, kHighlightColour, 0.0f);
      setColor(mg, 1.0f);
    } else if (!lines) {
      const zimageitem* mine = own != nullptr && g < 2 ? own->printimages[g] : nullptr;
      bindgroup(doc, record, d, g, alpha, hiddenshown, textured, mine != nullptr ? facetexture(doc, mine) : nullptr);
    }
    sidefacing(lines ? 2 : g);
    drawfacepart(*parts, g);
  }
  enableGLtextCoordArray(false);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  bothsideslit();
  if (lines) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_LIGHTING);
  }
}

// Whether the face's mesh has its inside apart from its outside: the
// second half of the vertices, each its outside partner's other surface.
bool surfacesapart(const zfacenode* node) {
  const zfacemesh* m = node->mesh;
  const int n = m->npoints;
  if (n <= 0 || m->nvertices != 2 * n) return false;
  for (int v = 0; v < n; ++v) {
    const float* p = node->positions + 3 * v;
    const float* q = node->positions + 3 * (v + n);
    if (std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) > 1e-4f) return true;
  }
  return false;
}

// The outline item a board wall stands on: the item that starts at the
// wall's first outside corner and ends at its second, else the item whose
// chord passes nearest the wall's middle in the flat.
int wallitem(const zfacemesh* m, int items, int a, int b) {
  const int nout = m->noutlinepoints;
  if (nout == items && a < nout && b == (a + 1) % nout) return a;
  if (m->points == nullptr || a >= m->npoints || b >= m->npoints || nout != items || nout == 0) return -1;
  const float x = (m->points[2 * a] + m->points[2 * b]) / 2, y = (m->points[2 * a + 1] + m->points[2 * b + 1]) / 2;
  int best = -1;
  float bestd = 0.0f;
  for (int k = 0; k < nout; ++k) {
    const float* p = m->points + 2 * k;
    const float* q = m->points + 2 * ((k + 1) % nout);
    const float dx = q[0] - p[0], dy = q[1] - p[1], l2 = dx * dx + dy * dy;
    const float t = l2 > 0.0f ? std::clamp(((x - p[0]) * dx + (y - p[1]) * dy) / l2, 0.0f, 1.0f) : 0.0f;
    const float d = std::hypot(p[0] + t * dx - x, p[1] + t * dy - y);
    if (best < 0 || d < bestd) best = k, bestd = d;
  }
  return best;
}

void identityglcolour(int32_t id) { glColor3ub(id & 0xFF, (id >> 8) & 0xFF, (id >> 16) & 0xFF); }

// The face in its codes for the face-identity pass (the layout is in
// edgepass.h): unlit, untextured, seen from either side, the surfaces a
// little behind the outline lines drawn over them.
void drawfaceidentity(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, zfoldface* f, const zmatrix3d* drag) {
  zfacenode* node = facenode(doc, d, f);
  if (node == nullptr) return;
  const zmatrix3d place = drag != nullptr ? followedby(faceplacement(d, f), *drag) : faceplacement(d, f);
  for (float v : place.m)
    if (!usable(v)) return;
  const zfacemesh* m = node->mesh;
  int items = 0;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) ++items;
  zfaceidentity entry;
  entry.node = node;
  entry.design = d;
  entry.face = f;
  entry.first = faceidentitycounter();
  entry.twosurfaces = surfacesapart(node);
  entry.parts = identitycodes(items, entry.twosurfaces);
  // A face whose codes would run past the last identity starts again at 0.
  if (nextidentity(entry.first, entry.parts) == 0 && entry.first != 0) entry.first = 0;
  float mat[16];
  glmatrix(camera, place, mat);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(mat);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_DITHER);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LINE_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 1.0f);
  auto vertex = [&](int v) {
    float q[3];
    toglframe(node->positions + 3 * v, q);
    glVertex3fv(q);
  };
  glBegin(GL_TRIANGLES);
  int lastpart = -1;
  int32_t code = -1;
  faceparts(node, [&](int part, int group, zpt3, int a, int b, int c) {
    if (part != lastpart) {
      lastpart = part;
      code = entry.first;
      if (group == 1) {
        // A thin face's inside lies on its outside: drawing both would let
        // the two codes fight pixel by pixel.
        code = entry.twosurfaces ? entry.first + 1 : -1;
      } else if (group == 2) {
        // A thin face's walls have no height.
        const int32_t* ix = m->indices + m->primitives[2 * part];
        const int k = entry.twosurfaces ? wallitem(m, items, ix[0] % m->npoints, ix[1] % m->npoints) : -1;
        code = !entry.twosurfaces ? -1 : k >= 0 ? entry.first + identityedgeoffset(k, true) : entry.first;
      }
      if (code >= 0) identityglcolour(code);
    }
    if (code < 0) return;
    vertex(a);
    vertex(b);
    vertex(c);
  });
  glEnd();
  glDisable(GL_POLYGON_OFFSET_FILL);
  // The outline's items from the mesh's first points (one an item start),
  // on the outside and, apart, on the inside.
  const int nout = m->noutlinepoints;
  if (nout == items && nout > 1 && nout <= m->npoints) {
    glBegin(GL_LINES);
    for (int surface = 0; surface < (entry.twosurfaces ? 2 : 1); ++surface)
      for (int k = 0; k < nout; ++k) {
        identityglcolour(entry.first + identityedgeoffset(k, entry.twosurfaces) + surface);
        vertex(k + surface * m->npoints);
        vertex((k + 1) % nout + surface * m->npoints);
      }
    glEnd();
  }
  glEnable(GL_DITHER);
  glEnable(GL_LIGHTING);
  faceidentitytable().push_back(entry);
  faceidentitycounter() = nextidentity(entry.first, entry.parts);
  checkglerror("draw3ddesigns::Below drawfaceidentity");
}

// ---- faces with selected bends: the triangles of the bends chosen are
// drawn magenta, the rest plain; kept per face node while its bends stay
// chosen the same way.

struct zmarkbuffer {
  GLuint vbo = 0, ibo = 0;
  const zfolddesign* design = nullptr;
  const float* positions = nullptr;
  const zfacemesh* mesh = nullptr;
  int nvertices = 0;
  int mask = 0;
  int64_t vertices = 0;  // in the buffer: each triangle's corners apart
  // Per side (outside, inside, edges): the plain triangles' indices, then
  // the marked ones'.
  int64_t counts[6] = {};
  int64_t offsets[6] = {};
};
std::map<const zfacenode*, zmarkbuffer>& markbuffers() {
  static std::map<const zfacenode*, zmarkbuffer> m;
  return m;
}
int64_t gmarkbuffersbuilt = 0;

void deletemarkbuffer(zmarkbuffer* b, bool live) {
  if (live) {
    if (b->vbo != 0) glDeleteBuffers(1, &b->vbo);
    if (b->ibo != 0) glDeleteBuffers(1, &b->ibo);
  }
  b->vbo = b->ibo = 0;
}

// The bends of a face chosen in the selection (1, 2, 4: first to third).
int selectedbends(const zdoc_tag* doc, const zfoldface* face) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  for (const auto& b : s->bendselection)
    if (b.face == face) return b.mask & 7;
  return 0;
}

const zmarkbuffer* markbuffer(zfolddesign* d, zfoldface* face, zfacenode* node, int mask) {
  zmarkbuffer& b = markbuffers()[node];
  if (b.vbo != 0 && b.design == d && b.positions == node->positions && b.mesh == node->mesh &&
      b.nvertices == node->mesh->nvertices && b.mask == mask)
    return &b;
  deletemarkbuffer(&b, true);
  b = zmarkbuffer{};
  const zfacemesh* m = node->mesh;
  // A part is marked when one of its points lies in a chosen bend.
  std::vector<int8_t> marked(static_cast<size_t>(m->nprimitives), -1);
  auto partmarked = [&](int part) {
    if (marked[part] >= 0) return marked[part] != 0;
    bool any = false;
    const int first = m->primitives[2 * part], last = m->primitives[2 * part + 2];
    for (int k = first; k < last && !any && m->points != nullptr && m->npoints > 0; ++k) {
      const int p = m->indices[k] % m->npoints;
      const float flat[2] = {m->points[2 * p], m->points[2 * p + 1]};
      any = (bendatdistance(face->bendrecord, panelbenddistance(face, flat)) & mask) != 0;
    }
    marked[part] = any ? 1 : 0;
    return any;
  };
  std::vector<float> positions, normals;
  std::vector<uint32_t> lists[6];
  faceparts(node, [&](int part, int group, zpt3 n, int a, int c, int e) {
    const float nn[3] = {n.x, n.y, n.z};
    float q[3];
    toglframe(nn, q);
    std::vector<uint32_t>& list = lists[group + (partmarked(part) ? 3 : 0)];
    for (int v : {a, c, e}) {
      list.push_back(static_cast<uint32_t>(positions.size() / 3));
      float r[3];
      toglframe(node->positions + 3 * v, r);
      positions.insert(positions.end(), r, r + 3);
      normals.insert(normals.end(), q, q + 3);
    }
  });
  b.design = d;
  b.positions = node->positions;
  b.mesh = node->mesh;
  b.nvertices = node->mesh->nvertices;
  b.mask = mask;
  const int64_t n = static_cast<int64_t>(positions.size() / 3);
  b.vertices = n;
  if (n == 0) return &b;
  const zbufferlayout layout = bufferlayout(n, false);
  glGenBuffers(1, &b.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  glBufferData(GL_ARRAY_BUFFER, layout.bytes, nullptr, GL_STATIC_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, n * 12, positions.data());
  glBufferSubData(GL_ARRAY_BUFFER, layout.normals, n * 12, normals.data());
  std::vector<uint32_t> all;
  for (int k = 0; k < 6; ++k) {
    b.offsets[k] = static_cast<int64_t>(all.size()) * 4;
    b.counts[k] = static_cast<int64_t>(lists[k].size());
    all.insert(all.end(), lists[k].begin(), lists[k].end());
  }
  glGenBuffers(1, &b.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * 4), all.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  if (checkglerror("makemarkedfacebuffers::Below glBufferData") == GL_OUT_OF_MEMORY) deletemarkbuffer(&b, true);
  ++gmarkbuffersbuilt;
  return &b;
}

// Draws the face with its chosen bends marked; false when it has none.
bool drawmarkedface(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, zfoldface* f, int kind,
                    const zmatrix3d* drag) {
  const int mask = selectedbends(doc, f);
  if (mask == 0) return false;
  zfacenode* node = facenode(doc, d, f);
  if (node == nullptr) return true;
  const zmatrix3d place = drag != nullptr ? followedby(faceplacement(d, f), *drag) : faceplacement(d, f);
  for (float v : place.m)
    if (!usable(v)) return true;
  const zmarkbuffer* b = markbuffer(d, f, node, mask);
  if (b->vbo == 0 || b->ibo == 0) return true;
  float m[16];
  glmatrix(camera, place, m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
  glDisable(GL_TEXTURE_2D);
  bindmesh(b->vbo, b->ibo, bufferlayout(b->vertices, false).normals);
  for (int k = 0; k < 6; ++k) {
    if (b->counts[k] == 0) continue;
    // The plain part in the board's inside colour, the chosen bends in
    // the highlight's magenta.
    zfoldmaterial mat = d->inside;
    if (k >= 3) setmaterialfromcolour(&mat, kHighlightColour, 0.0f);
    else if (kind == 4) mat.ambient = 0xFFFFFFu;
    else if (kind == 3) mat.ambient = lightenambient(mat.diffuse);
    setColor(mat, 1.0f);
    sidefacing(k % 3);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b->counts[k]), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(b->offsets[k]));
  }
  unbindmesh();
  checkglerror("drawmarkedface::Below glDrawElements");
  return true;
}

// The vertices of a model's chunk: buffer objects hold all positions, then
// all normals, then the texture pairs; client memory holds each vertex's
// pair (when textured), normal and position together.
void drawchunk(const zvertexbuffer& c) {
  if (c.records != 0) {  // made for the Direct3D setting
    drawvertexrecords(c);
    return;
  }
  const bool textured = c.kind == 2;
  const GLsizei n = c.nvertices;
  if (n <= 0 || c.ntriangles <= 0) return;
  const uint8_t* base = nullptr;
  GLsizei stride = 0;
  size_t p = 0, nrm = 0, tex = 0;
  if (c.vbo != 0) {
    glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
    p = 0;
    nrm = static_cast<size_t>(n) * 12;
    tex = static_cast<size_t>(n) * 24;
  } else {
    if (c.vertices.empty()) return;
    base = c.vertices.data();
    stride = textured ? 32 : 24;
    tex = 0;
    nrm = textured ? 8 : 0;
    p = nrm + 12;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, base + p);
  glNormalPointer(GL_FLOAT, stride, base + nrm);
  // A model's chunks mostly share one kind: the array stays as it is from
  // chunk to chunk, and the model's drawing turns it off at the end.
  enableGLtextCoordArray(textured);
  if (textured) glTexCoordPointer(2, GL_FLOAT, stride, base + tex);
  if (c.ibo != 0) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
    glDrawElements(GL_TRIANGLES, 3 * c.ntriangles, GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  } else if (!c.indices.empty()) {
    glDrawElements(GL_TRIANGLES, 3 * c.ntriangles, GL_UNSIGNED_SHORT, c.indices.data());
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// A placed model from its material groups, the most opaque first; white
// and a little behind its edges in the edge pass.
void drawsolid(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, float alpha, bool hiddenshown,
               bool edgepass, const zmatrix3d* drag = nullptr, bool texturedview = true) {
  zsolidbuffers* b = solidbuffers(designsolid(doc, d));
  if (b == nullptr || b->groups.empty()) return;
  for (float v : d->transform.m)
    if (!usable(v)) return;
  float m[16];
  glmatrix(camera, drag != nullptr ? followedby(d->transform, *drag) : d->transform, m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
  std::vector<const zsolidgroup*> order;
  for (const zsolidgroup& g : b->groups) order.push_back(&g);
  // The most opaque first: each place takes every later group that is more
  // opaque than the one standing there.
  for (size_t i = 0; i < order.size(); ++i)
    for (size_t j = i + 1; j < order.size(); ++j)
      if (order[j]->alpha > order[i]->alpha) std::swap(order[i], order[j]);
  if (edgepass) {
    glDisable(GL_LIGHTING);
    glColor3ub(255, 255, 255);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
  }
  for (const zsolidgroup* g : order) {
    // Short of graphics memory a group whose texture could not be kept
    // shows its picture through a texture made for this draw only.
    ztexture* onedraw = nullptr;
    if (texturedview && !edgepass && !hiddenshown && (g->texture == nullptr || g->texture->name == 0) && g->image != nullptr &&
        docoutofmemory(doc) != 0 && g->image->pixels != nullptr) {
      onedraw = makeTexture(doc, g->image, 0.0f, true);
      if (onedraw != nullptr && onedraw->name == 0) deletetexture(&onedraw);
    }
    const ztexture* own = onedraw != nullptr ? onedraw : g->texture;
    // A view drawn without textures shows the model in its plain colours.
    const bool textured = texturedview && !edgepass && !hiddenshown && own != nullptr && own->name != 0;
    // A see-through view shows every group in its own colours at half its
    // opacity; otherwise a highlighted group shows the magenta texture.
    const bool highlighted = d->selected != 0 && camera->transparency == 0;
    const ztexture* texture = textured && highlighted ? placeholdertexture(doc) : own;
    if (!edgepass) {
      zfoldmaterial mat{};
      mat.diffuse = g->diffuse;
      mat.ambient = g->ambient;
      mat.specular = g->specular;
      mat.emission = g->emission;
      mat.specularpercent = g->shininess;
      // A hidden model shown anyway is a faint ghost in its own colours.
      if (highlighted) setmaterialfromcolour(&mat, kHighlightColour, 0.0f);
      // A see-through view shows each group at half its own opacity.
      float a = std::fmin(alpha, g->alpha);
      if (camera->transparency != 0) {
        a = 0.5f * g->alpha;
      } else if (d->selected) {
        a = 1.0f;
      } else if (hiddenshown) {
        a = 0.1f;
      }
      setColor(mat, a);
    }
    if (textured && texture != nullptr) drawSetTexture(doc, texture);
    for (const zvertexbuffer& c : g->chunks) drawchunk(c);
    enableGLtextCoordArray(false);
    if (textured) {
      glBindTexture(GL_TEXTURE_2D, 0);
      glDisable(GL_TEXTURE_2D);
    }
    if (onedraw != nullptr) deletetexture(&onedraw);
  }
  if (edgepass) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_LIGHTING);
  }
  checkglerror("drawsolid::Below glDrawElements");
}

// The transparency is a percentage: 1 is nearly opaque, not invisible.
float designalpha(const zfolddesign* d) {
  const float t = d->transparency;
  if (!(t > 0.0f)) return 1.0f;
  return t >= 100.0f ? 0.0f : 1.0f - t / 100.0f;
}

}  // namespace

void designpoints3d(zdoc_tag* doc, zfolddesign* design, const std::function<void(const float[3])>& fn) {
  // A placed model's points are its parts' vertices where its design stands.
  if (const z3dmodel* model = design->model > 0 ? designsolid(doc, design) : nullptr) {
    for (const z3dmesh& part : model->meshes)
      for (size_t k = 0; k + 2 < part.vertices.size(); k += 3) {
        const zpt3 p = xformpt3d(at(&part.vertices[k]), design->transform);
        if (!usable(p.x) || !usable(p.y) || !usable(p.z)) continue;
        const float q[3] = {p.x, p.y, p.z};
        fn(q);
      }
    return;
  }
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    zfacenode* n = facenode(doc, design, f);
    if (n == nullptr) continue;
    const zmatrix3d t = faceplacement(design, f);
    for (int k = 0; k < n->mesh->nvertices; ++k) {
      const zpt3 p = xformpt3d(at(n->positions + 3 * k), t);
      // A placement that is not a number or far out of range leaves the
      // point out rather than spoil the scene's extent.
      if (!usable(p.x) || !usable(p.y) || !usable(p.z)) continue;
      const float q[3] = {p.x, p.y, p.z};
      fn(q);
    }
  }
}

bool designsextent3d(zdoc_tag* doc, float box[6]) {
  initbox3d(box);
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return false;
  bool allhidden = true;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (!d->invisible) allhidden = false;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->invisible && !allhidden) continue;
    designpoints3d(doc, d, [&](const float p[3]) { extendbox3d(at(p), box); });
  }
  return box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5];
}

float scenediagonaldistance(zdoc_tag* doc) {
  float b[6];
  if (!designsextent3d(doc, b)) return 0.0f;
  const double dx = b[3] - b[0], dy = b[4] - b[1], dz = b[5] - b[2];
  return static_cast<float>(1.4 * std::sqrt(dx * dx + dy * dy + dz * dz));
}

zbufferlayout bufferlayout(int64_t n, bool textured) {
  zbufferlayout l;
  l.normals = n * 12;
  l.bytes = n * 24;
  if (textured) {
    l.texcoords = n * 24;
    l.bytes = n * 32;
  }
  return l;
}

void buildcartonarrays(zdoc_tag* doc, zfolddesign* design, bool textured, zcartonarrays* out,
                       const zrenderrecord* record) {
  *out = zcartonarrays{};
  int32_t nextpoint = 0;
  // The face's vertex each node point and group gave last.
  std::vector<int64_t> lastof;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    // The face's first 2D point among the design's faces, as the print
    // images number them.
    const int32_t firstpoint = nextpoint;
    if (f->mesh != nullptr && f->mesh->points != nullptr) nextpoint += f->mesh->npoints;
    zfacenode* node = facenode(doc, design, f);
    if (node == nullptr) continue;
    const zmatrix3d t = faceplacement(design, f);
    bool placed = true;
    for (float v : t.m) placed = placed && usable(v);
    if (!placed) continue;
    const zfacemesh* mesh = node->mesh;
    const float* e = mesh->extent;
    const float w = e[1] - e[0], h = e[3] - e[2];
    const size_t nv = mesh->nvertices;
    lastof.assign(3 * nv, -1);
    faceparts(node, [&](int part, int group, zpt3 n, int a, int b, int c) {
      const zpt3 wn = vec3::rotateonly(n, t);
      const float nn[3] = {wn.x, wn.y, wn.z};
      float q[3];
      toglframe(nn, q);
      for (int v : {a, b, c}) {
        const float* lp = node->positions + 3 * v;
        const zpt3 p = xformpt3d(at(lp), t);
        const float wp[3] = {p.x, p.y, p.z};
        float r[3];
        toglframe(wp, r);
        const int64_t at = out->vertexcount();
        out->groups[group].push_back(static_cast<uint32_t>(at));
        out->positions.insert(out->positions.end(), r, r + 3);
        out->normals.insert(out->normals.end(), q, q + 3);
        int64_t twin = at;
        const size_t slot = static_cast<size_t>(group) * nv + static_cast<size_t>(v);
        if (v >= 0 && static_cast<size_t>(v) < nv && group >= 0 && group < 3) {
          const int64_t last = lastof[slot];
          if (last >= 0 && std::memcmp(&out->positions[3 * last], r, sizeof r) == 0 &&
              std::memcmp(&out->normals[3 * last], q, sizeof q) == 0)
            twin = last;
          else
            lastof[slot] = at;
        }
        if (textured) {
          // Across the board the picture runs from the outside's right edge
          // (s 0) to the inside (s 1); on the sides it is the flat face.
          float s = w > 0 ? (group == 1 ? (lp[0] - e[0]) / w : (e[1] - lp[0]) / w) : 0.0f;
          float tt = h > 0 ? (lp[1] - e[2]) / h : 0.0f;
          // A surface with a print picture takes its point's pair in it.
          if (record != nullptr && group < 2 && mesh->points != nullptr && mesh->npoints > 0) {
            const int p = v % mesh->npoints;
            float ps = 0, pt = 0;
            if (recordtexcoord(record, group, firstpoint + p, mesh->points[2 * p], mesh->points[2 * p + 1], &ps, &pt))
              s = ps, tt = pt;
          }
          // A wall with a board-edge picture takes its pair in it.
          float ws = 0, wt = 0;
          if (record != nullptr && group == 2 && record->edgeimage != nullptr &&
              walltexcoord(design, mesh, part, v, &ws, &wt))
            s = ws, tt = wt;
          out->texcoords.push_back(s);
          out->texcoords.push_back(tt);
          if (twin != at && (std::memcmp(&out->texcoords[2 * twin], &s, sizeof s) != 0 ||
                             std::memcmp(&out->texcoords[2 * twin + 1], &tt, sizeof tt) != 0)) {
            twin = at;
            lastof[slot] = at;
          }
        }
        out->twin.push_back(static_cast<uint32_t>(twin));
      }
    });
  }
}

bool fitsonetexture(int faces, int level, float unitsperpixel, float largerside, int devicemax) {
  if (faces <= 1 || level <= 1) return true;
  int cap = level < 3 ? 2048 : 4096;
  if (devicemax > 0 && devicemax < cap) cap = devicemax;
  return unitsperpixel > 0.8f * largerside / static_cast<float>(cap);
}

bool boardpicturefits(int width, int height, int devicemax) {
  const int limit = devicemax * 5 / 3;
  return width < limit && height < limit;
}

bool fitsonetexture(zdoc_tag* doc, zfolddesign* design) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  int faces = 0;
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    ++faces;
    if (f->outlineitems != nullptr) itemlistextent(f->outlineitems, &e);
  }
  if (faces <= 1) return true;
  // The outside board picture laid over the whole design is that texture
  // already, unless it is too big for the device.
  if (const zrenderrecord* r = masterof(design)->renderrecord; r != nullptr && r->flatpictures[0] != nullptr) {
    const auto* flat = static_cast<const zimageitem*>(r->flatpictures[0]);
    return boardpicturefits(flat->width, flat->height, renderstate().caps.maxtexsize);
  }
  const int level = s != nullptr ? s->texturelevel : 0;
  if (fitsonetexture(faces, level, 0.0f, 0.0f, 0)) return true;
  // The side's print is looked at once for each look of its pictures.
  struct zfit {
    const void* images[2];
    int level;
    bool fits;
  };
  static std::map<const zfolddesign*, zfit> known;
  const zrenderrecord* record = masterof(design)->renderrecord;
  const void* images[2] = {record != nullptr ? record->images[0] : nullptr,
                           record != nullptr ? record->images[1] : nullptr};
  const auto it = known.find(design);
  if (it != known.end() && it->second.level == level && it->second.images[0] == images[0] &&
      it->second.images[1] == images[1])
    return it->second.fits;
  zprintlayout layout;
  const int cls = classifyprint(doc, design, 0, &layout);
  const float larger = e.xmin <= e.xmax ? std::max(e.xmax - e.xmin, e.ymax - e.ymin) : 0.0f;
  const bool fits = cls == kPrintNone || fitsonetexture(faces, level, layout.unitsperpixel, larger,
                                                        renderstate().caps.maxtexsize);
  known[design] = {{images[0], images[1]}, level, fits};
  return fits;
}

namespace {

std::map<const zfolddesign*, bool>& vertexbufferway() {
  static std::map<const zfolddesign*, bool> m;
  return m;
}

}  // namespace

namespace {

bool highlightedface(const zfoldface* f) {
  return f->curnode != nullptr && !f->curnode->inpool && f->curnode->highlight != 0;
}

// The choice with the design's faces looked at for highlights already
// (highlighted 0 or 1), or not yet (-1).
bool choosesvertexbuffers(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, int kind, int highlighted) {
  const z3dstate* s = doc->foldmodel;
  // Buffers hold a whole design in one opaque look.
  if (camera->transparency != 0 || s->edgepass != 0 || d->invisible != 0 || !(designalpha(d) > 0.999f)) return false;
  if (highlighted > 0) return false;
  if (highlighted < 0)
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
      if (highlightedface(f)) return false;
  for (const auto& b : s->bendselection)
    if (b.design == d) return false;
  if (textureddrawing(s, kind) && s->texturelevel >= 2) return fitsonetexture(doc, d);
  return true;
}

}  // namespace

bool choosesvertexbuffers(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, int kind) {
  return choosesvertexbuffers(doc, camera, d, kind, -1);
}

void choosevertexbuffers(zdoc_tag* doc, const z3dcamera* camera, int kind) {
  std::map<const zfolddesign*, bool>& way = vertexbufferway();
  way.clear();
  if (doc == nullptr || doc->foldmodel == nullptr || camera == nullptr) return;
  const bool textured = textureddrawing(doc->foldmodel, kind);
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->model > 0 || d->facelist == nullptr) continue;
    // A face whose display claims primitives without the point numbers
    // they index cannot be drawn right: the frame is given up.
    // The same walk notes whether any face is highlighted.
    int highlighted = 0;
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      const zfacenode* n = f->curnode;
      if (n == nullptr || n->inpool) continue;
      if (n->highlight != 0) highlighted = 1;
      if (n->mesh == nullptr) continue;
      const zfacemesh* m = n->mesh;
      limitcheck(!(m->nprimitives > 0 && (m->indices == nullptr || m->nindices <= 0)), "ptnumbers");
    }
    if (d->gluegroup != nullptr && drawnasgluebody(doc, d, kind)) continue;
    bool use = choosesvertexbuffers(doc, camera, d, kind, highlighted);
    // Views that draw face by face build no buffers; a design whose faces
    // give no points to buffer is drawn from its face lists.
    if (use && kind != 1 && kind != 4 && !cartonbuffer(doc, d, textured)->built()) use = false;
    way[d] = use;
  }
}

bool usevertexbuffers(const zfolddesign* design) {
  const auto& m = vertexbufferway();
  const auto it = m.find(design);
  return it != m.end() && it->second;
}

void sortdrawentries(std::vector<zdrawentry>* entries, const zfolddesign* sectiondesign) {
  auto seethrough = [sectiondesign](const zdrawentry& e) {
    return e.alpha < 1.0f || (sectiondesign != nullptr && e.design == sectiondesign);
  };
  std::stable_sort(entries->begin(), entries->end(), [&](const zdrawentry& a, const zdrawentry& b) {
    const bool ta = seethrough(a), tb = seethrough(b);
    if (ta != tb) return !ta;
    if (ta) return a.depth > b.depth;
    return false;
  });
}

bool shownbycopies(const z3dstate* s, const zfolddesign* master) {
  if (s == nullptr || master == nullptr || (master->masterp != nullptr && master->masterp != master)) return false;
  for (const zfolddesign* e = s->designlist; e != nullptr; e = e->next)
    if (e != master && e->masterp == master && e->invisible == 0) return true;
  return false;
}

void filldrawentries(zdoc_tag* doc, const z3dcamera* camera, int kind, int hiddenshown,
                     std::vector<zdrawentry>* entries, float* nearest) {
  entries->clear();
  *nearest = 1e10f;
  const z3dstate* s = doc->foldmodel;
  if (s == nullptr) return;
  // Only a window shows a drag; images and edge pictures are of the scene
  // as it stands.
  const bool preview = renderstate().windowframe != 0 && s->edgepass == 0;
  zmatrix3d move = kIdentity3d;
  const bool displaced = preview && dragmovematrix(doc, &move);
  // A hidden-line window shows the traced visible edges on its background;
  // of the designs only those being dragged are drawn (as lines). Images
  // have no traced edges to show, so they keep the white faces under the
  // edges they draw themselves.
  const bool edgesonly = kind == 4 && s->edgepass == 0 && renderstate().windowframe != 0;
  auto adddesign = [&](zfolddesign* d, const zmatrix3d* drag, int16_t copy) {
    if (edgesonly && d->moving == 0) return;
    const bool glued = drawnasgluebody(doc, d, kind);
    if (d->invisible && !hiddenshown && !glued) return;
    // A hidden master stands for its copies only while none of them shows.
    if (d->invisible && !glued && shownbycopies(s, d)) return;
    if (d->facelist == nullptr && d->model <= 0) return;
    float alpha = designalpha(d);
    // While a base face is chosen, or the view is see-through, a window
    // shows every design at half its opacity; a placed model is see-through
    // in a see-through view's images too.
    if ((renderstate().windowframe || d->model > 0) && camera->transparency != 0) alpha *= 0.5f;
    else if (renderstate().windowframe && s->basefacedesign != nullptr) alpha *= 0.5f;
    // A glued body is drawn whole by its leading design, each face with
    // its own opacity: the entry carries only the view's share of it, and
    // the body is drawn while any of its designs is shown.
    if (glued) {
      const zgluegroup* g = d->gluegroup;
      if (g->designs.front() != d) return;
      const float dalpha = designalpha(d);
      zpt3 c{g->centre[0], g->centre[1], g->centre[2]};
      if (drag != nullptr) c = xformpt3d(c, *drag);
      const float w[3] = {c.x, c.y, c.z};
      float v[3];
      worldtoview3d(camera, w, v);
      zdrawentry e;
      e.design = d;
      e.depth = v[1] + g->radius;
      e.alpha = dalpha > 0.0f ? std::fmin(1.0f, alpha / dalpha) : 1.0f;
      e.ghosts = hiddenshown != 0;
      e.copy = copy;
      if (drag != nullptr) {
        e.dragged = true;
        e.drag = *drag;
      }
      entries->push_back(e);
      *nearest = std::fmin(*nearest, v[1] - g->radius);
      return;
    }
    // A hidden design shown anyway is a faint grey ghost.
    if (d->invisible) alpha = 0.1f;
    // Whole from its buffers only as the frame's choice stands and only in
    // the design's own opacity.
    const bool perface = kind == 1 || kind == 4 || alpha < 1.0f || !usevertexbuffers(d) || !hascartonbuffer(d);
    auto add = [&](zfoldface* face) {
      float box[6];
      initbox3d(box);
      bool any = false;
      auto take = [&](const float p[3]) {
        const zpt3 q = drag != nullptr ? xformpt3d(at(p), *drag) : at(p);
        if (!usable(q.x) || !usable(q.y) || !usable(q.z)) return;
        extendbox3d(q, box);
        any = true;
      };
      if (face == nullptr && drag == nullptr && d->model <= 0) {
        // The extent of a design drawn whole from its buffers stays while
        // its pose does: no walk of its points each frame.
        zcartonbuffer& b = cartonbuffers()[d];
        if (!keptpose(d, &b.extentpose)) {
          initbox3d(b.extent);
          b.extentany = false;
          designpoints3d(doc, d, [&](const float p[3]) {
            if (!usable(p[0]) || !usable(p[1]) || !usable(p[2])) return;
            extendbox3d(at(p), b.extent);
            b.extentany = true;
          });
        }
        std::copy(b.extent, b.extent + 6, box);
        any = b.extentany;
      } else if (face == nullptr) {
        designpoints3d(doc, d, take);
      } else if (zfacenode* n = facenode(doc, d, face)) {
        const zmatrix3d t = faceplacement(d, face);
        for (int k = 0; k < n->mesh->nvertices; ++k) {
          const zpt3 p = xformpt3d(at(n->positions + 3 * k), t);
          if (!usable(p.x) || !usable(p.y) || !usable(p.z)) continue;
          const float q[3] = {p.x, p.y, p.z};
          take(q);
        }
      }
      if (!any) return;
      const float c[3] = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
      const float r = 0.5f * std::sqrt((box[3] - box[0]) * (box[3] - box[0]) + (box[4] - box[1]) * (box[4] - box[1]) +
                                       (box[5] - box[2]) * (box[5] - box[2]));
      float v[3];
      worldtoview3d(camera, c, v);
      zdrawentry e;
      e.design = d;
      e.face = face;
      e.depth = v[1] + r;
      e.alpha = alpha;
      e.copy = copy;
      if (drag != nullptr) {
        e.dragged = true;
        e.drag = *drag;
      }
      entries->push_back(e);
      *nearest = std::fmin(*nearest, v[1] - r);
    };
    if (perface && d->facelist != nullptr) {
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) add(f);
    } else {
      add(nullptr);
    }
  };
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    adddesign(d, displaced && d->moving != 0 ? &move : nullptr, 0);
  // A copy drag leaves the designs standing and shows each copy.
  const int copies = preview ? dragcopycount(doc) : 0;
  for (int n = 1; n <= copies; ++n) {
    zmatrix3d place = kIdentity3d;
    if (!dragcopymatrix(doc, n, &place)) break;
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
      if (d->moving != 0) adddesign(d, &place, static_cast<int16_t>(n));
  }
}

void setColor(const zfoldmaterial& c, float alpha) {
  glDisable(GL_COLOR_MATERIAL);
  float v[4];
  glcolour4(c.ambient, 1.0f, v);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, v);
  glcolour4(c.diffuse, alpha, v);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, v);
  glcolour4(c.specular, 1.0f, v);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, v);
  glcolour4(c.emission, 1.0f, v);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, v);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::fmin(128.0f, c.specularpercent * 1.28f));
  glColor3f(1, 1, 1);
}

void resetlights(zdoc_tag* doc, const z3dcamera* camera) {
  (void)camera;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const int count = s != nullptr ? std::min(s->lightcount, 8) : 0;
  for (int i = 0; i < 8; ++i) {
    const GLenum light = GL_LIGHT0 + i;
    if (i >= count) {
      glDisable(light);
      continue;
    }
    // Lights are fixed to the view: azimuth turns them about the up axis,
    // elevation raises them; w 0 makes them directional. The stored
    // azimuth runs the other way round from the one shown, so the light
    // comes from where its marker on the light sphere sits.
    const double a = s->lightazimuth[i], e = s->lightelevation[i];
    const float dir[4] = {static_cast<float>(-std::sin(a) * std::cos(e)), static_cast<float>(std::sin(e)),
                          static_cast<float>(std::cos(a) * std::cos(e)), 0.0f};
    float c[4];
    glcolour4(s->lightcolour[i], 1.0f, c);
    glLightfv(light, GL_POSITION, dir);
    glLightfv(light, GL_DIFFUSE, c);
    glLightfv(light, GL_SPECULAR, c);
    const float none[4] = {0, 0, 0, 1};
    glLightfv(light, GL_AMBIENT, none);
    glEnable(light);
  }
  const int mode = s != nullptr ? s->viewmode : 0;
  float amb[4];
  glcolour4(mode == 4 ? 0xFFFFFFu : mode >= 3 ? 0x969696u : (s != nullptr ? s->ambientcolour : 0xC8C8C8u), 1.0f,
            amb);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
}

void twolightpass(zdoc_tag* doc, const z3dcamera* camera) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr) {
    resetlights(doc, camera);
    return;
  }
  struct zlightblock {
    int32_t count;
    float azimuth[kMaxLights], elevation[kMaxLights];
    uint32_t colour[kMaxLights], ambient;
  };
  zlightblock kept{s->lightcount, {}, {}, {}, s->ambientcolour};
  std::copy(std::begin(s->lightazimuth), std::end(s->lightazimuth), kept.azimuth);
  std::copy(std::begin(s->lightelevation), std::end(s->lightelevation), kept.elevation);
  std::copy(std::begin(s->lightcolour), std::end(s->lightcolour), kept.colour);
  constexpr float kSpread = 0.6981316f, kRaise = 0.20943949f;
  s->lightcount = 2;
  s->lightazimuth[0] = camera->azimuth - kSpread;
  s->lightazimuth[1] = camera->azimuth + kSpread;
  s->lightelevation[0] = s->lightelevation[1] = camera->elevation + kRaise;
  s->lightcolour[0] = s->lightcolour[1] = 0xF0F0F0u;
  s->ambientcolour = 0xFFFFFFu;
  resetlights(doc, camera);
  s->lightcount = kept.count;
  std::copy(std::begin(kept.azimuth), std::end(kept.azimuth), s->lightazimuth);
  std::copy(std::begin(kept.elevation), std::end(kept.elevation), s->lightelevation);
  std::copy(std::begin(kept.colour), std::end(kept.colour), s->lightcolour);
  s->ambientcolour = kept.ambient;
}

void loadmodelmatrix(const z3dcamera* camera, const float* placement) {
  zmatrix3d p = kIdentity3d;
  if (placement != nullptr) std::copy(placement, placement + 12, p.m);
  float m[16];
  glmatrix(camera, p, m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
}

void Set3DRenderStates(zdoc_tag* doc, const z3dcamera* camera, int fullwidth, int fullheight, int tilewidth,
                       int tileheight, const float fr[4], float nearplane, float farplane) {
  glViewport(0, 0, tilewidth, tileheight);
  glDisable(GL_SCISSOR_TEST);
  float bg[4];
  glcolour4(camera->background, 1.0f, bg);
  glClearColor(bg[0], bg[1], bg[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double aspect = fullheight > 0 ? static_cast<double>(fullwidth) / fullheight : 1.0;
  const double t = std::tan(camera->viewangle / 2.0);
  const double top = camera->perspective ? nearplane * t : camera->distance * t;
  const double right = top * aspect;
  const double l = -right + 2 * right * fr[0], r = -right + 2 * right * fr[1];
  const double b = -top + 2 * top * fr[2], tp = -top + 2 * top * fr[3];
  if (camera->perspective) {
    glFrustum(l, r, b, tp, nearplane, farplane);
  } else {
    // A parallel view needs no plane in front of the eye: whatever lies
    // between it and the scene's near plane (a small design close by while
    // a far one pushes the planes out) stays in the picture.
    glOrtho(l, r, b, tp, 0.0, farplane);
  }
  // The background picture lies behind everything; an edge pass sees only
  // the designs, and a picture made with printed graphics off shows no
  // background either (a window still does).
  const z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  const bool background = st != nullptr && st->backgroundflag != 0 && st->edgepass == 0 &&
                          (renderstate().windowframe != 0 || st->graphflag != 0);
  if (background && !drawbackgroundimage(doc, fullwidth, fullheight, false, fr, 2))
    drawbackgroundpixels(doc, fullwidth, fullheight, tilewidth, tileheight, camera->background, fr);
  resetlights(doc, camera);
  checkglerror("Set3DRenderStates::Below resetlights");
}

uint32_t designdrawcolour(const zfolddesign* d, int side) {
  if (d->selected) return kHighlightColour;
  if (d->invisible) return kHiddenColour;
  return drawncolour(side == 1 ? d->inside.diffuse : d->outside.diffuse);
}

void draw3ddesigns(zdoc_tag* doc, const z3dcamera* camera, const std::vector<zdrawentry>& entries, int kind,
                   zview_tag* view, int tile) {
  const bool edgepass = kind == 4 && doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->edgepass != 0;
  const bool textured = doc != nullptr && textureddrawing(doc->foldmodel, kind);
  // The first tile of an edge picture finds the edge chains; the others
  // draw what it stored, the designs only hiding what lies behind them.
  const bool edgelines = edgepass && doc->foldmodel->edgepass != 2;
  const bool findchains = edgelines && tile == 0;
  if (!droppedfacetextures().empty()) deletedroppedfacetextures(true);
  // Glued mechanisms are settled before their faces are drawn.
  if (doc != nullptr && doc->foldmodel != nullptr) mechanismglue(doc);
  gdrawkind = kind;
  if (edgepass) edgepassbegintile(tile, camera);
  if (edgelines && tile > 0) drawpathedges(camera);
  for (const zdrawentry& e : entries) {
    const bool hiddenshown = e.design->invisible != 0;
    const zmatrix3d* drag = e.dragged ? &e.drag : nullptr;
    gfrontface = dragmirrors(drag) ? GL_CW : GL_CCW;
    // In view mode 4 a window shows the designs being dragged as lines
    // over the edge picture; the others stay solid.
    const bool moving = kind == 4 && !edgepass && renderstate().windowframe && e.design->moving != 0;
    const bool lines = (kind == 1 && !edgepass) || moving;
    if (e.alpha < 1.0f) glDepthMask(GL_FALSE);
    if (e.face == nullptr && e.design->gluegroup != nullptr && drawnasgluebody(doc, e.design, kind)) {
      drawgluebody(doc, camera, e.design, e.alpha, e.ghosts, drag, textured);
    } else if (e.face == nullptr && e.design->model > 0 && lines) {
      drawWireFrameSolid(doc, camera, e.design, e.design->selected != 0 || moving, hiddenshown, drag);
    } else if (e.face == nullptr && e.design->model > 0) {
      drawsolid(doc, camera, e.design, e.alpha, hiddenshown, edgepass, drag, textured);
      if (findchains) drawedgepasssolid(doc, camera, e.design, edgepasswire() == 1 ? 1 : kind);
    } else if (edgepass && e.face != nullptr && !edgelines) {
      drawfaceidentity(doc, camera, e.design, e.face, drag);
    } else if (edgepass && e.face != nullptr) {
      drawface(doc, camera, e.design, e.face, 1.0f, false, false, true);
      if (findchains) drawedgepassface(doc, camera, e.design, e.face);
    } else if (lines && view != nullptr && e.face != nullptr && e.face->outlineitems != nullptr) {
      // A face with an outline shows it and its folds; others (models
      // without one) their mesh edges.
      const zfacenode* node = facenode(doc, e.design, e.face);
      const bool highlight = e.design->selected != 0 || moving || (node != nullptr && node->highlight != 0);
      drawWireFrameFace(doc, view, camera, e.design, e.face, highlight, hiddenshown, drag);
    } else if (e.face == nullptr) {
      drawcarton(doc, camera, e.design, e.alpha, hiddenshown, textured, drag);
    } else if (lines || !drawmarkedface(doc, camera, e.design, e.face, kind, drag)) {
      drawface(doc, camera, e.design, e.face, e.alpha, hiddenshown, lines, false, textured, drag);
    }
    if (e.alpha < 1.0f) glDepthMask(GL_TRUE);
  }
  gdrawkind = 0;
  gfrontface = GL_CCW;
  glFrontFace(GL_CCW);
  // What is drawn after the designs sets no texture pairs.
  enableGLtextCoordArray(false);
  checkglerror("draw3ddesigns::Below the designs");
}

void releasecartonbuffers(bool live) {
  vertexbufferway().clear();
  releaserecordnames(live);
  releasecolourpictures(live);
  for (auto& [node, b] : markbuffers()) deletemarkbuffer(&b, live);
  markbuffers().clear();
  for (auto& [design, b] : cartonbuffers()) deletebuffer(&b, live);
  cartonbuffers().clear();
  releaseallstripbuffers(live);
  for (auto& [node, l] : facelistmap()) dropfacelists(&l, live);
  facelistmap().clear();
  forgetfacetextures(live);
}

void releaseimagetexture(const zimageitem* image) {
  if (image == nullptr) return;
  auto& m = facetexturemap();
  const auto it = m.find(image);
  if (it == m.end()) return;
  ztexture* t = it->second.texture;
  m.erase(it);
  if (t == nullptr) return;
  if (renderstate().drawing != 0 && makeglcurrent()) deletetexture(&t);
  else droppedfacetextures().push_back(t);
}

void releasefaceimagetextures(const zfoldface* face) {
  if (face == nullptr) return;
  for (const zimageitem* im : face->printimages) releaseimagetexture(im);
}

int facetexturesheld() {
  return static_cast<int>(facetexturemap().size() + droppedfacetextures().size());
}

void releasefacelists(const zfolddesign* design) {
  const bool live = renderstate().context != nullptr && makeglcurrent();
  auto& marks = markbuffers();
  for (auto it = marks.begin(); it != marks.end();) {
    if (it->second.design != design) {
      ++it;
      continue;
    }
    deletemarkbuffer(&it->second, live);
    it = marks.erase(it);
  }
  auto& m = facelistmap();
  for (auto it = m.begin(); it != m.end();) {
    if (it->second.design != design) {
      ++it;
      continue;
    }
    dropfacelists(&it->second, live);
    it = m.erase(it);
  }
}

void releasefacedisplaylist(zfacenode* node, int flag) {
  if (node == nullptr) return;
  const bool live = renderstate().context != nullptr && makeglcurrent();
  auto& m = facelistmap();
  const auto it = m.find(node);
  if (it != m.end()) {
    dropfacelists(&it->second, live);
    m.erase(it);
  }
  if (const auto mark = markbuffers().find(node); mark != markbuffers().end()) {
    deletemarkbuffer(&mark->second, live);
    markbuffers().erase(mark);
  }
  if (flag != 0) return;
  for (uint32_t& name : node->buffers) {
    if (live && name != 0) glDeleteBuffers(1, &name);
    name = 0;
  }
}

void releasefacenodes(const zfolddesign* design, zdoc_tag* doc) {
  // A placed model's display data are its material groups.
  if (design != nullptr && design->model > 0) {
    freevertexbuffers(designsolid(doc != nullptr ? doc : getcurdoc(), design));
    return;
  }
  releasefacelists(design);
  const bool live = renderstate().context != nullptr && makeglcurrent();
  releasestripbuffers(design, live);
  auto& m = cartonbuffers();
  auto it = m.find(design);
  if (it == m.end()) return;
  deletebuffer(&it->second, live);
  m.erase(it);
}

bool textureddrawing(const z3dstate* s, int viewmode) {
  return s != nullptr && s->graphflag != 0 && s->shadowmode >= 0 && s->edgepass == 0 && viewmode != 4;
}

int facesfromrecords(const zfolddesign* design) {
  int n = 0;
  for (const auto& [node, l] : facelistmap()) n += l.design == design && l.records ? 1 : 0;
  return n;
}

bool cartonfromrecords(const zfolddesign* design) {
  const auto& m = cartonbuffers();
  const auto it = m.find(design);
  return it != m.end() && it->second.records && it->second.built();
}

bool hascartonbuffer(const zfolddesign* design) {
  const auto& m = cartonbuffers();
  const auto it = m.find(design);
  return it != m.end() && it->second.built();
}

void freedesigngraphics(zdoc_tag* doc, const zfolddesign* design) {
  if (design != nullptr && design->model > 0) return;
  // Its buffers are gone: until a frame chooses again it is drawn face by
  // face.
  vertexbufferway().erase(design);
  releasefacenodes(design, doc);
  if (design == nullptr) return;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) releasefaceimagetextures(f);
  // The master's pictures of both sides go too: the next frame draws them
  // from the design as it stands.
  if (design->masterp == nullptr || design->masterp == design) releaserecordsides(const_cast<zfolddesign*>(design));
}

void freedocumentgraphics(zdoc_tag* doc) {
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  if (st == nullptr) return;
  for (const zfolddesign* d = st->designlist; d != nullptr; d = d->next) freedesigngraphics(doc, d);
  // Placed models keep their groups; only the groups' textures go, made
  // again by the next frame.
  for (z3dmodel& m : st->scene.models)
    if (zsolidbuffers* b = solidbuffers(&m))
      for (zsolidgroup& g : b->groups) {
        deletetexture(&g.texture);
        g.image = nullptr;
      }
  // The floor shadow was cast by what was just let go.
  clearshadow(doc);
  // The shared point groups name the faces' vertices: the next placement
  // builds them again over what the faces show then.
  freedocsharedgroups(doc);
}

void edgebandt(int kind, float height, float caliper, float t[2]) {
  if (kind == 2) {
    t[0] = 1.0f;
    t[1] = 0.0f;
    return;
  }
  float r = caliper - height;
  if (r < 0.3f) r = 0.1f * caliper < 0.3f ? 0.1f * caliper : 0.3f;
  r = caliper != 0.0f ? r / caliper : 0.0f;
  if (kind == 3) {
    t[0] = r;
    t[1] = 1.0f;
  } else {
    t[0] = 1.0f - r;
    t[1] = 0.0f;
  }
}

uint32_t lightenambient(uint32_t diffuse) {
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) out |= ((((diffuse >> (8 * k)) & 0xFF) + 255) / 2) << (8 * k);
  return out;
}

float compilecaliper(float caliper, float viewscale) {
  if (viewscale > 0.0f && caliper * viewscale < 2.1f) return 2.1f / viewscale;
  return caliper;
}

zcaliperwidening::~zcaliperwidening() {
  if (design != nullptr) design->reals3[1] = caliper;
}

namespace {

// The design last drawn with a widened caliper (compared, never followed
// before it is found in a design list).
const zfolddesign* gwidened = nullptr;

zfolddesign* listed(z3dstate* s, const zfolddesign* d) {
  for (zfolddesign* e = s->designlist; e != nullptr; e = e->next)
    if (e == d) return e;
  return nullptr;
}

// Faces are made with the thickness of the caliper they met: those made
// for another are made again.
void matchfacethickness(zdoc_tag* doc, zfolddesign* d, float caliper) {
  const float thickness = doc->foldmodel->thickflag != 0 && caliper > 0.1f ? caliper : 0.0f;
  bool stale = false;
  for (const zfoldface* f = d->facelist; f != nullptr && !stale; f = f->next)
    stale = f->curnode != nullptr && !f->curnode->inpool && std::fabs(f->curnode->thickness - thickness) >= 0.005f;
  if (stale) releasedesignfaces(doc, d);
}

}  // namespace

void widensectioncaliper(zdoc_tag* doc, z3dcamera* camera, zcaliperwidening* w) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr || w->design != nullptr) return;
  zfolddesign* d = s->csecdesign != nullptr ? listed(s, s->csecdesign) : nullptr;
  // A design no longer the section's gets its own board back.
  if (gwidened != nullptr && gwidened != d) {
    if (zfolddesign* old = listed(s, gwidened)) {
      matchfacethickness(doc, old, old->reals3[1]);
      gwidened = nullptr;
    }
  }
  if (d == nullptr) return;
  const float caliper = d->reals3[1];
  const float wide = compilecaliper(caliper, view3dpixelscale(doc, camera));
  if (!std::isfinite(wide)) return;
  matchfacethickness(doc, d, wide);
  if (wide == caliper) {
    if (gwidened == d) gwidened = nullptr;
    return;
  }
  gwidened = d;
  w->design = d;
  w->caliper = caliper;
  d->reals3[1] = wide;
}

int64_t cartonbuffersbuilt() { return gbuffersbuilt; }
int64_t facelistsbuilt() { return glistsbuilt; }
int64_t facetexturesmade() { return gfacetexturesmade; }
int64_t markedfacebuffersbuilt() { return gmarkbuffersbuilt; }
int64_t placeholdertexturesmade() { return gplaceholdersmade; }
int64_t colourpicturesmade() { return gcolourpictures; }
