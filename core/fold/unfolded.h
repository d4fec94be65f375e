// The conversion of a flat (unfolded) design into 3D designs: the board
// values, the closed outline pieces, the folds from the creases, the faces
// traced between cut and fold lines and the face sections of the 3D
// document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"
#include "korvid/context.h"

struct zitem;
struct zitemtree;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zboardbuild;
struct zfoldmaterial;

// The document current while the object lives, the one before it current
// again after; none leaves the current one as it is.
struct zcurrentdoc {
  zdoc_tag* saved;
  explicit zcurrentdoc(zdoc_tag* doc) : saved(getcurdoc()) {
    if (doc != nullptr) setcurdoc(doc);
  }
  ~zcurrentdoc() { setcurdoc(saved); }
  zcurrentdoc(const zcurrentdoc&) = delete;
  zcurrentdoc& operator=(const zcurrentdoc&) = delete;
};

// Result codes of the conversion.
constexpr int kConvNoFace = 1;
constexpr int kConvOutside = 2;
constexpr int kConvNoOutline = 6;
constexpr int kConvGap = 10;
constexpr int kConvStray = 11;
constexpr int kConvCurved = 13;
constexpr int kConvLimits = 14;
constexpr int kConvCrash = 99;

// The four settings of a conversion: fixing gap, showing gap, crease
// extension and the segmentation tolerance.
struct zconvsettings {
  float fixgap = 1.5625f;
  float showgap = 3.5625f;
  float extcrease = 8.0f;
  float tolerance = 0.5f;
};

// ---- board values and appearance
void readboardbuild(zdoc_tag* design, zboardbuild* out);
void defaultmaterials(const char* flutename, zfolddesign* design);
void readboardcolors(zdoc_tag* design, zfolddesign* design3d);
// True when "SIDE" exists and is below 0; the transform mirrors x then.
bool getdesignside(zdoc_tag* design, ztransform_tag* out);
bool showflute(const zfolddesign* design, int* drawflute);
// The RGB of print colour number mod 1000.
uint32_t printcolourrgb(zdoc_tag* doc, int number);
// The material takes the colour of print colour number mod 1000 of the
// document, without a shine; number 0 or below leaves it.
void paintprintcolour(zdoc_tag* doc, zfoldmaterial* m, int number);
// The current print item id: "TYPES.CITEM" when it names an item, else 1.
int curprintitem(zdoc_tag* doc);
// The CMYK percentages of an RGB colour (red in the low byte).
void cmykofcolour(uint32_t colour, float cmyk[4]);

// Cell keys of the grids over items: the two cell numbers are packed into
// one word whose bits are mixed, as neighbouring cells differ only in their
// low bits.
struct zcellhash {
  size_t operator()(int64_t k) const {
    uint64_t z = static_cast<uint64_t>(k) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<size_t>(z ^ (z >> 31));
  }
};

// ---- the planar item graph the outlines and faces are traced on
struct zplanargraph {
  struct edge {
    zitem* item = nullptr;   // owned copy; start to end is the forward sense
    int from = 0, to = 0;    // nodes
    int fold = -1;           // index of the fold the edge lies on, or -1
  };
  std::vector<edge> edges;
  std::vector<zcoord_tag> nodes;
  // Half-edges leaving each node: 2 * edge for forward, 2 * edge + 1 backward.
  std::vector<std::vector<int>> out;
  ~zplanargraph();
  // Takes the items (lines and arcs; others are freed), splits them where
  // an end of one lies on another or two straight items cross, and joins
  // ends closer than 0.005 into nodes.
  void build(std::vector<zitem*> items, const std::vector<int>& foldof);
  // The half-edge after h when the walk keeps its left hand on the face.
  int nexthalf(int h) const;
  // The half-edges round the face left of h, or empty when the walk does
  // not come back within the step limit.
  std::vector<int> walkface(int h) const;
  // Copies of the walk's items, each in its direction of travel.
  zitem* facechain(const std::vector<int>& walk) const;
  // The connected part of each node, numbered from 0; *parts takes the count.
  std::vector<int> nodeparts(int* parts) const;
  int degree(int node) const { return static_cast<int>(out[node].size()); }
  int halffrom(int h) const { return (h & 1) ? edges[h >> 1].to : edges[h >> 1].from; }
  int halfto(int h) const { return (h & 1) ? edges[h >> 1].from : edges[h >> 1].to; }
};

// ---- sections of the 3D document
// The step of the numbers under "UNFOLDED": 1 when its first number is 1.
int unfoldednumstep(zdoc_tag* doc3d);
// Lays the design's faces out as "D%d" > "FACE%d" > "OUTSIDE", "PRINT".
// The mark and bridge-kind bytes of every item of the master folds cleared.
void clearfoldmarks(zfolddesign* design);
// orientfold over the working fold list.
void orientfolds(zfolddesign* design);
// False with nothing added when a number would pass 30,000.
bool adddessec(zdoc_tag* doc3d, zfolddesign* design);
// The face's own outline as the last fill of its print section; the fill's
// number tells it from the fills laid on the face.
constexpr int kOutlineFillNumber = 999;
void addoutlinefill(zdoc_tag* doc3d, zfoldface* face);
// Copies of an outline as a face's section "OUTSIDE" keeps it: its lines and
// Beziers, rule 14 but for the items to drop.
zitem* outsideitems(const zitem* outline);
bool isoutlinefill(const zitemtree* node);
// Lookups of the layout (positions from 1). The design's face section is
// its facesection, the number of the design whose section it shows its
// designnumber.
zitemtree* findunfoldedsec(zdoc_tag* doc3d);
// "D%d" of every design's position; the last lookup.
zitemtree* findunfoldedsecs(zdoc_tag* doc3d);
zitemtree* finddessec(zdoc_tag* doc3d, zfolddesign* design);
// As finddessec, re-finding "UNFOLDED" first; a design that shows an
// earlier design's faces also re-finds that design's section.
zitemtree* refinddessec(zdoc_tag* doc3d, zfolddesign* design);
// The section holding the design's faces: when the one of its number is
// missing or empty, that of an earlier design (the number is lowered).
zitemtree* getdessec(zdoc_tag* doc3d, zfolddesign* design);
void getfacesec(zdoc_tag* doc3d, zfolddesign* design);
// Every face's sections from the layout, and the outline and inside lines
// of a face that holds none (one read back from a file) copied from them; a
// missing design, face or OUTSIDE section raises the limit check ("dessec",
// "unfoldsec", "outtree").
void findfacesecs(zdoc_tag* doc3d, zfolddesign* design);
void findallfacesecs(zdoc_tag* doc3d, zfolddesign* design);
int faceindex(const zfoldface* first, const zfoldface* face);
// The n-th face (the first for n <= 1), none past the end.
zfoldface* getfacebynumber(zfolddesign* design, int n);
// None for n = 0; n = 1 is the face itself.
zfoldface* facefromface(zfoldface* face, int n);
// The n-th design (the first for n < 2).
zfolddesign* getfolddesign(zdoc_tag* doc3d, int n);
// Deletes the children of "UNFOLDED" numbered above the n-th design's.
void trimunfoldedsecs(zdoc_tag* doc3d, int n);
// The design and every later one leave the list (the records are kept).
void dropfolddesign(zdoc_tag* doc3d, zfolddesign* design);
// 1 when the outline's items join end to start, 2 when not.
int checkfaceoutline(const zitem* outline);

// ---- folds
// Chains of the crease items (consumed) turned into folds; names from the
// parallel list of identities (may be shorter). Chains of 0.6 or less make
// no fold. Chains are not joined where one of the cut items ends.
// With the saved folds of the flat design, a chain takes the name of its
// first item that continues a saved fold; otherwise that of its first item,
// or of the second when the first is shorter than 0.06.
// With the fold lines the conversion recorded (in the creases' frame), a
// chain runs the way the design drew its longest item and takes the name of
// the recorded line its naming item lies on; when that name continues no
// saved fold but a second line under the item does, the second name. The
// count of chains named after saved folds goes to found.
struct zfoldname;
struct zfoldlinetable;
zfold* buildfoldlist(std::vector<zitem*> creases, const std::vector<std::string>& names,
                     const std::vector<zitem*>* cuts = nullptr, const std::vector<zfoldname>* saved = nullptr,
                     const zfoldlinetable* table = nullptr, int* found = nullptr);
// A short end item of a nearly straight chain that lies along its longest
// item (a hook drawn on) is taken off.
void dropfoldhooks(zitem** chain);
// Folds between the same two faces take one angle: the last one in list
// order that is not flat.
void sharefoldangles(zfolddesign* design);
// The fold turns the other way for a reverse rule (8, 9), inverted for the
// cut-through rules (4, 9) of a fluted board and for a bend whose sign
// disagrees with the flute; never for rules 206 and 101.
void setfoldreverse(zfold* f, const zfolddesign* d, int rule);
// A straight rule-206 fold not yet shaped takes the solver's shape 5; the
// curved ones are shaped by the solver's own face-domain pass.
void shapefoldsbykind(zfolddesign* d);
// 0 straight of one item, 1 straight of several, 2 curved, 5 rule 206.
int foldkindof(const zitem* chain);
// A design without folds gets one hidden flat fold along the line or arc
// holding the rightmost point of the items, so that its single face is the
// one side of a fold; nothing without such an item.
void makedefaultfold(const std::vector<zitem*>& items, zfolddesign* design);
// Once the single face is there the default fold goes again, unless the
// design keeps its folds; the first face becomes the base face.
void dropdefaultfold(zfolddesign* design);

// 2 when the root holds a section of class 21 among the numbers 1 to
// 10100, 1 for one of class 19 or 20, else 0 (an ordinary design).
int solidkind(zdoc_tag* design);
// Designs that are not copies of another become their own masters.
void linkmasterdesigns(zdoc_tag* doc3d);
// The folds of every design that are not hidden get distinct order numbers:
// new ones after the largest, repeated ones the next free number.
void numberfolds(zdoc_tag* doc3d);
// The error items of rule 2, then those of rule 4, moved to the second list
// and those of rule 3 to the third (when given).
void splitruleerrors(zitem** errors, zitem** errors24, zitem** errors3);

// The body of the export: see iaddunfolded_impl in surfaces3d.h.
