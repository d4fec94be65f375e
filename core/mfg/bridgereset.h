// Bridges placed from a document's bridging rules, for the change commands.
#pragma once

struct zdoc_tag;
struct zitem;

// The bridge number and width defaults of a CHAnge command.
struct zbridgedefaults {
  float linelimits[5];   // bridge counts of straight rules by length
  float arclimits[5];    // the same for arcs
  float thresholds[5];   // bridge widths by rule length
  float widths[5];
  float insets[5];       // the five-part inset of BRIINSET
  int16_t insetmode;
};

// Drops an item's bridges, or computes them again from the document's
// bridging settings when its rule type carries automatic bridges.
void resetitembridges(zdoc_tag* doc, zitem* item);
// Places the item's bridges by the given number and width defaults.
void applybridging(const zbridgedefaults* defaults, zitem* item);
