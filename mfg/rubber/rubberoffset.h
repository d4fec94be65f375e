// Rubber outlines from chains of rubber edges: each edge offset to its left
// by its own distance (half its rule thickness plus the rule offset, a strip
// width, or a fixed distance from the table), the pieces joined at their
// corners, an outline that turns inside out rejected, and a slit that
// leaves nothing bound by capsules round its items.
#pragma once

struct zitem;
struct zRubberParams;
struct zRubberTypeSelect;

// Kind 1 rubber along rules, 2 rubber strips, 3 fixed distances (the table
// entry at each item's pointage). The edge type is the chain's edge class.
// Items carry their selection index in the rule type field and their
// thickness index in the pointage field (255: a separator edge).
// With the number of selection entries given, an entry the items or the
// edge type name beyond them (the split lines ask for entry 2) is entry 0.
zitem* offsetrubberedges(const zRubberParams* params, const zRubberTypeSelect* sels, const float* table,
                         const zitem* markers, const zitem* strips, int edgetype, int kind, const zitem* chain,
                         float* largest, int selcount = -1);
zitem* offsetrubberedge(const zRubberParams* params, const zRubberTypeSelect* sels, const float* table,
                        const zitem* markers, const zitem* strips, int edgetype, int kind, const zitem* chain,
                        float* largest, int selcount = -1);
// The union of capsules of half width w round the items.
zitem* capsuleoutline(const zitem* chain, float w);
// Joints where an item's end misses the next start, the closing one included.
int countbreaks(const zitem* chain);
// Shortens the item by the length at its start (end 1) or at its end.
void moveitemend(zitem* item, float length, int end);
// The width of a strip across a profile band: the band of a middle piece
// round a rule as long as the list's item nearest the middle of the
// chain's longest item, its top less that item's distance, plus the
// profile allowance.
float crossingwidth(const zRubberParams* params, const zitem* list, const zitem* chain);
