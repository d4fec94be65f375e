// Bridges placed from a document's bridging rules: the automatic count and
// width for a rule's length, the bridges of new and changed rules.
#pragma once

struct zdoc_tag;
struct zitem;
struct zbritune;
struct zbridgedata;

// Drops an item's bridges, or computes them again from the document's
// bridging settings when its rule type carries automatic bridges.
void resetitembridges(zdoc_tag* doc, zitem* item);

// The bridge count of the length limits for a straight rule or an arc of
// that length (extended past the last limit by its spacing, at most 100).
int bridgecountbylength(const zbritune* settings, bool arc, float length);
// The bridge width of the width limits for a rule of that length.
float bridgewidthbylength(const zbritune* settings, float length);
// The automatic count and width a new rule of that length gets.
int autobridgecount(const zbritune* settings, bool arc, float length);
float autobridgewidth(const zbritune* settings, float length);
// Automatic kind, count, inset and width of the settings' method for a rule
// of that length into r (nicks cleared when asked).
void calcbridgecount(const zbritune* settings, bool arc, float length, bool clearnicks, zbridgedata* r);
// The item's bridges recomputed from the settings; its nicks stay.
void applybridging(const zbritune* settings, zitem* item);
