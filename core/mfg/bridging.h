// The bridges of rule items from the document's bridging settings: the
// default settings, the automatic bridge count and width for a rule's
// length, the uniform widths of an expanded record, and the refitting of
// bridges and nicks to a rule whose length changed.
#pragma once

struct zbridgedata;
struct zbritune;
struct zdoc_tag;
struct zitem;

// Bridge count of the length limits (arcs or straight rules) for a rule of
// that length; past the last limits one more for every further spacing of
// the last two (equal last limits end the table), at most 100.
int bridgecountbylength(const zbritune* settings, bool arc, float length);
// Bridge width of the width classes for a rule of that length.
float bridgewidthbylength(const zbritune* settings, float length);
// Automatic kind, count, inset and width of the settings' method for a rule
// of that length into r (its nicks cleared when asked).
void calcbridgecount(const zbritune* settings, bool arc, float length, bool clearnicks, zbridgedata* r);
// The item's automatic bridges recomputed from the settings; its nicks stay.
void applybridging(const zbritune* settings, zitem* item);
// Uniform bridge and nick widths (the largest and the last differing width)
// and the varying-widths flag from the single widths; true when they vary.
bool normalisebridgewidths(zbridgedata* r);
// setitembridges with the varying-widths flag cleared first.
zbridgedata* setitembridgesuniform(zbridgedata* r, zitem* item);
// The bridges and nicks of a line or arc item; any other item reads empty.
// 1 for a line or arc item, else 0.
int igetbridgedata_impl(const zitem* item, zbridgedata* out);
// Removes one of two explicit bridges closer than 0.005; true when it did.
bool dropduplicatebridge(zbridgedata* r);
// The document's default bridging settings.
void iinitbridging_impl(zdoc_tag* doc);
// The document's settings copied out and in whole.
void copybridgedefaults(const zdoc_tag* doc, zbritune* out);
void storebridgedefaults(zdoc_tag* doc, const zbritune* in);
