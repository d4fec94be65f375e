// Plot output conversions of annotations, dimensions, stroked graphics and
// nicked rules that section searches and output stages apply.
#pragma once

// setitemstype and measuretextitem are declared with their areas.
#include "core/style/fonts.h"
#include "core/style/ruleitems.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zsearch;
struct zoutstage;
struct zfont;
struct ztextitem;

// A text, arrow or dimension item as lines and plot texts (a new list).
void igetplottextitem_impl(zdoc_tag* doc, zview_tag* view, const zitem* item, zitem** out);
// A dimension's plot lines in mode 1 or 2, for a graphics class (0 none).
void dimensionplotlines(zdoc_tag* doc, zview_tag* view, const zitem* item, int mode, int fillclass,
                        zitem** out);
// Output stage kind -7 ("BP") and the release of its line lists.
void dimensionstage(zoutstage* stage, const zitem* input);
void freedimlines(zoutstage* stage);
// Output stage kind -3: automatic dimensions of the collected input.
void autodimstage(zdoc_tag* doc, zoutstage* stage, const zitem* input);
// The items gathered from a stroked graphics section as one outline chain
// (the list is consumed).
zitem* strokeoutline(zitem* list);
// A special-rule line or curve (rule types 41 to 79, of the source's rule
// type table, the document's without a source) as the plain geometry a plot
// draws for it: a new list, the item untouched; none for any other item or
// when nothing is expanded and the rule type has no label. A labelled rule
// type adds its label along the rule at the text size length (the rule label
// settings' size when length is 0), the rule cut under it; the patterns keep
// the lengths of their rule type table.
zitem* expandspecialruleforplot(zdoc_tag* doc, zdoc_tag* source, float length, const zitem* item);
// The line of the one-item chain replaced by its pieces between its nicks
// (gaps of the nick widths times scale); false leaves the chain unchanged.
bool cutatnicks(zdoc_tag* doc, int nickcut, float scale, zitem** chain);
