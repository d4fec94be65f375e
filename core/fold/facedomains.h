// Fold domains of the faces of a design.
#pragma once

#include <unordered_map>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfolddomain;
struct zitem;
struct zholesec;

// The domain passes over every face of the design, then the strips' links
// to their domains unless a fold failure is recorded.
void finddesigndomains(zdoc_tag* doc, zfolddesign* design);
struct zfold;
// The folds of the fold list that have the face on a side, in list order,
// for every face: made once for all the passes over a design.
using zfacefoldindex = std::unordered_map<const zfoldface*, std::vector<zfold*>>;
void makefacefoldindex(zfolddesign* design, zfacefoldindex* index);
bool needsdomains(zdoc_tag* doc, zfolddesign* design, int pass, zfoldface* face,
                  const zfacefoldindex* index = nullptr);
// Pass 1 makes the bend records; pass 2 the face's domains. True when a
// bend record was made or its strips raised.
bool findfacedomains(zdoc_tag* doc, zfolddesign* design, int pass, zfoldface* face,
                     const zfacefoldindex* index = nullptr);
void pickbendstrips(zfolddomain* domain);
void linkbenddomains(zfolddesign* design);
// The part of the closed outline from its point nearest p to its point
// nearest q, in outline direction, across the outline's start when q comes
// first.
zitem* outlinebetween(zitem* outline, zcoord_tag p, zcoord_tag q);
// The gap within which folds that follow each other along the outline pair:
// 0.3 x the shortest fold line, at most 12, and never below
// 0.6 x caliper + 0.4.
float pairingtolerance(float caliper, float shortest);
struct zfacebend;
struct zfacefold;
// The edges that domains share, with their end flags (at most 5).
void makedomainlinks(zfacebend* table, const std::vector<zfacefold>& entries);
// The face's section refilled with a copy of its outline.
void refillfacesection(zfoldface* face);
// The face's "INSIDE" section, where it has one, holds its inside lines
// again (emptied when the face has none).
void refillinsidesection(zfoldface* face);
// The face's outline and loops given to the same face of every other design
// that shares the design's master.
void propagatefaceoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
// Short fold pieces at straight joins of the face outline dropped into the
// cut item they continue; the face section refilled and the copies of the
// design given the outline. True when the outline changed.
bool dropcornerfolds(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
// Copies of the loops, each with a copy of its items and no tree.
zholesec* copyfaceloops(const zholesec* loops);
// The face's loops given to the face of the same section in every other
// design that shares the design's master.
void sharefaceloops(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
// The rest of a face outline beside its domains, piece by piece: each
// domain taken out of the rest in turn (falling back on the combination of
// the domain with each loop of the rest where the taking out fails), the
// holes of a piece joined to it, a retracing pair dropped as each loop
// joins it.
std::vector<zitem*> facerestpieces(const zitem* outline, const zfolddomain* domains, int ndomains);
