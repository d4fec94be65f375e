// Chain services the rubber outlines are built with: connected runs of a
// list, a contour offset put in place of a list, and the line-in-loop test.
#pragma once

struct zitem;
struct zitemgroup;
struct zdoc_tag;
struct zpathlist;

// Item groups of the runs of connected items of the list, in order, each
// with copies of its items and their extent; none for no list.
zitemgroup* chainsfromitems(const zitem* list);
// The items of the list replaced by the contour offset of the chain by the
// distance (negative to the chain's left). The chain is closed when its
// ends meet within 0.005; a closed chain is offset as run counter-clockwise
// when its area is positive and the other way round otherwise, an open one
// as it runs. The list is left empty when the offset gives nothing.
void offsetchaininto(float distance, const zitem* chain, zitem** list);
// More than 0.01 of the line's length lies outside the closed chain.
bool lineoutsideloop(const zitem* loop, const zitem* line);
// The groups of congruent one-ups of ":L1" (one-ups of one design): per
// group the outline of its first one-up in place, and in user the list of
// its one-ups, each a group with the transform from the first (the first
// itself with the identity). Free with freecongruentoneups.
zitemgroup* findcongruentoneups(zdoc_tag* doc);
void freecongruentoneups(zitemgroup** groups);
// The outlines of the one-ups of ":L1", those that touch merged into one:
// the outer loops in *outer, and in *second the holes of the one-ups with
// the loops that merging left between them (the waste they enclose). Either
// out may be null; the lists are freed with freepathlist. The flag keeps
// the rules' own data instead of refreshing it.
void formoneuploops(zdoc_tag* doc, int flag, zpathlist** outer, zpathlist** second);
// The list is left when its items run end to end into one closed loop
// enclosing an area, and emptied otherwise.
void holeloopfilter(zitem** list);
