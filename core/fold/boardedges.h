// The board edge of a folded design for the renderer: the edge points of
// every face mesh's outline runs with their corner kinds, the flute texture
// coordinates along the edge, and the prepared carton that copies of a
// master folded alike share.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zfacemesh;

// Corner kinds of an edge point.
enum : int16_t {
  kCornerOpen = 1,     // the run does not go on at its second point
  kCornerSmooth = 2,
  kCornerFlute = 3,    // smooth, one edge across the flute
  kCornerSharp = 4,
  kCornerRun = 5,      // a run of three or more points
};

// The run table of a thick mesh from its outline (whose item starts are the
// mesh's first points): every cut edge a run of two points, its quad on the
// two surfaces; folds and hole cut-ins have no board edge. A thin mesh gets
// none.
void outlineruns(zfacemesh* mesh, const struct zitem* outline);
// The edge points of one mesh from its runs (none without runs).
int meshedgepoints(const zfolddesign* design, zfacemesh* mesh);
// Every face's display node and edge points; the last face's count.
int edgept(zdoc_tag* doc, zfolddesign* design);
// The flute coordinate of the segment p-q; true when it runs across the
// flute repeat direction.
bool edgeflutecoords(const zfolddesign* design, const zfacemesh* mesh, const float p[2], const float q[2],
                     float* length, float* factor, float* coordinate);
// Texture coordinates of the edge between the points of entries a and b.
void faceedgeflutes(const zfolddesign* design, const zfacemesh* mesh, int count, int a, int b, bool wrap, float* u0,
                    float* u1);

// The world vertices of a copy design, in the frame of its base face.
struct zcarton {
  zfolddesign* master = nullptr;
  zfolddesign* design = nullptr;
  float* positions = nullptr;
  float* normals = nullptr;
  float* outside = nullptr;
  float* outsidenormals = nullptr;
  int32_t nvertices = 0;
  int32_t nedge = 0;
  struct zrenderrecord* record = nullptr;  // the master's
  float* edgepositions = nullptr;          // every edge vertex twice, once a surface
  float* edgenormals = nullptr;
  float* profilepositions = nullptr;       // the profile strips' vertices, in their order
  float* profilenormals = nullptr;
  int32_t nprofile = 0;
  zcarton* next = nullptr;
};

// Both absent, or both present with their three zone angles within 1e-5
// and their two zone lengths within 0.005.
bool samebendzones(const struct zbendzones* a, const struct zbendzones* b);
bool samefoldstate(const zfolddesign* a, const zfolddesign* b);
// The copy's carton, shared with the copies folded alike; none without a
// master.
zcarton* prefcarton(zdoc_tag* doc, zfolddesign* design);
// The master's cartons freed, the copies' pointers to them cleared.
void freecartons(zdoc_tag* doc, zfolddesign* master);
int32_t livecartons();
