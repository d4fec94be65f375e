// Item services the exchange writers share while walking a design: the
// tooling rules held back to be written last as offset chains, and arcs
// under placements that scale their axes differently.
#pragma once

struct zdoc_tag;
struct zitem;
struct zlineitem;
struct ztransform_tag;

// A rule of the tooling rule kinds 3 and 4, which the tuning can ask to
// write after everything else.
bool heldbackrule(const zitem* item);
// Joins the held-back rules into chains of one rule type and pointage and
// moves each chain by the distance its rule type is drawn at (a tooling
// rule lies on one side of its line); the list becomes the chains in order.
void offsetlaterchains(zdoc_tag* doc, zitem** later);

// The principal scale factors of a placement (the half axes of the image of
// a unit circle), and whether they differ.
void principalscales(const ztransform_tag& t, double* smax, double* smin);
bool scalesdiffer(const ztransform_tag& t);
// An arc as a search placed it under a placement that scales its axes
// differently: its image is no circle. The arc is taken back to the design's
// own coordinates and replaced by arcs through points of the true image,
// close to it within 0.05; even bridges are spread over the pieces. A new
// list; none for an arc whose image vanishes.
zitem* approxscaledarcitem(const zlineitem* placed, const ztransform_tag& t);
