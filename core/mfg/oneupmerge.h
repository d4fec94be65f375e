// Closed outlines of the cut rules of the one-ups placed on a sheet layout:
// the loops of one design's cuts (special rules, open ends and small gaps
// coped with), those loops placed for every one-up, outlines that touch
// merged into one, and one outline per design with its instances.
#pragma once

#include <cstdint>

#include "core/geom/transform.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zholesec;
struct zenviron;
struct zpathlist;

// The outline of a design placed by its first instance, and the
// transforms that carry it onto every instance. A design's instance records
// are one block, linked in one-up order and owned by its outline record:
// only freedesignoutlines releases them.
struct zinstancexform {
  void* ref;
  ztransform_tag transform;
  int16_t flag;
  zinstancexform* next;
};

struct zdesignoutline {
  zitem* items;
  int32_t value;
  zinstancexform* instances;
  int32_t spare[3];
  zdesignoutline* next;
};

// Distinct (design, class code) pairs a layout's outlines are cached for.
constexpr int kOutlineDesignPairs = 300;

// The closed loops of the design's cut rules (limited to the overlays of
// print item a when a is above 0); none when it has no usable cuts.
zholesec* cutruleloops(zdoc_tag* doc, int16_t printitem, bool keepruledata);
// The outlines of every one-up of the section, placed: the outer loops in
// the result, the holes (kind 2) in *inner. This and designoutlines find a
// section's one-ups again without a walk while its edit stamp stands.
zpathlist* placedoneupoutlines(const zenviron* env, zpathlist** inner, bool keepruledata);
// The same with the outlines that touch merged into one.
zpathlist* layoutoneupoutlines(const zenviron* env, zpathlist** inner, bool keepruledata);
// One outline per design of the layout's ":L1", with the instances.
zdesignoutline* designoutlines(zdoc_tag* doc);
void freedesignoutlines(zdesignoutline** list);
// Gap lines up to the limit close the openings of the list's open chains.
void closechaingaps(zitem** list, float limit);
// Traces the outline through the groups from the topmost one, always
// turning sharpest right; its groups come first. True when it closed.
bool traceoutline(zitemgroup** list, float tolerance);
// The smallest arc radius of the rule's pattern drawn 40 long (0 without
// arcs) and the pattern's height.
float samplespecialrule(zdoc_tag* doc, const zitem* rule, float* height);
// Whether the special rule's pattern is too coarse to cut along as a line.
bool iscoarsespecialrule(zdoc_tag* doc, const zitem* rule, float* height);
