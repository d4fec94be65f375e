#include "3d/render/vertexbuffers.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/camera3d.h"
#include "core/fold/triangulate.h"
#include "core/geom/mergechains.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

int gbufferobjects = 1;
int gindexbuffer = 1;

namespace {

void put(std::vector<uint8_t>* out, size_t* at, const float* f, int n) {
  std::memcpy(out->data() + *at, f, sizeof(float) * n);
  *at += sizeof(float) * n;
}

bool glready() { return glbackend() && eglGetCurrentContext() != EGL_NO_CONTEXT; }

// The runs of consecutive line items of a list, copied.
std::vector<zitem*> lineruns(const zitem* outline) {
  std::vector<zitem*> runs;
  zitem* head = nullptr;
  zitem** tail = &head;
  auto close = [&] {
    if (head != nullptr) runs.push_back(head);
    head = nullptr;
    tail = &head;
  };
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) {
      close();
      continue;
    }
    zitem* one = const_cast<zitem*>(i);
    zitem* keep = one->next;
    one->next = nullptr;
    zitem* end = nullptr;
    zitem* c = icopyitemlist_impl(one, &end);
    one->next = keep;
    if (c == nullptr) continue;
    *tail = c;
    tail = &c->next;
  }
  close();
  return runs;
}

}  // namespace

zvertex scenevertex(const float p[3], const float n[3], float u, float v) {
  return zvertex{p[0], p[2], -p[1], n[0], n[2], -n[1], u, v};
}

namespace {

// The staging copy into the given bytes, which grow to fit and keep their
// room, so that a copy only handed to the graphics library is made without
// an allocation of its own.
void stageinto(std::vector<uint8_t>* bytes, const zvertex* vs, int n, bool textured, bool blocks) {
  const size_t each = textured ? 32 : 24;
  bytes->resize(each * static_cast<size_t>(n));
  std::vector<uint8_t>& out = *bytes;
  size_t at = 0;
  if (blocks) {
    for (int i = 0; i < n; ++i) put(&out, &at, &vs[i].x, 3);
    for (int i = 0; i < n; ++i) put(&out, &at, &vs[i].nx, 3);
    if (textured)
      for (int i = 0; i < n; ++i) put(&out, &at, &vs[i].u, 2);
  } else {
    for (int i = 0; i < n; ++i) {
      if (textured) put(&out, &at, &vs[i].u, 2);
      put(&out, &at, &vs[i].nx, 3);
      put(&out, &at, &vs[i].x, 3);
    }
  }
}

std::vector<uint8_t>& stagingbytes() {
  static std::vector<uint8_t> bytes;
  return bytes;
}

}  // namespace

std::vector<uint8_t> stagevertices(const zvertex* vs, int n, bool textured, bool blocks) {
  if (n <= 0 || vs == nullptr) return {};
  std::vector<uint8_t> out;
  stageinto(&out, vs, n, textured, blocks);
  return out;
}

namespace {

void recordsinto(std::vector<uint8_t>* bytes, const zvertex* vs, int n, bool textured) {
  const size_t each = textured ? 32 : 24;
  bytes->resize(each * static_cast<size_t>(n));
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    put(bytes, &at, &vs[i].x, 3);
    put(bytes, &at, &vs[i].nx, 3);
    if (textured) put(bytes, &at, &vs[i].u, 2);
  }
}

}  // namespace

std::vector<uint8_t> stagerecords(const zvertex* vs, int n, bool textured) {
  if (n <= 0 || vs == nullptr) return {};
  std::vector<uint8_t> out;
  recordsinto(&out, vs, n, textured);
  return out;
}

namespace {

// Buffer names given back, with the size of their storage. glBufferData on
// a kept name of the same size only overwrites its storage, where a new
// name costs the library a buffer record, a resource and its storage from
// the heap, and deleting one frees them again; with many designs that heap
// traffic, not the copying, was most of the time. Bounded, so a scene that
// shrinks does not hold its old buffers' memory for long.
constexpr size_t kPoolNames = 1 << 16;
constexpr size_t kPoolBytes = size_t{64} << 20;
constexpr size_t kPoolLargest = size_t{1} << 20;

struct zbufferpool {
  void* context = nullptr;
  std::unordered_map<size_t, std::vector<GLuint>> bysize;
  size_t names = 0, bytes = 0;
};

zbufferpool& bufferpool() {
  static zbufferpool p;
  return p;
}

// The pool of the current context; names kept for another are forgotten
// (they are not this context's to delete).
zbufferpool& livepool() {
  zbufferpool& p = bufferpool();
  void* c = renderstate().context;
  if (p.context != c) {
    p.bysize.clear();
    p.names = p.bytes = 0;
    p.context = c;
  }
  return p;
}

GLuint takebuffer(size_t size) {
  zbufferpool& p = livepool();
  if (p.names > 0) {
    auto it = p.bysize.find(size);
    if (it == p.bysize.end() || it->second.empty()) {
      // Any kept name serves; its storage is remade at the new size.
      it = p.bysize.begin();
      while (it != p.bysize.end() && it->second.empty()) ++it;
    }
    if (it != p.bysize.end()) {
      const GLuint name = it->second.back();
      it->second.pop_back();
      --p.names;
      p.bytes -= it->first;
      return name;
    }
  }
  GLuint name = 0;
  glGenBuffers(1, &name);
  return name;
}

void givebuffer(uint32_t name, size_t size) {
  if (name == 0) return;
  zbufferpool& p = livepool();
  if (size > kPoolLargest || p.names >= kPoolNames || p.bytes + size > kPoolBytes) {
    GLuint n = name;
    glDeleteBuffers(1, &n);
    return;
  }
  p.bysize[size].push_back(name);
  ++p.names;
  p.bytes += size;
}

// A buffer object of the given target filled with the bytes.
uint32_t makebuffer(GLenum target, const void* data, size_t size) {
  const GLuint name = takebuffer(size);
  glBindBuffer(target, name);
  glBufferData(target, static_cast<GLsizeiptr>(size), data, GL_STATIC_DRAW);
  glBindBuffer(target, 0);
  return name;
}

}  // namespace

void releasebufferpool(bool live) {
  zbufferpool& p = bufferpool();
  if (live && p.context == renderstate().context)
    for (auto& [size, names] : p.bysize)
      if (!names.empty()) glDeleteBuffers(static_cast<GLsizei>(names.size()), names.data());
  p.bysize.clear();
  p.names = p.bytes = 0;
  p.context = nullptr;
}

int pooledbuffers() { return static_cast<int>(bufferpool().names); }

namespace {

// The Direct3D layer's vertex and index buffers: made, locked, filled and
// unlocked as its device would; they live in the shared context.
void setrecordbuffers(zvertexbuffer* out, const zvertex* vertices, const uint16_t* indices, bool textured,
                      int nvertices, int nindices) {
  out->records = 1;
  out->locked = 3;
  const bool objects = glready();
  if (objects && nvertices > 0) {
    std::vector<uint8_t>& staged = stagingbytes();
    recordsinto(&staged, vertices, nvertices, textured);
    out->vbo = makebuffer(GL_ARRAY_BUFFER, staged.data(), staged.size());
    out->vbobytes = static_cast<uint32_t>(staged.size());
  } else {
    out->vertices = stagerecords(vertices, nvertices, textured);
  }
  if (objects && nindices > 0) {
    out->ibo = makebuffer(GL_ELEMENT_ARRAY_BUFFER, indices, static_cast<size_t>(nindices) * 2);
    out->ibobytes = static_cast<uint32_t>(nindices) * 2;
  } else if (nindices > 0) {
    out->indices.assign(indices, indices + nindices);
  }
  unlockvertexbuffer(out);
  out->nvertices = nvertices;
  out->ntriangles = nindices / 3;
  checkglerror("setVertexBuffer2::End");
}

}  // namespace

void unlockvertexbuffer(zvertexbuffer* b) {
  if (b != nullptr) b->locked = 0;
}

int drawvertexrecords(const zvertexbuffer& c) {
  const bool textured = c.kind == 2;
  if (c.nvertices <= 0 || c.ntriangles <= 0 || !glready()) return 0;
  if (c.vbo == 0 && c.vertices.empty()) return 0;
  if (c.ibo == 0 && c.indices.size() < static_cast<size_t>(3) * c.ntriangles) return 0;
  const GLsizei stride = textured ? 32 : 24;
  const uint8_t* base = c.vbo != 0 ? nullptr : c.vertices.data();
  if (c.vbo != 0) glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, base);
  glNormalPointer(GL_FLOAT, stride, base + 12);
  enableGLtextCoordArray(textured);
  if (textured) glTexCoordPointer(2, GL_FLOAT, stride, base + 24);
  if (c.ibo != 0) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
    glDrawElements(GL_TRIANGLES, 3 * c.ntriangles, GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  } else {
    glDrawElements(GL_TRIANGLES, 3 * c.ntriangles, GL_UNSIGNED_SHORT, c.indices.data());
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return c.ntriangles;
}

namespace {

// The graphics library keeps each buffer's storage in the C heap. When a
// scene's buffers are freed together the heap's top is handed back to the
// system, and the next build of as many buffers faults every page in
// again, so that building buffers for many designs cost more per design
// the more there were. Held back up to 64 MiB, the pages serve the next
// build.
void keepbufferheap() {
  static const bool kept = mallopt(M_TRIM_THRESHOLD, 64 << 20) != 0;
  (void)kept;
}

}  // namespace

void setVertexBuffer2(zvertexbuffer* out, const zvertex* vertices, const uint16_t* indices, bool textured,
                      int nvertices, int nindices) {
  if (out == nullptr) return;
  keepbufferheap();
  freevertexbuffer(out);
  if (nvertices < 0 || vertices == nullptr) nvertices = 0;
  if (nindices < 0 || indices == nullptr) nindices = 0;
  out->kind = textured ? 2 : 0;
  if (guseopengl == 0) {
    setrecordbuffers(out, vertices, indices, textured, nvertices, nindices);
    return;
  }
  const bool objects = gbufferobjects != 0 && glready();
  if (objects && nvertices > 0) {
    std::vector<uint8_t>& staged = stagingbytes();
    stageinto(&staged, vertices, nvertices, textured, true);
    out->vbo = makebuffer(GL_ARRAY_BUFFER, staged.data(), staged.size());
    out->vbobytes = static_cast<uint32_t>(staged.size());
    checkglerror("setVertexBuffer2::Below bind VBO");
  } else {
    out->vertices = stagevertices(vertices, nvertices, textured, objects);
  }
  if (objects && gindexbuffer != 0 && nindices > 0) {
    out->ibo = makebuffer(GL_ELEMENT_ARRAY_BUFFER, indices, static_cast<size_t>(nindices) * 2);
    out->ibobytes = static_cast<uint32_t>(nindices) * 2;
    checkglerror("setVertexBuffer2::Below bind IBO");
  } else if (nindices > 0) {
    out->indices.assign(indices, indices + nindices);
  }
  out->nvertices = nvertices;
  out->ntriangles = nindices / 3;
  checkglerror("setVertexBuffer2::End");
}

void freevertexbuffer(zvertexbuffer* b) {
  if (b == nullptr) return;
  if ((b->vbo != 0 || b->ibo != 0) && glready()) {
    givebuffer(b->vbo, b->vbobytes);
    givebuffer(b->ibo, b->ibobytes);
  }
  *b = zvertexbuffer{};
}

void deletebufferhandle(uint32_t* handle) {
  if (handle == nullptr) return;
  if (*handle != 0 && glready()) glDeleteBuffers(1, handle);
  *handle = 0;
}

void boxvertices(const float p[8][3], std::vector<zvertex>* vertices, std::vector<uint16_t>* indices) {
  static const int kQuads[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {1, 0, 4, 5},
                                   {2, 1, 5, 6}, {3, 2, 6, 7}, {0, 3, 7, 4}};
  vertices->clear();
  indices->clear();
  for (const auto& q : kQuads) {
    float n[3];
    normal3pts(p[q[0]], p[q[1]], p[q[2]], n);
    const uint16_t b = static_cast<uint16_t>(vertices->size());
    for (int k : q) vertices->push_back(scenevertex(p[k], n));
    for (int k : {0, 1, 2, 0, 2, 3}) indices->push_back(static_cast<uint16_t>(b + k));
  }
}

int facevertices(const zitem* outline, const float origin[3], const float a1[3], const float a2[3],
                 const float normal[3], std::vector<zvertex>* vertices, std::vector<uint16_t>* indices) {
  vertices->clear();
  indices->clear();
  int triangles = 0;
  for (zitem* run : lineruns(outline)) {
    mergechain(run, 0, 0.012f);
    clearmsg();
    std::vector<float> pts;
    for (const zitem* i = run; i != nullptr; i = i->next)
      pts.insert(pts.end(), {asline(i)->geom.startx, asline(i)->geom.starty});
    const int n = static_cast<int>(pts.size() / 2);
    if (n >= 3) {
      int32_t count = 0;
      int32_t* tri = splitpa(pts.data(), n, 0, &count);
      clearmsg();
      // 16-bit indices: a face past them keeps the triangles that fit.
      for (int t = 0; tri != nullptr && t < count && vertices->size() + 3 <= 65535; ++t, ++triangles)
        for (int c = 0; c < 3; ++c) {
          const float x = pts[2 * tri[3 * t + c]], y = pts[2 * tri[3 * t + c] + 1];
          const float q[3] = {origin[0] + x * a1[0] + y * a2[0], origin[1] + x * a1[1] + y * a2[1],
                              origin[2] + x * a1[2] + y * a2[2]};
          indices->push_back(static_cast<uint16_t>(vertices->size()));
          vertices->push_back(scenevertex(q, normal));
        }
      std::free(tri);
    }
    idelitemlist_impl(&run);
  }
  return triangles;
}
