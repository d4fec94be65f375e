// Congruent places on a layout: every waste area of the same shape as the
// one under a point (also mirrored) with the hole outline for it, and the
// female holes or male elements that match a given outline.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// One place found: the hole outline there (rule type 176), the transform
// from the source, the placed box, whether the shapes match exactly, the
// mirror variant.
struct zholeplacement {
  zitemtree* hole;
  ztransform_tag transform;
  zsize_tag extent;
  bool exact;
  int variant;
  zholeplacement* next;
};

// A placement of the repetition services: the hole tree when there is one,
// the transform and the segment index.
struct zplacementnode {
  zplacementnode* next;
  zitemtree* tree;
  ztransform_tag transform;
  int16_t segment;
};

// Mirror variants tried for a repeat mode: the mode for 0..2, else 4.
int mirrorvariants(int mode);
// Variant 1 and 3 mirror in x, 2 and 3 in y.
ztransform_tag variantmatrix(int variant);

// The places of the waste area under the point (else deep inside the
// hole): those filed under the hole first, then the others; none when no
// waste area lies mostly along the hole.
zholeplacement* makeholeplacements(zdoc_tag* doc, zitemtree* hole, bool carrier, const zsize_tag& box, int mode,
                                   const zcoord_tag* point);
void freeholeplacements(zholeplacement** list);
zplacementnode* holeplacementnodes(zholeplacement* records);
void freeplacementnodes(zplacementnode** list);
// The nodes only: for lists whose trees are the document's own sections.
void releaseplacementnodes(zplacementnode** list);
bool deepinsidepoint(zitemtree* section, zcoord_tag* point);
// Fewer start points of the smaller list lie beyond the tolerance from the
// larger one than within it.
bool mostlyclose(const zitem* a, const zitem* b, float tolerance);
// Kind 1: the female holes matching the items (with their strip marks);
// other kinds: the male elements whose block outline matches. Each node's
// tree is the matching section itself, still the document's: release the
// list with releaseplacementnodes.
zplacementnode* findcongruentelements(zdoc_tag* doc, int kind, const zitem* items, int mode, bool allvariants);
zitem* blockoutlineitems(zitemtree* section);
zitemtree* findholeofitems(zdoc_tag* doc, zitemtree* tree);
zitemtree* findholeofelement(zdoc_tag* doc, zitemtree* element);
