// Small jogs of a closed face outline: two short items stepping between a
// long cut item and a long item of another kind (mode 0), or between two
// long rule-14 items (mode 1), taken out and the long items met.
#pragma once

struct zitem;

// 1 when it changed the outline; outlines of five items or fewer are left.
int removeoutlinejogs(float caliper, int mode, zitem** outline);
