// The geometry of cutting a face by the designs around it: what of another
// design's polygon lies within the face's board.
#pragma once

struct zitem;

// The parts of the items (in the polygon's own plane, y measured across the
// board) within the band |y| < half-width; the band reaches 1 beyond the
// items' x extent. The list is consumed; none for a band of no width.
zitem* slabsection(float halfwidth, zitem* items);
