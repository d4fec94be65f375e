// Triangles and bend quads of a face mesh: edge strips as ladders between
// their two rows of points, every other group a cleaned polygon split into
// triangles, and one quad per strip that bends.
#pragma once

#include <cstdint>

struct zitem;
struct zitemlistnode;
struct zpointtree;
struct zfolddesign;

// Removes from a closed list of at least two items every item shorter than
// 0.009; the next item (the first after the last) takes over its start.
void dropshortitems(zitem** list);
// Appends the triangles of every group of the chain (three point indices
// each) to the array of capacity triangles and returns the count written.
// Every write is checked first: a full array is the limit fault
// "ntriangles".
int32_t splitpc(zfolddesign* design, zitemlistnode* chain, zpointtree* index, int32_t polycapacity,
                int32_t* triangles, int32_t capacity);
// The item of a strip group that is drawn as a bend, or none.
zitem* bendquaditem(const zfolddesign* design, const zitemlistnode* group);
// One bend quad (four vertex indices) per group with a bend item; the
// caller frees the array with delete[].
int32_t* getbendquads(zfolddesign* design, zitemlistnode* chain, zpointtree* index, int32_t* count);
