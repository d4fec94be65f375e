// Segment counts of curved items for the front end and the renderer.
#pragma once

struct zitem;

// How many straight segments the line, arc or Bezier takes within the chord
// tolerance; at least 1.
int icalcnsegments(float tolerance, const zitem* item);
