// Die and board lookups shared by the stripping boards: copies of the die
// rules, the female modification section, modifier shapes and offsets.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zsize_tag;
struct zcoord_tag;
struct zitemgroup;

// Copies of the line and Bezier items of the die layers (":L1", "DIE",
// "STRIP") whose rule code is in the comma-separated list ("1", "1,93"),
// within the extent when given; rule 13 and the special rules 41 to 79 come
// back as rule 1. None when there are none.
zitem* collectdieitems(zdoc_tag* doc, const char* types, const zsize_tag* extent);
// The male modifier offset of a tooling kind (1 blocks, 2 pins, 3 push
// rules), scaled.
float modifieroffset(zdoc_tag* doc, int kind);
// (":FSTRIP:MOD", made when missing, is getfemalemodsection of
// core/mfg/stripcomponents.h.)
// All line and Bezier items are of rules 180, 181 or 203, one at least of
// 180 or 181.
bool ismodifiershape(const zitem* items);
// A copy of an element's outline items: its own when its class is 950,
// else those of its first sub-section of class 950; none without.
zitem* getelementoutline(zitemtree* element);
// Copies of the line items of a section and its sub-sections, in tree
// order; the caller frees the list.
zitem* sectiontreelines(zitemtree* section);
// The female hole section of ":FSTRIP:STRIPIN" whose outline holds the
// point (inside or on it, within the tolerance); none when there is none.
zitemtree* findlowerholeat(zdoc_tag* doc, zcoord_tag point, float tolerance = 0.005f);
// How many of those hole sections hold the point, counted up to limit;
// first, when given, receives the first of them (none when there is none).
int countlowerholesat(zdoc_tag* doc, zcoord_tag point, int limit, zitemtree** first, float tolerance = 0.005f);
// The closed waste outline around the point through the items (only read);
// none when the point lies in no closed region of them.
zitem* wasteregionat(zdoc_tag* doc, const zitem* items, zcoord_tag point);
// The closed outer outline of an element section's items: push rules
// (rule 186) as bands of their thickness (at least the width), closed runs
// of rule 180 joined to it and of rule 181 cut out of it; none when no
// outline closes.
zitem* elementoutline(zdoc_tag* doc, zitemtree* section, float width);
// The section's items placed on the waste areas congruent with the one
// under the point (the section's own place first), at most count: item
// groups with their transform each; none when there is no congruent place.
zitemgroup* congruentplacements(zdoc_tag* doc, zitemtree* section, int mode, const zsize_tag* extent, int count,
                                const zcoord_tag* point);
// The female hole of ":FSTRIP:STRIPIN" that holds an inside point of the
// tree strictly inside (0.005 clear of its outline); none when none does.
zitemtree* lowerholecontaining(zdoc_tag* doc, zitemtree* tree);
// The female hole that holds the element's items, when the element is at
// most 1.5 times the hole's width and height: kind 3 by the items' inside
// point strictly inside, other kinds by more than half the items' length
// lying inside. False with the hole none when no hole does.
bool lowerholeunder(zdoc_tag* doc, const zitem* items, int kind, zitemtree** hole);
// One inside point for each piece of a female hole's waste as its carriers
// (the line items of ":FSTRIP:CARRY" and ":FSTRIP:CARRYOUT" over it) divide
// it, at most max; one for a hole without carriers. With first set the
// hole's own inside point comes first. The count.
int holewastepoints(zdoc_tag* doc, zitemtree* hole, int max, zcoord_tag* points, int first);
// The transforms that carry an element outline from its one-up of ":L1"
// onto the other one-ups of that design (repeatononeups modes: 2 keeps only
// placements whose second axis keeps its direction), at most count; with
// withown the identity (its own place) comes first. Group items are the
// moved outline. None when the outline lies by no one-up.
zitemgroup* repeatoutline(zdoc_tag* doc, int mode, const zitem* outline, int count, int withown);
struct zpathlist;
// The waste region of the male board's regions (getwasteregions in the
// male board's band mode) that holds the point, or failing that the
// nearest within reach: its class, 1 inside the die, 2 at the outer edge
// (reaching past the die's extent at a side or the top), 0 none. The
// filter is a mask of the classes taken (bit 0 class 1, bit 1 class 2;
// 255 all). With the block flag a female hole holding the point is the
// region (class 1), as blocks are set over the holes. items gets a copy
// of the region's outline and outline the female hole's or none.
int regionatpoint(zdoc_tag* doc, zcoord_tag point, float reach, int filter, int blockFlag, zitem** items,
                  zitem** outline);
// The outline of the male opening the tooling at the point is built over
// within the section: with the block flag the section's whole outline (a
// block covers the hole), else the waste piece at the point (within 4.0)
// when it lies inside the section, falling back to the section's outline.
// None without a section or items.
zitem* makemalepathat(zdoc_tag* doc, zitemtree* section, zcoord_tag point, int blockFlag);
// True when a female hole or a waste region (getwasteregions in the mode)
// holds the point (a region within size of it): items a copy of its outline, node
// the region's own path node (none for a hole; the caller frees it with
// freepathnode) and edge whether it lies at the outer die edge.
bool findtoolregionat(zdoc_tag* doc, float size, int mode, int, int, zcoord_tag point, zitem** items,
                      zpathlist** node, bool* edge);
