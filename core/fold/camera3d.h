// The camera through which a view of a 3D document looks at its scene, and
// the 3D helpers the renderer and the animations share with the fold model.
#pragma once

#include <cstdint>

#include "core/fold/matrix3d.h"

struct zdoc_tag;

struct z3dcamera {
  int32_t words[2];
  float distance;        // eye to target; 0 = not set yet
  float azimuth;         // the view runs along (sin a, cos a) in x-y
  float elevation;       // positive: the eye above the target
  float roll;
  float viewangle;       // full opening angle
  float viewangleinuse;  // the clamped angle the renderer applies
  float spare;           // cleared whenever the perspective is set
  float eye[3];
  float target[3];
  zmatrix3d view;        // world to view: R (p - eye)
  int16_t perspective;   // 1 perspective, 0 parallel
  int16_t transparency;
  uint32_t background;   // 0x00BBGGRR
  float fixedfov;        // the opening angle a fixed-angle view keeps; 0 = none
};

// The starting state of a view change (turn, pan, zoom) that spans several
// pointer moves: every move is computed from it.
struct zviewdrag3d {
  int32_t startx;        // -1: no view change under way
  int32_t starty;
  float starteye[3];
  float starttarget[3];
  float startfov;
  float startmatrix[12];
};

// Vertex data of a design given as vertices instead of faces: its own
// points or a list of blocks of points.
struct zvertexblock {
  int32_t count;
  float* points;         // x, y, z per point
  float centre[3];
  float radius;
  zvertexblock* next;
};
struct zvertexrecord {
  int32_t count;
  float* points;
  zvertexblock* blocks;
  float centre[3];
  float radius;
  zvertexrecord* next;
};

// 1.4 times the diagonal of the 3D extent of the document's designs.
float scenedistance(zdoc_tag* doc);
void setperspective3d(zdoc_tag* doc, z3dcamera* camera, int flag, float r);
// The flag (stored flag positive) and the value r giving the distance.
bool getperspective3d(zdoc_tag* doc, const z3dcamera* camera, float* r);
void setviewmatrix(z3dcamera* camera);
void placeeye(z3dcamera* camera);
void rescaleviewangle(float d0, z3dcamera* camera);
// The rotation angle; its unit axis and a point of the axis.
float matrixtoaxisangle(const zmatrix3d& m, float axis[3], float point[3]);
float normal3pts(const float p1[3], const float p2[3], const float p3[3], float normal[3]);
// A box of six (minimum x, y, z, maximum x, y, z) widened outward when given.
void blockextent(zvertexblock* block, float* box);
void vertexextent(zvertexrecord* record);

// Pools of vertex data: a record freed frees its points and returns its
// blocks, each block freeing its points.
zvertexrecord* newvertexrecord();
void freevertexrecord(zvertexrecord* record);
void freevertexrecords(zvertexrecord** list);
zvertexblock* newvertexblock();
void releasevertexblock(zvertexblock** slot);
int32_t livevertexrecords();
void freevertexpools();
