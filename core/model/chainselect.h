// Whole chains of connected lines, every line of a rule type or item of a
// kind, and the compacted form of a selection in which a fully selected
// section stands as one item of its parent.
#pragma once

#include "core/model/environ.h"

struct zitem;
struct zitemtree;
struct zplothints;
struct zselection;
struct zselitemref;
struct zseldata;

// One chain entered during the current operation, so that a chain picked
// at several of its lines is entered once.
struct zchainnode {
  zselitemref* refs;
  zchainnode* next;
};

// The chain through a line or Bezier of env's section (other items: the
// item alone). Pick mode 2 follows lines of any rule type up to a junction
// or a change of rule type; above 2 only lines of the picked line's rule
// type and second code are looked at.
zselitemref* followchain(const zenviron* env, const zitem* line, int level, int pickmode);
// Toggles the chain through the line into the list (the whole chain ends
// selected unless it was wholly selected before); 0 when the line lies in a
// chain of the chain list already, else the last toggle's result.
int selectchain(const zenviron* env, const zitem* line, int level, int pickmode, zplothints* hints,
                zchainnode** chains, zselitemref** list);
void freechainentry(zchainnode** node);
void freechainlist(zchainnode** chains);

// Copies of the items the selection stands for; the caller releases them.
zitem* selectionitems(const zselection* selection, int construction, int allrules);

// Fill out (level 1, emptied first) from env's section; included designs and
// sections of header code 991 or 1001..1999 are not entered.
void selectlinesoftype(const zenviron* env, const zseldata* filter, int rulecode, zselection* out);
void selectalllines(const zenviron* env, const zseldata* filter, zselection* out);
void selectitemsofkind(const zenviron* env, const zseldata* filter, int itemtype, zselection* out);
// The lines of the rule type among the items the selection stands for.
void selectlinesoftypein(const zenviron* env, const zseldata* filter, int rulecode, const zselection* selection,
                         zselection* out);

// Bodies of the exports over the current view (the document's working
// section with every kind for igetdoctypesel_impl).
void igettypesel_impl(int rulecode, zselection* out);
void iselectalllines_impl(zselection* out);
void iselectallofitemtype_impl(int itemtype, zselection* out);
void igettypefromsel_impl(int rulecode, const zselection* selection, zselection* out);
void igetdoctypesel_impl(zdoc_tag* doc, int rulecode, zselection* out);

// A section that compacting never folds into its parent.
bool isdesigngeomsection(const zitemtree* section);
// A compacted copy of the selection's entries into *out (the selection
// itself is not changed; *out's old list is not released).
void ioptfullsecs_impl(const zselection* selection, int mode, zselitemref** out);
