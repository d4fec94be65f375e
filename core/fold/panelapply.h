// Applying the panel tool: the panels its record describes become faces,
// folds and face sections of the designs along the picked edges, and the
// points and angles the tool shows while it runs.
#pragma once

#include <cstdint>

struct z3dchange;
struct zdoc_tag;
struct zfoldmate;
struct zpanelside;
struct zpaneltool;

// Builds the panels of the document's panel tool record on its sides. The
// number of faces made; 0, nothing changed, without a record or a side.
int applypaneltool(zdoc_tag* doc);

// The first two sides' edge lengths compared: 1 when the first is shorter
// by more than 0.005, 3 when the second is, 0 when they match. When the
// outline of the panel of that number exists it is narrowed by the
// difference, centred, and 0 is returned.
int balancepanelwidths(zdoc_tag* doc);

// The scene point at (u, v) from side k's point: u along its edge, v
// across it (the edge's normal crossed with its direction, or the side
// vector the record keeps), moved across by the panel's depth. False
// without a record or with k outside 0 to 3.
bool panelpoint(zdoc_tag* doc, int k, float u, float v, float out[3]);
// The angle of side k's panel against the panel on the side two on: pi
// when flat, less a degree for sides 1 and 3.
float panelfoldangle(zdoc_tag* doc, int k);
// A side paired with another that runs parallel to it at the panel's
// offset (within 1.5 x caliper + 1.5) takes the angle of side 2's panel.
void matchpanelangle(zdoc_tag* doc, zpanelside* side);

// The undo step notes the first mate with the value; every design glued to
// either mate's design (at most 100 a mate) that the step does not hold yet
// joins it, with the state of each of its mates. Nothing without a step.
void recordmateundo(zdoc_tag* doc, z3dchange* undo, zfoldmate* first, zfoldmate* second, int16_t value);
