// The folded shape of bends: a curved crease posed at its fold angle, the
// fold-transform table of a face joined by bent folds, the bend pass of a
// design, linked bends and the measured bend angle at a gusset corner.
#pragma once

#include <vector>

#include "core/fold/helpers3d.h"
#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zfoldjoint;

// ---- bend pose
// Writes the 3D position and the two 3D side normals of every bend point of
// the fold's bend for the fold's current angle, in the bend's own frame.
void posebend(zfolddesign* design, zfold* fold);
// The dihedrals at ruling a, the outgoing crease and ruling b of a crease
// vertex from its four sector sines and cosines and the incoming dihedral
// (record[0]); 1 when solved, else the record keeps the defaults (pi, in, pi).
int solvebendvertex(const float sines[4], const float cosines[4], float record[4]);
// The 3D direction that makes the flat angle between d1 and d2 with the axis
// a, placed in the plane of u and a and turned about a by -theta.
zpt3 foldruling(zpt3 u, zpt3 a, const float d1[2], const float d2[2], float theta);

// ---- fold-transform tables
// The rotation that turns direction a onto direction b.
zmatrix3d rotationbetween3d(zpt3 a, zpt3 b);
// The rigid transform carrying x1 to y1 and the direction x1 -> x2 onto
// y1 -> y2, the twist about it fixed by a normal of each segment: the x
// axis crossed with its direction, or the y axis when that is shorter than
// 0.1.
zmatrix3d segmenttransform3d(zpt3 x1, zpt3 x2, zpt3 y1, zpt3 y2);
// The transform carrying B's bend frame into A's across a domain of the
// face; 0 and fold failure 6 when no bend line of A faces a domain B bounds.
int bendtransform(zdoc_tag* doc, zfolddesign* design, zfold* a, zfoldface* face, zfold* b, zmatrix3d* out);

// ---- linked bends and the bend angle at a joint
// Gives each linked fold of the design the bend of the fold it is linked
// to, or poses it from its own angle when that fold has no bend.
void copylinkedbends(zfolddesign* design);
// The measured angle at a gusset corner is bendfoldangle (foldorder.h).
// Fills the face's fold-transform table; may record fold failure 1, 2 or 6.
// The folds of the design's fold list that border the face may be given
// (in list order), else the list is walked.
void getfoldbt(zdoc_tag* doc, zfolddesign* design, zfoldface* face, const std::vector<zfold*>* bordering = nullptr);
// Appends the face's folds not yet in its table; the number that went to
// the pending list; may record fold failure 1.
int facefoldtransforms(zdoc_tag* doc, zfolddesign* design, zfoldface* face, bool sameclosure,
                       const std::vector<zfold*>* bordering = nullptr);
// Appends a fold with its frame to the face's table, growing its arrays.
void appendtableentry(zfoldface* face, zfold* fold, const zmatrix3d& frame);
// Closes a face bounded by three bent folds corner by corner.
void threefoldface(zfoldface* face);

// ---- the bend pass
void computebends3d(zdoc_tag* doc, zfolddesign* design);
void markjointfaces(zfolddesign* design);
// One bent face's frame rebuilt and, when it is shown, its vertices placed
// again; nothing for a face that is not a bend face.
void updatebendface(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
void updatebendfaces(zdoc_tag* doc, zfolddesign* design);
void setfaceorientations(zdoc_tag* doc, zfolddesign* design);
// The transform that lays the face's surface at its reference point onto
// the flat layout.
zmatrix3d faceplacementframe(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
void placebendbaseface(zdoc_tag* doc, zfolddesign* design, zfoldface* base);

// ---- tubes across linked designs
struct zfourfoldslot;
struct zlinkentry;
// What a tube closure did: iterations over both attempts and the best gap.
struct ztubeclosure {
  int iterations = 0;
  float gap = 0;
};
// Brings the glue points of a tube whose panels belong to linked designs
// together by turning two of its slot angles (in the frame's conventions);
// 1 with the best angles in the slots and applied when the gap closed
// below 0.5, else 0.
int closetubejoint(zdoc_tag* doc, zfourfoldslot* frame, zfolddesign* const* designs, int count, float* slots,
                   ztubeclosure* stats = nullptr);
// Writes the slot angles to the folds and re-poses the designs.
void applytubeangles(zdoc_tag* doc, zfourfoldslot* frame, const float* slots, zfolddesign* a, zfolddesign* b,
                     zlinkentry* placing);
// Poses the design's bends and faces again after its fold angles changed.
void reposedesign(zdoc_tag* doc, zfolddesign* design);
void refreshbentfaces(zdoc_tag* doc, zfolddesign* design);
// Places the design on the far side of the link.
void placelinkeddesign(zlinkentry* link);

// ---- bend corners at joint folds
// How a fold reaches the face through a kind-5 joint: the table fold e it
// is placed from and its frame M relative to that fold's.
struct zjointentry {
  zfoldjoint* joint = nullptr;
  int e = -1;
  zfoldface* shared = nullptr;
  zfold* added = nullptr;
  zfold* q = nullptr;
  zfold* r = nullptr;
  zmatrix3d m = kIdentity3d;
};
// The kind-5 joints whose corner fold is f, one entry each (however many).
std::vector<zjointentry> jointfoldtransforms(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfold* f);
// The frame of the joint's corner fold in the frame of the face shared by
// its two bent folds, from their table transforms.
zmatrix3d jointtransforms(zdoc_tag* doc, zfolddesign* design, zfoldjoint* joint, const zmatrix3d& tq,
                          const zmatrix3d& tr);
