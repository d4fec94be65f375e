// Texts and dimensions of an output as plain line and arc items with the
// output's rule type: stroke-font texts as their strokes, outline-font texts
// as their glyph outlines or as single-line centre paths.
#pragma once

struct zdoc_tag;
struct zitem;

// The output items of the texts (the list is only read). Mode 3 keeps the
// glyph outlines; other modes give single-line paths for outline fonts. A
// code above 30000 on a text, or on an item with the item-rule flag, names
// the rule type of its output (less 30000).
zitem* textcentrelines(zdoc_tag* doc, const zitem* texts, int mode, int ruletype, bool mirror, bool itemrule);
// The output items of one text (only read).
zitem* textoutputitems(zdoc_tag* doc, int mode, bool singleline, const zitem* text, int ruletype);
// The texts and dimensions of the list replaced by their output items; kind
// 10 leaves the list as it is.
void textoutputlist(zdoc_tag* doc, int mode, int kind, int ruletype, bool mirror, zitem** list);
// The list (consumed) with every text that kept its font replaced by its
// single-line centre paths, so that it is engraved with the rules.
zitem* engravetexts(zdoc_tag* doc, zitem* list, int mode, int ruletype);
// The rule type of an output element kind.
int outputkindrule(int kind);
