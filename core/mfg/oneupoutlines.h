// The outlines of the one-ups of a layout as handed to the front end: per
// distinct design its outer contours and holes (arcs made straight) and the
// placements of the one-ups that show it.
#pragma once

#include <cstdint>
#include <string>

#include "core/geom/geomtypes.h"
#include "core/geom/transform.h"

struct zitem;
struct zdoc_tag;
struct zview_tag;

struct zoneupplacement {
  ztransform_tag transform;
  zoneupplacement* next;
};

// The item-list nodes are those of the list chains (core/geom/transform.h),
// taken with std::malloc and released through freelistchain.
struct zitemchain {
  zitemlistnode* outer;  // outer contours (counter-clockwise)
  zitemlistnode* inner;  // holes
  int32_t design;        // index of the distinct design, from 0
  zoneupplacement* placements;
  zitemchain* next;
};

// Releases the whole list: every item of every outline and every placement
// record; the head becomes none.
void ideleteitemchain_impl(zitemchain** head);

struct zseldata;
struct zitemtree;
struct zholesec;

// The outlines of the one-ups selected (a list per distinct design, the
// caller releases it with ideleteitemchain_impl); none without ":L1" or
// one-ups. Returns 0.
int igetOneUpsOutlines_impl(zdoc_tag* doc, zview_tag* view, zitemchain** out);
// Outlines placed for every one-up as sub-sections "N1", "N2" ... of the
// target, numbered 100, 200 ... (10 apart from 300 one-ups on); with reform
// the target's loops are formed again afterwards. The names of designs
// without selected items and of those whose outline could not be formed
// are written to the two texts. "UILSPA" when the numbers would pass
// 29,900 (nothing placed). The selection's blocks are released and its
// kinds all taken again.
void placeoneupoutlines(zdoc_tag* doc, zseldata* selection, zitemtree* target, float tolerance, bool reform,
                        std::string* noitems, std::string* failed);
// Each top-level entry of the section, in number order, as a loop record
// from the loop pool: its lines copied as one chain, class 1 when the chain
// turns counter-clockwise, else 2. The section is freed; count may be none.
void sectionlooprecords(zitemtree** section, zholesec** loops, int* count);
// As oneuploops, with the re-forming of the loops left to the caller; with
// reform and extra items, copies of the extra items (untyped) join the
// outlines before their loops are formed again.
void tempoutlineloops(zdoc_tag* doc, float tolerance, bool reform, const zitem* extra, zholesec** loops, int* count);
// The outlines of every one-up of ":L1" (the rules of types 1, 19 and 99
// of the designs' sections of classes 0 to 2 and 1000 on), their loops
// formed again, as loop records; none without the layer.
void oneuploops(zdoc_tag* doc, zholesec** loops, int* count, float tolerance);
// The section's line items formed into loops again and stored in its loop
// classes.
void reformsectionloops(zitemtree* section);
// The GAP keyword of the loop verbs in world units (0.254 without it);
// "UILSIZ" for one beyond 1,000,000.
float getgapvalue();
