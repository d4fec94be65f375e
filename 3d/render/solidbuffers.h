// The material groups of a placed model: its parts triangulated, parts of
// the same look merged into one group, and each group cut into chunks of
// at most 8,192 triangles whose vertices are shared within the chunk, so
// that 16-bit indices always do.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/render/vertexbuffers.h"

struct zdoc_tag;
struct z3dcamera;
struct z3dmodel;
struct zimageitem;
struct ztexture;

constexpr int kChunkTriangles = 8192;
constexpr int kChunkVertices = 3 * kChunkTriangles;

// One material group. The colours are 0x00BBGGRR words.
struct zsolidgroup {
  std::vector<zvertexbuffer> chunks;
  std::vector<int32_t> chunktriangles;  // triangles of each chunk
  uint32_t diffuse = 0, ambient = 0, specular = 0, emission = 0;
  float shininess = 0.0f;
  int16_t selected = 0;                 // shows a selected part
  float alpha = 1.0f;
  ztexture* texture = nullptr;
  const zimageitem* image = nullptr;    // what the texture was made from
  int16_t clamp = 0;                    // texture coordinates kept inside the image
  int16_t back = 0;                     // the back copy of another group
  int32_t nvertices = 0, ntriangles = 0;
};

// The groups of one model and its display list.
struct zsolidbuffers {
  std::vector<zsolidgroup> groups;
  uint32_t displaylist = 0;
};

// The model's groups; none before they are built or after they are freed.
zsolidbuffers* solidbuffers(z3dmodel* model);
// Builds the groups of a model that has none: render mode 1 halves the
// alpha of see-through views.
// A textured surface takes its colour from the texture: the brighter of
// diffuse and ambient becomes white and the other the grey of their ratio
// (0x505050 for a black diffuse).
void greymodulation(uint32_t* diffuse, uint32_t* ambient);
void makesolidbuffers(zdoc_tag* doc, const z3dcamera* camera, int rendermode, z3dmodel* model);
// Whether the model's groups lack textures that could be shown: printed
// graphics on, groups built, a shown design carries the model and one of
// its parts is textured.
bool solidneedstextures(zdoc_tag* doc, z3dmodel* model);
// Makes the missing textures of the groups of a model that has them.
void refreshsolidtextures(zdoc_tag* doc, z3dmodel* model);
// Before a frame: every model's groups built when missing, or their
// textures made when shown and missing; stops at the first model after
// graphics memory ran out.
void makemodelbuffers(zdoc_tag* doc, const z3dcamera* camera, int rendermode);
// Releases each chunk's buffers, the texture, and forgets the image.
void freesolidgroup(zsolidgroup* group);
// Every group of the model released and the display list deleted; the
// parts keep their group numbers until the next build.
void freevertexbuffers(z3dmodel* model);

// The triangle marked done and, unless two of its corners are the same
// vertex, its three corners given chunk indices: a vertex new to the chunk
// (map -1) gets the next index and is copied to the chunk's vertices.
void packtriangle(const zvertex* vertices, const uint32_t* triangles, int32_t triangle, int32_t* map, uint8_t* done,
                  zvertex* chunkvertices, uint16_t* chunkindices, int32_t* nindices, int32_t* nvertices);
// The first triangle from `from` below `limit` not yet done, or -1.
int32_t nextunpacked(int32_t from, int32_t limit, const uint8_t* done);
