// The points the panel tool offers to snap to while it runs: the ends and
// middles of the lines it picked and the far corners of the panel it
// shows. They are gathered near the cursor for one pick or snap and let go
// after it.
#pragma once

struct z3dcamera;
struct zdoc_tag;
struct zpanelsnappoint;

// Gathers into the 3D state the panel tool's points whose window image lies
// within the tolerance of (x, y), nearest first (the ones gathered before
// are let go first). The number gathered; 0 without a tool record.
int collectpanelsnappoints(zdoc_tag* doc, z3dcamera* camera, float x, float y, float tolerance);
// The nearest point gathered, none when none is.
const zpanelsnappoint* nearestpanelsnappoint(const zdoc_tag* doc);
void freepanelsnappoints(zdoc_tag* doc);
