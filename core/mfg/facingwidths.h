// Facing widths of a closed cut-out loop: the distances between its facing
// items grouped into classes, with the centre lines of the facing parts.
#pragma once

struct zitem;

// For a closed chain of rule codes 100 or 101 made only of items of rule
// types 99, 100, 101 and 215: 1 with the width of the class of greatest
// facing length, the next class's width (0 when none or above 1.6 times the
// first) and the centre lines of those classes appended to *centres (when
// given; new items of the loop's cut-out code, each running the way the
// first of its two facing items runs). Items face when they run alongside
// with the loop's inside between them: straight items antiparallel, arcs
// about one centre. Distances within 0.02 of a class's narrowest form the
// class. 0 with the outputs untouched for any other chain, and for a loop in
// which nothing faces.
int facingwidths(const zitem* chain, float* first, float* second, zitem** centres);
