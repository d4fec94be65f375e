// The line model that stretch by window builds over the selected designs:
// every fold line and every cut edge (in short pieces) as a stretch line,
// the line ends joined into nodes placed in 3D, each face with its lines,
// the coplanar touching faces gathered into panel groups that move
// together, and the 3D dimensions whose ends follow the nodes. Owned by the
// stretch record of the 3D state; everything here is freed with it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fold/matrix3d.h"
#include "core/geom/geomtypes.h"
#include "core/fold/measure3d.h"
#include "core/fold/undo3d.h"

struct zdoc_tag;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zitem;

// An end of a stretch line as the window sees it.
struct zstrend {
  float point[3] = {0, 0, 0};  // in the scene
  float work[3] = {0, 0, 0};   // where the drag has taken it
  int16_t inside = 0;          // 1 inside the window (2: inside the turned view)
};

struct zstrline {
  float line[4] = {0, 0, 0, 0};  // flat first and last point
  zfold* fold = nullptr;         // none for a cut edge
  zfoldface* facea = nullptr;
  zfoldface* faceb = nullptr;
  zfolddesign* design = nullptr;
  int32_t node[2] = {-1, -1};    // end nodes
  zitem* items = nullptr;        // owned
  zitem* bendedges[2] = {nullptr, nullptr};  // owned, for a fold that is a bend
  float dir[3] = {0, 0, 0};      // unit, node 1 to node 2
  float viewdot = 0.0f;
  float length = 0.0f;           // in 3D
  int16_t steep = 0;             // within 60 degrees of the view direction
  // ---- against the window
  zstrend ends[2];
  float projlen = 0.0f;
  float enter = -1.0f, leave = 0.0f;
  int16_t kind = 0;              // 1 the line itself is stretched
  float scale = 1.0f;
  int16_t mark = 0;              // 2 it lies on a deformed group
};

struct zstrnode {
  float p3[3] = {0, 0, 0};
  int16_t placed = 0;
  float p2[2] = {0, 0};
  int16_t nlines = 0;
  int16_t nattach = 0;           // groups attached
  int16_t side = 0;              // 0 none, 1 first side of the window, 2 second
  int32_t groups[3] = {-1, -1, -1};
  float dist[3] = {0, 0, 0};     // signed distance from each group's plane
};

struct zstrface {
  zfoldface* face = nullptr;
  zfolddesign* design = nullptr;
  zfold* reachedby = nullptr;    // none for a base face
  zmatrix3d saved = kIdentity3d; // the face transform at set-up
  int16_t number = 0;            // running number of the face in its design
  int32_t freelines = 0, nlines = 0, nslots = 0;
  zfold* presetfold = nullptr;
  int32_t mainline = -1;
  std::vector<int32_t> lines;    // stretch lines touching the face
  float normal[3] = {0, 0, 1};
  float dir2[2] = {1, 0};        // stretch direction in the face plane
  float ref3[3] = {0, 0, 0};
  zitem* outline = nullptr;      // owned copy
  float area = 0.0f;
  float size = 0.0f;
  int32_t group = -1;
  int16_t thinplate = 0;
  int16_t bent = 0;
  // Carries the flat frame of its group's first face into its own (the
  // identity for that face); a point of the group's weights is measured
  // through it.
  ztransform_tag grouptransform{0, 0, 1, 0, 0, 1};
};

// A corner of a panel group and how far it moves with the drag.
struct zstrentry {
  float p2[2] = {0, 0};
  int32_t node = -1;
  float weight = 0.0f;
  int16_t source = -1;           // the group whose weight it took, -1 own
  int16_t face = -1;             // the face entry of the member it lies on, -1 none
  float local[2] = {0, 0};       // its point in that face
  int16_t mark = 0;              // 1 shared with the handle's group it follows
};

struct zstrgroup {
  int32_t klass = 0;             // 0 none, 1 and 2 rigid, 3 edge-on, 4 deformed, 5 follows the handle
  int16_t counts[3] = {0, 0, 0}; // corners of side 1, side 2, all
  int16_t majority = 0;
  int16_t handleentry = -1;
  int32_t handleindex = -1;
  float ref[3] = {0, 0, 0};
  float handle[3] = {0, 0, 0};
  float centre[3] = {0, 0, 0};
  float dragdir[3] = {0, 0, 0};
  float normal[3] = {0, 0, 1};
  float low[2] = {0, 0}, high[2] = {0, 0};
  float sdir[2] = {1, 0};
  float viewdot = 0.0f;
  float caliper = 0.0f;
  float span = 0.0f;
  zfoldface* face = nullptr;     // of the first face entry
  zfolddesign* design = nullptr;
  float moved[3] = {0, 0, 0}, movednormal[3] = {0, 0, 1};
  float hinge[3] = {0, 0, 0};    // what the last drag step turned it about, none when it did not turn
  float axis[3] = {0, 0, 0};     // the direction it stretches along in the scene
  float side[3] = {0, 0, 0};     // the view direction crossed with the axis
  float stretchdot = 0.0f;       // normal . stretch direction
  float vec2[2] = {0, 0};
  // A group following the handle's: its second handle entry and the part
  // of the handle's reach its two handle entries stand at.
  int16_t handleentry2 = -1;
  int16_t graded = 0;            // its weights are the shares of the drag its corners take
  float range[2] = {0, 1};
  std::vector<int32_t> faces;    // face entries, largest first
  std::vector<int32_t> corners;  // distinct end nodes of the faces' lines
  std::vector<zstrentry> entries;
  std::vector<int32_t> lines;    // its lines after the reduction
};

struct zstrdimend {
  int32_t line = -1;
  int16_t lineend = 0;           // 1 or 2
  uint8_t flag = 0;
};
struct zstrdim {
  z3ddim* dim = nullptr;         // the document's
  z3ddim copy;
  zstrdimend ends[2];
};

// A fold between two stretched panels, with where each panel's corners
// lie against it and how its angle splits between the groups and faces.
struct zstrfoldentry {
  zfold* fold = nullptr;
  float angle = 0.0f;
  int32_t faces[2] = {-1, -1};       // face entries
  int32_t points[2][3] = {{-1, -1, -1}, {-1, -1, -1}};  // per side: the fold's two ends, the farthest corner
  float far[2] = {0, 0};             // the farthest corner's distance from the fold line
  float split[3] = {0, 0, 0};        // second less first turn, third less first, the rest of the angle
};

// A fold a link of a stretched design is glued along, kept apart from the
// design's fold lists so that it outlives the records a refold or a
// restore gives the design: the crease as the link's partner sees it (the
// fold's crease items placed by the link's placement) with its ends and
// length, and the numbers by which its fold (in the working fold list) and
// face are found again, from 1.
struct zstrbend {
  zfolddesign* design = nullptr;
  struct zlinkentry* link = nullptr;  // the link that refers to it
  zfold* fold = nullptr;
  zfoldface* face = nullptr;
  int32_t foldnumber = 0, facenumber = 0;
  zitem* crease = nullptr;            // owned
  float ends[4] = {0, 0, 0, 0};
  float length = 0.0f;
  float direction[2] = {0, 0};
};

struct zstrdesign {
  zfolddesign* design = nullptr;
  float angle = 0.0f;              // the turn of its turning panel in the last step
};

struct zstretchset {
  // The document the stretched designs belong to; the faces' reference
  // nodes are made current through it while the panel groups are built.
  zdoc_tag* doc = nullptr;
  int32_t modea = 0, modeb = 0;
  std::vector<zstrdesign> designs;
  std::vector<zstrline> lines;
  std::vector<zstrnode> nodes;
  std::vector<zstrface> faces;
  std::vector<zstrgroup> groups;
  std::vector<zstrdim> dims;
  std::vector<zstrfoldentry> foldtable;
  float snap = 0.0f;
  int32_t handle = -1;
  int32_t handlegroup = -1, handlepoint = -1;
  float handleoffset = 0.0f, handlelateral = 0.0f;
  float dragpoint[3] = {0, 0, 0};  // the pick point set onto the handle's hinge
  int16_t hasreference = 0;
  float reference[3] = {0, 0, 0};
  float refdepth = 0.0f;
  int32_t counters[2] = {0, 0};
  float ratio = 1.0f;
  float window[4] = {0, 0, 0, 0};  // x from, x to, y from, y to
  float tolerance = 0.5f;          // of the coplanar grouping
  float amount = 0.0f;
  float slope = 0.0f;              // tangent of the handle panel's turn in the last step
  int16_t done = 0;                // no line end lies inside the window
  // The turned view: the designs mirrored across their box centre along
  // the drag axis, so that the window also takes the mirror image's ends
  // (which then move the other way).
  int16_t mirrored = 0;
  zmatrix3d mirror = kIdentity3d;
  // ---- the drag: the settings of the stretch tool, the drag values and
  // the unstretched flat geometry every step starts from
  int32_t stretchmode = 0;
  int16_t orientation = 0;         // 2 reverses the angle's sense
  float offsetbase = 0.0f, lengthfactor = 0.0f, angle = 0.0f;
  int32_t kind = 1;                // 0 plain stretch, else the window rules
  float startvalue = 0.0f;
  int16_t state = 0;               // 0 before a solve, 1 solved, 2 committed
  float dragdir[3] = {1, 0, 0};    // unit, in the scene
  struct saveditem {
    zitem* item;
    zgeomline geom;
  };
  struct savedfold {
    zfold* fold;
    float start[2], end[2], direction[2], line[4], mid[2], middle[2], refpoint[2];
    float angle;
    std::vector<saveditem> items;
    std::vector<saveditem> sides[2];   // the loops cut along its first and second face's side
  };
  std::vector<std::vector<saveditem>> outlines;  // per face entry
  std::vector<std::vector<std::vector<saveditem>>> holes;  // per face entry, per hole
  std::vector<std::vector<saveditem>> inside;   // per face entry, the lines drawn on it
  std::vector<savedfold> folds;
  // The anchors of the designs' link entries on stretched faces.
  struct savedlink {
    struct zlinkentry* link;
    int32_t face;                  // its face entry
    float anchor[2];
    // Where the partner's side lies on the link's face: it moves with the
    // anchor, so a glued design follows the stretched face.
    ztransform_tag placement;
  };
  std::vector<savedlink> links;
  // Where the designs glued to the stretched ones stood at the set-up: a
  // committed stretch takes them back there on undo.
  std::vector<zundopose> partnerposes;
  std::vector<zstrbend> bends;
  ~zstretchset();
};
