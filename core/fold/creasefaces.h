// Crease lists fitted to the faces they are drawn on: groups running across
// several face outlines and holes replaced by their parts per face, and a
// plain item list fitted into one outline.
#pragma once

struct zfolddesign;
struct zholesec;
struct zitem;
struct zitemgroup;

// Each crease group replaced by its parts inside the face outlines, cut at
// the holes, in the order they lie along it; the junction trim last. Face
// groups whose first user value (their group kind) is not 0 are passed over.
void splitcreasesbyfaces(const zfolddesign* design, zitemgroup* faces, zholesec* holes, zitemgroup** creases);
// The groups ordered by where their midpoints lie along the chain (stable).
void sortgroupsalong(zitem* chain, zitemgroup** groups);
// The list clipped into the outline, freed of items along it, and trimmed.
void fitcreasestoface(const zitem* outline, const zfolddesign* design, zitem** list);
// Items of the list whose midpoints lie within 0.02 of the reference are
// removed.
void dropitemsalong(const zitem* reference, zitem** list);
