// Closing the small relief cut-ins at loop corners where a cut meets a
// crease, so that shape tests see the corner the board is folded at.
#pragma once

struct zitem;

// Mode 0: every item of the closed loop shorter than max(0.7, 1.65
// caliper + 0.005) lying between two straight items of which exactly one is
// a cut is removed, its neighbours extended to meet. A corner whose
// neighbours are parallel, or would meet far off, stays. Other modes leave
// the loop as it is. Returns the number of items removed.
int closecornerreliefs(float caliper, int mode, zitem** loop);
