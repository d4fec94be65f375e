// Flap edges of the strips made from a rule-107 line beside a rule-4 line.
#pragma once

struct zitem;

// Each end of the chain is tied with a rule-107 line to the nearest end of
// a rule-107 item of the loop, when that lies over 0.005 and under 30 away.
void closetoflapedge(const zitem* loop, zitem** chain);

struct zfolddesign;
struct zitemgroup;
struct zregion;

// The signed offset of the design's board surface: a thick board shown
// without its flute sits a caliper down, any other a tenth of the caliper
// (at least 0.2) down.
float surfaceoffset(const zfolddesign* design);
// Each rule-107 line of the face outline that pairs with a rule-4 line
// beside it makes a strip of the loop between them, cut back along the
// rule-4 line's offset; the region bordering the rule-4 line from beside
// the strip takes the strip in (other such regions merge into it and are
// freed), and keeps the loose part of the rule-107 line as its flap edges.
// True when some region grew.
bool buildflaps(const zfolddesign* design, const zitem* outline, zitemgroup* r4, const zitemgroup* r107,
                zregion** regions);
