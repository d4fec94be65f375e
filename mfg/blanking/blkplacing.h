// Small helpers the placing classes of blanking parts share: rule sorting,
// component codes, named component sections and clinging to an outline.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/geom/geomtypes.h"
#include "korvid/context.h"

struct zdoc_tag;
struct zview_tag;
struct zplothints;
struct zitem;
struct zitemtree;

namespace blkplacing {

// Holds the given pair current for the call and restores the default pair.
struct currentpair {
  currentpair(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~currentpair() { isetcurrdocview(nullptr, nullptr); }
};

// Every line item gets the rule type, its bridges cleared.
void setrule(zitem* items, int16_t rule);
// The items of the rule types moved out of the list, type by type in order.
zitem* extractrules(zitem** items, const int16_t* rules, int count);
// The blanking component code of the description, or of the name when the
// description is empty; 0 for no name.
int componentcode(zdoc_tag* doc, const char* name, const char* description);
// The items (consumed; none gives an empty section) as the sub-section
// named by the part's name builder for the number, in parent at that number
// with the class code, recorded as new. None (the items freed) when it
// cannot be made.
zitemtree* insertnamed(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitemtree* parent,
                       void (*namer)(int, char*), int number, zitem* items, int code);
// The same named "<prefix><number>".
zitemtree* insertnamed(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitemtree* parent, const char* prefix,
                       int number, zitem* items, int code);
zitemtree* insertnamedas(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitemtree* parent, const char* name,
                         int number, zitem* items, int code);
// Whether copies of the items cross an item of one of the sections (missing
// ones skipped).
bool crossesanysection(zdoc_tag* doc, const zitem* items, const char* const* paths, int count);
// Copies of the line and arc items of the tree.
zitem* treelinecopies(zitemtree* tree);
// The point of the items nearest pt, and in angle (degrees) their direction
// there, turned round for a clockwise outline.
zcoord_tag clingpoint(const zitem* items, zcoord_tag pt, float& angle);
void readtext(bool (*reader)(zdoc_tag*, char*), zdoc_tag* doc, char* out, size_t size);

}  // namespace blkplacing
