// Records the 3D exports and the 3D services pass between them. Records
// whose layout belongs to the code that fills them (tool data, comparison,
// board, dimension and play records) are only named here.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zwnddata_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zseldata;
struct zselection;
struct zselitemref;
struct zselentry;
struct zfileiofns_tag;
struct zlaserprocesserrors;
struct z3dstate;
struct zfolddesign;
struct zfoldface;
struct z3dbendsel;
struct z3dundostep;

// A trial conversion: the first field names the design to convert.
struct z3dtestdata {
  const char* designfile;  // the design file to test; the debug message of crash-log entries
  uint8_t checkboard;      // run the board-properties stage
  uint8_t checkrender;     // run the rendering stages
};

// Extent of 3D designs: minimum x, y, z, then maximum x, y, z.
struct z3dsize {
  float minx, miny, minz, maxx, maxy, maxz;
};

struct zcoord3d {
  float x, y, z;
};

using ztearawayoption = int32_t;
using ztearawaystatus = int32_t;
using zpaneltoolstate = int32_t;

struct zcomparerec;
struct zcomparelist;
struct z3ddesdata;
struct zscalerec;
struct zpanelset;
struct zTearAwayAnimData;
// The board properties of the selected 3D designs as the property pages
// exchange them. Each flag says "apply this value", in the order caliper,
// inside loss, reversed, edge crush, edge band, tear-point size, two the
// getter alone fills (some design has tear points, some design can take an
// edge band: a board design, not a model or glued body), flute name, board name, inside gloss, outside gloss,
// transparency, inside visibility, view both sides, visible. The basis
// weight has a flag of its own at the end, set by a page only when a
// database board was chosen, so that other changes keep the designs'
// weights.
struct zboardrec {
  uint8_t apply[16];
  float caliper;
  float insideloss;
  float basisweight;
  float tearsize;          // 0 to 1
  int16_t reversed;
  int16_t edgecrush;
  int16_t edgeband;
  char flutename[20];
  char boardname[60];
  float insidegloss;
  float outsidegloss;
  float transparency;      // percent
  float insidevisibility;  // percent, of faces that carry graphics
  uint8_t viewbothsides;
  uint8_t visible;
  int16_t gluekind;        // the getter's: 2 when every design is glued
  uint8_t applyweight;     // apply the basis weight
};
enum : int {
  kBoardCaliper = 0,
  kBoardInsideLoss,
  kBoardReversed,
  kBoardEdgeCrush,
  kBoardEdgeBand,
  kBoardTearSize,
  kBoardFluteName = 8,
  kBoardName,
  kBoardInsideGloss,
  kBoardOutsideGloss,
  kBoardTransparency,
  kBoardInsideVisibility,
  kBoardViewBothSides,
  kBoardVisible,
};
struct z3dcolourpick;
// The option of a window selection in the 3D view: for designs, only the
// faces of glued bodies are taken, each as a single face; for folds, the
// creases of every class the window met are taken with the first one.
struct zselwindow3d {
  int32_t flag = 0;
};
struct z3daddrec;
struct zbboxside;
struct zbboxedge;
struct zcsecdrag;
struct zdimrec3d;
struct zdimdefs3d;
struct zfoldanglerec;
struct zbendrec;
struct z3dimageproperties;
struct zoutlinerec;
struct zplayrec;
struct zimporttune;

// What the design list of the 3D view tells about one design or solid.
struct z3ddesdata {
  char name[260];          // the design's file name, or the solid's name
  int32_t usecount;        // designs showing it (a master and its copies, or carrying the solid)
  int32_t nfacesout;       // faces, or a solid's parts
  int32_t nfoldsout;       // folds; 0 for a solid
  int32_t nsecond;         // triangles of the faces' drawing meshes, or polygons of the parts
  int32_t npoints;         // points of the drawing meshes, or of the parts
  float texturemb;         // image memory in megabytes
};
