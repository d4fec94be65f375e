// Small services the 3D editing commands share: design groups for copies
// and geometry helpers in 3D.
#pragma once

#include "core/fold/helpers3d.h"
#include "core/fold/matrix3d.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfolddesign;
struct zfold;

// The selected designs were copied after the first oldcount designs, in
// list order: every design group covering selected designs gets a twin
// over the numbers their copies received.
void copygroupsforcopies(zdoc_tag* doc, int oldcount);
// Copies every selected design to the end of the design list, moved by the
// offset or, when given, placed by the transform; with keepgroup the copies
// keep their tear-away marks. The first copy, or none.
zfolddesign* copyseldesigns(zdoc_tag* doc, const float offset[3], const zmatrix3d* transform, bool keepgroup);
// A copy of the design, not yet in any list: one more copy of its master,
// with faces, folds, mates and bends of its own.
zfolddesign* copydesignrecord(zdoc_tag* doc, zfolddesign* design, bool keepgroup);
// The placement of a face of a design mirrored in its flat x: the 3D
// mirror after the face's transform after x -> -x, a turn again (never a
// reflection), so the fold model keeps it as it stands.
zmatrix3d mirroredfaceplacement(const zmatrix3d& mirror, const zmatrix3d& placement);
// Every fold line of the design mirrored in its flat x, its ends swapped:
// the mirrored line runs the other way, so the faces keep their sides of
// it and every fold angle folds the mirror image.
void mirrorfoldlines(zfolddesign* design);
// Whether the mirror image of the folded design can be made record by
// record: its faces are plain (no bend tables, stand-ins or solver meshes;
// a panel's own bend record is kept), its folds and mate folds straight and
// unbent. Glue needs the designs it joins mirrored with it (see
// mirrorlinks); a closure waiting to be set up goes with the copy, its glue
// flaps and labels mirrored on their faces (unglued, as a copy's are), the
// pieces its tear lines part it into mirrored with its faces.
bool mirrorablefolded(const zfolddesign* design);
// Makes the copy, a fresh copy of the original already in the design list
// with its own section "D%d", the original's mirror image in space under
// the mirror: its flat design is mirrored in x (faces, folds, the face
// sections with their print), it becomes its own master, and every face
// placement T becomes mirror T (x -> -x), a turn, so its faces face
// outwards and fold, save and reopen as any design's. False when the
// original cannot be mirrored (nothing changed).
bool mirrorfoldedcopy(zdoc_tag* doc, zfolddesign* original, zfolddesign* copy, const zmatrix3d& mirror);
// After a plain record copy of a fold, which shares what the fold owns:
// the copy gets its own item lists, drawn line and side loops, and no bend
// until the secondary data are copied (designmoves.cpp).
void copyownedfoldparts(const zfold* from, zfold* to);
// The tear groups of the originals (original, its mirror copy) given to
// their copies: a group whose every design is mirrored becomes a group of
// the copies under a number of its own, each copy the piece (or the intact
// design) its original is; the copies of part of a group stand alone, as
// every copy does. Returns the groups made.
// Makes a copy the master of itself, numbered by its place in the
// document's design list (a mirror copy has a flat design of its own).
void makeownmaster(zdoc_tag* doc, zfolddesign* copy);
int mirrorteargroups(zdoc_tag* doc, const std::vector<std::pair<zfolddesign*, zfolddesign*>>& pairs);
// The original's mate folds and glue flaps given to its fresh copy (which
// has none): unglued, each on the copy's face at its original's place.
void copydesignflaps(zfolddesign* original, zfolddesign* copy);
// The links of the originals (original, its mirror copy) given to their
// copies, mirrored as their faces are: faces and folds by place, anchors
// in -x, the plane maps seen through the mirror, partners and other
// designs their copies. A link to a design outside the list is left off.
// The solver's records of a glued pair are not copied: closing the pair
// makes them. Returns the links made.
int mirrorlinks(const std::vector<std::pair<zfolddesign*, zfolddesign*>>& pairs);
// The design's faces find FACE1, FACE2 ... of its section and their
// OUTSIDE, PRINT and BACKPRINT again (none where missing): joining
// sections rebuilds the nodes above them.
void refindfacesecs(zfolddesign* design);
// A copy's faces read its master's face sections, face by face.
void sharemasterfacesecs(zfolddesign* copy);
// Every fold of the target takes the angles of the source's fold nearest
// it, every bent face of the target the bend of the source's face at its
// place.
void copyfoldangles(zfolddesign* from, zfolddesign* to);
// The designs of the source (its selected ones, or all) placed into the
// target as they stand, each group of copies of one master with a master
// of its own whose section is a copy of the source master's, numbered on
// from base. The first design placed; none when nothing was merged.
zfolddesign* mergedocdesigns(zdoc_tag* target, zdoc_tag* source, int base, bool selectedonly);
// Columns the three axes, translation minus the rotated origin.
zmatrix3d frametransform(zpt3 origin, zpt3 x, zpt3 y, zpt3 z);
zpt3 pointplus3(zpt3 p, zpt3 u, zpt3 v, zpt3 w, float a, float b, float c);
// |v x unit(a to b)| times the distance from a to b.
float pointlinearea(zpt3 a, zpt3 b, zpt3 v);
// Distance of p from the segment, to the nearer end beyond it.
float pointsegmentdistance(zpt3 start, zpt3 end, zpt3 p);

struct zgeomline;
struct zitem;
struct zfoldface;
// The straight line from d before the line's start to d beyond its end.
void extendline(const zgeomline* line, float d, zgeomline* out);
// The length of the fold items of the list whose middles lie within the
// distance of the face's outline.
float foldlengthonoutline(zdoc_tag* doc, const zitem* items, const zfoldface* face, float distance);
// The line of the face's merged and closed outline that holds the item's
// middle (within 0.01), else the item's own line.
void mergededge(const zfoldface* face, const zitem* item, zgeomline* line);

struct zpickline;
// Of three to five picked lines lying at heights along the direction that
// differ by more than 0.45 calipers plus 0.005, only those whose two ends
// both lie within 0.02 of the highest end are kept, when at least two do;
// the kept lines move to the front in their order. The number kept.
int toplayerpicks(zpickline* picks, int count, zpt3 direction);
// True when both ends of every picked line after the one at index lie
// within 0.005 of that line's line.
bool collinearpicks(const zpickline* picks, int index, int count);
struct z3dcamera;
// When the face's edge between the pick's two mesh points is straight in
// the scene (its points a quarter, half and three quarters along lie within
// 0.025 of the chord), the picked line becomes that edge: its flat and 3D
// ends are the mesh points' (half a caliper towards the eye on a face
// meshed with both surfaces), with their window positions; the direction
// and across vectors follow. False, the pick unchanged, otherwise.
bool straightedgesnap(z3dcamera* camera, zpickline* pick);

// Every other design of the design's master takes copies of its working
// folds' item lists, side loops and end points, fold by fold in working
// order, and its faces read the design's face outline sections.
void sharefoldgeometry(zdoc_tag* doc, zfolddesign* design);
// The same for every design of the running stretch.
void sharestretchedfoldgeometry(zdoc_tag* doc);

// A face that may be a tab: its design and face, the tab's length along
// its fold and its depth, the fold's end and middle and the tab's tip.
struct ztabcandidate {
  zfolddesign* design;
  zfoldface* face;
  float length, depth;
  float foldend[2], foldmid[2], tabpoint[2];
};
// A face that is not marked and hangs on exactly one fold is a tab when
// its outline off the fold measures as a tab and is symmetric about the
// fold's middle (within 0.05): it joins the candidates.
bool tabcandidate(zfolddesign* design, zfoldface* face, const zitem* outline, std::vector<ztabcandidate>* out);

// The neighbour's outline item nearest the crease gives way to a copy of
// the face's item that matches it (the nearest, or the nearest one longer
// than the tolerance when that lies at most the tolerance farther), joined
// to the old item's ends by cuts (joins under 0.1 are left out); the
// neighbour's section is refilled from its outline. False when either
// outline is empty.
bool replacecutedge(zdoc_tag* doc, zfoldface* face, zfoldface* neighbour, const zitem* crease, float tolerance);

// A group that starts within 1.5 of the other and runs back along it
// (directions opposed, dot below -0.8) loses its leading items that stay
// within 1.5 of the other when together they are longer than ten times
// the starting gap plus 1; the item that then leads starts at its nearest
// point of the other. True when nothing of the group is left.
bool trimreturningstart(zitem** group, const zitem* other);

// The parts of the groups that run along the design's folds are taken
// out: a group passing within 0.1 of a fold's reference point, ends and
// middle, in the fold's direction there (within 0.999), is cut at its
// points nearest the fold's ends and the piece between them freed, the
// rest staying as groups of their own; then every group whose middle lies
// within 0.2 of a fold's creases is freed.
void pieceoffolds(zfolddesign* design, std::vector<zitem*>* groups);

struct zfoldmate;
// A copy of the design's mate list standing apart from it (item lists of
// its own, no partners, links or face chain), with the fold and face
// numbers of its references; a bend reference whose corner angles agree
// within 1.1 degrees in either pair is marked straight. The caller frees
// it (freematelist).
zfoldmate* copybends(const zfolddesign* design);

// An RGB picture (three bytes a pixel, rows of rowbytes) covering its
// frame box; its buffers are malloc'd and its own.
struct zrasterimage {
  zsize_tag box;
  int32_t width = 0, height = 0, rowbytes = 0;
  uint8_t* pixels = nullptr;
  uint8_t* second = nullptr;   // a second copy of the picture, or none
};
// The picture is cut or widened to the extent at its own pixel size: the
// new pixel box is the extent in the old pixels (its low side rounded
// half away from zero, its last pixel's index plus 1.5 truncated); rows run down from the top, or with mode
// 2 up from the bottom. What the old picture does not cover is white; the
// old buffers go and the box becomes the extent. False when nothing
// changed.
bool reframeimage(zrasterimage* image, const zsize_tag& extent, int mode);

struct zfacesolid;
// How far the face reaches from a flat point of it along a flat unit
// direction: which picks the loops (0 the outline, 1 and 2 the loops of the
// two board surfaces). distance is the nearest crossing of the line with
// them, positive ahead and negative behind, whichever is nearer; behind is
// set when that was the side behind. span gets the least and greatest
// offset across the line of the loops' points lying within limit of the
// point along it. False when the line meets no loop.
bool faceextentalong(const zfacesolid* solid, int which, float limit, const float point[2], const float direction[2],
                     float* distance, bool* behind, float span[2]);

// Settles the overlap of two faces of a design, the smaller face first;
// true when a face changed.
bool faceoverlaphandling(zdoc_tag* doc, zfoldface* smaller, zfoldface* larger);
