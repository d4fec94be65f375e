// The working records of the mouse-driven 3D editing tools. Each hangs from
// the document's 3D state while its tool runs; the tool's start allocates
// it, the clear operations free it and put the state back.
#pragma once

#include <cstdint>

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfolddesign;
struct zholesec;
struct zitem;
struct z3dstate;

struct z3dconlinetool {
  int32_t count;          // candidates found
  int32_t chosen;
  int16_t sign;
  int16_t mode;
};

struct zarraycopy {
  float gutter[3];
  float boxsize[3];       // the selection's box along the three array axes
  int32_t counts[3];
  float directions[3][3];
  zfolddesign** designs;  // the designs being arrayed, owned array
  int32_t ndesigns;
  float origin[3];        // the first design's origin when the tool started
  zholesec* loops;
  uint8_t committed;
  uint8_t undoopened;     // an undo step was opened for the preview
};

struct zcollisioninterval {
  float from, to;
  void* display[2];       // malloc'd display slots
};
struct zcollision {
  zcollisioninterval* intervals;  // malloc'd
  int32_t count;
};

struct zplanedrag {
  zmatrix3d frame;
  float pick[3];
  zholesec* loops[2];
};

struct zpanelnew {
  zitem* lists[3];
};
struct zpaneltool {
  zpanelnew panels[4];
  int16_t count;
};

struct zcopypanel {
  int32_t* indices;       // malloc'd
  void* entries;          // malloc'd
  int32_t count;
};

struct zstretchentry {
  zholesec* loops[2];
  zstretchentry* next;
};
struct zstretchpart {
  void* buffers[3];       // malloc'd
  zholesec* loops;
};
struct zstretch {
  int16_t mode;
  zstretchentry* entries;
  zstretchpart* parts;    // malloc'd array
  int32_t nparts;
  void* buffers[3];       // malloc'd
  zfolddesign** designs;  // the stretched designs, malloc'd
  int32_t ndesigns;
};

struct ztabslottool {
  int32_t count;
  int32_t current;
};

// The caller's record of a running scale.
struct zscalerec {
  int16_t applied;        // non-zero while a scaling is applied
  uint8_t changed;
};

// A stretch entry from its pool (cleared); back with its loops freed.
zstretchentry* newstretchentry();
void givestretchentry(zstretchentry* e);
void clearcollisionrecord(zdoc_tag* doc);
void freecopypaneldata(z3dstate* state);
// Every tool record of a state that is about to go.
void freetoolrecords(z3dstate* state);
