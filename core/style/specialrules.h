// Expansion of special rules (rule types 41 to 79) into the plain rules that
// draw and cut them.
//
// The expansion is a stream kept in the item search record: consecutive
// special rules of one rule type that continue one another gather into a
// pending chain, so that a pattern runs on across item boundaries; the chain
// is expanded when an item does not continue it, or when the caller flushes
// by feeding an empty list. Callers flush once after their last item.
#pragma once

struct zdoc_tag;
struct zitem;
struct zsearch;

// Expansion modes.
constexpr int kExpandFlush = 0;       // special rules take their generic type
constexpr int kExpandFull = 101;
constexpr int kExpandBevels = 102;    // only side bevels; others their generic type
constexpr int kExpandNone = 103;      // special rules pass unchanged
constexpr int kExpandSample = 104;    // full, then coded for the sample-table tools

// Feeds one item (a list of one item, or an empty list to flush) through the
// expansion in the mode (101 full expansion, 102 side bevels only, ...). On
// return the list holds what stands in place of the item: the expansion of
// a pending chain this call completed, then the item itself when it was not
// taken into the chain. The new first item is returned and the last one
// given in *last. *changed is set when anything was expanded or re-coded.
// With rulelabels set the pending chain ends before the item and rule labels
// are added to *labels. A null search expands each item on its own. A rule
// of damaged (not finite) geometry, or one whose pattern would take more
// pieces than any die holds, passes as it stands and counts as no change.
zitem* expandspecialrule(zdoc_tag* doc, zsearch* search, int mode, bool tackonly, zitem** list,
                         bool* changed, bool rulelabels, zitem** labels, zitem** last);
// The items of a list expanded (mode 101) through a search on the
// document's working section, flushed at the end; mirrored: the stream's
// transform mirrors. The list is consumed.
zitem* expandrulelist(zdoc_tag* doc, bool mirrored, zitem* list);
// The same with a search the caller holds; the list is rebuilt in place.
void expandrulelistin(zdoc_tag* doc, zsearch* search, zitem** list);
// Flushes the stream in mode 0 and puts the result in front of the list.
void flushspecialrules(zdoc_tag* doc, zsearch* search, zitem** list, bool rulelabels, zitem** labels);
