// Arcs under transforms that scale x and y differently or shear: each arc
// becomes a chain of circular arcs close to the true ellipse, and its
// bridges are spread over the pieces.
#pragma once

#include <cstdint>

struct zitem;
struct zoutputtooling;
struct ztransform_tag;

// Chooses the piece count from the radius, sweep, scales and tolerance and
// splits the arc; with keep the bridges are handed to evenly spaced pieces.
// A count of 0 frees the arc and clears the slot.
void transformarcbridged(const ztransform_tag* t, float sx, float sy, float tolerance, bool keep, zitem** arc);
// Every item of the list transformed in place, each arc replaced by its
// pieces (the scale drags use tolerance 0.2).
void transformitemsbridged(const ztransform_tag* t, float tolerance, zitem** list);

// A scaled output channel: items already mapped by the scale (sx, sy) come
// in, and what a plain copy would get wrong is rebuilt: a straight line's
// length, an arc that the scale turned into an ellipse (as circular pieces
// within the tolerance, its bridges spread over them).
struct zscaledoutput {
  float sx = 1.0f, sy = 1.0f;
  float tolerance = 0.0254f;
  // The tooling record whose tool table is consulted, else none: arcs of
  // rule types 140 to 169 whose tool kind is 2, 3 or 4 are cut by point
  // tools and come out as one point mark each.
  const zoutputtooling* tooling = nullptr;
  zitem* first = nullptr;
  zitem* last = nullptr;
};
// Appends the item's output to the channel's list (the item stays the
// caller's).
void outputscaledarc(zscaledoutput* channel, const zitem* item);
// An arc of a rule type the tooling record cuts with a point tool.
bool ispointtoolarc(const zoutputtooling* tooling, const zitem* item);
