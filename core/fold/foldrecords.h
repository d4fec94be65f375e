// The live records of the fold model: 3D designs, faces, folds and the
// selection nodes, taken from and returned to pools of their own, and the
// list operations on them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fold/foldscene.h"

struct zdoc_tag;
struct zfoldjoint;

// A list of designs handed to the release of compared designs.
struct zcomparelist {
  zfolddesign* designs = nullptr;
};

// A mate point of a design (its use belongs to the mates code).
struct zfoldmate {
  int16_t kind = 0;
  int16_t engaged = 0;
  int16_t pending = 0;
  int16_t side = 0;
  char name[40] = {};
  zfoldface* face = nullptr;
  zfolddesign* design = nullptr;
  zfold* matefold = nullptr;
  zfold* fold = nullptr;
  zitem* shape = nullptr;
  zitem* markers = nullptr;
  zitem* items3 = nullptr;
  float point[2] = {0, 0};
  float transform[6] = {1, 0, 0, 1, 0, 0};
  zfoldmate* partner = nullptr;
  zfolddesign* partnerdesign = nullptr;
  int16_t driving = 0;
  // The solver's link records made when the pair was closed (records of a
  // design's joint list, not owned here), every one of them, so that
  // releasing the pair takes them all away again.
  std::vector<zfoldjoint*> links;
  // The glue entry of the mate's side, on its design's link list, made when
  // the pair closed a ring: the solver closes the ring through it and its
  // partner entry. Released with the pair.
  zlinkentry* glue = nullptr;
  zfoldmate* next = nullptr;
  // A label of the ribbon style: the band's width, its vertices (x, y pairs
  // in design coordinates, four per cross-section) and triangles (vertex
  // index triples).
  float width = 0.0f;
  int16_t line = 0;     // the number of the label's geometry section
  uint32_t colour = 0;  // the number of its width section, read as hexadecimal
  zmatrix3d placement = kIdentity3d;       // mated with a plain design: its place at the label
  std::vector<float> ribbonvertices;
  std::vector<int32_t> ribbontriangles;
  zfoldmate* facenext = nullptr;  // the next label of the same face
  // The folds and faces it refers to by number; a reference of kind 2 is
  // a bend, with the angles at its four corners (a straight bend's pairs
  // agree).
  struct zmateref {
    int16_t kind = 0;
    int16_t foldnumber = 0;     // in the design's working fold list, from 1
    int16_t facenumber = 0;     // in its face list, from 1
    float corners[4] = {0, 0, 0, 0};
    uint8_t straight = 0;
  };
  std::vector<zmateref> refs;
};

// ---- pools: live counts of what is taken and not yet returned
int32_t livefolddesigns();
int32_t livefoldfaces();
int32_t livefolds();
int32_t liveselnodes();
// Records held on the free lists (for the tests of the pool discipline).
int32_t freefoldfaces();

// A design cleared and given its starting values.
zfolddesign* newfolddesign();
// Frees the design's contents (its images, board strings and copied item
// list) and returns it; its faces and folds are the list release's.
void freefolddesign(zfolddesign* design);
// Each design of the list: its folds, mate folds, mates and faces freed,
// with mode 1 its face sections deleted unless a design still to be freed
// shares them, then the design itself. The slot is cleared.
void freedesignlist(zfolddesign** list, int mode);

zfoldface* newfoldface();
void freefoldface(zfoldface* face);
void freefacelist(zfoldface** list);

zfold* newfold();
void freefoldcontents(zfold* fold);
void freefold(zfold* fold);
// Folds linked through the master link.
void freefoldlist(zfold** list);

zfoldmate* newfoldmate();
// A copy standing apart: its own shape, markers and 3D items, and no
// partner, solver link, face chain or list of the original's.
zfoldmate* copymaterecord(const zfoldmate* mate);
void freefoldmate(zfoldmate* mate);
void freematelist(zfoldmate** list);

zselnode3d* newselnode();
void releaseselnode(zselnode3d** slot);
// Every node, with the nodes chained behind it.
void freesellist(zselnode3d** list);

// The state's selections and designs back to their pools (the state is
// about to go).
void freestaterecords(z3dstate* state);
// Core shutdown: every free list of the 3D side back to the heap.
void freepools3d();

// ---- designs and their lists
void setdesignmaterials(zfolddesign* design, uint32_t colour);
// 1-based places; 0 when absent.
int getdesignnumber(zdoc_tag* doc, const zfolddesign* design);
int getfacenumber(const zfolddesign* design, const zfoldface* face);
void countfoldsfaces(zfolddesign* design);
void linkfolds(zfolddesign* design);
// Appends a design at the end of the state's design list.
void appenddesign(z3dstate* state, zfolddesign* design);
// The flute pitches of a design from its board's layers or its flute code.
float flutepitchmax(const zfolddesign* design);
float flutecommonpitch(const zfolddesign* design);
void setflutepitch(zfolddesign* design);
// Takes the flute layers' pitches from the design's board build-up and
// sets its flute pitches from them (or from its flute code without layers).
void setboardflutepitches(zfolddesign* design);
// Takes the design off the state's prepared-design list: its board edge
// and carton are prepared again before they are drawn.
void invalidatedesign(zdoc_tag* doc, zfolddesign* design);
// Marks every fold that lies on one face only as excluded.
void excludeonefacefolds(zfolddesign* design);
