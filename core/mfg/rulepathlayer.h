// The rule path layer ":RULEPATH" of a design and its parameters: the
// parameter record kept in the variables "RLMAP.PARAM.", the rotary stretch
// factor of the die press, and the accessors by which the rule path code
// finds its paths (sections of ":RULEPATH:RULE", one per path, named by
// their item number there).
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zselitemref;

// The rule path parameters. Lengths in millimetres (the variables
// "RLMAP.PARAM.<name>" hold drawing units).
struct zrulepathparams {
  int16_t flags[6];  // "OPTLV", "REBRGE", "OUTSPL", "LD2TRL", "L2R", "XPATH"
  float circlediameter;    // "CIRDIA"
  float rotarywidth;       // "ROTWID"
  float flatheight;        // "FLTHGT"
  float rotaryhorizontal;  // "MXHOR"
  float flatvertical;      // "MXVER"
  float marklength;        // "MKLEN"
};

constexpr int kMaxRulePathNodes = 2900;
constexpr int kRulePathClass = 1000;

// Every field filled (the defaults for missing variables); 1 when the mark
// length variable exists.
int readrulepathparams(zdoc_tag* doc, zrulepathparams* params);
// All twelve variables written; 1 when the last was stored.
int writerulepathparams(zdoc_tag* doc, const zrulepathparams* params);
// The rotary die board's stretch factor from the die press variables; 1 for
// a flat die or when the values are missing or degenerate.
float rotarystretchfactor(zdoc_tag* doc);

// ":RULEPATH:RULE" of the document, none (code blank) without the layer.
zitemtree* rulepathsection(zdoc_tag* doc);
zitemtree* findrulepathnode(zdoc_tag* doc, int itemnum);
// A section of ":RULEPATH:RULE" that is a rule path: the lead hole groups
// kept beside the paths are sections too, but of another class.
bool isrulepathnode(const zitemtree* n);
// The path and, with copies set, the paths congruent to it (rotated and
// mirrored ones when swap is set); the number of nodes written.
int rulepathcopies(zdoc_tag* doc, bool copies, bool swap, int itemnum, zitemtree** nodes);
// The path's items in number order as one list of the tree's own items
// (their links rewritten), a leading start marker (rule type 0) left out.
zitem* rulepathitems(zitemtree* path);
int rulepathsoftype(zdoc_tag* doc, int ruletype, zitemtree** nodes);
int selectedrulepaths(const zselitemref* selection, zitemtree** nodes);
// Sections numbered 100, 110, 120 ... in their order, the paths among
// them renamed "PATH<k>" (a lead hole group keeps its name).
void renumberrulepaths(zitemtree* rule);
// The rule type of the path's first item (0 without one) and its subtype
// (-1 without one).
int rulepathlinetype(zitemtree* path, int16_t* subtype);

// ---- Pairing paths for a join, and the crossings of a path piece
constexpr int kMaxPathCrossings = 300;
struct zenviron;
// The copies of p (count np) each find the copy of q that starts or ends at
// the point at `position` along them; on success the first entries of q
// are reordered to pair with p.
bool matchpathcopies(zitemtree** p, int np, zitemtree** q, int nq, float position);
// Paths a and b with their copies paired for a join (the first count of
// a's array pairs with b's); 0 when a path is missing.
int pairrulepaths(zdoc_tag* doc, bool copies, int a, int b, zitemtree** nodesa, zitemtree** nodesb);
// Whether a stripping rule of ":STRIP" covers the crossing item.
bool onstripline(zdoc_tag* doc, const zitem* crossing);
// Positions along the piece (ascending) with their kinds: 2 the ends,
// corners and joints at small arcs, 1 crossings with other rules, 0 with
// rules a stripping rule covers. The number of entries (at most 300).
int pathcrossings(const zenviron* env, const zitemtree* pathsection, const zitem* items, float clearance,
                  float* positions, int16_t* kinds);
