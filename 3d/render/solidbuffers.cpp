/*
 * Builds and keeps the buffers a model is drawn from. Consecutive parts of one look are gathered
 * into groups, back-facing copies are added where needed, and each group is cut into chunks with
 * 16-bit indices. The result hangs on the model's render slot, together with the function that
 * releases it. Parts remember their groups by index, so groups cannot be reordered without
 * renumbering the parts. makemodelbuffers drives this for the scene: it builds models that have no
 * groups and only fills in missing textures for the others. The state's outofmemory flag holds
 * back the making of textures.
 */
#include "3d/render/solidbuffers.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/overlays.h"
#include "3d/render/renderstate.h"
#include "3d/render/textures.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

// A display list can be deleted only with its context current; without one that step is skipped,
// while the groups and the record itself are still released.
void releasebuffers(void* data) {
  auto* b = static_cast<zsolidbuffers*>(data);
  for (zsolidgroup& g : b->groups) freesolidgroup(&g);
  if (b->displaylist != 0 && renderstate().context != nullptr && makeglcurrent()) glDeleteLists(b->displaylist, 1);
  delete b;
}

// The look a part is drawn with; parts of one look share a group.
struct zlook {
  uint32_t diffuse = 0, ambient = 0, specular = 0, emission = 0;
  float shininess = 0.0f;
  float alpha = 1.0f;
  int16_t selected = 0;
  const zimageitem* image = nullptr;
  // Images are compared by address, not by content. Shininess is not compared, so a group keeps
  // that of the part that opened it.
  bool same(const zlook& o) const {
    return selected == o.selected && alpha == o.alpha && diffuse == o.diffuse && ambient == o.ambient &&
           specular == o.specular && emission == o.emission && image == o.image;
  }
};

zlook lookof(const zsolidgroup& g) {
  zlook l;
  l.diffuse = g.diffuse;
  l.ambient = g.ambient;
  l.specular = g.specular;
  l.emission = g.emission;
  l.alpha = g.alpha;
  l.selected = g.selected;
  l.image = g.image;
  return l;
}

// One part's share of a group under construction.
struct zpartrange {
  // Positions within the group, with triangles counted whole rather than by index. makechunks
  // relies on a part's triangles using only vertices of its own range.
  int32_t firstvertex = 0, nvertices = 0;
  int32_t firsttriangle = 0, ntriangles = 0;
};

// Triangles are triples of indices into vertices. Both arrays are emptied by makechunks, after
// which only the group itself is still of use.
struct zgroupbuild {
  zsolidgroup group;
  std::vector<zvertex> vertices;
  std::vector<uint32_t> triangles;
  std::vector<zpartrange> parts;
};

// Integer mean of the three channels: pure green, 0x00FF00, gives 85.
int channelmean(uint32_t c) {
  return static_cast<int>(((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3);
}

uint32_t greyword(int v) {
  // The clamp keeps one channel from carrying into the next when the value is spread over all
  // three.
  v = std::clamp(v, 0, 255);
  return static_cast<uint32_t>(v) * 0x010101u;
}

void greymodulation(zlook* l) { ::greymodulation(&l->diffuse, &l->ambient); }

// Parts are matched by address, so the selection's pointers hold only as long as the meshes stay
// where they are.
bool partselected(const z3dstate* s, const z3dmesh& part) {
  for (const zselnode3d* n = s != nullptr ? s->designselection : nullptr; n != nullptr; n = n->next)
    if (n->second == &part) return true;
  return false;
}

// Per-vertex normals: the part's own, else the sum of the normals of the
// polygons around each vertex.
std::vector<float> partnormals(const z3dmesh& part) {
  const size_t n = part.vertices.size() / 3;
  // A part's own normals are used only if there are enough for every vertex; otherwise they are
  // computed.
  if (part.hasvectors != 0 && part.vectors.size() >= 3 * n) return part.vectors;
  std::vector<float> out(3 * n, 0.0f);
  const size_t polys = part.offsets.empty() ? 0 : part.offsets.size() - 1;
  for (size_t k = 0; k < polys; ++k) {
    const int32_t a = part.offsets[k], b = part.offsets[k + 1];
    // Polygon k takes the indices from offsets[k] up to, but not including, offsets[k + 1]. Fewer
    // than three corners span no area.
    if (a < 0 || b - a < 3 || b > static_cast<int32_t>(part.indices.size())) continue;
    // Newell's normal of the polygon.
    float nx = 0, ny = 0, nz = 0;
    for (int32_t i = a; i < b; ++i) {
      const size_t p = static_cast<size_t>(part.indices[static_cast<size_t>(i)]);
      const size_t q = static_cast<size_t>(part.indices[static_cast<size_t>(i + 1 < b ? i + 1 : a)]);
      // A negative index has become a huge unsigned number by now, so this one test catches it as
      // well.
      if (p >= n || q >= n) continue;
      const float* u = &part.vertices[3 * p];
      const float* v = &part.vertices[3 * q];
      // The sum is left unscaled: its length is twice the polygon's area, so large polygons weigh
      // more at shared vertices. A unit square in the ground plane gives (0, 0, 2).
      nx += (u[1] - v[1]) * (u[2] + v[2]);
      ny += (u[2] - v[2]) * (u[0] + v[0]);
      nz += (u[0] - v[0]) * (u[1] + v[1]);
    }
    for (int32_t i = a; i < b; ++i) {
      const size_t p = static_cast<size_t>(part.indices[static_cast<size_t>(i)]);
      if (p >= n) continue;
      out[3 * p] += nx;
      out[3 * p + 1] += ny;
      out[3 * p + 2] += nz;
    }
  }
  for (size_t p = 0; p < n; ++p) {
    float* v = &out[3 * p];
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A vertex without polygons, or one whose normals cancel out, gets an upright normal instead
    // of a division by zero.
    if (l > 1e-12f) {
      v[0] /= l;
      v[1] /= l;
      v[2] /= l;
    } else {
      v[0] = v[1] = 0.0f;
      v[2] = 1.0f;
    }
  }
  return out;
}

// The image's placement: its corners' extent.
void imagebox(const zimageitem* image, float* x0, float* x1, float* y0, float* y1) {
  *x0 = *y0 = 1e30f;
  *x1 = *y1 = -1e30f;
  for (const zcoord_tag& c : image->corners) {
    *x0 = std::min(*x0, c.x);
    *x1 = std::max(*x1, c.x);
    *y0 = std::min(*y0, c.y);
    *y1 = std::max(*y1, c.y);
  }
}

// The part's vertices and fan triangles appended to the group.
void appendpart(const z3dmesh& part, bool textured, bool clamp, zgroupbuild* b) {
  zpartrange r;
  // Noted before anything is added, because the group may already hold earlier parts.
  r.firstvertex = static_cast<int32_t>(b->vertices.size());
  r.firsttriangle = static_cast<int32_t>(b->triangles.size() / 3);
  const std::vector<float> normals = partnormals(part);
  const int32_t n = part.vertexcount();
  float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  const auto* image = textured ? static_cast<const zimageitem*>(part.textureimage) : nullptr;
  if (image != nullptr) imagebox(image, &x0, &x1, &y0, &y1);
  const float w = x1 - x0, h = y1 - y0;
  // Declared outside the loop: a vertex that has no texture coordinates of its own takes those of
  // the vertex before it.
  float s = 0.0f, t = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (image != nullptr && 2 * k + 1 < part.texcoords.size()) {
      // Texture coordinates are in the units of the image's corners, and t runs down from the top
      // edge. For an image spanning x 10 to 30 and y 0 to 10, the point (15, 8) gives s = 0.25 and
      // t = 0.2. An image of no width or height gives 0.
      s = w != 0.0f ? (part.texcoords[2 * k] - x0) / w : 0.0f;
      t = h != 0.0f ? (y1 - part.texcoords[2 * k + 1]) / h : 0.0f;
      if (clamp) {
        s = std::clamp(s, 0.0f, 1.0f);
        t = std::clamp(t, 0.0f, 1.0f);
      }
    }
    b->vertices.push_back(scenevertex(&part.vertices[3 * k], &normals[3 * k], s, t));
  }
  const size_t polys = part.offsets.empty() ? 0 : part.offsets.size() - 1;
  for (size_t k = 0; k < polys; ++k) {
    const int32_t a = part.offsets[k], e = part.offsets[k + 1];
    // Offsets of a damaged part are skipped, never followed.
    if (a < 0 || e < a || e > static_cast<int32_t>(part.indices.size())) continue;
    // The fan keeps the polygon's first corner throughout: five corners 0 to 4 give (0, 1, 2), (0,
    // 2, 3) and (0, 3, 4).
    for (int32_t j = a; j + 2 < e; ++j) {
      const int32_t c[3] = {part.indices[static_cast<size_t>(a)], part.indices[static_cast<size_t>(j + 1)],
                            part.indices[static_cast<size_t>(j + 2)]};
      if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] >= n || c[1] >= n || c[2] >= n) continue;
      // The part's own indices are moved on to where its vertices start in the group.
      for (int32_t v : c) b->triangles.push_back(static_cast<uint32_t>(r.firstvertex + v));
    }
  }
  r.nvertices = n;
  r.ntriangles = static_cast<int32_t>(b->triangles.size() / 3) - r.firsttriangle;
  b->parts.push_back(r);
}

// The back copy of a group: normals turned round and every triangle wound
// the other way.
zgroupbuild backcopy(const zgroupbuild& from) {
  zgroupbuild b;
  // To be called before makechunks, while the arrays are full and the group holds no chunks that
  // would be copied along.
  b.group = from.group;
  // freesolidgroup gives up its group's texture, so the copy must not hold the same one. Callers
  // attach a texture of the back's own where it is wanted.
  b.group.texture = nullptr;
  b.group.image = nullptr;
  b.group.back = 1;
  b.vertices.resize(from.vertices.size());
  b.triangles.resize(from.triangles.size() / 3 * 3);
  backsidemesh(from.vertices.data(), static_cast<int>(from.vertices.size()), from.triangles.data(),
               static_cast<int>(from.triangles.size() / 3), b.vertices.data(), b.triangles.data());
  b.parts = from.parts;
  return b;
}

// The group cut into chunks of at most 8,192 triangles over vertices of
// their own.
void makechunks(zgroupbuild* b) {
  zsolidgroup& g = b->group;
  const int32_t triangles = static_cast<int32_t>(b->triangles.size() / 3);
  g.ntriangles = triangles;
  g.nvertices = static_cast<int32_t>(b->vertices.size());
  // Rounded up: 20,000 triangles give three chunks, of 8,192, 8,192 and 3,616.
  const int32_t chunks = (triangles + kChunkTriangles - 1) / kChunkTriangles;
  // For each vertex of the group its slot in the current chunk, or -1 while it has none there.
  std::vector<int32_t> map(b->vertices.size(), -1);
  std::vector<uint8_t> done(static_cast<size_t>(triangles), 0);
  // Both arrays need room for three separate corners of every triangle in a chunk, 24,576 entries,
  // a number that 16-bit indices can still address. They are reused from chunk to chunk.
  std::vector<zvertex> cv(kChunkVertices);
  std::vector<uint16_t> ci(kChunkVertices);
  const bool textured = g.image != nullptr;
  for (int32_t j = 0; j < chunks; ++j) {
    const int32_t first = kChunkTriangles * j;
    const int32_t last = std::min(triangles, first + kChunkTriangles);
    // Slots of the previous chunk mean nothing in this one. Clearing just the parts that reach
    // into this chunk is enough, since its triangles use no other vertices.
    for (const zpartrange& p : b->parts)
      if (p.firsttriangle < last && p.firsttriangle + p.ntriangles > first)
        std::fill(map.begin() + p.firstvertex, map.begin() + p.firstvertex + p.nvertices, -1);
    int32_t nindices = 0, nvertices = 0;
    for (int32_t t = nextunpacked(first, last, done.data()); t >= 0; t = nextunpacked(t + 1, last, done.data()))
      packtriangle(b->vertices.data(), b->triangles.data(), t, map.data(), done.data(), cv.data(), ci.data(),
                   &nindices, &nvertices);
    g.chunks.emplace_back();
    setVertexBuffer2(&g.chunks.back(), cv.data(), ci.data(), textured, nvertices, nindices);
    // May be less than the chunk's range, because packtriangle drops triangles with repeated
    // corners; the group's ntriangles still counts those.
    g.chunktriangles.push_back(nindices / 3);
  }
  b->vertices.clear();
  b->vertices.shrink_to_fit();
  b->triangles.clear();
  b->triangles.shrink_to_fit();
}

}  // namespace

void greymodulation(uint32_t* diffuse, uint32_t* ambient) {
  // Both means are read before either colour is overwritten.
  const int a = channelmean(*diffuse);
  const int b = channelmean(*ambient);
  // The brighter of the two becomes white and the other keeps its ratio to it: means of 200 and 50
  // give white diffuse and an ambient of 50 x 255 / 200 = 63, or 0x3F3F3F. In the first branch b
  // is above a and so never 0; when both are black the ambient gets a fixed grey.
  if (a < b) {
    *ambient = 0xFFFFFFu;
    *diffuse = greyword(a * 255 / b);
  } else {
    *diffuse = 0xFFFFFFu;
    *ambient = a == 0 ? 0x505050u : greyword(b * 255 / a);
  }
}

// The release function doubles as a type mark: only data stored with releasebuffers is read as
// zsolidbuffers, anything else counts as no buffers.
zsolidbuffers* solidbuffers(z3dmodel* model) {
  if (model == nullptr || model->render.data == nullptr || model->render.release != &releasebuffers) return nullptr;
  return static_cast<zsolidbuffers*>(model->render.data);
}

void packtriangle(const zvertex* vertices, const uint32_t* triangles, int32_t triangle, int32_t* map, uint8_t* done,
                  zvertex* chunkvertices, uint16_t* chunkindices, int32_t* nindices, int32_t* nvertices) {
  // Marked before the corner test, so that a dropped triangle counts as dealt with and is not
  // offered again.
  done[triangle] = 1;
  const uint32_t* c = triangles + 3 * static_cast<size_t>(triangle);
  if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return;
  for (int k = 0; k < 3; ++k) {
    int32_t& slot = map[c[k]];
    // A vertex is copied on its first use in the chunk and only referred to afterwards: two
    // triangles sharing an edge take four vertices and six indices.
    if (slot < 0) {
      slot = (*nvertices)++;
      chunkvertices[slot] = vertices[c[k]];
    }
    chunkindices[(*nindices)++] = static_cast<uint16_t>(slot);
  }
}

int32_t nextunpacked(int32_t from, int32_t limit, const uint8_t* done) {
  for (int32_t t = std::max(from, 0); t < limit; ++t)
    if (done[t] == 0) return t;
  return -1;
}

void freesolidgroup(zsolidgroup* group) {
  if (group == nullptr) return;
  for (zvertexbuffer& c : group->chunks) freevertexbuffer(&c);
  group->chunks.clear();
  group->chunktriangles.clear();
  deletetexture(&group->texture);
  // The image is only referred to, not owned, so the pointer is just dropped.
  group->image = nullptr;
}

void freevertexbuffers(z3dmodel* model) {
  if (model == nullptr) return;
  model->render.reset();
}

namespace {

// Whether a design that is not hidden carries the model.
bool shownowner(const z3dstate* s, const z3dmodel* model) {
  const std::vector<z3dmodel>& models = s->scene.models;
  int32_t number = 0;
  // Designs name their model by its place in the list counted from 1. A model that is not an
  // element of this list keeps number 0 and has no owner.
  for (size_t k = 0; k < models.size(); ++k)
    if (&models[k] == model) number = static_cast<int32_t>(k + 1);
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (d->model == number && number != 0 && d->invisible == 0) return true;
  return false;
}

int16_t printmode(const z3dmodel* model, const z3dmesh& part) {
  // Print groups are also counted from 1; a number outside the list gives mode 0, as for a part
  // that is not printed.
  const size_t g = static_cast<size_t>(part.printgroup);
  return part.printgroup >= 1 && g <= model->printgroups.size() ? model->printgroups[g - 1].mode : int16_t{0};
}

bool texturedpart(const z3dmesh& part) { return !part.texcoords.empty() && part.textureimage != nullptr; }

// Printed parts of the model are seen through from behind.
bool seesthrough(const z3dmodel* model, bool owned) {
  // One part with a positive print mode and some transparency is enough to make the whole model
  // count.
  if (model->printgroups.empty() || !owned) return false;
  for (const z3dmesh& part : model->meshes)
    if (part.value1 > 0.01f && printmode(model, part) > 0) return true;
  return false;
}

bool texturesshown(const z3dstate* s) { return textureddrawing(s, s->viewmode); }

}  // namespace

// Tells whether the built model has parts that want textures, not whether these are missing;
// refreshsolidtextures passes over groups that have theirs.
bool solidneedstextures(zdoc_tag* doc, z3dmodel* model) {
  if (doc == nullptr || doc->foldmodel == nullptr || model == nullptr) return false;
  const z3dstate* s = doc->foldmodel;
  const zsolidbuffers* b = solidbuffers(model);
  if (s->graphflag == 0 || b == nullptr || b->groups.empty() || !shownowner(s, model)) return false;
  for (const z3dmesh& part : model->meshes)
    if (texturedpart(part)) return true;
  return false;
}

void refreshsolidtextures(zdoc_tag* doc, z3dmodel* model) {
  zsolidbuffers* b = solidbuffers(model);
  if (doc == nullptr || doc->foldmodel == nullptr || b == nullptr || b->groups.empty()) return;
  z3dstate* s = doc->foldmodel;
  const int32_t n = static_cast<int32_t>(b->groups.size());
  for (const z3dmesh& part : model->meshes) {
    if (!texturedpart(part) || s->graphflag == 0 || !shownowner(s, model)) continue;
    // The indices were set when the buffers were built and are checked against the groups that
    // exist now.
    if (part.basegroup < 0 || part.basegroup >= n) continue;
    zsolidgroup& g = b->groups[static_cast<size_t>(part.basegroup)];
    const auto* image = static_cast<const zimageitem*>(part.textureimage);
    // Parts of one group share a texture, so the first of them makes it. The memory flag is read
    // again for every part, so that a shortage arising in the loop stops further textures.
    if (g.texture == nullptr && s->outofmemory == 0) {
      g.texture = makeTexture(doc, image, 0.0f, false);
      g.image = image;
    }
  }
  if (!seesthrough(model, shownowner(s, model))) return;
  for (const z3dmesh& part : model->meshes) {
    if (part.backgroup < 0 || part.backgroup >= n || part.textureimage == nullptr || !(part.value2 >= 0.5f)) continue;
    zsolidgroup& g = b->groups[static_cast<size_t>(part.backgroup)];
    if (g.texture != nullptr || s->outofmemory != 0) continue;
    const auto* image = static_cast<const zimageitem*>(part.textureimage);
    // Printed parts get a faded texture on their back, the others the plain image.
    g.texture = printmode(model, part) < 1 ? makeTexture(doc, image, 0.0f, false) : fadedtexture(doc, image, part.value2);
    g.image = image;
  }
}

void makemodelbuffers(zdoc_tag* doc, const z3dcamera* camera, int rendermode) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  const bool shown = texturesshown(s);
  // Only a shortage that arises during this run ends the loop. If the flag was already set,
  // buffers are still built, though without textures.
  const bool short0 = s->outofmemory != 0;
  for (z3dmodel& m : s->scene.models) {
    // Once memory runs out what is built stays; the rest waits for later
    // frames.
    if (!short0 && s->outofmemory != 0) break;
    const zsolidbuffers* b = solidbuffers(&m);
    if (b == nullptr || b->groups.empty()) {
      if (!m.meshes.empty()) makesolidbuffers(doc, camera, rendermode, &m);
    } else if (shown && solidneedstextures(doc, &m)) {
      refreshsolidtextures(doc, &m);
    }
  }
}

void makesolidbuffers(zdoc_tag* doc, const z3dcamera* camera, int rendermode, z3dmodel* model) {
  if (doc == nullptr || doc->foldmodel == nullptr || model == nullptr) return;
  // Groups already built are kept even if colours or selection have changed since; they have to be
  // freed first to be made again.
  if (zsolidbuffers* b = solidbuffers(model); b != nullptr && !b->groups.empty()) return;
  z3dstate* s = doc->foldmodel;
  const bool owned = shownowner(s, model);
  const bool seethrough = seesthrough(model, owned);
  const bool textures = texturesshown(s);
  const bool maketextures = s->outofmemory == 0;
  const bool single = model->doublesided == 0;

  std::vector<zgroupbuild> groups;
  std::vector<zgroupbuild> backs;  // see-through back groups, in part order
  for (z3dmesh& part : model->meshes) {
    zlook look;
    bool textured = false;
    // A selected part drops its own colours, image and transparency: the look keeps its defaults
    // apart from the highlight.
    if (partselected(s, part)) {
      zfoldmaterial m;
      setmaterialfromcolour(&m, kHighlightColour, 0.0f);
      look.diffuse = m.diffuse;
      look.ambient = m.ambient;
      look.selected = 1;
    } else {
      textured = texturedpart(part) && textures && owned;
      // value1 is a percentage: 25 gives an alpha of 0.75, which the halving below turns into
      // 0.375.
      look.alpha = 1.0f - part.value1 / 100.0f;
      if (rendermode == 1 && camera != nullptr && camera->transparency != 0) look.alpha /= 2.0f;
      look.diffuse = part.colour.base;
      look.ambient = part.colour.ambient;
      look.specular = part.colour.specular;
      look.emission = part.colour.fourth;
      look.shininess = part.specular;
      if (textured) {
        look.image = static_cast<const zimageitem*>(part.textureimage);
        greymodulation(&look);
      }
      // View mode 3 lightens printed parts too, over their grey modulation.
      if (s->viewmode == 3) look.ambient = lightenambient(look.diffuse);
    }
    const bool clamp = textured && printmode(model, part) > 0;
    // Only the last group is joined: parts keep their drawing order.
    if (groups.empty() || !lookof(groups.back().group).same(look)) {
      zgroupbuild b;
      b.group.diffuse = look.diffuse;
      b.group.ambient = look.ambient;
      b.group.specular = look.specular;
      b.group.emission = look.emission;
      b.group.shininess = look.shininess;
      b.group.alpha = look.alpha;
      b.group.selected = look.selected;
      b.group.image = look.image;
      b.group.clamp = clamp ? 1 : 0;
      if (look.image != nullptr && maketextures) b.group.texture = makeTexture(doc, look.image, 0.0f, false);
      groups.push_back(std::move(b));
    }
    part.basegroup = static_cast<int32_t>(groups.size()) - 1;
    part.backgroup = -1;
    appendpart(part, textured, clamp, &groups.back());
    // Here each textured part gets a back group of its own, built from that part alone even when
    // its front has joined a larger group.
    if (seethrough && single && textured) {
      zgroupbuild own;
      own.group = groups.back().group;
      own.group.texture = nullptr;
      appendpart(part, textured, clamp, &own);
      zgroupbuild back = backcopy(own);
      back.group.image = look.image;
      if (part.value2 >= 0.5f && maketextures) back.group.texture = fadedtexture(doc, look.image, part.value2);
      backs.push_back(std::move(back));
      // The final index depends on how many front groups there will be, so a placeholder is
      // stored: -1 is no back group, -2 the first, -3 the second. With three front groups, -3
      // later becomes 3 + 1 = 4.
      part.backgroup = -2 - static_cast<int32_t>(backs.size() - 1);  // placed below
    }
  }
  const int32_t nbase = static_cast<int32_t>(groups.size());
  // A double-sided model gets one back group per front group in the same order, so the back of
  // group i is i + nbase.
  if (!single) {
    for (int32_t g = 0; g < nbase; ++g) {
      zgroupbuild back = backcopy(groups[static_cast<size_t>(g)]);
      // Valid only until the push_back below, which may move the elements.
      const zsolidgroup& base = groups[static_cast<size_t>(g)].group;
      // Backs fainter than half keep their modulated colours and go without an image.
      if (back.group.alpha >= 0.5f && base.image != nullptr) {
        back.group.image = base.image;
        if (maketextures)
          back.group.texture = base.clamp != 0 ? fadedtexture(doc, base.image, 100.0f * back.group.alpha)
                                               : makeTexture(doc, base.image, 0.0f, false);
      }
      groups.push_back(std::move(back));
    }
    for (z3dmesh& part : model->meshes)
      if (part.basegroup >= 0) part.backgroup = part.basegroup + nbase;
  } else {
    for (z3dmesh& part : model->meshes)
      if (part.backgroup <= -2) part.backgroup = nbase + (-2 - part.backgroup);
    for (zgroupbuild& b : backs) groups.push_back(std::move(b));
  }
  // Comes after all the copying, since it empties the arrays that the back copies are made from.
  for (zgroupbuild& b : groups) makechunks(&b);
  // See-through: the first group is drawn last, after the back groups.
  if (seethrough && single && static_cast<int32_t>(groups.size()) > nbase) {
    // Two fronts A, B with backs C, D go from A B C D to B C D A. Index 0 therefore becomes 3 and
    // the others drop by one; a backgroup of -1 is left alone.
    std::rotate(groups.begin(), groups.begin() + 1, groups.end());
    const int32_t lastindex = static_cast<int32_t>(groups.size()) - 1;
    for (z3dmesh& part : model->meshes) {
      if (part.basegroup == 0)
        part.basegroup = lastindex;
      else if (part.basegroup > 0)
        --part.basegroup;
      if (part.backgroup > 0) --part.backgroup;
    }
  }
  auto* out = new zsolidbuffers;
  for (zgroupbuild& b : groups) out->groups.push_back(std::move(b.group));
  // Whatever the slot still holds, such as a set without groups, is let go before the new pointer
  // replaces it.
  model->render.reset();
  model->render.data = out;
  model->render.release = &releasebuffers;
}
