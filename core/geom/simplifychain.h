// Consecutive items that continue one another merged into one.
#pragma once

struct zitem;

// Straight items whose joints all lie within the tolerance of the merged
// chord, and arcs on one circle turning the same way, become one item when
// their rule type, pointage and flags agree and they carry no bridges. The
// list keeps its first record; merged records are freed.
void simplifychain(zitem* list, float tolerance);
