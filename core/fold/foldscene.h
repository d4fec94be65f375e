// The 3D scene of a 3D document as its workspace file keeps it: the 3D
// models with their meshes, the 3D designs (folded flat designs or placed
// models) with their folds, faces, labels and line lists, design pairs, fold
// bases, animations, the "m" and "n" design lists and the scene extent.
//
// The scene hangs off the document's 3D state (doc->foldmodel). Entries
// refer to each other by 1-based position (0 = none): a design's model is
// its position in the model list, its master its position in the design
// list. Values named only by position are carried through unchanged for the
// folding, rendering and editing code that gives them their meaning.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/fold/matrix3d.h"
#include "core/fold/measure3d.h"
#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zfacenode;
struct zfacemesh;
struct zposebuffers;
struct zmeshbuffers;
struct zvertexrecord;
struct zfolddesign;
struct zfoldmate;
struct zbentface;
struct zselnode3d;
struct zfoldjoint;
struct zholesec;
struct zfacebend;
struct zbendzones;
struct zfacelink;
struct zbend;
struct zgluegroup;

// A design's glue group (not owned). A copy of a design, or a design made
// afresh over an old record, starts outside every group: groups are formed
// from the glued links of the designs in the document.
struct zgluegroupslot {
  zgluegroup* group = nullptr;
  zgluegroupslot() = default;
  zgluegroupslot(const zgluegroupslot&) {}
  zgluegroupslot& operator=(const zgluegroupslot& o) {
    if (this != &o) group = nullptr;
    return *this;
  }
  zgluegroupslot& operator=(zgluegroup* g) {
    group = g;
    return *this;
  }
  operator zgluegroup*() const { return group; }
  zgluegroup* operator->() const { return group; }
};

// A material colour: CMYK percentages and the packed RGB words (red in the
// low byte) derived from them.
struct zcolourrec {
  float cmyk[4];
  uint32_t ambient;
  uint32_t base;
  uint32_t specular;
  uint32_t fourth;
};

struct z3dmesh {
  std::vector<float> vertices;    // x, y, z per vertex
  std::vector<float> texcoords;   // u, v per vertex; empty without a texture
  std::vector<int32_t> indices;
  std::vector<int32_t> offsets;   // polygon count + 1; polygon k: indices offsets[k] .. offsets[k+1]
  zcolourrec colour{};
  float specular = 0.0f;
  float value1 = 0.0f;
  float value2 = 0.0f;
  int16_t texture = 0;            // texture number, 0 none
  uint8_t hasvectors = 0;
  std::vector<float> vectors;     // x, y, z per vertex when hasvectors
  // ---- given by the renderer: the part's material group and back group
  // (-1 none), its printed group (1-based in its model's, 0 none) and the
  // image it is textured with (the document's item, not owned)
  int32_t basegroup = -1;
  int32_t backgroup = -1;
  int32_t printgroup = 0;
  zitem* textureimage = nullptr;
  int32_t vertexcount() const { return static_cast<int32_t>(vertices.size() / 3); }
};

// A printed group of a model: its section "G%d" in the section of the
// design that carries the model, that section's "CLIP" subsection and its
// image item (item 200), all the document's; mode above 0 keeps texture
// coordinates inside the image.
struct zmodelgroup {
  int16_t kind = 0;
  int32_t number = 0;
  int16_t mode = 0;
  zitemtree* section = nullptr;
  zitemtree* clip = nullptr;
  zitem* image = nullptr;
};

// What the renderer made of a record, released by the renderer's own
// function. A copy starts without it (the renderer makes it again).
struct zrenderhold {
  void* data = nullptr;
  void (*release)(void*) = nullptr;
  zrenderhold() = default;
  zrenderhold(const zrenderhold&) {}
  zrenderhold& operator=(const zrenderhold& o) {
    if (this != &o) reset();
    return *this;
  }
  zrenderhold(zrenderhold&& o) noexcept : data(o.data), release(o.release) { o.data = nullptr; }
  zrenderhold& operator=(zrenderhold&& o) noexcept {
    if (this != &o) {
      reset();
      data = o.data;
      release = o.release;
      o.data = nullptr;
    }
    return *this;
  }
  ~zrenderhold() { reset(); }
  void reset() {
    if (data != nullptr && release != nullptr) release(data);
    data = nullptr;
  }
};

struct z3dmodelentry {
  int16_t id = 0;
  float values[5] = {0, 0, 0, 0, 0};
};

struct z3dmodel {
  int16_t id = 0;
  int16_t value2 = 0;
  std::string name;
  std::vector<z3dmesh> meshes;
  std::vector<z3dmodelentry> entries;
  zmatrix3d transform = kIdentity3d;
  uint8_t hastransform = 0;       // set by the "v" record
  uint8_t doublesided = 0;        // both sides of every part are drawn
  std::vector<zmodelgroup> printgroups;
  zrenderhold render;             // its material groups, once built
};

// A face of a 3D design. The first fields are what the workspace keeps; the
// live fields below them link the face into its design and its display.
struct alignas(64) zfoldface {
  // ---- what every pose and angle change walks, kept together: the marks
  // and the tests of a pose in the first cache line, the transform after
  zfoldface* next = nullptr;
  int16_t reached = 0;
  int16_t kind = 0;                      // 4: stands for part of a face of kind 3
  uint32_t posestamp = 0;                // scratch of one pose pass: its pass number
  int32_t poseslot = 0;                  // with posestamp: its place in the pass's transforms
  // Scratch of a fold-order walk: its place in the walk's table of faces,
  // good only while that place names the face (in the padding before
  // facebend, so nothing after it moves).
  int32_t walkslot = -1;
  zfacebend* facebend = nullptr;         // the fold-domain table, owned
  zfacenode* curnode = nullptr;
  zfoldface* standsfor = nullptr;        // kind 4: the kind-3 face
  // The outline in the first line, which the rebuild's walks of the faces
  // read anyway: its area test of every face then reads no other line.
  zitem* outlineitems = nullptr;
  zmatrix3d facetransform = kIdentity3d;
  // what the vertices of a step read of every face, beside its transform
  zfacelink* link = nullptr;             // not owned
  zfacemesh* mesh = nullptr;
  int16_t thickside = 0;                 // above 0: a thickness side is set

  uint8_t marker = 0;
  uint8_t hasparams = 0;
  float params[5] = {0, 0, 0, 0, 0};

  zitemtree* outlinesection = nullptr;  // its extent is the flat extent of the face
  zbentface* benddata = nullptr;
  zitemtree* printitems = nullptr;
  zitemtree* backprintitems = nullptr;
  zfoldmate* labels = nullptr;           // its mate labels through their face link (not owned)
  zitemtree* outline2 = nullptr;         // the second outline section
  void* thickmarker = nullptr;
  zitemtree* facesection = nullptr;      // "FACE%d"
  void* outlinechain = nullptr;
  int16_t outlinevalue = 0;
  uint8_t outlineflag = 0;
  uint8_t changed = 0;                   // geometry changed since the last refresh
  int16_t outlinetype = 0;
  uint8_t bendshaped = 0;
  float* bendrecord = nullptr;           // five reals D, E, A, B, C, or none
  zfacenode* nodelist = nullptr;
  zholesec* loops = nullptr;             // the holes of the face
  int16_t has107 = 0;                    // the inside lines hold rule-107 items
  uint8_t outlinestate = 0;              // 1 keeps the saved outline, 2 it was dropped
  uint8_t outlinefitted = 0;             // its outline and loops follow its folds' lines
  // ---- bends and links
  zbendzones* bendzones = nullptr;       // not owned
  zitem* savedoutline = nullptr;         // owned; may be empty
  // ---- the print and rule graphics lying on the face, rebuilt against its
  // outline: the section is shared with the copies, the items are owned
  zitemtree* graphicssection = nullptr;
  zitem* graphicsitems = nullptr;
  int16_t reboardflag = 0;               // the face takes part in the reboard look
  // ---- built by the conversion of a flat design
  int16_t hole = 0;                      // 1: traced from a clockwise (hole) candidate
  int16_t multiloop = 0;                 // 1 one closed loop, 2 breaks or inner loops
  zitem* insidelines = nullptr;          // lines drawn on the face, owned
  // ---- cut by the designs around it: its holes ("H"), full-height
  // cut-outs ("F%d") and slot lines ("CROSS"), owned
  zitemtree* cuts = nullptr;
  // ---- tabs and slots: a face beside the one searched, whose outline
  // edges are not taken for slots of their own
  int16_t neighbour = 0;
  // ---- the print pictures of the face alone (outside, inside), placed on
  // its flat extent; owned, made for drawing and never saved
  struct zimageitem* printimages[2] = {nullptr, nullptr};
};

// A fold between two faces. The first fields are what the workspace keeps;
// the live fields follow.
struct alignas(64) zfold {
  // ---- what every pose and angle change walks, kept together: what the
  // walks of a drag step read in the first cache line, what only the folds
  // of joints and the pose write after it
  zfold* masterlink = nullptr;    // next of the master list; the pool link
  zfoldface* firstface = nullptr;
  zfoldface* secondface = nullptr;
  // Beside the faces: a moved fold marks its bend with them, and clearing
  // the marks reads it for every fold.
  zbend* bend = nullptr;          // owned
  float angle = 3.14159265f;      // pi: flat
  float direction[2] = {0, 0};    // unit start to end; (0, 0) for ends within 0.005
  int16_t excluded = 0;
  int16_t order = 0;
  int16_t selmark = 0;            // scratch mark of one selection operation
  uint8_t reversedangle = 0;      // stored with the opposite sign of the user's
  uint32_t jointstamp = 0;        // the pass number when a joint lists it
  // foldkind and linekind: the closure test of every angle step reads
  // them for every fold
  int16_t foldkind = 0;           // 0 one straight item, 1 several, 2 curved, 5 rule 206
  int16_t kind = 0;               // 1, 3 curved; 2, 4 refer to a curved fold
  int16_t shape = 0;              // 2 curved line, 4 the main fold of a gusset
  int16_t linekind = 0;
  zmatrix3d frame = kIdentity3d;  // the frame of its last turn
  // With the frame the pose writes: only the pose reads it every step. The
  // end beside the start: a rebuild reads the two together.
  float start[2] = {0, 0};
  float end[2] = {0, 0};
  int32_t jointfirst = 0;         // with jointstamp: its joints in the pass's index
  int16_t jointcount = 0;         // read only with jointfirst
  zfold* working = nullptr;       // next of the working list
  // The fold line beside the working link: a rebuild asks every fold for it.
  zitem* items = nullptr;         // the fold line, in the fold's direction
  zitem* items2 = nullptr;
  float value = 0.0f;
  uint8_t byte1 = 0;
  uint8_t byte2 = 0;
  int16_t face1 = 0;              // positions in the face list, 0 none
  int16_t face2 = 0;
  int16_t number = 0;             // the fold word
  // What a rebuild's walks of every fold read and write beside the working
  // link: the line's middle and the order kept across orderings.
  float middle[2] = {0, 0};
  float bendradius = 0.0f;        // 0 for a sharp fold
  int16_t savedorder = 0;         // the order state kept across orderings
  int16_t curvegroup = 0;         // curved-fold group number of a segment

  zitem* items3 = nullptr;        // of a master segment: the whole curved fold
  void* curverecord = nullptr;
  char* name = nullptr;           // freed with the fold
  zfolddesign* design = nullptr;  // a mate fold's design
  zfold* sourcefold = nullptr;
  float cutangle = 0.0f;          // non-zero for bent creases
  float line[4] = {0, 0, 0, 0};   // first point x, y, second point x, y
  float refpoint[2] = {0, 0};
  int16_t savedexcluded = 0;
  int16_t bendedges = 0;
  uint8_t flagbyte = 0;
  uint8_t sideflag = 0;
  int16_t matefold = 0;
  float endcuts[2] = {0, 0};      // where the items at its start and end were cut near other folds' ends

  // ---- fold order and angles
  float angle2 = 0.0f;            // read by an angle step only for the folds of joints
  float value3 = 0.0f;
  float ext[4] = {0, 0, 0, 0};    // the values of the "k", "w" and "s" records
  zfoldjoint* jointlast = nullptr;
  // Beside the joint index's mark, which an angle change writes for the
  // same folds.
  uint32_t stamp = 0;             // scratch of one angle change: its pass number
  int32_t entry = 0;              // with stamp: its first angle entry + 1
  // The sides of the fold: the outline item of each face along it.
  zitem* sourceitem = nullptr;    // the item the fold was made from (not owned)
  zitem* sideitem[2] = {nullptr, nullptr};
  zfoldface* sideface[2] = {nullptr, nullptr};
  // ---- bends
  int16_t mark = 0;               // the conversion's mark word
  zfoldface* curveface = nullptr; // the curve-side face of a curved fold
  zfoldface* recordedface = nullptr;  // the second recorded face
  zitem* drawnline = nullptr;     // the fold line as drawn, owned; may be empty
  zholesec* sideloops[2] = {nullptr, nullptr};  // loops of the two sides, owned
  int16_t outlineflag = 0;        // only hands its rule types to the outline
  // ---- reboard bands: the fold's offset and the ratio that widens its band
  float bandoffset = 0.0f;
  float bandratio = 0.0f;
  // ---- built by the conversion of a flat design
  int16_t hidden = 0;             // stands behind another fold between the same faces
  int16_t hiddensave = 0;         // hidden as a trial pass of the solver finds it again
  int16_t kindsave = 0;           // foldkind as it was before the fold joined a curved row
  float mid[2] = {0, 0};          // halfway along the fold line
  int16_t linkedangle = 0;        // its angle was taken from a linked fold
  uint8_t mixed = 0;              // its line holds stretches of more than one rule type
  float bendfactor = 0.0f;        // a fold bent about a radius (a recompense line): its factor
  // ---- the solver
  uint8_t posedue = 0;            // its values were reset under it: its faces are shown anew at the next pose
};

struct zlabelentry {
  float value = 0.0f;
  int32_t ivalue = 0;
  std::string text;
};
struct zlabelentry2 {
  float a = 0.0f;
  float b = 0.0f;
  std::string text;
};

using zline4 = std::array<float, 4>;

struct zlinegroup {
  int16_t face = 0;
  int16_t values[4] = {0, 0, 0, 0};
  int32_t value = 0;
  float reals[3] = {0, 0, 0};
  std::string name;
  std::vector<zline4> lines;
};

// The appearance of one side of a design.
struct zfoldmaterial {
  uint32_t diffuse = 0;     // 0x00BBGGRR
  uint32_t ambient = 0;     // each channel times 0.3, truncated
  uint32_t specular = 0;
  uint32_t emission = 0;
  float specularpercent = 0.0f;
  float cmyk[4] = {0, 0, 0, 0};
};
// Sets the colour with its derived ambient and specular colours.
void setmaterialfromcolour(zfoldmaterial* m, uint32_t colour, float specularpercent);

constexpr int kMaxLabels1 = 5;
constexpr int kMaxLabels2 = 4;

// An entry of a design's link list: a face joined through a fold to a
// partner entry (of the same or another design).
struct zlinkentry {
  int16_t kind = 0;                 // 1 glue link, 2 not followed when designs are collected
  int16_t side = 0;
  zfoldface* face = nullptr;
  zfolddesign* design = nullptr;    // the design it names
  zfolddesign* otherdesign = nullptr;
  zfold* otherfold = nullptr;
  zfold* fold = nullptr;
  // 0 let go, 1 glued, 2 held by a mate pair that closed a ring (the solver
  // closes through it; it is no glue of its own and joins no glue group).
  uint8_t active = 0;
  zlinkentry* partner = nullptr;
  float anchor[2] = {0, 0};         // in the face's plane
  // Carries the geometry of the entry's side into its partner's plane.
  ztransform_tag placement{0, 0, 1, 0, 0, 1};
  zmatrix3d transform = kIdentity3d;
  // The loop records made when the entry's pair was closed, every one of
  // them, so that releasing the pair takes them all away again.
  std::vector<zfoldjoint*> joints;
  int32_t njoints = 0;
  zlinkentry* next = nullptr;
};

// The board build-up of a design ("BRD." variables).
struct zboardlayer {
  std::string name;
  float caliper = 0.0f;
  int32_t colour = 0;
};
struct zboardflute {
  std::string name;
  float height = 0.0f;
  float pitch = 0.0f;
};
struct zboardbuild {
  float outimh = 0.0f, inimh = 0.0f;
  int16_t onp = 0, inp = 0, enp = 0;
  int16_t nliners = 0, nmediums = 0, haslin3b = 0, wopt = 0;
  float sectwidth2 = 0.0f;
  float weight = 0.0f;
  zboardlayer liners[5];
  zboardlayer mediums[4];
  zboardlayer lin3b;
  zboardflute flutes[4];
};

// A surface of triangles a design may carry besides its faces, in the
// design's own frame (millimetres); shown only while its switch is on.
struct zextramesh {
  std::vector<float> points;        // x, y, z per point
  std::vector<int32_t> triangles;   // three point indices per triangle
  uint32_t colour = 0;              // 0x00BBGGRR
  bool present() const { return points.size() >= 3 && triangles.size() >= 3; }
};

struct zfolddesign {
  float thickness = 0.0f;
  float thickness2 = 0.0f;
  uint8_t byte1 = 0, byte2 = 0, byte3 = 0;
  float value = 0.0f;
  int16_t baseface = 0;
  std::vector<zfoldface> faces;
  std::vector<zfold> folds;        // the working fold list
  int32_t model = 0;               // a placed model: its position in the model list
  int32_t master = 0;              // the design whose faces it shares; 0 itself
  uint8_t isbase = 0;
  zmatrix3d transform = kIdentity3d;
  zcolourrec colour1{}, colour2{};
  float specular1 = 0.0f, specular2 = 0.0f;
  std::string text1, text2, text3; // at most 19, 59, 255 characters
  uint8_t labelbyte = 0;
  uint8_t labelbytes[3] = {0, 0, 0};
  float labelvalues[3] = {0, 0, 0};
  std::vector<zlabelentry> labels1, labels2;
  uint8_t haslabel3 = 0;
  zlabelentry label3;
  std::vector<zlabelentry2> labels4;
  uint8_t haslines = 0;
  int32_t linevalue = 0;
  std::vector<zline4> lines;
  float lengthvalue = 0.0f;
  uint8_t fflag = 0, rflag = 0;
  int16_t ovalue = 0;
  int16_t qvalues[3] = {0, 0, 0};
  float qreal = 0.0f;
  std::vector<zlinegroup> groups;
  // The model or master number a file gave when it names no model (kept
  // for the scene to resolve).
  int32_t filenumber = 0;

  // ---- the live design; transform above is its placement
  zitemtree* facesection = nullptr;        // "D%d" under "UNFOLDED"
  zfoldface* basefacep = nullptr;
  zfoldmaterial outside{}, inside{};
  float transparency = 0.0f;
  int16_t flagword = 0;
  int16_t copynumber = 0;
  int16_t printcount = 0;
  float printreals[2] = {0, 0};
  float flutepitch = 0.0f, lastpitch = 0.0f, firstpitch = 0.0f;
  std::vector<float> layerpitches;         // the board's flute layer pitches
  zfold* foldlist = nullptr;               // master list, in creation order
  zfoldface* facelist = nullptr;
  zfold* foldorder = nullptr;
  zfold* workingfolds = nullptr;
  zfold* matefolds = nullptr;
  zfoldmate* mates = nullptr;
  zitem* itemlist = nullptr;
  zitem* sourceitems = nullptr;
  char* closure = nullptr;
  int16_t nfolds = 0;
  int16_t nfaces = 0;
  uint8_t foldscleared = 0;
  uint8_t ignoreconnected = 0;
  uint16_t keepfolds = 0;
  int16_t bentmode = 0;                    // 1: the solver builds the face meshes
  int16_t bentfolds = 0;                   // 1 some fold has a bend radius, 2 none, 0 not yet settled
  int16_t faceside = 0;                    // 1 some face has a thickness side, 2 none, 0 not yet settled
  int16_t rule108 = 0, rule109 = 0;        // 1 some fold line holds that rule, 2 none, 0 not yet settled
  int16_t outlinestartmode = 0;            // 2 and above: face mesh outlines start at a corner
  int16_t invisible = 0;
  int16_t framemark = 0;                   // 1: an animation turns its folds off their angles
  int16_t selected = 0;
  int16_t moving = 0;                      // takes part in the current drag
  int16_t edgedrawing = 0;
  int16_t value2 = 0;                      // 2 at creation
  int16_t fluteflag = 0;                   // the flute code is not empty
  int16_t depthswitch = 0;                 // positive: depthvalue sets how deep radius bends press in
  float depthvalue = 0.0f;
  int16_t tearparts = 0, tearpart = 0, teargroup = 0;
  float tearpointsize = 0.0f;               // size of the tear points of a piece
  int16_t edgecrush = 0;
  int16_t edgeband = 0;
  int16_t fullwall = 0;
  int16_t flutedrawing = 0;                // the last value of the board layer record
  float reals3[3] = {0, 0, 0};             // [1] caliper, [2] inside value
  int32_t creation = 0;
  char flutecode[20] = {};
  char boarddesc[60] = {};
  char designname[260] = {};
  zdoc_tag* sourcedoc = nullptr;
  uint8_t extentflag = 0;
  int32_t designnumber = 0;
  zfolddesign* masterp = nullptr;
  zvertexrecord* vertexdata = nullptr;
  zmeshbuffers* meshbuffers = nullptr;
  zposebuffers* posebuffers = nullptr;
  zposebuffers* ownedposes = nullptr;
  zfoldface* badface = nullptr;
  float flatorigin[2] = {0, 0};
  // ---- fold order and joints
  // The working list as it was last made, fold by fold (with the fold list
  // in the same order then): walks of either list go through it and check
  // each link against it, reading the folds side by side instead of
  // waiting on each link; a list changed since is followed link by link
  // from the first link that differs.
  std::vector<zfold*> workingorder;
  zfoldjoint* joints = nullptr;
  zlinkentry* links = nullptr;             // owned by the design
  zfold* orderedlist = nullptr;            // scratch, empty outside makebaseface
  uint8_t orderwalked = 0;
  uint8_t rebuilt = 0;
  uint8_t nojoints = 0;                    // loops are not classed
  int16_t hasedgefolds = 0;
  int16_t reducedrulings = 0;              // above 0: at most 6 rulings a fold domain
  int16_t pointgroupstate = 0;             // 1: the shared point groups are to be rebuilt
  uint8_t prepared = 0;                    // on the state's prepared-design list
  // ---- restore of a saved fold state, reboard bands
  int16_t restoremark = 0;                 // above 0: only marked designs read their saved state
  uint8_t placementrestored = 0;
  int16_t reboardstate = 0;                // 0 not evaluated, 1 a face flag set, 2 none
  int16_t foldoffsetstate = 0;
  int16_t reboardside[2] = {0, 0};         // 1 shows the torn-top band, 2 not
  int16_t reboardenabled = 1;
  int16_t staggercount = 0;
  int16_t staggeraxis = 0;                 // 1 along x
  int16_t reversed = 0;
  // Board textures: bit side - 1 shows the side's texture (1 outside, 2
  // inside, 3 edge), bit side + 3 says it is defined.
  int16_t texflags = 0;
  // A texture group: designs of one positive number share the textures of
  // the first of them that is its own master; a member (ingroup) that is
  // its group's first (groupindex 0) passes its board and looks on.
  int16_t texgroup = 0;
  int16_t ingroup = 0;
  int16_t groupindex = 0;
  void* torntop = nullptr;                 // the torn-top texture item, shared by the faces
  // ---- set by the conversion of a flat design
  int16_t nofolds = 0;                     // one flat face behind a hidden fold
  int16_t grain = 2;
  int16_t partnum = 0;                     // the piece number the fold variables are named by
  int16_t partnumraw = 0;                  // the saved design number the piece continued, 0 none
  // The print colour numbers its outside and inside took from the print on
  // its faces (0 none): the board look gives way to them when refreshed.
  int16_t printcolours[2] = {0, 0};
  zitem* longitems = nullptr;              // text items naming the flat items under its longest cuts, owned
  int16_t nomerge = 0;                     // set: folds between the same faces are never merged
  struct zitemgroup* extragroups = nullptr;  // the extra item groups its faces took, owned
  // The pieces its tear lines part it into, largest first: one region
  // list each (owned), npieces of them; 0 when no tear chain made regions.
  struct zregion** pieces = nullptr;
  int16_t npieces = 0;
  zboardbuild board;
  zfolddesign* next = nullptr;
  // ---- display data of the solver
  int16_t neighbourfolds = 0;              // a fold without radius takes its neighbour's
  int16_t bendsvalid = 1;                  // cleared by a fold failure of the bend pass
  int16_t pointgroupcount = 0;             // 0: no shared point groups
  int16_t ncornergroups = 0;
  int16_t nsharedgroups = 0;
  struct zsharedgroup* sharedgroups = nullptr;
  int16_t displayflag = 0;                 // the side point reads shown designs only
  int16_t releasedisplay = 0;              // face display data released after an extent
  struct zsurfacefeature* features = nullptr;  // owned by the surfaces
  struct zcarton* carton = nullptr;        // the prepared carton of a copy (not owned)
  struct zcarton* cartons = nullptr;       // of a master: its prepared cartons, owned
  struct zfoldmechanism* mechanisms = nullptr;  // never set: no operation adds one
  int16_t dimple = 0;                      // the dimple percentage, 0 to 100
  float sectwidth = 0.0f;                  // the last cross section's width, else the drawing pitch
  int16_t insection = 0;                   // stands across the whole slab of the cross section being drawn
  struct zrenderrecord* renderrecord = nullptr;  // owned by the design it was built for
  zitem* edgeprofile = nullptr;            // the board edge's cross-section, lines and arcs; not owned
  int32_t profilematerial = 0;
  zextramesh extramesh;                    // empty unless something builds one
  int16_t extrasurface = 0;                // 1 shows the extra mesh
  zgluegroupslot gluegroup;                // none when it is not glued
  float caliper() const { return reals3[1]; }
  float allowance() const { return reals3[2]; }
};

struct zdesignpair {
  int16_t first = 0;
  int16_t second = 0;
};

struct zfoldbase {
  float points[12] = {};
  float value1 = 0.0f, value2 = 0.0f;
  int16_t word = 0;
  uint8_t kind = 0;
  uint8_t bytes[7] = {};
  std::string name;
  uint8_t marker = 0;
  float jvalues[3] = {0, 0, 0};
};

struct zanimfold {
  int32_t design = 0;              // position in the design list
  int16_t fold = 0;                // position in the design's fold list
  float value = 0.0f;
  float value2 = 0.0f, value3 = 0.0f;
};
struct zanimface {
  int32_t design = 0;
  int16_t face = 0;
  float values[5] = {0, 0, 0, 0, 0};
};
struct zanimplace {
  int32_t design = 0;
  zmatrix3d transform = kIdentity3d;
  uint8_t byte = 0;
};
struct zanimgroup {
  float value = 0.0f;
  std::vector<zanimfold> folds;
  std::vector<zanimface> faces;
  std::vector<zanimplace> places;
};
struct zanimframe {
  int16_t value = 0;
  std::string text;
};
struct zanimation {
  float value = 0.0f;
  std::string name;
  std::vector<zanimframe> frames;
  std::vector<zanimgroup> groups1, groups2;
};

struct zdesignlistentry {
  int32_t design = 0;
  int16_t face = 0;
  int16_t value = 0;
  float reals[4] = {0, 0, 0, 0};
};

struct z3dscene {
  std::vector<z3dmodel> models;
  std::vector<zfolddesign> designs;
  std::vector<zdesignpair> pairs;
  std::vector<zfoldbase> bases;
  std::vector<zanimation> animations;
  std::vector<zdesignlistentry> listm, listn;
  float extent[6] = {1e11f, 1e11f, 1e11f, -1e11f, -1e11f, -1e11f};
};

constexpr int kMaxLights = 8;

// The bend selected in a 3D view: its fold (design and fold positions), what
// the fold carries and the measured sides (bits 1, 2 and 4: sides 1 to 3).
struct z3dbendsel {
  int32_t design = 0;               // 0: no bend selected
  int16_t fold = 0;
  uint8_t hasfaces = 0;             // the fold has face data
  uint8_t hasbend = 0;              // the fold has bend data
  uint8_t sides = 0;
};

struct z3dundostep;                 // a step of the 3D undo list (renderer)
struct z3dchange;
struct z3danimation;
// A range of designs (first and last design number) whose extent box is
// drawn as one.
struct zdesignrange {
  int16_t first = 0;
  int16_t last = 0;
  int32_t extentflag = 0;
  zdesignrange* next = nullptr;
};
struct zextentnode {
  zfolddesign* design = nullptr;
  zextentnode* next = nullptr;
};

// The picks of the fold-to-meet tool, in pick order: 1 the moving edge, 2
// the fold, then (one fold) 3 the target edge, or (two folds) 3 the second
// fold and 4 the target edge. Points are world coordinates; a fold's faces
// are its second face.
struct zmeetpicks {
  int16_t mode = 0;                 // 1 one fold, 2 two folds
  int16_t lastpick = 0;
  float moving[2][3] = {};
  float target[2][3] = {};
  float axis1[2][3] = {};
  float axis2[2][3] = {};
  zfolddesign* designs[4] = {};
  zfoldface* faces[4] = {};
  zfold* fold1 = nullptr;
  zfold* fold2 = nullptr;
};

// An edge of a face picked in the 3D view, its ends on the face.
struct zpickedsegment {
  zfolddesign* design = nullptr;
  zfoldface* face = nullptr;
  float start[2] = {0, 0};
  float end[2] = {0, 0};
  int16_t code = 0;                 // 99 an edge where two faces meet
};

// The 3D state of a 3D document.
// A snap line held with a design: its ends in the placement of one of the
// design's faces (face 0: of the design itself), so that it goes wherever
// that face goes. Without a design its ends are in the scene.
struct zsnapline3d {
  zfolddesign* design = nullptr;
  int16_t face = 0;
  float ends[2][3] = {{0, 0, 0}, {0, 0, 0}};
};

// A point the panel tool offers to snap to while it runs: an end or the
// middle of a line it picked, or a far corner of the panel it shows.
struct zpanelsnappoint {
  zfolddesign* design = nullptr;
  zfoldface* face = nullptr;        // the face it lies on; none off the faces
  float flat[2] = {0, 0};           // on that face
  float point[3] = {0, 0, 0};       // in the scene
  float px = 0.0f, py = 0.0f;       // in the window it was collected in
  float dist = 0.0f;                // from the cursor, in pixels
};

struct z3dstate {
  z3dscene scene;
  int32_t viewmode = 0;            // 3D view mode (2, 3, 4 render a picture)
  int32_t dimselection = 0;        // dimensions selected in the 3D view
  std::vector<int32_t> keptview;   // view state set aside during a paste save

  // ---- display, lights, selections, undo and animation of the 3D view
  // Lights: at most kMaxLights; angles in radians, colours packed RGB (red
  // in the low byte). The saved colours are what a brightness change scales.
  int32_t lightcount = 3;
  int32_t curlight = 0;
  float lightazimuth[kMaxLights] = {0.5235988f, 3.6651917f, 0.5235988f};
  float lightelevation[kMaxLights] = {0.5235988f, 0.5235988f, -1.2217305f};
  uint32_t lightcolour[kMaxLights] = {0xE6E6E6u, 0xAAAAAAu, 0x8C8C8Cu};
  uint32_t savedcolour[kMaxLights] = {0xE6E6E6u, 0xAAAAAAu, 0x8C8C8Cu};
  uint32_t ambientcolour = 0xC8C8C8u;
  // The lights' angles relative to the view, kept while the lights follow
  // the view, and the window layout of the light sphere their bulbs sit on.
  float lightviewazimuth[kMaxLights] = {};
  float lightviewelevation[kMaxLights] = {};
  int16_t lightsfollowview = 0;
  int16_t lightson = 0;
  float bulbscale = 1.0f, bulbradius = 0.0f, bulbx = 0.0f, bulby = 0.0f;
  // A view drag turns by the pointer's distance instead of the time; the
  // roll is put back to 0 after every turn.
  int16_t rotatebydistance = 0;
  int16_t keeprollzero = 0;
  // The style of 3D dimensions, kept in "FOLD.DIM.".
  char dimfont[31] = "Korvid";
  char dimfontw[21] = "";
  float dimsize = 4.572f;
  char dimformat = 'D';
  int16_t dimndec = 3;
  int16_t dimtype = 20;
  int16_t dimpostype = 0;
  int16_t dimheadsize = 3;
  int16_t dimheadwidth = 3;
  int16_t dimlinewidth = 3;
  int16_t dimautorotate = 1;
  uint16_t graphicres = 1;          // graphic resolution of the faces (1 to 4)
  int16_t printimagesbuilt = 0;     // print images were made for a finer level than the current one
  int16_t modewords[9] = {};        // the view mode words after the view mode
  int32_t displaymode = 0;          // 2: the flat design is shown
  z3dbendsel selbend;               // the selected bend
  z3dundostep* undohead = nullptr;  // newest 3D undo and redo steps
  z3dundostep* redohead = nullptr;
  int32_t curdesign = 0;            // current design: position in scene.designs, 0 none
  int32_t curanimation = 0;         // position in scene.animations, 0 none
  int32_t framerecords = 0;         // frame records of the current animation
  // Display settings of the 3D view that the front end's pages read and set,
  // the 3D selection's kind and the animation's frame timing.
  int32_t backgroundmode = 0;
  int32_t edgesmode = 0;
  int32_t imagefilter = 0;
  int32_t smoothedges = 0;
  int32_t rotatebbox = 0;
  int32_t shadowkind = 0;
  float shadowvalues[2] = {0, 0};
  int32_t showmate = 0;
  int32_t inmatetool = 0;
  int32_t showruler = 0;
  int32_t viewanglemode[3] = {0, 0, 0};
  float rollangle = 0.0f;          // radians
  uint8_t collisionscalculated = 0;
  float stretchangle = 0.0f;       // angle of the stretch reference
  float panelcopyvalue = 0.0f;
  int16_t panelcopycount = 0;
  uint8_t hasselection = 0;        // a 3D selection exists
  int32_t selectionlabels = 0;     // it holds labels rather than design items
  int32_t boundingbox = 0;
  int32_t changedfromframe = 0;
  int32_t crosssecwidth = 0;
  std::vector<uint8_t> designnotcarton;  // per 3D design: not a carton
  uint8_t hasanimation = 0;
  uint8_t hascurrentframe = 0;
  float currentframeduration = 0.0f;
  uint8_t hasnextframe = 0;
  float nextframeduration = 0.0f;
  float defaultframeduration = 0.0f;
  // Paint status of the 3D view: the first is raised by a paint that asks
  // for a repaint, the second tells the front end that one followed.
  int16_t paintstatus[2] = {0, 0};

  // ---- the live model: designs, selections and the starting values
  int16_t thickflag = 1;            // THICK
  int16_t edgesnapshots = 0;        // face meshes keep their outline snapshots
  int16_t graphflag = 1;            // GRAPH
  int16_t value1 = 1;
  int16_t creasepink = 0;
  int16_t dimvisible = 0;
  int16_t showinvisible = 1;
  int16_t backgroundflag = 0;
  int16_t shadowmode = 0;
  float shadowintensity = 40.0f, shadowsharpness = 80.0f;
  int16_t axesflag = 0;
  int16_t showmates = 0;
  int16_t highlight = 0;            // the highlight option of the face display
  float tolerance = -1.0f;          // TRES, unset
  float fixgap = 0.0f, extendcrease = 0.0f;
  zitemtree* unfoldedsection = nullptr;
  int32_t nbases = 0;
  zfolddesign* designlist = nullptr;
  zselnode3d* foldselection = nullptr;
  // Designs whose board edge and carton are prepared for drawing.
  std::vector<zfolddesign*> prepareddesigns;
  zselnode3d* designselection = nullptr;
  zselnode3d* faceselection = nullptr;
  float farlimit = 50000.0f;
  int16_t bboxflag = 0;
  float sceneextent[6] = {1e11f, 1e11f, 1e11f, -1e11f, -1e11f, -1e11f};
  // The two axes (1 x, 2 y, 3 z) the scene box lies along; the third one
  // is up for designs set into the box.
  int16_t sceneaxes[2] = {1, 2};
  int16_t words2[2] = {1, 1};
  int16_t alternateedges = 0;
  float real5 = 5.0f;
  zfolddesign* focusdesign = nullptr;
  int16_t focusmode = 0;
  zdoc_tag* sourcedocument = nullptr;
  int32_t folderrorkind = 0;
  zfolddesign* baddesigns[4] = {};
  int16_t nbaddesigns = 0;
  // ---- fold angle changes
  uint8_t undoopen = 0;             // a drag's 3D undo record is open
  int16_t dragfield = 0;            // 3D drag state of the view
  int16_t recording = 0;            // 1, 2: fold angle changes are noted for undo
  // ---- change records, animations and what survives a save
  z3dchange* changeundo = nullptr;  // the change-record undo and redo lists
  z3dchange* changeredo = nullptr;
  z3dchange* pending = nullptr;     // edits since the current frame was reached
  z3danimation* animlist = nullptr; // new ones at the front, the configurations record last
  z3danimation* curanim = nullptr;
  int16_t fixedview = 0;            // playback keeps the view angle
  // A play under way: its frame range (backwards when playto is below
  // playfrom), the frame reached, the milliseconds already played, and
  // whether the drawing size is fixed and the shadows left out for it.
  int32_t playfrom = 0, playto = 0, playframe = 0;
  int32_t playfixedsize = 0;
  int16_t playing = 0;
  int16_t playnoshadow = 0;
  int32_t playtime = 0;
  zfolddesign* newdesigns = nullptr;  // the designs of the last conversion: a tail of the design list
  int16_t refoldrequested = 0;
  int32_t nsourcedocs = 0;          // distinct source documents of the designs
  zdesignrange* ranges = nullptr;   // design ranges with their extent marks
  zgluegroup* gluegroups = nullptr; // designs glued into one body, owned (gluegroups.h)
  zextentnode* extents = nullptr;   // the designs whose extent box is drawn
  // The first folding failure: its code, face, design and outline.
  int32_t failcode = 0;
  zfoldface* failface = nullptr;
  zfolddesign* faildesign = nullptr;
  zitem* failitems = nullptr;
  int16_t allhiddenextent = 0;     // the last extent ran over hidden designs only
  // ---- the renderer's state of the document
  int16_t outofmemory = 0;          // graphics memory ran out: smaller tiles, textures for one draw only
  int16_t texturelevel = 0;         // texture detail level, 1 to 4; 0 the default
  int16_t edgepass = 0;             // nonzero while the edge image is rendered
  int16_t entered = 0;              // the scene has been drawn at least once
  // While a base face is being chosen: the design offered, and 1 when its
  // board edges are marked.
  zfolddesign* basefacedesign = nullptr;
  int16_t basefacemode = 0;
  int16_t hideshadows = 0;
  int16_t csecactive = 0;           // a cross section is being placed
  // ---- the cross section being drawn: points are window-plane points of
  // the view (model units along its right and up axes)
  float csecstart[2] = {0, 0};      // first point of the section polyline
  float csecpoint[2] = {0, 0};      // the current point
  zitem* cseclines = nullptr;       // the section lines in drawing order, owned
  std::vector<zitem*> csecundo;     // copies of cseclines before each added line, newest last, owned
  zitem* csecpanels = nullptr;      // the lines joined into the built design's panels, owned
  float seccaliper = 0.0f;          // caliper of the section board
  float secround = 0.0f;            // step panel lengths are rounded to
  uint8_t secuseround = 0;          // panel lengths are rounded
  float secwidth = 0.0f;            // the section's extent along the view's depth
  zfolddesign* csecdesign = nullptr;  // the design being built, in the design list
  // The design cut by the last section: drawn with the see-through designs
  // while the view is see-through (forgotten when it no longer is).
  zfolddesign* sectiondesign = nullptr;
  float csecdragstart[2] = {0, 0}, csecdragend[2] = {0, 0};
  float csecdragthick = -1.0f;      // -1 no drag line, 0 a plain line, else the caliper
  int16_t csecdragmode = 0;
  float csecdragpos[2] = {0, 0};
  std::string csecdragtext;
  // Thin designs thickened while the section is shown, with their calipers.
  std::vector<std::pair<zfolddesign*, float>> csecthickened;
  int16_t extrasdrawn = 0;          // a window frame drew the scene extras
  int16_t dragoverlay = 0;          // window picture for drags: 1 wanted, 2 held, 3 to be dropped
  int16_t snaplineon = 0;           // a snap line is shown
  std::vector<zsnapline3d> snaplines;  // lines that snap, held with their designs
  // The panel tool's points near the cursor, nearest first, while a pick
  // or a snap looks at them.
  std::vector<zpanelsnappoint> panelsnappoints;
  int16_t graphicresdone = 0;       // graphicres holds the computed graphic resolution
  // ---- the editing tools: the running tool's record, none when idle
  int16_t editmode = 0;             // the active drag: 0 none, 1 plane drag, 6 array copy
  int16_t redraw = 0;               // the 3D view is to be drawn again
  // view fitting: solids, or folded designs, left out; the view squared to
  // the largest selected design's frame
  int16_t skipsolids = 0;
  int16_t skipfolded = 0;
  int16_t squaretolargest = 0;
  int16_t edgemeshflag = 0;         // face meshes are made for edge pictures
  int32_t pickmode = 0;             // 0, 3, 5
  int16_t panelmarker = 0;          // the panel tool's marker word
  int16_t panelmode = 0;            // the panel tool's mode, kept beside its record
  float stretchamount = 0.0f;       // the stretch amount a reset returns to
  struct z3dconlinetool* conlinedata = nullptr;
  struct zarraycopy* arraycopydata = nullptr;
  struct zcollision* collisiondata = nullptr;
  int16_t collisionon = 0;          // dragged designs stop at the standing ones
  int32_t gutteron = 0;             // with the gutter kept free around them
  float guttervalue = 0.0f;
  struct zplanedrag* planedragdata = nullptr;
  struct zpaneltool* paneldata = nullptr;
  struct zcopypanel* copypaneldata = nullptr;
  struct zstretch* stretchdata = nullptr;
  struct ztabslottool* tabslotdata = nullptr;
  // The two con-line selection lists.
  zselnode3d* conlinesel[2] = {nullptr, nullptr};
  // The two con-line lists (kind 1, kind 0), owned; a selection node names
  // its line by its second pointer.
  struct z3dconlinerec* conlines[2] = {nullptr, nullptr};
  int16_t selchanged = 0;           // a design was toggled in or out of the selection
  // ---- the axis tool: the chosen axis or edge direction (unit), the axis
  // (0 none, 1 x, 2 y, 3 z, other values face up), whether the axes are
  // shown, and the picked point and pick-up point
  float axisvec[3] = {0, 0, 1};
  int16_t curaxis = 0;
  int16_t showaxes = 0;
  float pickpt[3] = {0, 0, 0};
  float pickuppt[3] = {0, 0, 0};
  // ---- the axis handles of the move and rotate tools: the mode (0 none,
  // 1 move, 2 rotate), the axis being dragged (0 none, 1 to 3), whether the
  // move ruler shows (showruler, above), the handles' centre and the ruler's place and
  // direction; whether the light markers are shown over the scene
  int16_t handlemode = 0;
  int16_t activeaxis = 0;
  float axisorigin[3] = {0, 0, 0};
  float axispos[3] = {0, 0, 0};
  float axisdir[3] = {1, 0, 0};
  int16_t showlights = 0;
  // The contact groups of a collision drag are shown.
  int16_t showcontacts = 0;
  // ---- the guides of the running move: how many of the three segments
  // are shown (a segment shorter than 0.005 shows as a marker), and for
  // the guide kind 3 whether the second is the move axis through
  // axisorigin instead
  int16_t guidekind = 0;
  int16_t guidecount = 0;
  int16_t guideaxis = 0;
  float guides[3][2][3] = {};
  // 1 while the drawn designs show the selection's highlight; a change of
  // colours or look sets it to 0 so that the highlight is applied again.
  int16_t selshown = 0;
  // ---- drags drawn over a kept picture of the scene: the rectangle drag
  // (on, corners in window pixels), the bounding-box drag (on, its five
  // points, its label) and the fold-to-meet tool's mode (0 idle)
  int16_t rectdrag = 0;
  float dragrect[4] = {0, 0, 0, 0};
  int16_t bboxdrag = 0;
  int32_t bboxpts[5][2] = {};
  char bboxlabel[28] = "";
  int16_t ftmmode = 0;
  // The selected bends of bent panels: per face its design and the bends
  // (1, 2 and 4: the first, second and third).
  struct zbendsel {
    zfoldface* face = nullptr;
    zfolddesign* design = nullptr;
    int16_t mask = 0;
  };
  std::vector<zbendsel> bendselection;
  zmeetpicks meetpicks;             // the fold-to-meet tool's picks
  // ---- measuring the scene: the bounding box (bboxflag says it is shown),
  // the floor shadow and the 3D dimensions
  float bbox[6] = {1, 0, 0, 0, 0, 0};  // not computed while minimum x is above maximum x
  float bboxsave[6] = {1, 0, 0, 0, 0, 0};  // the box as last computed from the designs
  int16_t bboxpending = 0;          // bboxsave holds the designs' extent
  int16_t bboxedgekind = 0;         // axis of the selected edge: 1 x, 2 y, 3 z
  int16_t bboxhoverkind = 0;        // axis of the edge under the pointer
  int16_t bboxedgeset = 0;
  float bboxedgea[3] = {0, 0, 0}, bboxedgeb[3] = {0, 0, 0};
  zshadowgrid* shadowgrid = nullptr;   // owned; freed with the shadow data
  std::vector<z3ddim*> dims3d;      // owned, in creation order
  std::vector<z3ddim*> dimsel;      // the selected ones (not owned)
  int16_t dimmode = 0;              // 0 idle, 5 after a move step
  int16_t dimpick1 = 0, dimpick2 = 0;  // pick stages of the next dimension
  int16_t dimdirset = 0;            // a measuring direction was picked
  float dimdir[3] = {0, 0, 0};
  // The two picked features: a point when its ends are 0.1 or less apart.
  float pick1a[3] = {0, 0, 0}, pick1b[3] = {0, 0, 0};
  float pick2a[3] = {0, 0, 0}, pick2b[3] = {0, 0, 0};
  // The contact segments of the last extended design, owned.
  struct zcontactseg* contacts = nullptr;
  // Visible-edge output keeps each edge's rule kind instead of making it a cut.
  int16_t edgekeepkinds = 0;
  // Face edges picked under the cursor (where two picked faces meet).
  std::vector<zpickedsegment> pickedsegments;
  // A design's mate labels were attached anew.
  uint8_t labelschanged = 0;
};


// A node of the fold and design selections (and the scratch lists built
// from the same pool): a design, a second member that names more than a
// design when set, the next node and a chain of further nodes.
struct zselnode3d {
  zfolddesign* design = nullptr;
  void* second = nullptr;
  zselnode3d* next = nullptr;
  zselnode3d* chain = nullptr;
  void* highlight = nullptr;       // a face selection's highlight buffers
  zfoldface* face = nullptr;
  zfold* fold = nullptr;
};

// The document's 3D state, made when missing.
z3dstate* foldstate(zdoc_tag* doc);
// True for a 3D document (kind 2) that has a 3D state.
bool is3ddocument(const zdoc_tag* doc);
// A document kind 2 with sections "FOLDED" (200) and "UNFOLDED" (300,
// holding "D1" as item 10 when withd1 is set), loaded, with "FOLD." and
// "FOLD.NBASES" defined.
void newfolddocument(zdoc_tag* doc, bool withd1);

// 0 when no animation group has fold or face entries, 1 when some have, 2
// when a face entry's second or third value exceeds 0.005 or a fold entry's
// 1e-4 in magnitude.
int foldextensionlevel(const zdoc_tag* doc);
// 0 when the scene needs no tagged extension records, else their level.
int foldtaggedlevel(const zdoc_tag* doc);
// Sets the 3D view state of a 3D document aside and puts it back.
void keep3dviewstate(zdoc_tag* doc, std::vector<int32_t>* out);
void restore3dviewstate(zdoc_tag* doc, const std::vector<int32_t>& kept);
// True when the 3D view has no dimension selected.
bool dimselectionempty(const zdoc_tag* doc);

// Old colours: the RGB words from the CMYK percentages through the colour
// calibration (each RGB percentage times 2.556), the ambient colour 0.3
// times each channel, the specular colour and the fourth word 0.
void colourfromcmyk(zcolourrec* colour);
// The material words of a colour: ambient 0.3 times each channel, specular
// the grey of the percentage, the fourth word 0.
void setmaterialcolors(zcolourrec* colour, float specular);
