// Bends and fold domains of the faces of a folded design: the bend records
// of folds with their strips of bend points, the fold-domain table of a face
// with its domains, rulings and bend frame, the link record of a face joined
// to a face of a linked design, and the operations that map a 2D point of a
// face to its 3D point and normal.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/matrix3d.h"
#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zfolddomain;
struct zfoldface;

// A point of a bend strip: where the rulings of its two sides leave the
// fold, flat and in 3D. A 2D normal with a squared length below 0.1 is
// missing; a 3D one whose squared length is off 1 by more than 0.01 broken.
struct zbendpoint {
  float x = 0, y = 0;
  float n1[2] = {0, 0};     // side 1 normal
  float n2[2] = {0, 0};     // side 2 normal
  float p3[3] = {0, 0, 0};
  float n13[3] = {0, 0, 0};
  float n23[3] = {0, 0, 0};
  int16_t word = 0;
};

struct zbendstrip {
  zfolddomain* domain1 = nullptr;   // first-side domain
  zfolddomain* domain2 = nullptr;   // second-side domain
  float start[2] = {0, 0};
  float end[2] = {0, 0};
  int32_t npoints = 0;              // in use
  int32_t nmade = 0;
  zbendpoint* points = nullptr;     // nmade of them, owned
};

// The bend of a fold. Strips 0 and 1 split the fold at its middle (strip 0
// alone covers it with one strip in use); strip 2 covers the whole line of a
// curved-fold segment.
struct zbend {
  zfoldface* face1 = nullptr;       // side 1: its rulings count as side 1
  zfoldface* face2 = nullptr;
  int32_t nstrips = 0;              // 1 or 2, only ever grows
  zbendstrip strips[3];
  int32_t trailing = 0;
  // Set when an angle change moved the fold, so that the bend is computed
  // again; cleared with the moved marks of the faces.
  int16_t changed = 0;
};

struct zbendruling {
  zbendpoint* a = nullptr;
  zbendpoint* b = nullptr;          // the opposite bend's point, or none
  zgeomline line{};
};

struct zfolddomain {
  zitem* outline = nullptr;         // closed, owned
  zitemtree* tree = nullptr;        // over the outline
  float ext[4] = {0, 0, 0, 0};      // minimum x, maximum x, minimum y, maximum y
  zbendstrip* strip = nullptr;      // of fold A's bend
  zbendstrip* strip2 = nullptr;     // of fold B's bend
  zfold* folda = nullptr;
  zfold* foldb = nullptr;
  zfold* foldc = nullptr;           // the far ruling's folds when set
  zfold* foldd = nullptr;
  zfold* foldb2 = nullptr;          // stands for B; marks a ring domain
  float apex[2] = {0, 0};
  int32_t spare = 0;
  uint8_t order1 = 0;               // fold A runs against the outline
  uint8_t order2 = 0;
  uint8_t endsmeet = 0;
  uint8_t insidetest = 0;
  int32_t nrulings = 0;
  zbendruling* rulings = nullptr;   // owned
};

// An edge shared by two domains. End flags: 2 within 0.02 of an end of a
// fold line of the face, 1 within 0.02 of a fold line, else 0.
struct zdomainlink {
  float start[2] = {0, 0};
  float end[2] = {0, 0};
  int16_t domain1 = 0, domain2 = 0;
  int16_t flag1 = 0, flag2 = 0;
};

constexpr int kMaxDomains = 6;
constexpr int kMaxDomainLinks = 5;

// The fold-domain table of a face.
struct zfacebend {
  int32_t ndomains = 0;
  int32_t nlinks = 0;
  zfolddomain domains[kMaxDomains];
  zdomainlink links[kMaxDomainLinks];
  int32_t nentries = 0;             // folds of the face's fold-transform table
  zfold** folds = nullptr;          // owned arrays of nentries
  zmatrix3d* transforms = nullptr;  // the frame of each listed fold
  int32_t tablecap = 0;             // entries the two arrays hold
  uint8_t strip = 0;                // a strip face
  uint8_t bendface = 0;
  uint8_t flipnormal = 0;
  uint8_t refknown = 0;
  zfoldjoint* jointlink = nullptr;  // the kind-5 joint hung on the face
  float refnormal[3] = {0, 0, 0};
  float refpoint[2] = {0, 0};
  // The bend frame of a bend face: a cylinder about the bend fold, or a cone
  // when the face lies between two folds whose lines meet.
  uint8_t cone = 0;
  zfold* bendfold = nullptr;
  zfold* secondfold = nullptr;
  float e1[3] = {0, 0, 0};
  float k[3] = {0, 0, 0};
  float origin[2] = {0, 0};
  float dir[2] = {0, 0};
  float across[2] = {0, 0};
  float origin3[3] = {0, 0, 0};
  float v1[3] = {0, 0, 0};
  float v2[3] = {0, 0, 0};
  float axis[3] = {0, 0, 0};
  float width = 0;
  float apexangle = 0;
  float apexdist = 0;
  float radiusfactor = 0;
  float c1 = 0, c2 = 0;
  float linespacing = 0;            // bend-line spacing of the face mesh
  zfacebend* poollink = nullptr;
};

// Zone lengths and fold angles of a bent face.
struct zbendzones {
  float len1 = 0, len2 = 0;
  float angle1 = 3.14159265f, angle2 = 3.14159265f, angle3 = 3.14159265f;
};

struct zfacelinktarget {
  zfolddesign* design = nullptr;
  zfoldface* face = nullptr;
  int16_t side = 0;
};

// The link record of a face whose points come from a face of a linked
// design.
struct zfacelink {
  int16_t state = 0;
  int32_t mode = 0;
  void* object = nullptr;           // the linked fold (a closure member)
  int16_t side = 0;
  ztransform_tag transform{0, 0, 1, 0, 0, 1};
  zfacelinktarget* target = nullptr;
  zfolddesign* design = nullptr;
  int32_t ready = 0;
};

// ---- records
zfacebend* newfacebend();
// The table's rulings, outlines, trees and arrays freed; back to its pool.
void freefacebend(zfoldface* face);
zbend* newbend();
void freebend(zfold* fold);
// Tables taken and not yet returned, and those on the free list.
int32_t livefacebends();
int32_t livebends();
// Sets the strip's points to n made, n in use, zero-filled.
void makestrippoints(zbendstrip* strip, int32_t n);
// The domain's rulings, tree and outline freed.
void freedomaincontents(zfolddomain* domain);
// Core shutdown: the free tables back to the heap.
void drainbendpools();

// ---- fold failures (the state's failure record)
// Records a failure of the face unless one is recorded; clears the design's
// bends-valid flag (its solver-update word).
void setfolderror(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int kind);
bool folderrorset(const zdoc_tag* doc);
void clearfolderror(zdoc_tag* doc);

// ---- folds of a face
// An entry of a face's folds, in the order the face outline meets them.
struct zfacefold {
  zfold* fold = nullptr;
  zitem* line = nullptr;            // not owned
  float start[2] = {0, 0};
  float end[2] = {0, 0};
  float middle[2] = {0, 0};
  float first[2] = {0, 0};
  float second[2] = {0, 0};
  float cstart[2] = {0, 0};
  float cend[2] = {0, 0};
  float cmiddle[2] = {0, 0};
  float position = 0;
  float enddist = 0;
  int16_t partner1 = -1, partner2 = -1;
  uint8_t reversed = 0;
  uint8_t dirflag = 0;
};

// The fold lines of a strip face and their first folds.
struct zstriplines {
  int32_t nlines = 0;
  zfold* folds[2] = {nullptr, nullptr};
};

// The folds bounding the face, shadow folds dropped, however many there are.
// With candidates, only those are looked at (the folds of the fold list that
// have the face on a side, in list order); the folds put aside always are.
int gatherfacefolds(zfolddesign* design, zfoldface* face, std::vector<zfold*>* out,
                    const std::vector<zfold*>* candidates = nullptr);
// The two ends of every run of connected cut items (rule type 1) of a closed
// outline, start then end; a run through the outline's start is one run.
std::vector<zcoord_tag> cutrunends(const zitem* outline);
// Whether the face lies on one of the fold's two sides.
bool foldbordersface(const zfold* fold, const zfoldface* face);
bool isstripface(const zfolddesign* design, zfoldface* face, zfold* const* folds, int n, zstriplines* out);
void makefacefoldentries(zfoldface* face, zfacefold* entries, int n);
// The line a face sees of a fold: the curve-side list of a curved fold's
// master on its curve-side face, else the fold line.
zitem* facefoldline(const zfold* fold, const zfoldface* face);

// ---- bend frames
float supplementangle(float a);
// The unit direction of a line, arc or curve item at its point nearest to p.
zcoord_tag itemdirection(const zitem* it, zcoord_tag p);
void foldends3d(const zfacebend* table, const zfold* fold, bool swap, zpt3* start, zpt3* end);
void bendframe(zfolddesign* design, zfoldface* face, zfold* bendfold, zfold* secondfold, const float ruling[3]);
void updatebendframe(zfolddesign* design, zfoldface* face);
void rolledbendpoint(const zfolddesign* design, const zfoldface* face, const float p[2], zpt3* point, zpt3* normal);

// ---- face points
int foldindexinface(const zfacebend* table, const zfold* fold);
zfoldface* masterface(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
bool findlinkedface(zfolddesign* design, zfoldface* face, zfoldface* master, zfolddesign** linkeddesign,
                    zfoldface** linkedface);
void linkedfacepoint(zfolddesign* design, zfoldface* face, zfoldface* master, zfolddesign* linkeddesign,
                     zfoldface* linkedface, float x, float y, zpt3* point, zpt3* normal);
void facelocalpoint(zdoc_tag* doc, zfolddesign* design, zfoldface* face, float x, float y, zpt3* point, zpt3* normal);
void getbentfacepoint3d(zfolddesign* design, zfoldface* face, const float p[2], zpt3* point, zpt3* normal);
void facepointfault();
// Every consumer of folded geometry maps points through here: a flat face
// is its placement applied to (x, y, 0) with the normal minus its third
// column, kept inline.
inline void getfacepoint3d(zfolddesign* design, zfoldface* face, const float p[2], zpt3* point, zpt3* normal) {
  if (face->facebend != nullptr) {
    getbentfacepoint3d(design, face, p, point, normal);
    return;
  }
  const float* m = face->facetransform.m;
  const float x = p[0], y = p[1];
#if defined(__SSE__)
  // The three coordinates at once, each summed in the same order as one at
  // a time would be (the same bits): columns x and y of the placement, and
  // its translation taken from the last four floats.
  using zfloat4 = float __attribute__((vector_size(16)));
  zfloat4 cx, cy, ct;
  std::memcpy(&cx, m, sizeof cx);
  std::memcpy(&cy, m + 3, sizeof cy);
  std::memcpy(&ct, m + 8, sizeof ct);
  ct = __builtin_shufflevector(ct, ct, 1, 2, 3, 3);
  const zfloat4 v = (cx * x + cy * y) + ct;
  const zfloat4 zero = v - v;
  // A point that is not finite (NaN or overflow) is the range fault.
  if ((_mm_movemask_ps(_mm_cmpunord_ps(zero, zero)) & 7) != 0) facepointfault();
  *point = {v[0], v[1], v[2]};
#else
  const zpt3 q{m[0] * x + m[3] * y + m[9], m[1] * x + m[4] * y + m[10], m[2] * x + m[5] * y + m[11]};
  // A point that is not finite (NaN or overflow) is the range fault.
  if (!((q.x - q.x) + (q.y - q.y) + (q.z - q.z) == 0)) facepointfault();
  *point = q;
#endif
  *normal = {-m[6], -m[7], -m[8]};
}
void bentfacepoint(zfolddesign* design, zfoldface* face, float x, float y, zpt3* point, zpt3* normal);
void facelocalframe(zfolddesign* design, zfoldface* face, const float p[2], zpt3* normal, zpt3* mapped, zpt3* xtangent);
void facereferencenormal(zdoc_tag* doc, zfolddesign* design, zfoldface* face, float refpoint[2], zpt3* xtangent);
void lerppoint3d(zpt3 a, zpt3 b, float w, zpt3* out);
void addpoint3d(zpt3 a, zpt3* b);

// ---- points of faces with fold domains
void ccgetfold(zfolddesign* design, zfoldface* face, float x, float y, zpt3* point, zpt3* normal);
void rulingpoints3d(const zfoldface* face, int i, int j, const zbendruling* rulings, float length, int k, zpt3* a,
                    zpt3* b);
void rulinggap(const zfoldface* face, const zfolddomain* domain, int i, int j, const float p[2], float weight,
               zpt3* out);
