// Closed loops united into regions: a new hole joining the holes it lies
// over, and the region a dragged selection may slide in, grown by bands
// around the obstacles it must not cross.
#pragma once

struct zitem;
struct zholesec;

// A new hole (closed items, consumed) joins every hole of the list whose
// loop holds the middle of its longest item (inside or on it); those holes
// leave the list and what the union gives is appended. With an empty list
// the items are only freed. The number of loops appended.
int mergeholes(zitem** items, zholesec** holes);
// The closed items (consumed) united with every loop of the list they
// meet; the loops met leave the list and the union, its gaps closed at
// 0.005, is appended. The number of loops appended.
int mergeloopsinto(zitem** items, zholesec** loops);
// The rectangle kept clear of the segment from a to b by an obstacle
// pushed along the direction over the length h: its width across the
// direction is the segment's reach across it less 0.4, its length along it
// 2 (0.6 h + 1), its centre the segment's middle moved back by half the
// width across the direction (the direction turned a quarter to the left).
// United with the region; false when the segment has no reach across.
bool addregionboundary(const float a[2], const float b[2], const float direction[2], float h, zholesec** region);
// A chain longer than width / 2 + 4 that touches a loop of the touch list
// (an end or item end within 0.005 of it; none given: the region's own
// loops) adds the band between it and its copy offset by the width (a
// positive width to the right of the chain's way). True when a band was
// added.
bool addchainboundary(const zitem* chain, float width, zholesec** region, const zholesec* touch = nullptr);
// The edge list cut into chains where an item does not start at the end of
// the one before it, each chain's band added; true when any was added.
bool addedgeboundaries(const zitem* edges, float width, zholesec** region, const zholesec* touch = nullptr);
// The region's loops tidied: items that continue one another within the
// merge tolerance become one, and loops too small to hold a square of the
// smallest size go. A region left empty keeps its loops as they were.
void simplifyregion(float merge, float smallest, zholesec** region);
