// The item selection the conversion searches a flat design through: the
// overlays shown (or those of the current print item), the overlays of the
// print item the shown ones lack, and the mate-label sections the saved 3D
// designs refer to, as an item-number block of an item filter.
#pragma once

#include <cstddef>
#include <string>

struct zdoc_tag;
struct zseldata;

// The design's filter for the conversion: from the view's filter when given,
// else the overlays switched on ("STATE.OVSON$") or the print item's; the
// item-number block goes to the front of out's blocks. With class19 the
// class-19 overlays of the print item are added.
void conversionfilter(zdoc_tag* design, const zseldata* viewfilter, bool class19, zseldata* out);
// The overlays of the print item as one item-number block of all kinds.
void printitemfilter(zdoc_tag* design, int printitem, zseldata* out);
// The first item-number block of the filter copied into g, with the print
// item's overlays of the kinds it lacks (class 19 ones with class19).
void addoverlayblocks(zdoc_tag* design, const zseldata* filter, int printitem, bool class19, zseldata* g);
// The sections the saved 3D designs' mate texts ("%sMI%d$") name, added to
// the first item-number block of the filter.
void addmatesections(zdoc_tag* design, zseldata* filter);
// The section name of a mate text: from its second character up to the
// first ":" or "," (the rest when there is none); false for a name of ten
// or more characters or none at all.
bool matesectionname(const char* text, size_t length, std::string* name);
