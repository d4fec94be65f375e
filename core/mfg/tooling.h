// Figures of the cutting die that expressions read.
#pragma once

struct zdoc_tag;

// The die-knife value computed for the one-up layer ":L1" of the current
// document (0 when ":L1" is missing).
void dieknifevalue(float* out);
// The crease width computed for the creases of the current design along the
// grain (across false) or across it; figures receives the figures it was
// computed from.
float creasewidthgrain(bool across, float* figures);
