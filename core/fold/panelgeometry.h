// Geometry of the panel tool: the outline of a new panel, the angle its
// fold takes, fitting a panel to an edge of another length, and keeping
// the derived geometry of the folds it makes up to date.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zfold;
struct zfolddesign;
struct zitem;
struct ztransform_tag;

// A closed rectangle of four cuts from (-edge / 2, 0) to (edge / 2, |length|);
// the edge item becomes a crease when the panel kind is at most 1 and the
// panel is longer than the caliper (at least 0.1).
zitem* panelrectangle(float edge, float length, int kind, float caliper);

// What decides the angle of the first new fold of a side.
struct zpanelangles {
  int nsides;
  bool firstside;
  float typed;          // typed fold angle, 0 none
  float firstangle;     // the first side's angle, 0 none
  bool ring;            // four sides round a body
  float ringangle;      // the angle the ring geometry gives
  float checked;        // the one-side angle when below 3.1415827
  float fallback;
  bool freeside;
};
// The fold's angle; pi (flat) when it stays flat.
float newpanelangle(const zpanelangles& a);

// Narrows the outline by x at its high-x side (side set) or low-x side;
// with centre the result is centred on x = 0.
void fitoutlinewidth(float x, bool side, bool centre, zitem* items);
// How much a copied panel is narrowed to fit a target edge: the difference
// when the target is not longer by more than 0.005 and not shorter by 1.5 x
// caliper + 1.5 or more, else 0.
float copiedpanelfit(float source, float target, float caliper);
// The design's copies an edge is repeated into are at most this many.
constexpr int kMaxEdgeCopies = 50;

// The panel outline turned onto the edge direction and moved to the base
// point plus the edge normal times the offset.
void placepaneloutline(zitem* outline, const float base[2], const float dir[2], const float normal[2], float offset);
// The new folds of a placed panel outline: each run of joined items of one
// fold rule becomes a fold holding copies of them, flat unless an old fold
// starting within 0.1 of it gives its angle. The folds are the caller's.
std::vector<zfold*> panelfoldsof(zdoc_tag* doc, const zitem* outline, const std::vector<zfold*>& old);
// Ends, direction and middle of the fold from its crease items.
void updatefoldgeometry(zfold* fold);
// The angle of the old fold starting nearest the new fold's items, when
// that is within 0.1.
void inheritfoldangle(const std::vector<zfold*>& old, zfold* fold);
// The fold of the master list whose middle is nearest the point.
zfold* nearestfoldtopoint(zfolddesign* design, const float p[2]);
// Appends count copies of the list, the i-th placed by transforms[i].
void replicateitems(const ztransform_tag* transforms, int count, zitem** list);

struct zfoldface;
// A picked edge of a face for the panel tool.
struct zpaneledge {
  zfolddesign* design;
  zfoldface* face;
  float start[2], end[2];
  int16_t side;           // 0 not set, 1 material on the first side, 2 the second
  int16_t extent;         // 1 the face lies on one side of the edge, 2 both
  // ---- the edge in the scene, kept by refreshpaneledge
  float middle[2];        // on the face: the picked point or the ends' middle
  int16_t middlegiven;    // middle is the picked point, not the ends' middle
  float dir2d[2];         // unit, start to end on the face
  float start3d[3], end3d[3];
  float normal[3];        // of the face at the edge
  float perp[3];          // in the face's plane: normal x direction
  float dir3d[3];         // unit, start to end
  // ---- for the edge of a face meeting a picked one
  float offset;           // how far it lies from the picked edge
  float point[3];         // where the picked edge lands on its face
};
// The edge's 3D ends from its ends on the face, with its directions, normal
// and across direction.
void refreshpaneledge(zpaneledge* edge);
// Runs the edge the other way (ends and directions); its side code stays.
void reversepaneledge(zpaneledge* edge);
// The distances from a flat point of the face against and along a
// direction to the face's outline (crossings within the tolerance); false
// unless the outline is met both ways.
bool outlinedistances(const float point[2], const float direction[2], const zfoldface* face, float tolerance,
                      float* backwards, float* forwards);
// Moves the edge across itself (along its across direction) in the face,
// its ends brought to where the face's outline meets it.
void shiftpaneledge(zpaneledge* edge, float amount);
// The side of the edge the face's material lies on: from the outline when
// the edge lies on it, else from the folds of the face, else from where the
// outline reaches; 0 undecided. Sets the extent code. The first side is to
// the left of the edge's direction.
int panellineside(zpaneledge* edge);
// The angle of a panel: o the panel point of the edge, along and across
// points of the edge at (10, 0) and (0, 10), opposite the point of the edge
// two on; pi for a flat panel, less a degree for edges 1 and 3.
float panelfoldanglefrom(const float o[3], const float along[3], const float across[3], const float opposite[3],
                         int edge);

struct zholesec;
// Marks nested loops (nesting codes 2 or less take part): a loop inside
// another becomes inner (2), the other outer (1). When that leaves no outer
// loop but some inner ones, the inner ones become outer and 1 is returned.
int marknestedloops(zholesec* loops);
// The face of the list owning the cut edge whose two ends lie nearest the
// outline (their nearest outline points more than 0.1 apart along it), and
// that edge; none when no cut edge qualifies.
zfoldface* nearestcutedgeface(zfoldface* faces, zitem* outline, zitem** edge);
// True when the chain's item nearest the middle of its x extent (at y 0)
// lies within 0.005 of it and is a crease or other rule above a cut.
bool chainhitsmidx(zitem* chain);
// The face point (x, y) turned with the panel's 2D direction by the angle;
// swap exchanges the sine and cosine.
void panelrotatepoint(float x, float y, const float direction[2], float angle, bool swap, float out[3]);
