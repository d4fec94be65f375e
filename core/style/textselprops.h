// The text block of the selection sheet's properties: one text's values,
// and their merge over a selection.
#pragma once

#include "core/model/seltextprops.h"

struct zdoc_tag;
struct ztextitem;
struct zitemtree;

// The values of one text (every flag set); section is the one it lies in,
// whose colour class gives the text's colour.
void textselvalues(zdoc_tag* doc, const ztextitem* text, const zitemtree* section, zseltextprops* out);
// Folds one text into the selection's block: the first copies, later ones
// clear the flags of the values they do not share.
void mergetextsel(const zseltextprops* one, zseltextprops* all, bool first);
