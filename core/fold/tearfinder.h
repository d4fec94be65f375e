// The piece finder of a converted design: its faces cut into regions along
// the tear lines, the regions that still hang together (along an untorn
// fold edge, or a fold between their faces) numbered as one piece, and the
// pieces handed to the piece builder as lists of face entries.
#pragma once

#include <utility>
#include <vector>

#include "core/fold/tearpieces.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;
struct zitem;
struct zitemgroup;

// A closed area of a face bounded by tear lines, the face outline and the
// face's inside items; its hinge folds (owned, numbered by `number`) join
// it to the regions of the same face it shares a crease with.
struct ztearregion {
  zfoldface* face = nullptr;
  zitem* items = nullptr;  // owned
  std::vector<zfold*> folds;
  int piecenum = 0;
};

// The regions of every face of the design, in face order: a face that no
// tear chain crosses is one region of its outline.
std::vector<ztearregion> facetearregions(zdoc_tag* doc3d, const zfolddesign* design, const zitemgroup* chains);
// A and B hang together: a shared stretch of fold rule type (of rule 2 or 8
// within one face) longer than the narrower region's width, not on a tear
// chain, or a fold of the design between their faces running along both.
// Regions of one face sharing creases get a hinge fold each.
bool regionsjoined(const zitemgroup* chains, const zfolddesign* design, ztearregion* a, ztearregion* b);
// The regions numbered into pieces, largest signed area first; the regions
// are moved into the pieces.
std::vector<std::vector<ztearregion>> groupregions(const zitemgroup* chains, const zfolddesign* design,
                                                   std::vector<ztearregion>* regions);
void freeregions(std::vector<ztearregion>* regions);

// The pieces the tear list parts the design into (its tear count set: the
// number of pieces when there are two or more, else 0) as face entries for
// the piece builder, and the design's tear lines (copies of its tear
// groups' items, owned by the caller).
std::vector<std::vector<ztearpiecefaceentry>> findtearpieces(zdoc_tag* doc3d, zfolddesign* design,
                                                            const zitem* tearlist, zitem** tearlines);
// Frees what the entries still own.
void freetearpieces(std::vector<std::vector<ztearpiecefaceentry>>* pieces);

// After a conversion: the designs from the first on that tear apart along
// their tear lists get their piece designs. The flat source document holds
// their saved state. The tear lists are freed.
void addtearpieces(zdoc_tag* doc3d, zdoc_tag* source, zfolddesign* first,
                   std::vector<std::pair<zfolddesign*, zitem*>>* tearlists);
