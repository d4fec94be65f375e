// The designs of a tear-away group: one piece design per piece of a whole
// design that tears apart, group numbers kept apart when designs are added,
// the switch between showing the whole design and its pieces, and the cut
// and crease clean-up of the piece faces.
#pragma once

#include <functional>
#include <vector>

struct zdoc_tag;
struct zitem;
struct zfolddesign;
struct zfoldface;
struct zfold;

// From the first new design on, every design that tears apart gets the next
// group number above the document's highest and its pieces are built by the
// builder (given the running highest design number).
void buildtearpieces(zdoc_tag* doc3d, zfolddesign* first,
                     const std::function<void(zfolddesign* whole, int* maxdesignno)>& buildpieces);
// A new piece design h of the whole design, appended to the document's
// design list: off stage, grain 2, tear point size 0.5, the whole design's
// group, count and board; its number the next design number.
zfolddesign* newpiecedesign(zdoc_tag* doc3d, zfolddesign* whole, int h, int* maxdesignno);
// The designs beyond the first n get their groups raised above those of the
// first n.
void renumbergroups(zdoc_tag* doc3d, int n);
// The tear-away switch: 1 the pieces are now shown, 2 the whole design is,
// 3 nothing to switch.
int swaptearpieces(zdoc_tag* doc3d, zfolddesign* design);
// Some fold of the design has a tear point (rule type 105) among its creases.
bool hastearpoints(const zfolddesign* design);
// Creases of the list lying on no fold of the design (farther than 0.1)
// become cuts.
void creasestocutslist(const zfolddesign* design, zitem* list);
// The same for every face's outline, inner items and hole loops.
void creasestocuts(zfolddesign* design);
// Faces whose inner items hold arcs get them as straight segments.
void segmentfaceinner(zdoc_tag* doc, zfolddesign* design);
// A flat fold between two faces of a piece made from one split source
// face, along a copy of the source fold's creases.
zfold* flatjoinfold(zfolddesign* piece, zfoldface* a, zfoldface* b, const zfold* source);

struct zholesec;

// What the piece finder gives for one source face in one piece: the part
// of its outline in the piece, the source folds the piece boundary cuts
// through it, and items to add to its inner items (taken over).
struct ztearpiecefaceentry {
  zfoldface* source = nullptr;
  std::vector<zfold*> cutfolds;
  zitem* outline = nullptr;
  zitem* added = nullptr;
};
// The piece designs of the whole design, one per list of entries: their
// faces fitted from the entries, the whole design's folds that run between
// two of their faces, flat joins where a source face was split, unique fold
// names and the saved fold state read from the source document; in mode 0
// a tear-away saved with a piece is torn again.
void buildpiecedesigns(zdoc_tag* doc3d, zdoc_tag* source, zfolddesign* whole,
                       std::vector<std::vector<ztearpiecefaceentry>>& pieces, const zitem* tearlines,
                       int* maxdesignno, int mode = 0);
// Every item of the run is a perforation (rule 4 or 9) lying within 0.02
// of a perforated tear line (rule 4 or 9, pointage 4).
bool isperforationrun(const zitem* tearlines, const zitem* run);
// Each face of the piece takes copies of the print and back print of the
// whole design's face that holds it.
void copypiecegraphics(zdoc_tag* doc3d, zfolddesign* whole, zfolddesign* piece);
