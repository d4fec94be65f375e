// Bringing a tab of one design into a slot of another: the alignments a
// chosen pair allows, best first, and stepping through them.
#pragma once

struct zdoc_tag;

// The order the alignments are stepped through: the one of the smallest
// turn first (the first on ties), then on cyclically; a hole slot (kind 4)
// with four alignments goes best, +2, +1, +3. Fills order with indices into
// angles and returns the count.
int orderalignments(const float* angles, int count, int slotkind, int order[4]);
// The alignments of the chosen tab and slot of the tab-and-slot record,
// the first applied to the selected designs: 2 aligned, 5 aligned though
// the widths differ by more than 4, 4 the two cannot pair (nothing moves).
int tabslotcandidates(zdoc_tag* doc);
