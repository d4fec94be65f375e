// Lookups in the rubber section tree shared by the rubber edits.
#pragma once

#include <string>

struct zdoc_tag;
struct zitemtree;
struct zlineitem;

namespace rubbertree {

// The ten-character name without its blank padding.
std::string nameof(const zitemtree* node);
bool named(const zitemtree* node, const char* name);
// The section child of that name (ten characters compared), or none.
zitemtree* child(zitemtree* section, const char* name);
// The child section of that item number, looked up afresh: joining and
// unlinking move sibling nodes.
zitemtree* childat(zitemtree* section, int number);
// The highest item number of the section's children; 0 when empty.
int lastnumber(zitemtree* section);
zitemtree* rubber(zdoc_tag* doc);
zitemtree* cover(zdoc_tag* doc);
// The piece number of an element name ("R<k>N<n>", a group letter last),
// and where its "N" stands; 0 and -1 without one.
int piecenumber(const zitemtree* elmt, int* at = nullptr);
// Drops the line's use of its bridge record.
void dropbridge(zlineitem* line);

}  // namespace rubbertree
