// Arcs and curves of a chain replaced by straight segments through points on
// them, as the outlines handed to the front end and the folded view want.
#pragma once

struct zitem;

// Every arc and Bezier of the list (in place) becomes a run of lines whose
// count grows with the radius and sweep (or the control polygon) and with
// the density; an arc of radius 0.1 or less becomes its chord. Only the
// counting for a tolerance of 0 or less is provided: a positive tolerance
// answers "NOTIMP" and leaves the list.
void segmentarcs(zitem** list, float tolerance, float density);
// The number of segments of one item under those rules.
int segmentcount(const zitem* item, float tolerance, float density);
