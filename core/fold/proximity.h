// Proximity between the faces of sibling designs: the pieces cut from one
// source design form a family, and where pieces close against each other a
// chain of one face may lie against a face of a sibling no fold joins it to.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;
struct zitemgroup;

// The design's face (not `face`) whose outline passes nearest the point,
// when closer than reach and not hinged to `face` by a master fold.
zfoldface* nearunhingedface(const zfoldface* face, zcoord_tag point, float reach, const zfolddesign* design);
// True when a sibling showing a piece has such a face near the point.
bool nearfaceinsiblings(zdoc_tag* doc, const zfolddesign* design, const zfoldface* face, zcoord_tag point,
                        float reach);
// True when a straight-running part of the chain longer than caliper + 1
// has its middle within 0.5 of an unhinged sibling face.
bool chaintouchesface(zdoc_tag* doc, const zfolddesign* design, const zfoldface* face, const zitem* chain);
// True unless the chain's midpoint lies, in 3D, within 0.1 of its place on
// a near unhinged face of a sibling.
bool chainapartin3d(zdoc_tag* doc, zfolddesign* design, zfoldface* face, const zitem* chain);
// The group passing nearest the chain's midpoint when under 12.71.
zitemgroup* nearestgrouptochain(zitem* chain, zitemgroup* groups);

struct zedgefold;
// Closure candidates of the face: every entry of the edge-fold table whose
// gap is a tear point (rule 105), lies near one of the groups, or is long
// enough (1.7 x caliper + 1) and crushed at the edge or touching a sibling
// piece, gets an entry after it that takes the gap over as its run. None
// when the outline holds a rule 108 or 109 item, or the table is full (600).
// True when any entry was added.
bool addclosurecandidates(zdoc_tag* doc, const zfolddesign* design, const zfoldface* face, zitemgroup* groups,
                          zedgefold* table, int* count);
