// Chains of items placed end to end, and the rectangle chain of a window.
#pragma once

struct zitem;
struct zitemgroup;

// Joins the items (consumed) into chains, one group each in the order of
// their first items. Mode 0: every item alone; 1: an end continues through
// the one other item that touches it (within 0.01) with the same rule type,
// subtype and pointage; 2: the same without the attribute test. A chain
// stops at an end within 0.005 of a stop line (stop may be none).
zitemgroup* makeitemchains(const zitem* stop, int mode, zitem* list);
// The four lines of a window, bottom, right, top, left.
zitem* makerectchain(float x1, float y1, float x2, float y2);
