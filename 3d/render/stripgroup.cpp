/*
 * Turns a design's edge profile into world-space triangles and draws them from GL buffers cached
 * per design. drawstripgroup finds the design in a static map, compares a hash of its pose with
 * the stored one, and on a difference has stripgrouparrays compute the vertices again and uploads
 * them. The map holds GL names, so an entry is released while its context is current, or dropped
 * with live false once the context is gone.
 */
#include "3d/render/stripgroup.h"

// Has to come before the GL headers, which declare glGenBuffers and the other buffer calls only
// when it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/recordgraphics.h"
#include "3d/render/renderstate.h"
#include "core/fold/boardedges.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/rangefault.h"
#include "core/fold/renderrecord.h"
#include "core/model/doc.h"

namespace {

// A vbo of 0 means nothing is uploaded, whatever the stamp says.
struct zstripbuffer {
  uint64_t stamp = 0;
  GLuint vbo = 0, ibo = 0;
  int64_t nvertices = 0, nindices = 0;
};

std::map<const zfolddesign*, zstripbuffer>& stripbuffers() {
  static std::map<const zfolddesign*, zstripbuffer> m;
  return m;
}

int64_t gbuilt = 0;

zfolddesign* masterof(zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

// What the strip vertices follow: the design's placement, its faces' poses
// and the record whose triangles they are drawn with.
uint64_t stripstamp(const zfolddesign* d, const zrenderrecord* r) {
  // Bytes are xored in one at a time and the product wraps at 64 bits, so the order of the mix
  // calls counts. The record and its further array enter as addresses, the matrices as raw bytes,
  // so even 0.0 turning into -0.0 leads to a rebuild.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(&r, sizeof r);
  mix(&r->further, sizeof r->further);
  mix(d->transform.m, sizeof d->transform.m);
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    mix(f->facetransform.m, sizeof f->facetransform.m);
    mix(&f->curnode, sizeof f->curnode);
  }
  return h;
}

// With live false the names are zeroed without a GL call, which still marks the entry as empty.
void deletestrip(zstripbuffer* b, bool live) {
  if (live) {
    if (b->vbo != 0) glDeleteBuffers(1, &b->vbo);
    if (b->ibo != 0) glDeleteBuffers(1, &b->ibo);
  }
  b->vbo = b->ibo = 0;
}

bool finite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

}  // namespace

// On a false return all three vectors are empty. Indices come from the record while vertices are
// computed from the design's pose, so the two vertex counts must agree before an index means
// anything.
bool stripgrouparrays(zdoc_tag* doc, zfolddesign* design, std::vector<float>* positions, std::vector<float>* normals,
                      std::vector<uint32_t>* triangles) {
  positions->clear();
  normals->clear();
  triangles->clear();
  if (design == nullptr || design->facelist == nullptr) return false;
  zfolddesign* master = masterof(design);
  if (master->edgeprofile == nullptr || design->edgeprofile == nullptr) return false;
  zrenderrecord* r = drawingrecord(doc, design);
  if (r == nullptr || r->nfurther < 1 || r->further == nullptr || r->further[0].triangles == nullptr) return false;
  const zprofilebuffers& b = r->further[0];
  if (b.nvertices <= 0 || b.ntriangles <= 0) return false;
  // The profile of the design's own pose, in the frame of its base face.
  zcarton pose{};
  pose.record = r;
  try {
    // The arrays filled here are this function's to free: in the handler on a throw, after the
    // vertex loop otherwise.
    cartonprofiles(design, &pose);
  } catch (...) {
    std::free(pose.profilepositions);
    std::free(pose.profilenormals);
    return false;
  }
  const int32_t n = pose.nprofile;
  bool ok = pose.profilepositions != nullptr && pose.profilenormals != nullptr && n == b.nvertices;
  // The base face's pose applies first and the design's placement second.
  const zmatrix3d toworld =
      design->basefacep != nullptr ? followedby(design->basefacep->facetransform, design->transform) : design->transform;
  for (int32_t v = 0; ok && v < n; ++v) {
    const float* p = pose.profilepositions + 3 * v;
    const float* q = pose.profilenormals + 3 * v;
    const zpt3 w = xformpt3d({p[0], p[1], p[2]}, toworld);
    const zpt3 m = vec3::rotateonly({q[0], q[1], q[2]}, toworld);
    const float wp[3] = {w.x, w.y, w.z}, wn[3] = {m.x, m.y, m.z};
    // Finiteness is tested separately because a NaN sum would not compare greater than the limit.
    if (!finite3(wp) || !finite3(wn) || std::fabs(w.x) + std::fabs(w.y) + std::fabs(w.z) > 1e20f) {
      ok = false;
      break;
    }
    float g[3];
    toglframe(wp, g);
    positions->insert(positions->end(), g, g + 3);
    toglframe(wn, g);
    normals->insert(normals->end(), g, g + 3);
  }
  std::free(pose.profilepositions);
  std::free(pose.profilenormals);
  for (int32_t t = 0; ok && t < b.ntriangles; ++t)
    for (int k = 0; k < 3; ++k) {
      // An index outside 0 to n-1 rejects the whole group; the break leaves the inner loop and ok
      // ends the outer one.
      const int32_t i = b.triangles[3 * t + k];
      if (i < 0 || i >= n) {
        ok = false;
        break;
      }
      triangles->push_back(static_cast<uint32_t>(i));
    }
  if (!ok) {
    positions->clear();
    normals->clear();
    triangles->clear();
  }
  return ok;
}

void drawstripgroup(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, const zmatrix3d* drag) {
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->edgepass != 0 || design == nullptr) return;
  if (masterof(design)->edgeprofile == nullptr || design->edgeprofile == nullptr) return;
  zrenderrecord* r = drawingrecord(doc, design);
  if (r == nullptr) return;
  // Adds an empty entry for a design not seen before; the reference holds because map nodes do not
  // move.
  zstripbuffer& b = stripbuffers()[design];
  const uint64_t stamp = stripstamp(design, r);
  if (b.vbo == 0 || b.stamp != stamp) {
    // The old buffers go before the arrays are computed, so if there is no strip group any more
    // the return below leaves vbo 0 and the next draw tries again.
    deletestrip(&b, true);
    b.stamp = stamp;
    std::vector<float> positions, normals;
    std::vector<uint32_t> triangles;
    if (!stripgrouparrays(doc, design, &positions, &normals, &triangles)) return;
    b.nvertices = static_cast<int64_t>(positions.size() / 3);
    b.nindices = static_cast<int64_t>(triangles.size());
    glGenBuffers(1, &b.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    // All positions come first, then all normals, 12 bytes each: 100 vertices take 2400 bytes with
    // the normals starting at byte 1200.
    glBufferData(GL_ARRAY_BUFFER, b.nvertices * 24, nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, b.nvertices * 12, positions.data());
    glBufferSubData(GL_ARRAY_BUFFER, b.nvertices * 12, b.nvertices * 12, normals.data());
    glGenBuffers(1, &b.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, b.nindices * 4, triangles.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Only exhausted memory discards the new pair; after other errors the buffers stay in use.
    if (checkglerror("drawCarton::Below makeVertexBuffer::Strips") == GL_OUT_OF_MEMORY) {
      deletestrip(&b, true);
      return;
    }
    ++gbuilt;
  }
  if (b.vbo == 0 || b.nindices == 0) return;
  // The drag goes into the matrix and not into the stamp, so dragging a design does not rebuild
  // its buffers.
  loadmodelmatrix(camera, drag != nullptr ? drag->m : nullptr);
  // The profile's own colour, untextured, opaque; seen from either side
  // where its caps meet the board.
  zfoldmaterial colour{};
  setmaterialfromcolour(&colour, static_cast<uint32_t>(design->profilematerial), 30.0f);
  setColor(colour, 1.0f);
  // Texturing and culling are still off on return, so later drawing has to enable what it needs.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  enableGLtextCoordArray(false);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  // With a buffer bound, this pointer is a byte offset into it, which is why the binding precedes
  // both pointer calls.
  glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(b.nvertices * 12));
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.nindices), GL_UNSIGNED_INT, nullptr);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  checkglerror("drawCarton::Below drawVertexBuffer::Strips");
}

// A design without an entry is ignored.
void releasestripbuffers(const zfolddesign* design, bool live) {
  auto& m = stripbuffers();
  const auto it = m.find(design);
  if (it == m.end()) return;
  deletestrip(&it->second, live);
  m.erase(it);
}

void releaseallstripbuffers(bool live) {
  for (auto& [d, b] : stripbuffers()) deletestrip(&b, live);
  stripbuffers().clear();
}

// Counts successful uploads; releasing buffers does not lower it.
int64_t stripbuffersbuilt() { return gbuilt; }
