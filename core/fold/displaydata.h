// The display data of 3D designs: face display nodes (vertex positions for
// the current fold angles), the face meshes they share, and the pose buffer
// records copies of a master share; their pools and their release.
#pragma once

#include <cstdint>

#include "core/fold/foldscene.h"

struct zdoc_tag;
struct zmeshgroup;
struct zedgesnapshot;

// The two edge-fold groups whose point 0 stand for the middle of an adjacent
// fold on the mesh, and the weight of the first; two zero indices: not yet
// computed.
struct zseamentry {
  int32_t first = 0;
  int32_t second = 0;
  float weight = 0.0f;
};

struct zfacemesh {
  uint16_t nvertices = 0;    // 2n when thick, else n
  uint16_t npoints = 0;      // n
  uint16_t ntriangles = 0;
  uint16_t nprimitives = 0;
  uint16_t npoints2 = 0;
  uint16_t nsides = 0;
  uint16_t nedgestrips = 0;
  uint16_t nborderfolds = 0;
  int32_t* borderfolds = nullptr;  // places in the design's fold list, nborderfolds + 1
  zfolddesign* design = nullptr;
  int32_t* edgestrips = nullptr;   // a, b, c, d per strip
  int32_t* triangles = nullptr;    // three a triangle
  float* points = nullptr;         // x, y per point (npoints)
  int32_t* indices = nullptr;      // nindices used
  int32_t* primitives = nullptr;   // first index, kind; P + 1 entries
  float* lengths = nullptr;        // one per point
  void* solverdata = nullptr;
  int32_t nindices = 0;
  zitem* outline = nullptr;
  float extent[4] = {1e11f, -1e11f, 1e11f, -1e11f};
  int16_t inpool = 0;
  // ---- built by makefacemesh
  uint16_t noutlinepoints = 0;     // the first points are the outline's item starts
  uint16_t nbendquads = 0;
  uint16_t ncreases = 0;
  uint16_t nadjacent = 0;
  zfold** adjacent = nullptr;      // the folds on either side of the face, nadjacent + 1
  // The adjacent folds of most faces, beside their count: the drag step
  // reads them for every face, and an array of their own was a cache miss
  // of its own. adjacent points here when they fit, else to the heap.
  zfold* adjacentroom[6] = {};
  int32_t nedgegroups = 0, nsectiongroups = 0, nslitgroups = 0;
  zmeshgroup* edgegroups = nullptr;
  zmeshgroup* sectiongroups = nullptr;
  zmeshgroup* slitgroups = nullptr;
  int32_t* pointgroups = nullptr;  // the group of every point, -1 none (npoints read)
  int32_t* bendquads = nullptr;    // four vertex indices a quad
  int32_t* creases = nullptr;      // three a crease
  zedgesnapshot* snapshot = nullptr;
  zfacemesh* next = nullptr;
  // ---- vertex placement and fold seams
  float edgeprofile[6] = {0, 0, 0, 0, 0, 0};  // positions across an edge fold
  float bendprofile[6] = {0, 0, 0, 0, 0, 0};  // of the first adjacent fold of rule 4 or 9
  struct zseamentry* seams = nullptr;         // one per adjacent fold and one more, or none
  zitem* simplified = nullptr;                // the outline the extent reads of large meshes
  // ---- board edge: runs of the outline (first entry in the outline index
  // table and point count), a run's first four entries its first edge as a
  // quad; the edge points, their corner kinds, vertex lists and segments
  int32_t* outlineindex = nullptr;
  int32_t noutlineindex = 0;
  int32_t* runs = nullptr;
  int32_t nruns = 0;
  uint16_t nedgevertices = 0;
  uint16_t nedgepoints = 0;
  int16_t* cornerkinds = nullptr;             // one per edge point
  uint16_t* edgelist1 = nullptr;              // room for two per edge point
  uint16_t* edgelist2 = nullptr;
  int32_t* segments = nullptr;                // two edge vertex positions a segment
  uint16_t nsegments = 0;
  // Cleared when the mesh no longer matches its face; a design whose first
  // face's mesh is not ready has its meshes made again on the next refresh.
  uint8_t ready = 1;
  // Changes whenever the mesh's arrays are made, copied or freed (never 0 on
  // a pooled mesh), so a node can tell the points it placed are still these.
  uint32_t version = 0;
};

struct zfacenode {
  float* positions = nullptr;      // x, y, z per vertex
  float* normals = nullptr;
  zfacemesh* mesh = nullptr;
  void* sections = nullptr;
  int16_t nsections = 0;
  float* angles = nullptr;
  int16_t nangles = 0;             // capacity of the angle array
  float* bendrecord = nullptr;
  void* renderlists[3] = {};
  uint32_t buffer = 0;
  float thickness = 0.0f;
  int16_t highlight = 0;
  int16_t invisible = 0;
  int16_t inpool = 0;
  int32_t refs = 0;
  uint32_t displaylist = 0;
  uint32_t buffers[3] = {};
  float centre[3] = {0, 0, 0};
  float radius = 0.0f;
  zfacenode* next = nullptr;
  int32_t nallocated = 0;          // vertices the position and normal arrays hold
  // 1 when the normals sit in the block of the positions, right after them
  // (the vertex pass fills both in the one walk): only positions is freed.
  int16_t vertexblock = 0;
  // The flat face the vertex pass last wrote in full (mesh, its version and
  // points, their count and lift): a flat face's vertices do not move with
  // its folds, so the next pass over the same mesh leaves them as they are.
  // 0 once anything else has written the positions or normals.
  uint32_t flatversion = 0;
  const zfacemesh* flatmesh = nullptr;
  const float* flatpoints = nullptr;
  int32_t flatcount = 0;
  float flatz = 0.0f;
};

// Whoever writes a node's positions or normals outside the vertex pass says
// so, and the next pass writes them again.
inline void verticeschanged(zfacenode* node) { node->flatversion = 0; }

struct zbufferset {
  float* first = nullptr;
  float* second = nullptr;
  int32_t values[2] = {0, 0};
  uint32_t gpu = 0;
};
struct zposeface {
  float* first = nullptr;
  float* second = nullptr;
  int32_t values[2] = {0, 0};
  uint32_t gpu = 0;
};
struct zposebuffers {
  int32_t words[2] = {0, 0};
  zfolddesign* owner = nullptr;
  int32_t word = 0;
  zbufferset sets[3];
  zposeface* faces = nullptr;
  int16_t inpool = 0;
  int16_t nfaces = 0;
  zposebuffers* next = nullptr;
};
struct zmeshbuffers {
  zbufferset sets[3];
  zposeface* faces = nullptr;
  int16_t nfaces = 0;
};

// ---- pools
zfacemesh* newfacemesh();
void freefacemesharrays(zfacemesh* mesh);
// The target's arrays give way to copies of the source's, each as long as
// the source's counts make it; the folds and the design are the same
// records, the pool link and mark stay the target's. The solver's scratch
// is not copied: whoever needs it makes it again.
void copymesh(const zfacemesh* source, zfacemesh* target);
// Returned once however often it is released.
void freefacemesh(zfacemesh* mesh);
// Room for n adjacent folds and the closing null, cleared: the mesh's own
// when they fit.
zfold** newadjacent(zfacemesh* mesh, size_t n);
zfacenode* newfacenode();
void freefacenode(zfacenode* node);
// The node's positions and normals, freed as they were made; none left.
void freevertexarrays(zfacenode* node);
zposebuffers* newposebuffers();
void releaseposebuffersrecord(zposebuffers* record);
int32_t facemeshesonfree();
int32_t facenodesonfree();
int32_t posebuffersonfree();
void freedisplaypools();

// ---- face display nodes and meshes
// The face's node for the current fold angles (mode 1: highlight-aware).
zfacenode* makeref(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int mode);
zfacenode* makerefnew(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
void releasefacenode(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
void sharefacenodes(zdoc_tag* doc, zfolddesign* master, zfoldface* masterface);
void sharefacemesh(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
void releasefacemeshes(zdoc_tag* doc, zfolddesign* design);
void freefacenodes(zfolddesign* design);
bool closeoutlinegaps(zitem* outline, float tolerance);
zselnode3d* isfaceselected(zdoc_tag* doc, const zfoldface* face);
bool samebendrecord(const float* a, const float* b);
void copybendrecord(const float* source, float** slot);
float shortestfoldrun(const zfolddesign* design, const zfoldface* face);
// The show-thickness option of designs without a 3D state of their own.
extern int gfullwalloption;

// The highlight buffers of a selected face (renderer's handles).
struct zhighlightbuffers {
  uint32_t vertices = 0;
  uint32_t indices[2] = {0, 0};
};
// Every face selection entry's highlight buffers released and freed.
void releasefacehighlights(zdoc_tag* doc);

// ---- display data of designs
void releaseposebuffers(zdoc_tag* doc, zposebuffers* record, bool freeall);
void leaveposebuffers(zdoc_tag* doc, zfolddesign* design, bool release);
void releasedesignfaces(zdoc_tag* doc, zfolddesign* design);
void releasemasterdisplay(zdoc_tag* doc, zfolddesign* design);
void rebuildall3d(zdoc_tag* doc, bool meshes);
void unselectdesigns(zdoc_tag* doc, zselnode3d** slot);
void clear3dselection(zdoc_tag* doc, zselnode3d** slot);
zfold* nthfold(zfold* chain, int n);
// The redraw mode the last selection clear used (0 designs only, 1 more).
int lastunselectmode();
