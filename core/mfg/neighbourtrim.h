// Rules trimmed or extended to their neighbours: an output that hands the
// die conversion a neighbour record wants every rule to end exactly on the
// rule it runs to (the steel of the die butts against it).
#pragma once

struct zitem;

// The neighbour record of the die conversion: its first field is the list
// of the neighbouring items the rules end on.
struct zneighbours {
  zitem* items;
};

// Moves each end of the line or arc item that lies off its neighbours onto
// the nearest neighbouring item (of those that do not run along the item
// itself): to the crossing of the item, extended along itself or its
// circle, with that neighbour nearest to the end, when that crossing lies no
// farther from the end than twice the neighbour's distance (plus 0.005) and
// leaves the item longer than 0.005. 1 when an end moved.
int trimtoneighbours(zitem* item, const zneighbours* neighbours);
