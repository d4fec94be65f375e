// Arcs and curves of a chain replaced by straight segments through points on
// them, as the outlines handed to the front end and the folded view want.
#pragma once

struct zitem;

// Every arc and Bezier of the list (in place) becomes a run of lines whose
// count grows with the radius and sweep (or the control polygon) and with
// the density; an arc of radius 0.1 or less becomes its chord. A positive
// tolerance counts the segments by the chord error the fold code allows.
void segmentarcs(zitem** list, float tolerance, float density);
// A segmented copy of the list (none for an empty list): when it has more
// than 800 items it is made again with the tolerances 0.3 and then 0.8.
constexpr int kSegmentCopyLimit = 800;
zitem* segmentcopy(const zitem* list, float tolerance, float density);
// The number of segments of one item under those rules.
int segmentcount(const zitem* item, float tolerance, float density);
