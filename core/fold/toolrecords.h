// The working records of the mouse-driven 3D editing tools. Each hangs from
// the document's 3D state while its tool runs; the tool's start allocates
// it, the clear operations free it and put the state back.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fold/matrix3d.h"
#include "core/fold/panelgeometry.h"

struct zdoc_tag;
struct zfold;
struct zfolddesign;
struct zholesec;
struct zitem;
struct z3dstate;

struct zfoldface;
// A face a construction line may start on, with where it starts.
struct z3dconlineentry {
  zfolddesign* design;
  zfoldface* face;
  float start2d[2];       // on the face
  float start3d[3];
  float normal[3];
  float direction[3];     // unit, the line's direction (in angle mode its reference)
  int16_t anglemode;      // the drag sets an angle, not a length
  float edge[2][2];       // the picked edge's ends on the face
  float edgedir[2];       // unit, from the first end to the second
};
constexpr int kConlineEntries = 4;
struct z3dconlinetool {
  int32_t count;          // candidates found
  int32_t chosen;
  int16_t sign;
  int16_t mode;
  // ---- the candidates and what the drag found
  z3dconlineentry entries[kConlineEntries];
  int16_t negative;       // the length runs against the direction
  int16_t perpendicular;  // the angle is measured from the perpendicular
  float lastlength;
  float lastangle;
  float signs[2];         // of the dot and cross products of the last angle
  int16_t notmode2;       // started in a mode other than 2
  int32_t steps;          // drag steps since the start
  float refdir[3];        // the edge angles are measured from (unit)
  // ---- the line being placed: its ends on the face and lifted off it
  // towards the eye, the last distance given, the length of an angle line,
  // and the list it goes to (kind 1 lines are 100 long)
  float start[2], end[2];
  float start3d[3], end3d[3];
  float lastoffset;
  float defaultlength;
  int16_t previewing;
  int16_t kind;
};

// What the collision search found where the dragged designs meet the
// standing ones, in the drag plane's frame: contact lines (x0 y0 x1 y1
// each) and closed contact regions (x y of each corner in turn).
struct zcontactgroups {
  std::vector<float> lines;
  std::vector<std::vector<float>> regions;
  bool empty() const { return lines.empty() && regions.empty(); }
};

// One area of a container that an array fills, in the container's plane.
struct zarrayfillarea {
  float offset[2];
  float reference[2];
  float length[2];
  int32_t count[2];
};

struct zarraycopy {
  float gutter[3];        // along array directions 1, 2, 3
  float boxsize[3];       // the selection's box along the three array axes
  int32_t counts[3];
  float directions[3][3];
  zfolddesign** designs;  // the designs being arrayed, owned array
  int32_t ndesigns;
  float origin[3];        // the first design's origin when the tool started
  zholesec* loops;
  uint8_t committed;
  uint8_t undoopened;     // an undo step was opened for the preview
  // ---- the array frame and its box
  float step[2];          // centre to centre along directions 1 and 2
  float span[2];          // the container outline along directions 1 and 2
  float edgestep[2];      // the fill region's edge lengths along directions 1 and 2
  float boxcentre[3];     // in scene coordinates
  float xaxis[3], yaxis[3], zaxis[3], zaxis2[3];
  zmatrix3d arrayframe;
  float dirsign[2];       // +1 or -1 along directions 1 and 2
  float dragcentre[3];    // the box centre when a drag starts
  int32_t nselected;
  int32_t nfill;          // fill regions of the container
  int32_t fillall;
  int32_t fillregion;     // the chosen fill region's place among the loops
  int32_t totalcopies;
  int32_t started;
  zfolddesign* container; // a pallet or case the copies go into, or none
  int32_t slot[3];        // the x, y, z position the front end shows direction k at
  int32_t worldslot[3];   // the direction shown at x, y, z (slot's inverse)
  // ---- the drag that sizes the array
  float farcorner[3];     // the centre of the last copy of the first layer
  int32_t perlayer;       // copies in one layer
  float height;           // the drag's height over the far corner
  // ---- filling a container's areas: the fill lengths, the areas (the
  // first the reference), the areas on the container's edges along x and
  // along y, and where the copies start
  float filllength[2];
  std::vector<zarrayfillarea> areas;
  std::vector<int32_t> edgeareas[2];
  int32_t requested[2];
  float basepoint[3];
  float basedir[3];       // unit
  float baselength;
  float axis2d[2][2];     // the fill's x and y in the container's plane
  float centring[2];      // 1 centres the copies along the axis, 0 starts them at its low end
  float firstcopy[3];
  float gridorigin[2];
  // ---- the selected designs kept as one of the copies: asked for, and
  // in force (asked for and copying onto a container)
  uint8_t keepcopy;
  int32_t keep;
  float fillorigin[2];    // the fill region's low corner in the plane
  float fillorigin3d[3];
  // ---- the drag's stage (1 made, 2 once its plane is chosen; any other
  // value shows nothing) and what its layout meets on the plane
  int32_t dragmode = 0;
  zcontactgroups contacts{};
};

struct zcollisioninterval {
  float from, to;
  void* display[2];       // malloc'd display slots
};
struct zcollision {
  zcollisioninterval* intervals;  // malloc'd
  int32_t count;
  float origin[3];
  float normal[3];
  float axes[2][3];               // in the plane
  zmatrix3d plane;                // plane coordinates to the scene
  // ---- what the last collision search found, and the gutter kept
  // between the dragged designs and the standing ones
  float gutter;
  int16_t gutteron;
  float movingbox[6];             // the moving designs' box in the plane frame
  float mergedist;
  int32_t lastinterval;           // the interval the last snap pushed out of, -1 none
  int32_t lastresult;
  // ---- what the drag shows: kind 1 only the corner marker at the drag
  // point; else the contact groups once the region is set
  int16_t kind = 0;
  int16_t regionset = 0;
  float dragpoint[3] = {0, 0, 0};
  zcontactgroups contacts{};
};

struct zfoldface;
// A plane picked for dragging designs over: the picked face with the
// coplanar faces joined to it, in its own 2D frame.
struct zdragplane {
  zfolddesign* design;
  zfoldface* face;
  float normal[3];        // towards the viewer
  zfoldface** members;    // malloc'd, the picked face first
  int32_t nmembers;
  float insidept[2];
  float anchor[3];
  zmatrix3d planexform;   // plane coordinates to the scene
  zitem* planeoutline;    // owned
};
// Frees what the plane holds and clears it.
void cleardragplane(zdragplane* plane);

struct zplanedrag {
  zmatrix3d frame;        // the selection's orientation frame
  float pick[3];
  zholesec* loops[2];
  float box[6];           // in the frame: minimum x, y, z, maximum x, y, z
  float framecentre[3];
  float scenecentre[3];
  int32_t active;
  void* picked;
  zdragplane plane;
  // ---- the drag over the plane
  float current[3];       // where the drag is, on the plane
  float offset[3];        // what the designs move by when dropped
  float baseoffset[3];    // added to every offset (a drag continued from an earlier one)
  float snaptol;          // pixels; 0 the tolerance of the call
  int16_t snapoff;
  int16_t outlinesnap;    // points snap to the plane's outline
  // ---- the plane chosen for the drag
  float startpoint[3];    // where the drag started on the plane
  float tolerance;        // the pick tolerance in pixels
  float gutter;           // kept free around the obstacles of the region
  float lift;             // how far along the normal the selection stands off the plane
  int32_t axisplane;      // 1: a coordinate plane, with no region
  // Where the selection's centre may go, in plane coordinates: the outline
  // less the bands kept clear of its edges and of the standing faces; a
  // point counts as inside when an odd number of the loops hold it. None:
  // anywhere on the plane.
  zholesec* region;
};
// Frees the plane drag with everything it holds.
void deleteplanedrag(zplanedrag** drag);

struct zpanelnew {
  zitem* lists[3];        // the outline, its holes, the outline's second bank
};
// A side of the panel tool: the edge a panel is added along, where it
// stands in the scene and which way the panel goes from it.
struct zpanelside {
  zpaneledge edge;
  float paneldir[3];      // unit, from the edge into the panel
  int16_t usebase;        // the panel stands on base, not on the edge's middle
  float base[2];          // on the edge's face
  float sidevec[3];       // the side vector kept for the edge, when usesidevec
  int16_t usesidevec;
  int16_t paired;         // 1-based: the side whose edge this one's angle follows, 0 none
  float angle;            // the angle its fold takes
};
struct zpaneltool {
  zpanelnew panels[4];
  int16_t count;
  // ---- the hinge the panel turns about and its angles
  float hinge[2][3];      // the 3D ends of the hinge
  float refdir[3];        // in the panel's plane, across the hinge
  zfoldface* face;
  zfolddesign* design;
  float refpt[2];
  float point3d[3];       // the panel's own 3D point
  float dragdir[3];       // the direction a drag started along
  float axis[3];          // written back: the hinge axis
  float rotated[3];       // written back: the turned panel direction
  float unit1[3], unit2[3];
  float baseangle, curangle, dragangle, mode4angle, typedangle, dragprogress;
  int16_t lock;
  int16_t pointflag;
  int16_t source;         // 0 none, 1 typed or from points, 2 dragged
  int16_t applynow;
  int16_t panelmode;
  // Two points picked in the scene to set the angle from, and whether the
  // point pick is on.
  int16_t pointpick;
  float picked[2][3];
  // ---- the picked edge, the edge of a face meeting it, and how they pair
  zpaneledge edges[2];
  int16_t pairing;        // 0 none, 1 one-sided, 2 the partner edge works, 3 both sides, 4 joined at an angle, 5 same plane
  int16_t secondstate;    // 2 when the second edge is set
  double joinangle;
  double foldangle;
  int16_t noprefit;
  int16_t bothsides;
  float offset;
  zitem* joinchain;       // borrowed: the chain the join is tested against
  // ---- the selection of the panel line
  int16_t toolmode;
  int16_t pickkind;
  int16_t selected;
  int16_t secondpick;     // the next pick gives the line's second point
  float width;            // the picked line's length
  float length;
  float angle, startangle, pendingangle;
  // ---- applying: the sides the panels go on and what shapes them
  zpanelside sides[4];
  int16_t nsides;         // 1, 2 or 4
  int16_t npanels;
  int16_t prepared;       // the outlines of panels[] were prepared; else one rectangle is made
  float edgelength;
  float panellength;
  int16_t panelkind;
  float firstangle;       // the first side's angle, 0 none
  float checkedangle;     // the one-side angle, flat when not checked
  float fallbackangle;
  int16_t ring;           // four sides round a body
  int16_t mirror;
  int16_t freeside;
  int16_t sidemode;
  zfold* existingfold;    // the panel line worked on, none for a free edge
  int16_t typedflags;     // values typed for this application
  // ---- the panel's frame for its points
  int16_t flipmask;       // bit k: the offsets of edge k run the other way
  int16_t rotationkind;
  float depth;            // the panel's depth along the side vector
  float rotatedside[3];   // the panel's turned side vector
  int16_t userotated;     // the turned side vector stands for every edge's
  // ---- the values the tool's setters keep
  zdoc_tag* geomtool = nullptr;  // the panel geometry tool, not owned
  char widthvar1[8] = {};        // the tool's variable taking the width
  char widthvar2[8] = {};        // and the one taking the length
  int16_t anglemode = 0;         // 0 no angle given, 1 the given angle, 2 flat
  int16_t anglestate = 0;        // 2: a pending angle waits for the length
  int16_t changedvalue = 0;      // the last value the length setter was given
  int16_t modified = 0;          // a length change waits for the panel to be made
  int16_t snapline = 0;          // the snap line was shown when it was given
  int16_t side = 0;              // the tool's SIDE is above 0
  int16_t negative = 0;          // a negative length on an inner line
  int16_t innerline = 0;         // an end of the line lies inside its face
  int16_t widthtyped = 0, lengthtyped = 0;
  int16_t keepvalues = 0;        // a new pick keeps the width and length
  int16_t piececentred[2] = {};  // the tool's first (second) piece has a line through its bottom middle
  float linemiddle[2][2] = {};   // the middle of each picked line, before a widening
  int16_t nlines = 0;            // lines picked: 1, or 2 on two faces along one line
  float length2 = 0.0f;          // the tool's second length
  float direction[3] = {};       // unit: the panel grows this way from its line
  float corner1[3] = {}, corner2[3] = {};  // the panel's far corners
  // The undo step the last made panel went into, known by the step and its
  // first snapshot (a freed step's place may be taken by a new one), and
  // the places the tool's faces and fold had in their designs before that
  // panel: taking the panel back trades the designs' faces for copies, which
  // stand in those places.
  const void* madestep = nullptr;
  const void* madesnapshot = nullptr;
  int32_t madeedgefaces[2] = {};  // from 1, 0 none
  int32_t madeface = 0;
  int32_t madefold = 0;
};

struct zcopypanel {
  int32_t* indices;       // malloc'd
  void* entries;          // malloc'd
  int32_t count;
  // ---- what is copied where: the faces and the folds joining them, from
  // the source's placement point and turn onto the target face's edge
  zfolddesign* design = nullptr;
  zfoldface* target = nullptr;
  std::vector<zfoldface*> faces{};
  std::vector<zfold*> folds{};
  float edge[2][2] = {};  // the target edge on the target face
  float place[2] = {};    // the source's point that lands on the edge
  float cosine = 1.0f, sine = 0.0f;
  int16_t mirror = 0;
  float position[2] = {}; // where on the target face the point lands
  // ---- the 3D frame that carries the panel's fold edge onto the target
  // edge (panelcopyframe.h)
  zfold* hinge = nullptr;       // the fold the panel hangs on
  zfoldface* panel = nullptr;   // the copied panel's own face
  zfolddesign* targetdesign = nullptr;
  float edge3d[2][3] = {};      // the target edge's 3D ends
  float refpt[2] = {};          // on the target face, inside it
  int16_t alignment = 0;        // 0 at the edge's start, 1 centred, 2 at its end
  int16_t flip = 0;
  float point2d[2] = {};        // the chosen point on the target edge
  float point3d[3] = {};
  float crease[2][2] = {};      // the hinge's ends, in the order used
  float nearest[2] = {};        // the target outline point nearest the hinge
  zmatrix3d copyframe = kIdentity3d;
  // ---- the tool's picks and options
  int32_t state = 0;            // 0 none, 1 the panel picked, 2 the target edge too
  int32_t option1 = 0;          // 1: the copy runs the other way along the edge
  int32_t option2 = 0;          // where it stands on the edge: 0 start, 1 centred, 2 end
  float targetmid[3] = {};      // the target edge's middle on the target face
  float targetnormal[3] = {};
  float targetmiduv[2] = {};
  // ---- the preview's drawing list: 3D segments, x y z of both ends each
  std::vector<float> preview{};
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
  struct zstretchset* set;  // the line model of the set-up, owned
};

struct ztabslot;
struct ztabslottool {
  int32_t count;          // alignments found, 0 to 4
  int32_t current;        // the one applied
  zmatrix3d alignments[4];
  int32_t tab, slot;      // the chosen pair
  int32_t pairs[2];       // the pair being picked
  int32_t pairstate;
  // Entries 0 .. 199 of the first design, 200 .. 399 of the second;
  // malloc'd, freed with the record.
  ztabslot* entries;
  int32_t nentries[2];
};
// Frees the record with its entries.
void freetabslottool(ztabslottool** tool);

// The caller's record of a running scale.
struct zscalerec {
  int16_t applied;        // non-zero while a scaling is applied
  uint8_t changed;
  float factors[4] = {};
  float sizes[3][3] = {};  // three copies of the box sizes
  int32_t allsolids = 0;   // nothing was selected: every solid design was taken
  float box[6] = {};
  float centre[3] = {};
  // The scale dialog's side: 0 when every axis scales with the one edited,
  // and which value was typed: 0 .. 2 the factor for x, y, z (the factor
  // itself in factors[0], the axis scales after it), 3 .. 5 the new size
  // of x, y, z (sizes[1], against the old sizes in sizes[2]).
  int32_t independent = 0;
  int32_t edited = 0;
};

// Where a design stands: a placed model's translation, else its base
// face's (its first face's); false for a design with neither.
bool designrefpoint(const zfolddesign* design, float out[3]);

// A stretch entry from its pool (cleared); back with its loops freed.
zstretchentry* newstretchentry();
void givestretchentry(zstretchentry* e);
void clearcollisionrecord(zdoc_tag* doc);
// The collision search's record and its display slots, without touching
// the pick mode.
void freecollisiondata(z3dstate* s);
void freecopypaneldata(z3dstate* state);
// Every tool record of a state that is about to go.
void freetoolrecords(z3dstate* state);
