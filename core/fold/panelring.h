// The ring of panels round a folded body that an edge of one of them
// belongs to: the panels reached across the folds at the edge's two ends,
// their edges running on along the edge's line.
#pragma once

struct zdoc_tag;
struct zpaneledge;
struct zpanelside;

// Walks from the edge's face across the folds ending within 0.1 of the
// edge's ends, up to three panels each way, each time across the fold of
// the panel reached that runs farthest on parallel to the one crossed.
// With three panels or more besides the edge's own the ring is found:
// out takes four sides in ring order (the edge's face first, then the
// panels after its end, then those before its start), each with the part
// of its outline lying along the edge's line (within 1.5 x caliper + 1.5
// when wide, else 0.1). The panel tool's record, when there is one, takes
// the ring flag, and on success four sides.
bool panelring(zdoc_tag* doc, const zpaneledge& edge, bool wide, zpanelside out[4]);
