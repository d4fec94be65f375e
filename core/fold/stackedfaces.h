// Faces of folded designs that lie on one another: the faces stacked on a
// reference face, the stacks of one design's faces, the normal a stack is
// measured along and the heights of its faces.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;

struct zstackface {
  zfoldface* face = nullptr;
  zfolddesign* design = nullptr;
  zfold* hinge = nullptr;        // the fold reaching the face from its design's largest part
  float normal[3] = {0, 0, 0};   // the face's, then the stack's
  float point[3] = {0, 0, 0};    // on the face
  float height = 0.0f;           // off the reference plane, then along the stack normal
  int16_t reference = 0;         // 1 the reference face, 0 found beside it
  int32_t mark = 0;              // 2 holds another record's panel, 1 lies within one
  int32_t scan = -1;             // its row in the grouping's table
};

// The folds next to a face and the faces reached across each of them.
struct zfoldbranches {
  std::vector<zfold*> folds;     // the folds touching the start face
  std::vector<int> counts;       // faces reached through each of them
  std::vector<int> branch;       // per face of the design: 1 the start face, k + 2 through folds[k], 0 unreached
  int nfaces = 0;
  int largest = -1;              // index of the fold with the most faces, the first on ties; -1 none
};

void foldbranches(zfolddesign* design, zfoldface* face, zfoldbranches* out);
struct zitem;
// The total area of the loops where the two closed outlines overlap.
float overlaparea(const zitem* a, const zitem* b);
// The record's hinge: the fold through which its face is reached from the
// largest part of its design (none when the face has no fold).
void setstackfold(zstackface* record);
// A fold of the face is part of a bend.
bool facehasbend(const zfolddesign* design, const zfoldface* face);
// Strictly inside the face's outline (0.005).
bool pointinface(const zfoldface* face, const float p[2]);
// The normal spanned by the two records' hinges; false when they run
// parallel and their ends spread no plane.
bool foldpairnormal(const zstackface& a, const zstackface& b, float normal[3]);
// The normal of a stack (from its largest face, or the sum of its pair
// normals), turned away from the largest face's far side.
void stacknormal(const std::vector<zstackface>& records, bool reference, float normal[3]);
// Each record takes the normal and its height along it.
void stackheights(std::vector<zstackface>* records, const float normal[3]);

// The picked stack thinned: a record hinged nearly flat (within 20
// degrees) on another record's face leaves it; of the rest, a record whose
// cut edges all lie well inside a larger one's outline is marked as lying
// within it (1), the larger one as holding it (2).
void prunestackedpanels(std::vector<zstackface>* records);

// The 2D map that carries face a's flat coordinates into flat face b's,
// across b's plane.
ztransform_tag planemap(zfolddesign* da, zfoldface* a, const zfoldface* b);

struct z3dcamera;
// A pixel of the view the stack is picked at.
struct zstackpick {
  z3dcamera* camera = nullptr;
  float x = -1.0f, y = -1.0f;    // below 0: no pixel
};

// The faces lying on the reference face, the reference first; the stack
// normal comes back. With overflow given (grouping) the tolerances are
// those of board panels lying on each other (3 degrees), without it a
// tenth of a degree. All designs take part when the flag is set or an
// overflow is given, else only the reference design. Records past the
// limit are dropped and set the overflow. Picked at a pixel, the stack is
// measured from the reference face's point under it, and thinned as a
// picked stack is (its nested panels marked; the normal then the largest
// face's).
// What the searches of one grouping share, face by face, while the design
// stays as it is: the hinge, a point inside the outline, its extent, its
// depth and whether it lies next to a bend; and the table of the faces
// every search of the grouping visits, in the order the designs and their
// faces come, with what each visit reads of them worked out once.
struct zstackmemo {
  struct facenote {
    zfold* hinge = nullptr;
    bool hashinge = false;
    bool hasinside = false, inside = false;
    float point[2] = {0, 0};
    bool hasextent = false;
    float extent[4] = {0, 0, 0, 0};  // xmin, ymin, xmax, ymax of the outline
    int8_t bend = -1;                // next to a bend: -1 not yet known
    bool hasdepth = false;
    float depth = 0.0f;
  };
  struct scanface {
    zfolddesign* design = nullptr;
    zfoldface* face = nullptr;
    facenote* note = nullptr;
    bool usable = false;             // flat, next to no bend, with a point inside
    float point[3] = {0, 0, 0};      // the inside point in the scene
    float normal[3] = {0, 0, 0};
    bool hascorners = false;
    std::vector<float> corners;      // the starts of its lines in the scene
    bool hasbasis = false;
    float basis[3][3] = {};          // its flat (0, 0), (1, 0) and (0, 1) in the scene
  };
  std::unordered_map<const zfoldface*, facenote> faces;
  std::unordered_set<const zfolddesign*> prepared;  // bends, depths and hinges noted
  std::vector<scanface> scan;
  bool scanned = false, scangrouping = false, scanall = false;
  const zfolddesign* scandesign = nullptr;
  // The table's faces by where they lie: the centres of their outline
  // extents in a grid, so that a search looks only at the faces that can
  // lie over the reference or reach the faces stacked on it; and each
  // design's faces by depth, deepest first, for the widest band.
  bool indexed = false, indexok = false;
  float cell = 0.0f, diameter = 0.0f, deepest = 0.0f, thickest = 0.0f;
  std::vector<float> centres;                                // 3 a row
  std::unordered_map<int64_t, std::vector<int32_t>> cells;
  std::unordered_map<const zfoldface*, int32_t> rowof;
  std::vector<std::vector<int32_t>> bydepth;
  std::vector<int32_t> stamp, checked;
  std::vector<int8_t> state;
  int32_t visit = 0;
};
// A face is found in the searches of a grouping by visiting every face of
// the table; without the table (plain) it is looked at afresh each time.
// Both give the same stacks.
int findstackedfaces(zdoc_tag* doc, zfolddesign* design, zfoldface* reference, int limit, bool alldesigns,
                     std::vector<zstackface>* records, float normal[3], bool* overflow,
                     const zstackpick* pick = nullptr, zstackmemo* memo = nullptr);

// The stacks of a design's faces: the members in group order, with the
// group starts (groupcount + 1 values, the last the member count).
struct zstackgroups {
  std::vector<zstackface> members;
  std::vector<int32_t> starts;
  int groupcount = 0;
  int nfaces = 0;
};
// Every face of the design (the limit largest when it has more, which sets
// the overflow) in a stack; a face alone is a stack of one. The member count.
// plain: every search looks at the faces afresh (the table's yardstick).
int stackedpanelgroups(zdoc_tag* doc, zfolddesign* design, int limit, zstackgroups* groups, bool* overflow,
                       bool plain = false);

// The faces ordered along their folds: the last listed face of the fold
// goes first, and each face's neighbours across folds follow it. The folds
// found linking them are appended (once each, by their crease); their count.
int chainfacesbyfolds(zfolddesign* design, zfold* fold, std::vector<zfoldface*>* faces, std::vector<zfold*>* folds);
