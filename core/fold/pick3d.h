// What lies under the cursor in the 3D view: construction lines, the face
// point under a pixel, the face holding a flat point, and the flat point of
// a face nearest a scene point.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct z3dcamera;
struct zfolddesign;
struct zfoldface;
struct zitemtree;
struct zpickindex;

// A construction line of the 3D view: its face and its two scene ends,
// already lifted towards the viewer.
struct z3dconline {
  zfolddesign* design;
  zfoldface* face;
  float ends[2][3];
  int16_t kind;           // 99: a line drawn in 3D
};
struct z3dconlinelist {
  const z3dconline* lines;
  int32_t count;
};

// The nearest candidates of a pick, nearest first; kept to six.
struct zconlinepicks {
  const z3dconline* line[6];
  int16_t list[6];
  float distance[6];
  int32_t count;
};
// Inserts by distance; a candidate that would fall behind the sixth is
// dropped.
void addconlinepick(zconlinepicks* picks, const z3dconline* line, int list, float distance);

// The scene size of one pixel of the camera's window.
float pixelscale(const z3dcamera* camera);
// How far picked points stand off a face: the caliper kept within 0.15 to
// 1.5.
float pickoffset(const zfolddesign* design);

// The nearest construction line within the tolerance (pixels): lists 0, 1
// and 2 (selector 0 or 1 that list alone, 2 or more all three); lists 1 and
// 2 lose ties by 0.005 pixels. second receives the next candidate on the
// same face. Returns its distance, 1e11 when none. With an index of the
// lists' lines (pickindex.h) only the lines whose boxes reach the cursor
// are looked at, with the same result.
float pickconline(z3dcamera* camera, const z3dconlinelist lists[3], float tolerance, float depthlimit, float sx,
                  float sy, int selector, const zfoldface* filter, const z3dconline** line,
                  const z3dconline** second, int* kind, const zpickindex* index = nullptr);

// Where the flat point lies against the face outline: 1 inside, 0 on it
// (within 0.005), 2 outside, 3 for a face without an outline.
int faceinside(zfoldface* face, zcoord_tag point);
// The face whose outline holds the flat point (the last such in list
// order), else the face with the outline item nearest to it.
zfoldface* facecontaining(const float p[2], zfolddesign* design);
// Strictly inside the section's outline.
bool insidefacesec(zitemtree* section, const float p[2]);
// The point of the viewer-side surface of the face under the pixel.
void facepointunderpixel(z3dcamera* camera, zfolddesign* design, zfoldface* face, float sx, float sy, float out3d[3],
                         float outflat[2]);
// The flat point of the face whose image lies nearest the scene point, with
// that image and its normal; returns the steps that moved it by 0.005 or
// more.
int facepointof3d(zfolddesign* design, zfoldface* face, const float q[3], float flat[2], float point[3],
                  float normal[3]);

struct zdoc_tag;
// The nearest face of a shown folded design under the pixel (its outline
// holding the point the pick ray meets its plane at), with that flat point;
// false when the pixel is over no face.
bool pickfaceunder(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, zfolddesign** design, zfoldface** face,
                   float flat[2]);

struct zcontactseg;
// The contact segment nearest the pixel on the screen within the
// tolerance; returns its distance, 1e11 when none.
float nearestcontact(z3dcamera* camera, zcontactseg* list, float tolerance, float sx, float sy, zcontactseg** out);

struct zboxtree;
// The points of the polygons below the node.
int countpolypoints(const zboxtree* node);
// The node a pick on the polygon of the picked node stands for: a hole's
// wall stands for the face beside it (the upper of two with the order
// flag), a small solid part for the largest group above it of fewer than
// 65,536 points.
zboxtree* pickboxnode(z3dcamera* camera, zboxtree* picked, bool upper);

// The cursor's distance from a quadrilateral on the screen: 0 inside it,
// else from its outline.
float quaddistance(const float q[4][2], float sx, float sy);
struct ztabslot;
// The tab or slot marker (its rectangle on the screen) nearest the cursor
// within the tolerance: its index, -1 none.
// distance (when given) receives its screen distance.
int nearestslotrecord(z3dcamera* camera, float sx, float sy, float tolerance, const ztabslot* markers, int count,
                      float* distance = nullptr);
// The tab or slot marker of a face of a folded design nearest the cursor
// within the tolerance, copied to out: 1, else 0. With a face given
// (of the design), markers of faces standing behind it are passed over.
int picktabslot(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, float tolerance, zfolddesign* design,
                zfoldface* face, ztabslot* out);

// The points a 3D dimension can snap to: the two ends and the middle of a
// line, each with its pixel; the owner is what they lie on.
struct zsnaprecord {
  float distance;
  struct {
    float screen[2];
    float point[3];
    float value;        // -1
  } slots[4];
  const void* owner[2];
};
// The nearest construction line or contact segment under the cursor as a
// snap record: 0 none, 1 a construction line, 2 a contact segment or a
// line drawn in 3D. The contact segment wins unless the line is nearer by
// 0.005 pixels or more.
int snapnearestline(z3dcamera* camera, const z3dconlinelist lists[3], zcontactseg* contacts, float sx, float sy,
                    float tolerance, float depthlimit, zsnaprecord* out);
// The point of the panel line under the cursor (the nearest picked line's
// snap point, lifted to the viewer's side of its face) in all four slots:
// 1, or 0 with no line or a line of a design being dragged.
int snappanelline(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, float tolerance, float depthlimit,
                  zsnaprecord* out);

// A handle of a 3D box under the cursor: its distance on the screen, its
// point and pixel, which of the box's 20 handles it is, and whose box it is
// (0 a design's, 1 a design group's, 2 the scene's measuring box, 3 the
// selection's) with that owner (design, group or box; none for the
// selection).
struct zboxhandle {
  float distance;
  float point[3];
  float screen[2];
  int32_t index;
  int16_t kind;
  const void* owner;
};
// The nearest handle within the tolerance of the boxes shown: every shown
// design's box that is switched on (not of designs being dragged), every
// design group's, the measuring box when shown and the selection's (not while
// dragging). 1 with out filled and design the box's design (the first
// design for a group's or the measuring box, the last selected design shown
// for the selection's); 0 when none is near enough.
int nearestboxhandle(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, float tolerance, zboxhandle* out,
                     zfolddesign** design);
// The cursor lies within the screen circle of the face's flat extent
// widened by the tolerance.
bool cursornearface(z3dcamera* camera, zfolddesign* design, zfoldface* face, float sx, float sy, float tolerance);
