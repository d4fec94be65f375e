// Keeping the references of a 3D document valid after its designs were
// replaced, deleted or re-formed: the frames of its animations, the board
// images its designs share, the per-face data handed from one version of a
// design to the next, and the copies of a design kept in step with it.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zfolddesign;
struct zfoldmate;
struct z3dchange;

// Drops the record's entries that name designs or folds no longer in the
// document: design entries (with clear set the kept ones lose their base
// face number), fold entries whose fold no design works with, and bend
// entries of designs that are gone. Pointers are only compared.
void prunechangerecord(zdoc_tag* doc, int clear, z3dchange* record);
// Both frame chains of every animation are pruned, and the pending edits
// since the current frame are let go.
void repointundorecords(zdoc_tag* doc);
// Frames and the pending record drop what names a design no longer in the
// document; the pending record itself is kept.
void prunechangerecords(zdoc_tag* doc);
// The design entries of every frame take the present number of their
// design's base face.
void repointframes(zdoc_tag* doc);

// The most distinct board images counted.
constexpr int kMaxBoardImages = 300;
// Every shared image that one of the first three tiles (items 100, 200 and
// 300) of an original design's board section shows takes the number of
// such uses; the number of distinct images counted.
int countboardimageuses(zdoc_tag* doc);

// The faces of the two designs are taken in step: each target face takes
// the source face's mesh (its side folds re-found among the target's folds
// by place) and its kept outline copy, freeing its own; the source faces
// keep neither.
void movefacedata(zfolddesign* source, zfolddesign* target);

// The design's shared point groups are made again and, when it has no mate
// folds, its fold order from its base face; every other design of its
// master then takes the master's faces and folds again and is posed anew.
void refreshcopies(zdoc_tag* doc, zfolddesign* design);

// Every other design of the same master takes the design's face outlines,
// face by face in list order (a copy with fewer faces takes what it has
// room for).
void copyoutlinestocopies(zdoc_tag* doc, zfolddesign* design);

// When the old design is a tear-away piece whose last sliver face touches
// one of its folds, the new design is torn the same way from the same
// place: one step when one fold touches the sliver, else a strip. True when
// the new design was torn.
bool repeatpiecetear(zdoc_tag* doc, zfolddesign* old, zfolddesign* fresh);

struct zreplacepair;
// After designs were replaced by new versions (the pairs of old and new
// designs, the new ones from first on): the tear-away pieces of the new
// list are paired too with the old pieces of their file that lie within 0.1
// of them; every paired new design repeats its old piece's last tear,
// takes its off-stage mark, its base face at the old base face's place with
// that face's pose, and the angles of the old folds and bends by place; the
// animation frames naming an old design name the new one, its face at the
// same place and its nearest fold. The number of base faces carried over.
int finishreplaceundo(zdoc_tag* doc, zfolddesign* first, std::vector<zreplacepair>* pairs);

// The bend references (kind 2) of every mate of kind 1 in the list: each
// bend's fold is selected alone and the fold-angle step turns it a
// quarter; when the step succeeds its angles are applied and the design
// folded again. The fold selection is left empty.
void foldmaterefs(zdoc_tag* doc, zfoldmate* mates);
