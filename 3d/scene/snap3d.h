// Snapping the cursor to the edges of the 3D designs: the nearest edge
// point, or the nearest edge end or middle, with edges hidden behind nearer
// faces left out; and the snap line drawn between designs.
#pragma once

#include <vector>

struct zsnaprecord;
struct z3dcamera;

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;

// One snap candidate or result.
struct z3dsnap {
  float ends[2][3] = {};       // the edge's two ends in the scene
  float endpx[2][2] = {};      // and in the window
  float dist = 0.0f;           // window distance from the cursor
  float depth = 0.0f;
  float px = 0.0f, py = 0.0f;  // window point of the snap
  float point[3] = {};         // the snap point in the scene
  int edge = -1;
  zfolddesign* design = nullptr;
  zfoldface* face = nullptr;
  zfold* fold = nullptr;       // the fold whose board edge snapped, none
  int kind = 0;                // 0 hidden, 1 on an edge
};

// Snap modes: the nearest point of an edge (for a point, or for the edge's
// direction), or (edge ends) its nearest end or middle.
constexpr int kSnapEdgePoint = 1;
constexpr int kSnapEdgeDirection = 2;
constexpr int kSnapEdgeEnds = 3;

// The candidates within the tolerance, nearest first (at most 10, each
// scene point once), with the hidden ones marked kind 0.
std::vector<z3dsnap> snapcandidates3d(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, int mode);
// What a snap found: a point of a design's geometry, or an edge of a box
// drawn round designs.
constexpr int kSnapDesign = 1;
// A point the panel tool offers (to ends and middles), a construction line
// or contact segment, or a panel line while the panel tool works.
constexpr int kSnapTool = 2;
constexpr int kSnapBox = 3;
// The board edge along the nearest fold within twice the tolerance (a
// depth between 0 and 1e10 bounds the fold's): half the caliper off the
// fold line across the bend's half angle, on the bisector of its faces'
// normals, on the side nearer the cursor. Within the tolerance the nearest
// of the edge's ends and middle joins the list (when given) and the fold
// is returned with its side (2 or 3) and the window distance; else none.
zfold* snapfoldedge(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, float depth,
                    std::vector<z3dsnap>* list, int* side, float* distance);
// The nearest candidate not hidden (kSnapDesign); along edges (modes other
// than kSnapEdgeEnds) an edge of a box drawn round designs that is nearer
// wins (kSnapBox). To ends and middles a construction line within the
// tolerance, or a panel line nearer than the candidates, wins (kSnapTool).
// Along edges, a panel line nearer than the candidates gives kSnapTool for
// a direction; for a point a construction line within the tolerance then
// gives kSnapTool with its point, else the panel line's point is kSnapBox.
// 0 when nothing snapped.
int snap3d(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, int mode, z3dsnap* result);
// A construction line, contact segment or panel line as a snap result: its
// two ends, and the snap point at the nearest of its ends and middle (an
// end pick) or at the point of its image nearest the cursor.
z3dsnap snapofrecord(z3dcamera* cam, const zsnaprecord& rec, float x, float y, bool endpick);
// The nearest edge within the tolerance of the boxes drawn round designs:
// designs marked extended (not hidden, not dragged along by a move or
// turn), design groups marked extended, the scene's bounding box when it
// is shown. The result's point is the edge's middle, its design the
// design of a single design's box, else the first design. Returns that
// design, none when no edge is near enough.
zfolddesign* snapboxes3d(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, z3dsnap* result);

// The direction of the edge under the cursor: from its first end to its
// second (zero and false when nothing snapped).
bool snapedgevector(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, float vector[3]);

// The snap options: snap to placed models, to folded designs, and the snap
// distance; both on at start.
struct z3dsnapoptions {
  int models = 1;
  int designs = 1;
  float distance = 0.0f;
};
z3dsnapoptions& snapoptions3d();

// The snap line: its ends in the scene, both the same point when it
// snapped to an end, and the view it was snapped in (only that view shows
// it).
struct z3dsnapline {
  float ends[2][3] = {};
  const zview_tag* view = nullptr;
};
const z3dsnapline& snapline3d();
// Shows the snap line from a to b in the view.
void placesnapline3d(zdoc_tag* doc, const zview_tag* view, const float a[3], const float b[3]);
// Sets the snap line to the edge under the cursor, or to the nearer end
// when the cursor is within the tolerance of an end (never for a board edge
// along a fold, taken whole); false when nothing snapped.
bool setsnapline3d(zdoc_tag* doc, zview_tag* view, float x, float y, float tol);
