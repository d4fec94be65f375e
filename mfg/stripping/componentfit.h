// Fitting a stripping component's footprint into its guide (a hole of the
// female board): the stretch of the guide under the footprint, the
// clearance between them at an angle and the best angle, and the snapping
// of a cursor to candidate segments. Footprints and guides are given in
// the component's frame (origin at its reference point, x along it).
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;

// Candidate segments are kept in parallel arrays of at most this many.
constexpr int kMaxCandidates = 100;

// The item cut to the strip between the vertical lines x = left and
// x = right; a piece running right to left is dropped (none).
zitem* clipbetween(float left, float right, const zitem* item);
// The chain of guide pieces under a footprint of the width centred on
// x = 0 (copies; the caller frees them).
zitem* guidestretch(const zitem* guide, float width);
// The smallest vertical gap between the footprint turned by the angle and
// the stretch's rightward pieces; 0 when no pair overlaps.
float fitclearance(const zitem* footprint, const zitem* stretch, float angle);
// The clearance at the best angle within a quarter turn either way
// (clearance less 0.001 per radian turned), and that angle.
float bestfitangle(const zitem* stretch, const zitem* footprint, float* angle);
// The part of the items below the x axis as one chain (copies), starting
// after the last gap between consecutive pieces.
zitem* lowerprofile(const zitem* items);
// The transform turning by (cos, sin) about the point.
void rotationabout(float c, float s, zcoord_tag point, ztransform_tag* out);
// 1 when the cursor snaps to a candidate within the radius: its start,
// direction and length out.
int snapcandidate(const zcoord_tag* starts, const zcoord_tag* directions, const float* lengths, int count,
                  float reach, zcoord_tag cursor, float radius, zcoord_tag* start, zcoord_tag* direction,
                  float* length);
// Drops the entries whose start x is 1e10, keeping the order; the count.
int compactcandidates(zcoord_tag* starts, zcoord_tag* directions, float* lengths, int count);

// The distance from the point along the unit direction to the first guide
// piece it crosses (beyond 0.005), at most the length; 1e10 when it
// crosses none and the length is 1e10.
float rayclipped(zcoord_tag point, zcoord_tag direction, float length, const zitem* guide);
// The connected groups of the list longer than the length are kept in it,
// the others freed.
void longgroups(float length, zitem** list);
// Each candidate's length becomes its ray of the length clipped to the
// guide; a ray shorter than the minimum marks its entry dropped (start x
// 1e10). The count of those kept (entries are not moved).
int raylengths(zcoord_tag* starts, const zcoord_tag* directions, float length, float minimum, const zitem* guide,
               float* lengths, int count);
// The clearance from the point to the guide along the direction turned by
// the angle (radians) from the given direction; 1e10 when nothing is met.
float pairclearance(const zitem* guide, zcoord_tag point, zcoord_tag direction, float angle);
// The candidate segments of the footprint in the closed guide: the corners
// the footprint cannot fill, each centred across and run ahead by the
// footprint's free length. vertical, half size and the two corner points
// of the footprint out. The count (at most kMaxCandidates).
int componentcandidates(const zitem* guide, const zitem* footprint, int* vertical, float* half, zcoord_tag* corner,
                        zcoord_tag* opposite, zcoord_tag* starts, zcoord_tag* directions, float* lengths);
// 1 when the footprint placed by the transform lies outside the closed
// guide over more than 0.005 of its length (0.02 of touching allowed).
int footprintleaves(const ztransform_tag* placement, const zitem* footprint, const zitem* guide);
// The guide stretch under a footprint of the width at the point, in a
// frame whose origin is the guide's point nearest to it and whose x axis
// runs along the guide there (toframe out: document into that frame).
zitem* localguide(zcoord_tag point, const zitem* guide, float width, ztransform_tag* toframe);
// Whether the footprint, turned a quarter round and cut to its part below
// its centre line, fits on the guide stretch under the point when it comes
// down along the direction: 1 when the stretch spans the profile's half
// width, the depth out the negative gap between them (100 when it does not
// fit), the point moved along the direction until it is the gap short of
// the guide. With a positive maximum below the depth given in, the point
// comes no closer to the guide than 1.6 times the footprint's half height.
// The direction out runs from the point to where it was moved.
int fitdepth(const zitem* guide, const zitem* footprint, float maximum, float gap, zcoord_tag* point,
             zcoord_tag* direction, float* depth);
// Channels between facing knife lines (rule type 1, running opposite ways
// and overlapping by more than half the footprint's height h, between h
// and 2.5 h apart): each channel's centre line, cut to the inside of the
// closed layout items, is added as a candidate starting at the end cut
// short (the one facing away from the longest layout item of another rule
// type when both are), or replaces a candidate on its line when nearer.
// The count in and out.
void channelcandidates(const zitem* knives, const zitem* layout, const zitem* footprint, zcoord_tag* starts,
                       zcoord_tag* directions, float* lengths, int* count);
