// A step of the 3D undo list: what the 3D editing commands are about to
// change, noted before they change it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fold/conlines3d.h"
#include "core/fold/matrix3d.h"
#include "core/fold/measure3d.h"
#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfolddesign;
struct zfold;
struct zdesignrange;
struct zlinkentry;
struct z3dstate;
struct zfoldface;
struct zfoldmate;
struct z3dmodel;
struct z3dmesh;

// One fold's angle before a change.
struct zundoangle {
  zfolddesign* design;
  zfold* fold;
  float angle, angle2, value3;
};

// A design named by the step, with the number of its base face.
struct zundodesign {
  zfolddesign* design;
  int32_t baseface;
};

// A design's placement before a change: its base face by number, whether
// it was hidden, and where its base face (or the design) stood.
struct zundopose {
  zfolddesign* design;
  int16_t baseface;
  int16_t hidden;
  zmatrix3d placement;
};

// A part of a solid by its place (solid and part numbers from 0) with
// the normals it had.
struct zundopart {
  int32_t model;
  int32_t part;
  uint8_t hasvectors;
  std::vector<float> vectors;
};
// A bent panel's bend record before a change (limits, then the three
// angles; a face that had none counts as flat).
struct zundobend {
  zfolddesign* design;
  zfoldface* face;
  float record[5];
};
// A glue flap the step glued, with the partner and the plane map it was
// glued with (not owned): applying the step parts the pair, or joins it
// again.
// A link entry's anchor on its face and the placement of its side, as
// they were: applying the step trades them with the present ones.
struct zundolink {
  zfolddesign* design;  // the design holding the entry
  zlinkentry* link;
  float anchor[2];
  ztransform_tag placement;
};
struct zundomate {
  zfoldmate* mate;
  zfoldmate* partner;
  float transform[6];
};
// Entries a command gathers while it is not yet sure it will stand: they
// join the step only when the command closes them, and are dropped with
// the step otherwise.
struct zpendingundo {
  std::vector<zundoangle> angles;     // newest first, as the step's own
  std::vector<zundodesign> designs;
  zpendingundo* next = nullptr;
};
struct zvertexrecord;
// What a scale step changed: the placement each design had before it, the
// solids whose parts it rescaled (not owned), and the extent its designs
// had before it.
struct zundoscale {
  struct placement {
    zfolddesign* design;
    zmatrix3d transform;
  };
  std::vector<placement> placements;
  std::vector<zvertexrecord*> solids;
  float extent[6] = {0, 0, 0, 0, 0, 0};
};
struct z3dundostep {
  int16_t state = 0;
  std::vector<zundopose> poses;
  int32_t posestaken = 0;               // the poses were taken before the first change
  std::vector<zfolddesign*> added;      // designs the step appended (not owned)
  std::vector<zundoangle> angles;       // newest first
  std::vector<zundodesign> designs;
  zfolddesign* removed = nullptr;       // designs taken out, chained through next, owned
  zdesignrange* groups = nullptr;       // copies of the design groups, owned
  // A step that reorders the design list keeps the order on its other side
  // (not owned); with groupsall its groups are the whole group list, which
  // trades places with the live one.
  std::vector<zfolddesign*> order;
  uint8_t groupsall = 0;
  std::vector<zdimundo> dims;           // dimensions made, deleted or changed
  // Normals of solid parts before they were computed again.
  std::vector<zundopart> parts;
  // Glue links whose glued state the step turned over (not owned): applying
  // the step turns them back.
  std::vector<zlinkentry*> gluelinks;
  std::vector<zundolink> links;         // anchors and placements of link entries
  std::vector<zundobend> bends;         // bend records before a bend change
  std::vector<zundomate> mates;         // flaps glued by the step
  // Con-lines the step took out (flag 1, owned) or put in (flag 0, listed):
  // applying the step turns each over.
  std::vector<zundoconline> conlines;
  // Copies of designs' faces and folds before the step re-formed them,
  // owned; applying the step trades them with the live ones.
  struct zdesignsnapshot* snapshots = nullptr;
  zundoscale* scale = nullptr;          // owned
  // Solids the step made for designs it appended (a mirrored model): going
  // back takes each out of the scene with its design, the step keeping it
  // (owned) until it comes back.
  struct zaddedmodel {
    zfolddesign* design;
    z3dmodel* kept = nullptr;
  };
  std::vector<zaddedmodel> models;
  // Parts of placed models the step took out (kept, owned) or put back:
  // applying the step moves each between the two lists, at its place in
  // its model (model number from 1, place from 0).
  struct zstepparts {
    int32_t model;
    size_t place;
    z3dmesh* kept = nullptr;
  };
  std::vector<zstepparts> removedparts, addedparts;
  zpendingundo* pending = nullptr;      // owned, the first to close first
  z3dundostep* next = nullptr;
  ~z3dundostep();
};

// The part, already taken out of its model at that place, is kept by the
// step among its removed parts.
void undoremovepart(z3dundostep* undo, int32_t model, size_t place, z3dmesh&& part);

// Where the design stands now, as a step would note it.
zundopose currentpose(zfolddesign* design);
// The 3D state's open undo step, or none.
z3dundostep* open3dundostep(zdoc_tag* doc);
// A fold entry with the fold's present angles; nothing without a step.
void recordfold(z3dundostep* undo, zfolddesign* design, zfold* fold);
// The entry's anchor and placement, once a step; nothing without a step.
void recordlink(z3dundostep* undo, zfolddesign* design, zlinkentry* link);
// The design joins the step's removed designs, at their end.
void recorddesign(z3dundostep* undo, zfolddesign* design);
// Copies of the state's design groups whose first design number is above n.
void recordgroups(zdoc_tag* doc, z3dundostep* undo, int n);
// The list becomes the step's group list (the step owns it).
void setundogroups(zdesignrange* groups, z3dundostep* undo);
// The open step's first pending entries become its own (the fold entries
// in front, as newer ones go) and the pending record is freed; nothing
// without an open step or a pending record.
void closependingundo(zdoc_tag* doc);

// True when the design is in the document's design list.
bool designexists(zdoc_tag* doc, const zfolddesign* design);
// The n-th design (from 1), none past the end.
zfolddesign* nthdesign(zdoc_tag* doc, int n);
// True when a design of the current 3D document works with the fold.
bool foldinanydesign(const zfold* fold);
// Drops the step's entries of designs and folds that are gone; with clear
// set the kept design entries lose their base face number.
void pruneundorecord(zdoc_tag* doc, int clear, z3dundostep* undo);

// The design that stands for the design's tear-away group: itself unless
// it is a piece, else the group's last whole design. hasgroup tells
// whether it has a group at all.
zfolddesign* groupmaindesign(zdoc_tag* doc, zfolddesign* design, bool* hasgroup);
void usegroupmain(zdoc_tag* doc, zfolddesign** design);
// True when some design of the design's group is on stage.
bool groupshown(zdoc_tag* doc, const zfolddesign* design);
// The group number a copy of other takes beside design: none for an
// ungrouped other, design's own group when it has one, else the next
// number after those of the designs before other.
int groupnumberfor(zdoc_tag* doc, const zfolddesign* design, const zfolddesign* other);

// ---- opening, closing and applying steps
// A new step in front of the undo list with the redo list dropped; none
// (and the open mark 3) while a step is open.
z3dundostep* push3dundo(z3dstate* state, int value);
// The newest step while one is open, else none.
z3dundostep* getopenundo(zdoc_tag* doc);
// The open step is discarded (a failed operation).
void dropopenundo(zdoc_tag* doc);
// The step's placements, fold values and bends join the pending frame
// (made when there is none), each design, fold and face once: those the
// frame already holds keep their values. Nothing for a step without them.
void mergeundointopending(zdoc_tag* doc, const z3dundostep* step);
// Every 3D dimension leaves the document and is kept by the open step
// (by a step of its own when none is open) as deleted.
void undoremovealldims(zdoc_tag* doc);
struct zview_tag;
// The fold is brought to the angle (radians) through the solver, on a
// selection of its own (the fold selection is kept), and what the solver
// reached is refolded, with redraw asked for; the fold holds the angle
// afterwards whatever the solver answered.
void setfoldangleundo(zdoc_tag* doc, zview_tag* view, zfolddesign* design, zfold* fold, float angle, bool redraw);
// Every design's (or every selected design's) placement, once per step.
void takeallposes(zdoc_tag* doc);
void takeselposes(zdoc_tag* doc);
// The design is noted as appended by the open step.
void recordaddeddesign(z3dundostep* undo, zfolddesign* design);
// The design's solid was made by the step for it, and goes with it.
void recordaddedmodel(z3dundostep* undo, zfolddesign* design);

// The scale step's other side: every design takes the placement the step
// kept (and the step the present one), the parts of its solids and the
// meshes they are drawn from are scaled by the ratio of the kept extent of
// its designs to their present one (the step keeps the present one), the
// design selection is cleared and every design refreshed.
void undoscalestep(zdoc_tag* doc, z3dundostep* undo);

// ---- entries of the open step, copies and solids
struct z3dmesh;
struct z3dmodel;
struct z3dconlinerec;
struct zreplacepair;
// The con-line joins the step's con-lines (flag 1: the step owns it) with
// the middle of its flat ends, where its face is found again.
void recordconline(z3dundostep* undo, z3dconlinerec* line, int16_t kind, int16_t flag);
// The part's normals before they are computed again; nothing for a part
// without normals.
void recordsolidpart(z3dundostep* undo, int32_t model, int32_t part, const z3dmesh* mesh);
// The part's normals are dropped and made smooth again.
void recomputepartnormals(z3dmesh* part);
// Every part's points moved by the transform; with normals its normals
// turned with it.
void transformsolid(const zmatrix3d& transform, bool normals, z3dmodel* solid);
// The listed design sharing the design's solid, or without a solid its
// master; *design becomes it, or stays when none is listed.
void findcopypartner(const std::vector<zundodesign>& list, zfolddesign** design);
// The new design of the last pair from first to end (exclusive) that
// pairs the old design; none.
zfolddesign* pairednewdesign(const std::vector<zreplacepair>& table, size_t first, size_t end,
                             const zfolddesign* old);
// Every design entry of the step takes its design's base face number.
void setbasefacenumbers(zdoc_tag* doc, z3dundostep* undo);
// The fold entries of every undo and redo step take the design and its
// fold nearest their own; their bend entries the design and its face at
// their face's place. The folds and faces the entries name are read: call
// it before the design they belonged to is freed.
void repointundorefs(zdoc_tag* doc, zfolddesign* design);
struct z3ddim;
// Notes a dimension change in the step. Mode 3: a dimension just made
// (taking the step back deletes it again by its number); mode 1: a
// dimension taken out, which the step now holds (the caller has unlinked
// it, and it is freed here); other modes: a copy of a dimension about to
// change. The dimension as the step holds it; none for mode 3 or without
// a step.
z3ddim* recorddimchange(z3dundostep* undo, z3ddim* dim, int mode);
// Every design without a solid and without a master becomes its own
// master, and takes its master's place in the list as its number.
void setdesignpositions(zdoc_tag* doc);
// In every design sharing the design's master, the folds on its copy of
// the old face move to its copy of the new face (the first face, failing
// that the second).
void repointcopyfolds(zdoc_tag* doc, zfolddesign* design, const zfoldface* oldface, const zfoldface* newface);

// Folds kept out of the pose take part again, and the design is posed
// anew from its base face; folds whose crease was of line kind 5 keep it
// when they are found at the same reference point afterwards.
void resetfoldstate(zdoc_tag* doc, zfolddesign* design);
// Designs whose first face's mesh is out of date have their meshes made
// again, and then every design is refreshed. A design without faces stops
// it: the edge-mesh flag is cleared instead.
void refreshmeshes(zdoc_tag* doc);
