// The faces of a 3D design cut into regions along its tear chains: each
// region a closed area of one face bounded by tear lines, the face outline
// and the face's inside items, found by walking the geometry from the
// middle of a tear line to its left and right. A face no tear chain parts
// is one region of its outline.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitemgroup;
struct zregion;
class zgroupcells;

// The regions of the face (in the order they were found, an outer region
// first when none reaches the outline), none when the tear chains make no
// region in it. r4 and r107 are the design's flap-strip partners. With the
// cells of the tear chains and of the design's extra groups (of those very
// lists), the face looks only at the groups near it.
zregion* facetearregions(zdoc_tag* doc, zfolddesign* design, zfoldface* face, const zitemgroup* tears,
                         zitemgroup* r4, const zitemgroup* r107, const zgroupcells* tearcells = nullptr,
                         const zgroupcells* extracells = nullptr);
// The regions of every face of the design in face order: the tear chains on
// curved folds are dropped from the list first (the chains are the
// design's tear list built into chains); faces without regions of their
// own are one region each.
zregion* designtearregions(zdoc_tag* doc, zfolddesign* design, const zitemgroup* extragroups, zitemgroup** tears);
