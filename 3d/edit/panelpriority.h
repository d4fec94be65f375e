// Panels of folded designs lying in one another: the panels overlapping a
// picked one at the picked point, sorted into a stack, and the layer
// offsets of their hinges that stack them one above the other.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct z3dcamera;

struct zoverlappanel {
  zfoldface* face = nullptr;
  zfolddesign* design = nullptr;
  zfold* hinge = nullptr;          // the fold the panel hangs on the rest of its design by
  float refpoint[3] = {};          // the face point under the pick
  float hit[3] = {};               // where the pick ray meets the panel
  float depth = 0.0f;              // along the pick ray from the eye
  int32_t picked = 0;              // the picked panel
  int32_t level = 0;               // its place in the stack
  int32_t wholeface = 0;           // the level applies to every fold of the face
};

// The panels of every shown design whose faces the pick ray meets at the
// pixel inside their outlines, nearly parallel to the picked face and
// within both designs' calipers of it, nearest the eye first; the picked
// face among them. At most capacity entries; more set the overflow. The
// picked face's unit normal comes back. Their count.
int collectoverlappanels(zdoc_tag* doc, z3dcamera* camera, zfolddesign* design, zfoldface* face, int capacity,
                         float x, float y, zoverlappanel* list, float normal[3], bool* overflow);
// Whether the entries form more than one stack (1) or one (0): a spread in
// depth past 0.45 caliper + 0.005 keeps, for 3 to 5 entries, those within
// 0.02 of the top along the normal, which are one stack when at least two
// remain (the list and count then shortened).
int trimoverlapstack(zoverlappanel* list, int* count, const float normal[3]);
// Every entry after i has both hinge ends within 0.005 of the line of
// entry i's hinge (given as four numbers an entry, ends in one plane).
bool hingeslinedup(const float (*hinges)[4], int i, int count);
// The levels of the entries as fold offsets in calipers, with nearly
// parallel panels turned parallel to the normal; one undo step. Nothing
// when the depths spread past twice the caliper + 0.005.
void applypanelstack(zdoc_tag* doc, zoverlappanel* list, int count, int levels, const float normal[3]);
