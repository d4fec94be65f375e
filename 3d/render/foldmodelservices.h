// Services of the 3D code for the fold model and the editing commands: the
// view defaults of a new 3D document, the board pictures of a design,
// interval lists along an axis and the squaring of near-axis rotations.
#pragma once

#include <cstdint>

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfolddesign;

constexpr int kMaxIntervals = 20;

void setfoldviewdefaults(zdoc_tag* doc);
// The outside, inside and edge pictures named by "BRD.OIMG$", "BRD.IIMG$"
// and "BRD.EIMG$" of the design document; 1, or the last failed load's
// result.
int loadboardpictures(zdoc_tag* doc, zdoc_tag* designdoc, zfolddesign* design);
// Loads the picture (1 outside, 2 inside, 3 edge) from the file.
int loadboardpicture(zdoc_tag* doc, zfolddesign* design, int which, const char* path);
// Merges (a, b) into the sorted list of at most kMaxIntervals intervals.
void insertinterval(float a, float b, float (*list)[2], int* count);
// The largest gap between consecutive intervals: the end of the one before
// and the start of the one after (the first pair when none is positive).
void largestgap(const float (*list)[2], int count, float* gapstart, float* gapend);
// Snaps the three components to the nearest axis within 3.1 degrees; 0 when
// none is near enough.
int snaprowtoaxis(float v[3]);
// 1 with the turn from the matrix to its squared form when every row of
// its 3 x 3 part lies near an axis, else 0.
int squarerotation(const zmatrix3d& m, zmatrix3d* out);
// The 1-based place of the design in the list, 0 when it is not there.
int16_t designposition(const zfolddesign* list, const zfolddesign* design);
int brightestchannel(uint32_t colour);

struct zview_tag;
// The point beside the designs of the document, on the side the view's
// horizontal angle faces, where added designs are placed; false without
// designs.
bool designsreferencepoint(zdoc_tag* doc, zview_tag* view, float point[3]);
// The face sections of the designs from design on are found again and,
// unless keep is set, the run is moved so that its own near side comes to
// the point: the designs then stand beside those before them.
void placedesignsfrom(zdoc_tag* doc, zview_tag* view, zfolddesign* design, const float point[3], bool keep);
// The designs after design are placed beside the designs up to it.
void placedesignsafter(zdoc_tag* doc, zfolddesign* design);

struct zfoldface;
struct zitem;
struct zposebuffers;

// The 3D box (minimum x, y, z, then maximum) of the face's outline at both
// board surfaces (half the caliper either side of its plane), placed; false
// for a face without outline.
bool facebox3d(const zfolddesign* design, const zfoldface* face, float box[6]);

// A design moved by a drag, with its placement before the drag; the
// grouping gives it its group's number (from 1) and the centre of the
// group's extent in the design's own frame.
struct zmovedentry {
  zfolddesign* design = nullptr;
  zmatrix3d oldplacement = kIdentity3d;
  int16_t group = 0;
  float centre[3] = {0, 0, 0};
};
// Designs moved by the same change of placement form one group.
void groupmovedcentres(zdoc_tag* doc, zmovedentry* entries, int count);
// Where a design stands: a placed model's own placement, else its base
// face's (the first face's).
zmatrix3d designplacement3d(const zfolddesign* design);

// The board and look of a design handed to another one; with colours also
// its sides' colours and transparency.
void copydesignproperties(const zfolddesign* design, bool withcolours, zfolddesign* out);

// The record's three pass buffers and its per-face buffers given back.
void releasevbbuffers(zposebuffers* record);
// The solid buffers of every face node of the design given back.
void freesoliddata(zfolddesign* design);
// The process-wide scratch arrays of the 3D code freed.
void free3dscratch();

bool inlist(const zfolddesign* design, const zfolddesign* list);
bool inlist(const zfoldface* face, const zfoldface* list);

// The first outline stretched along x about its centre to the second's
// width and moved onto the second's centre matches it within 0.02.
bool outlinesmatchbywidth(const zitem* first, const zitem* second);
// Where one item of a chain stands for two of the other (same length
// together, ends at the same height), the two become one arc through their
// start, their middle and their end. Walks both chains in step and gives
// the rest of the first chain when the second ends.
zitem* mergespliteditems(zitem* first, zitem* second);

// The free space inside a design standing at height h: the largest gaps
// between its walls along x (gaps[0], gaps[1]) and y (gaps[2], gaps[3]).
// Walls all but square to the axes are squared first when most agree. 1
// with gaps, 2 when only the squaring was done, else 0.
int freespaceinside(zdoc_tag* doc, zfolddesign* design, float h, float gaps[4]);
// The design, placed by its base face, is set into the scene box: centred,
// on the box's floor, its free space on the middle and turned a quarter
// when it fits the box better so; the previous 3D undo step joins the
// newest one.
void fitdesigninscene(zfolddesign* design, zfoldface* baseface);

struct zsize_tag;
struct ztransform_tag;
// The print pictures of a new design: a single raster picture over the
// section's extent in the print layers (class 12, else class 8) and one in
// the inside-print layers (class 17) of the design document, standing
// upright, are marked in the design's section by a window item 30,000
// (outside) or 29,999 (inside) at the picture's centre, along its second
// edge, as long as its first edge. The number of marks made.
int addprintimageitems(zdoc_tag* doc, zdoc_tag* designdoc, const zsize_tag& extent, const ztransform_tag* transform,
                       zfolddesign* design);

// The face sections of every design of the current document made valid.
// A face whose outside items hold curves has them put back as closed loops
// numbered from 29,900, and its outline fill made again; a face that has
// outline items but whose print section lacks its outline fill gets its
// print section (made when missing) and that fill again.
void refreshfaceprints();

struct zfold;
// After the design's faces and folds were built again (the old ones, still
// the caller's, in oldfaces and oldfolds), its glue flaps and fold
// references are bound to the new ones: a face by its place, a fold that is
// gone to the nearest new fold. Mode 2 takes the flaps rebuilt in data (its
// list is taken over): one within 0.1 of the old flap there keeps that
// flap's partner and pairing, the others have none. Other modes keep a flap
// whose face is matched and whose point lies inside it, dropping the rest
// with their partners' links. A fold reference left with neither face nor
// fold is removed with its partner's link.
void rebindflapsandfolds(zdoc_tag* doc, int mode, zfold* oldfolds, zfoldface* oldfaces, zfolddesign* data,
                         zfolddesign* design);
