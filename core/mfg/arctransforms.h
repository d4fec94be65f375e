// Arcs under transforms that scale x and y differently or shear: each arc
// becomes a chain of circular arcs close to the true ellipse, and its
// bridges are spread over the pieces.
#pragma once

struct zitem;
struct ztransform_tag;

// Chooses the piece count from the radius, sweep, scales and tolerance and
// splits the arc; with keep the bridges are handed to evenly spaced pieces.
// A count of 0 frees the arc and clears the slot.
void transformarcbridged(const ztransform_tag* t, float sx, float sy, float tolerance, bool keep, zitem** arc);
// Every item of the list transformed in place, each arc replaced by its
// pieces (the scale drags use tolerance 0.2).
void transformitemsbridged(const ztransform_tag* t, float tolerance, zitem** list);
