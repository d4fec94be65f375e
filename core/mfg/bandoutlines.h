// Closed outlines of bands around items and chains: a rule swept by its
// thickness, a clearance kept around a path.
#pragma once

struct zdoc_tag;
struct zitem;

// The closed outline at distance d around the item: its two side offsets
// joined by half circles at the ends (with flat set and an item following
// in its list, the far end is joined by a straight line, so that the bands
// of a chain meet flat). None when neither side offsets.
zitem* itemoutline(const zitem* item, bool flat, float d);
zitem* itemoutlineplain(const zitem* item, float d);
// The list replaced by the outline of the band of width w around it: one
// outline per item, united into loops whose items follow one another.
void chainoutline(zdoc_tag* doc, float w, zitem** list);
