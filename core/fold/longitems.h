// What a 3D design keeps of the flat design it came from: runs of segments
// refitted as arcs, cut lines that lie along creases taken out before the
// faces are traced, and the long items that name the design items under the
// longest cut edges of its first face.
#pragma once

#include <string>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zfolddesign;
struct zseldata;

// Runs of equal straight segments lying on a circle become one arc each
// (deviation dev, segments shorter than maxlen); the chain changes in place.
void refitarcs(zitem* chain, float dev, float maxlen);

// Cut items lying within 0.2 of a crease, running along it, whose far end
// touches no other cut item are freed and taken out of the list.
void dropcutsoncreases(std::vector<zitem*>* cuts, const std::vector<zitem*>& creases);

// The long items of a design with at most one fold: the design items under
// the five longest cut edges of its first face, each named "(path,n.nn)" by
// its section path and its number / 100, as text items of the design's
// long-item list. The placement carries the flat design into the faces.
void findlongitems(zdoc_tag* flat, const ztransform_tag& placement, zfolddesign* design,
                   const zseldata* viewfilter = nullptr);
// A new text item holding the text, linked at the end of the list.
zitem* appendtextitem(const std::string& text, zitem** list);
// The text of a text item.
std::string gettextitemstr(const zitem* item);
