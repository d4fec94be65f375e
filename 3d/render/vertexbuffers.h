// Vertex and index buffers of the drawn parts of a design (outside, inside,
// edge): vertex records in the rendering frame, the buffers made from them
// as OpenGL buffer objects or in client memory, and the records of a face
// outline and of a box.
#pragma once

#include <cstdint>
#include <vector>

struct zitem;

// One vertex: position, normal, texture coordinates (32 bytes).
struct zvertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
static_assert(sizeof(zvertex) == 32);

// A drawn part's buffers. kind 0 holds positions and normals, 2 texture
// coordinates too. vbo and ibo are buffer-object names (0 when the data is
// held in client memory). records: made for the Direct3D setting, whole
// vertex records one after the other (position, normal, texture), as its
// vertex buffers hold them; locked while they are being filled.
struct zvertexbuffer {
  int32_t kind = 0;
  int16_t records = 0;
  int16_t locked = 0;
  uint32_t vbo = 0;
  std::vector<uint8_t> vertices;   // client memory
  int32_t nvertices = 0;
  uint32_t ibo = 0;
  std::vector<uint16_t> indices;   // client memory
  int32_t ntriangles = 0;
  uint32_t vbobytes = 0, ibobytes = 0;  // the buffer objects' storage
};

// Buffer objects are used (1) once their entry points are known; indices go
// into an element buffer while gindexbuffer is set.
extern int gbufferobjects;
extern int gindexbuffer;

// A vertex from a z-up scene point and normal, stored y-up: (x, z, -y).
zvertex scenevertex(const float p[3], const float n[3], float u = 0.0f, float v = 0.0f);

// The bytes a buffer holds for n vertices. In blocks: all positions (12
// bytes each), all normals (12), then, textured, all texture coordinates
// (8). Interleaved (client memory): normal, position per vertex, led by
// the texture coordinates when textured.
std::vector<uint8_t> stagevertices(const zvertex* vertices, int n, bool textured, bool blocks);
// Whole records as the Direct3D setting's buffers hold them: position and
// normal (24 bytes), then the texture coordinates when textured (32).
std::vector<uint8_t> stagerecords(const zvertex* vertices, int n, bool textured);

// Fills the record from the vertices and 16-bit indices: buffer objects
// when they are available and a context is current, client memory
// otherwise. With OpenGL off the Direct3D layer's buffers are made: whole
// records and an index buffer, in buffer objects of the shared context
// while its device is there, else in memory.
void setVertexBuffer2(zvertexbuffer* out, const zvertex* vertices, const uint16_t* indices, bool textured,
                      int nvertices, int nindices);
// The Direct3D layer's locks of a record's two buffers released.
void unlockvertexbuffer(zvertexbuffer* buffer);
// Draws a record made for the Direct3D setting as an indexed triangle
// list; the triangles drawn (0 without a context or data).
int drawvertexrecords(const zvertexbuffer& buffer);
// Gives the buffer objects back (with the context current) and empties it.
// The names and their storage are kept for the next buffers made in the
// same context, up to a bound, so that remaking a scene's buffers reuses
// them instead of the graphics library allocating and freeing each one.
void freevertexbuffer(zvertexbuffer* buffer);
// Deletes the kept names (with the context current, else only forgets
// them); called before the context goes.
void releasebufferpool(bool live);
// How many names are kept (for tests).
int pooledbuffers();
// Deletes one buffer object name (with the context current) and forgets it.
void deletebufferhandle(uint32_t* handle);

// The six quads of a box of corners p0..p3 (one end) and p4..p7 (the
// other): 24 vertices, each quad with the normal of its first three
// corners, and 36 indices.
void boxvertices(const float corners[8][3], std::vector<zvertex>* vertices, std::vector<uint16_t>* indices);

// The triangles of a face outline placed in 3D: each run of consecutive
// line items of three or more is triangulated in the face plane and every
// corner placed at origin + x axis1 + y axis2 with the face normal;
// indices run 0, 1, 2, ... Returns the number of triangles. The arrays
// grow with the outline, so a face of any size fits.
int facevertices(const zitem* outline, const float origin[3], const float axis1[3], const float axis2[3],
                 const float normal[3], std::vector<zvertex>* vertices, std::vector<uint16_t>* indices);
