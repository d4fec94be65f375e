// Vertical gaps and chain profiles for nesting: how far one shape can come
// down onto another over their common x range, less a clearance by the rule
// types that meet, and chains prepared for such measuring (cut to an x range,
// with the parts where they fold back in x removed).
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zsearch;

// The measuring state of one gap: node A below, node B above.
struct zprofilegap {
  bool clearance;        // keep a clearance between the shapes
  float best;            // least gap so far (1e11 at the start)
  const zitem* a;        // current line items of A and of B
  const zitem* b;
  zsize_tag ea, eb;      // their extents
  float x0, x1;          // the overlap of the two extents in x
  bool arca, arcb;
  float c;               // the clearance: 25.4 with the flag, else 0
};

// The least vertical gap of B above A (the box difference when their x
// ranges do not overlap), less 25.4 or the spacing of the rule types met
// when clearance is set. doc may be none (no spacing table then).
float profileverticalgap(zdoc_tag* doc, zitemtree* a, zitemtree* b, bool clearance);
// Lowers the best gap by the gap at x.
void profilegapatx(zdoc_tag* doc, zprofilegap* state, float x);
// The gaps of two arcs where they come closest and at the overlap ends.
void profilegaparcs(zdoc_tag* doc, zprofilegap* state);
// The next line item of the search running left to right (other items are
// released) into *current with its extent; none at the end.
void profilenextline(zitem** current, zsearch** search, zsize_tag* extent);
// The chain of line items cut to the x range [x0, x1]; a chain that lies
// wholly at an end is left empty.
void trimchaintox(zitem** chain, float x0, float x1);
// The chain with its fold-backs in x removed (cut to the range first when
// trim is set), then merged.
void chainprofile(zitem** chain, bool trim, float x0, float x1);
