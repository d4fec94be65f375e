// Small services around counter plates: the counter layers of embedded
// designs, the circle that stands for a small closed outline, and the
// command verbs "COUNTERR" and "JOINFILLs".
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zitemtree;

// The counter layers of embedded designs as the front end reads them: a
// count n, ten layer counts, ten file names.
struct zcounterlayerlist {
  int32_t count;
  int32_t layers[10];
  char names[10][260];
};

// Fills the list with the embedded designs that an "L1" one-up includes and
// that have counter layers (top-level sections of class 9 holding items):
// their layer counts and their file names without folder and extension. At
// most ten are filled; the answer is the number filled.
int getembedcounterlayers(zdoc_tag* doc, zcounterlayerlist* list);
// The closed outline replaced by a full circle of the inscribed radius plus
// the outer clearance of the counter settings, kept in the first item; the
// list is emptied when the outline is wider or taller than 16 or does not
// shrink to within 0.5.
void inscribedcircle(zitem** list);
// Whether the document has rules for a counter (classes "0..2,100..",
// generic types 5 and 6, the current view's layers when it shows the
// document): 1 with a cut-crease (type 5), else 2 with an inch perforation
// (type 6), else 0. Special rules of those generic types do not count.
int icheckmakecounter_impl(zdoc_tag* doc);
struct zholesec;
// The list cut into loop records of connected items; an open record takes
// over the items of the records after it until one closes; each remaining
// record gets a tree of its items.
zholesec* joinedchainloops(zitem* list);
// A copy of the items of the record enclosing the largest area (the first
// of equal ones); every record is released.
zitem* largestloopcopy(zholesec* loops);
// The "PERIF" items near the "MILL" items of the section take rule type 19.
void markperimeternearmill(zitemtree* perif, zitemtree* mill);
