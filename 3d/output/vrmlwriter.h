// The VRML export's shared state: the world text, the export's options,
// the images written beside the world and the animation's key tables.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "3d/output/vrmlformat.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"

struct zimageitem;
struct zgluebody;
struct zgluefacenode;

struct zvrmloptions {
  int vrml1 = 0;
  int texturemode = 1;  // 1 one image per face and side, 2 one per design and side
  int resolution = 1;   // 1 to 4
  int textures = 0;
  int32_t units = 3;
  int modevalue = 0;
  int edgetextures = 0;
  float zoom = 0.0f;    // percent; 0 keeps the view's angle
  int animation = 0;    // 0 none, 1 loop, 2 there and back, 3 with toolbar
  int nobackground = 0;
  int red = 255, green = 255, blue = 255;
  float renderoption = 0.0f;
};

// A texture placement of a side: u = ((p - origin) . axis1) / width, v the
// same with axis2 and height.
struct zvrmlplacement {
  float origin[2] = {0, 0};
  float axis1[2] = {1, 0};
  float axis2[2] = {0, 1};
  float width = 1.0f, height = 1.0f;
};

// A face's geometry at the pose written: n points per surface (outside
// first, then inside), the outline's m points, the polygons of each side
// (indices into the 2n points) and flat points.
struct zvrmlfacegeom {
  int n = 0, m = 0;
  std::vector<zpt3> points;  // 2n, world coordinates
  std::vector<float> flat;   // x, y per point of a surface
  std::vector<std::vector<int32_t>> outside, inside;
};

// The board-edge caps of a face from its edge strip: 2p points (the first
// surface's edge vertices, then the second's, world coordinates), two
// triangles a segment and, when asked, the flute texture coordinates of
// every point.
struct zvrmledgecaps {
  std::vector<zpt3> points;
  std::vector<int32_t> triangles;  // three indices each
  std::vector<float> coordinates;  // u, v per point
};

// One node of a design's fold tree: the face, the fold it is reached
// through (none for the base face) and its parent face.
struct zvrmltreenode {
  zfoldface* face = nullptr;
  zfold* fold = nullptr;
  zfoldface* parent = nullptr;
};

// What the animation changes of one design over the frames.
struct zvrmldesignanim {
  int number = 0;                          // place in the animation's design list, from 1
  int designnumber = 0;                    // place in the document's design list, from 1
  std::vector<zmatrix3d> placements;       // per frame
  bool turns = false, moves = false;
  std::vector<uint8_t> visible;            // per frame
  bool visibilitychanges = false;
  // The visibility keys of the export frames (times as fractions of the
  // cycle, values 1 shown, 0 hidden): a change is instant at its frame.
  std::vector<float> visibilitytimes, visibilityvalues;
  // The frames its turn and move interpolators are keyed at (from the
  // export frames' motion segments) and their times as fractions of the
  // cycle; empty: one key a frame at the animation's times.
  std::vector<int> keyframes;
  std::vector<float> keytimes;
  // A turning design turns about its anchor (where the first frame has
  // it): the Transform's centre, its moves those of the anchor.
  bool anchored = false;
  zpt3 anchor{0, 0, 0};
};
// The move of the design's Transform for its placement relative to the
// first frame: where that placement takes the anchor, less the anchor.
zpt3 vrmlanchoredmove(const zvrmldesignanim& a, const zmatrix3d& relative);

struct zvrmlexport {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  z3dstate* state = nullptr;
  zvrmloptions o;
  vrmltext t;
  std::string base;      // the world's path without ".wrl"
  std::string folder;    // the folder of the world, with its final slash
  float scale = 1.0f;    // unit scale
  float refsize = 1.0f;  // texture reference size
  float tanhalf = 0.4142f;
  float fov = 0.7854f;
  float extent[6] = {0, 0, 0, 0, 0, 0};
  // Images written to temporary names, renamed when the world is written.
  struct pending {
    std::string temp, final;
  };
  std::vector<pending> images;
  std::set<std::string> imagenames;  // final names already written or failed
  bool imagesfailed = false;
  std::set<std::string> defined;     // material and appearance names defined
  std::map<const void*, int> boardindices, edgeindices;  // board and edge images by index
  // ---- animation
  int frames = 0;
  std::vector<float> times;          // key time of each frame (fractions of the cycle)
  float cycle = 0.0f;                // T
  std::map<const zfold*, int> foldnumber;          // animated folds, from 1
  std::vector<const zfold*> animfolds;             // in order
  std::map<const zfold*, std::vector<float>> foldangles;  // relative angle per frame
  // The times of those angles: the export frames' fold keys where the
  // fold's own angle turns its face, else none (one key a frame).
  std::map<const zfold*, std::vector<float>> foldtimes;
  std::map<const zfold*, zpt3> foldaxis;           // unit fold direction at frame 1 (model axes)
  std::map<const zfolddesign*, zvrmldesignanim> designanim;
  std::vector<const zfolddesign*> animdesigns;     // in order
  std::vector<float> fovs;                         // per frame field of view, empty without a change
  std::vector<float> transparencies;               // distinct values, percent
  std::string bgname;                              // the background picture beside the world
  float bgaspect = 0.0f;                           // its width over its height; 0 none
  // Per design number: whether INMAT and OUTMAT were defined, and its transparency index.
  std::map<int, std::pair<bool, bool>> designmaterials;
  std::map<int, std::vector<std::pair<int, int>>> gluematerials;  // design number -> (transparency index, material index)
};

// The per-design state of the design writer.
struct zvrmldesign {
  zvrmlexport* x = nullptr;
  zfolddesign* design = nullptr;
  int number = 0;
  int texnumber = 0;
  int facecount = 0;
  float thickness = 0.1f, half = 0.05f;
  uint32_t colour = 0;
  std::string outimage, inimage, edgeimage;  // whole-design or board images (final names)
  int outboard = -1, inboard = -1, edgeboard = -1;
  zvrmlplacement outplace, inplace;
  std::map<const void*, std::string> faceimages;  // a print already rendered: its image
  // The design's closed outline (vrmloutline), owned; none when it has no
  // outline that spans it.
  zitem* outline = nullptr;
  zvrmldesign() = default;
  zvrmldesign(const zvrmldesign&) = delete;
  zvrmldesign& operator=(const zvrmldesign&) = delete;
  ~zvrmldesign();
};

// ---- vrmlworld.cpp
// The face's geometry at the present pose; false for a face the fold model
// cannot give a mesh.
bool vrmlfacegeometry(zvrmlexport& x, zfolddesign* design, zfoldface* face, zvrmlfacegeom* g);
// The face's edge caps; false (nothing to write) when its mesh has no edge
// vertex or segment, or its edge strip cannot be made.
bool vrmledgecapgeometry(zvrmlexport& x, zfolddesign* design, zfoldface* face, bool coordinates, zvrmledgecaps* caps);
int vrmltransparencyindex(const zvrmlexport& x, float value);
// The same, listing a value not seen yet: a glued face has a see-through
// value of its own, and the timer script written after the bodies sets it.
int vrmlkeeptransparency(zvrmlexport& x, float value);

// ---- vrmlfaces.cpp
void vrmlface(zvrmldesign& c, zfoldface* face, zpt3 pivot);
void vrmlgluedbody(zvrmldesign& c, const zgluebody& body);
// The design's extra triangle mesh, when it has one and its switch is on.
void vrmlextrasurface(zvrmldesign& c);
void vrmldesignimages(zvrmldesign& c);
// The closed path round the cut lines (rule type 1) of the design's
// section, or round its lines of any rule type when they give none; none
// when the path does not span the design's flat extent within 0.005 on
// every side. A new chain the caller frees.
zitem* vrmloutline(const zfolddesign* design);
void vrmledgeimage(zvrmldesign& c);
// Writes encoded image bytes to a temporary name beside the world; the name
// is kept for the rename at the end. False when it cannot be written.
bool vrmlkeepimage(zvrmlexport& x, const std::string& final, const std::vector<uint8_t>& bytes);
bool vrmlkeepimage(zvrmlexport& x, const std::string& final, const zimageitem* image);
// The whole-design placement of a side over the flat extent; turned (grain
// 2) the axes go a quarter turn on and width and height change places.
zvrmlplacement vrmldesignplacement(float x0, float y0, float x1, float y1, int side, bool turned);
// The whole-design picture of a side (as the design lies, the outside
// mirrored) turned to go with the turned placement; none when it has no
// pixels.
zimageitem* vrmlturnimage(const zimageitem* im, int side);
// The whole-design image size of resolution code and flat extent.
void vrmldesignimagesize(int resolution, float width, float height, int* pw, int* ph);
// A whole-design image over the pixel limit (0 or less: none) keeps its
// power-of-two sides: the longer side is halved until it fits.
void vrmllimitdesignimage(int32_t limit, int* pw, int* ph);
// Each byte of the RGB rows faded towards white: c s + (1 - s) 255, s the
// show-through as a fraction.
void vrmlfade(std::vector<uint8_t>* rgb, float showthrough);
std::string vrmlbasename(const std::string& path);

// The picture "%sbg.jpg" beside the world: long sides above 1024 pixels
// are brought down to 1024 (nearest pixel), smaller pictures go as they
// are. Its width over its height, 0 when nothing was written.
float vrmlbgimage(zvrmlexport& x, zimageitem* image, const std::string& name);

// ---- vrmlanimation.cpp
// Gathers the frames' poses (frame 1 is current afterwards); false when the
// document has no frames.
bool vrmlgatheranimation(zvrmlexport& x, const std::vector<std::vector<zvrmltreenode>>& trees);
void vrmltoolbar(zvrmlexport& x, bool buttons, bool background);
void vrmlswitchscript(zvrmlexport& x);
void vrmltimerscript(zvrmlexport& x);
void vrmlanimation(zvrmlexport& x);
// Relative key values with an extra middle key wherever two following
// values differ by half a turn or more.
void vrmlfoldkeys(const std::vector<float>& times, const std::vector<float>& values, std::vector<float>* keys,
                  std::vector<float>* out);
