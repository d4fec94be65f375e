// Panels with their flaps folded on: each panel's outline from its point,
// each flap turned about its hinge onto it, and from them the overlap
// regions or the part of the panel that stays visible.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zseldata;
struct zpanelset;
struct zflaplognum;

// Moves the point onto the nearest line or arc of the tree within 1.
void snaptonearestline(zitemtree* tree, zdoc_tag* doc, zcoord_tag* point);
// Drops every run that leaves an item's end and comes back to it.
void dropreturningruns(zitem** list);

struct zflapoutputs {
  std::vector<zitem*> outlines;   // the results, owned by the caller
  std::vector<zitem*> copies;     // print-area mode: the panels' outlines
  std::vector<float> angles;      // print-area mode: label angle per group
  std::vector<int> sides;         // print-area mode: side code per group
  std::vector<int> kinds;         // print-area mode: print kind per output
  std::vector<int> grouppoints;   // print-area mode: point index per group
  std::vector<int> groupoutput;   // print-area mode: the group's output, -1 none
  std::vector<int> groupkinds;    // print-area mode: print kind per group (4 hidden whole becomes 3)
};
void freeflapoutputs(zflapoutputs* out);

// The outlines of the points' panels with their flaps, from the numeric
// flap log or, without one, from the command being run (positional points,
// LN, LOOp, POSition, ROTate, ORIent). marked: in, the command's marked
// point; out, the marked group's point index or -1. 0 with the code of a
// failed loop search.
int panelswithflaps(const zseldata* filter, zdoc_tag* doc, const zpanelset* set, const zflaplognum* log,
                    bool printarea, bool overlap, zflapoutputs* out, int* marked);

struct zview_tag;
struct zflaplogtexts;
// Writes the flap log of the set and builds the outlines from it, in
// print-area mode when a code table is given; codes, when given, come back
// as the print kinds of the printed panels in panel-list order.
int panelsandflaplog(zdoc_tag* doc, zview_tag* view, const zseldata* filter, zpanelset* set,
                     zflaplogtexts* texts, const int* sides, const float* angles, const zcoord_tag* points,
                     int npoints, std::vector<int>* codes, zflapoutputs* out, int* marked);
