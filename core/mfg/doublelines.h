// Double lines: rules of the cutting kinds lying on top of one another, the
// stretches where they do, rules drawn as several pieces in a row merged
// into one, and whether the rules of a section close into loops.
#pragma once

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zitemtree;
struct zseldata;

// The double-line filter: classes "0..2,1000.." and the cutting generic
// rule types (the caller frees the block lists).
void makedoublelinefilter(zseldata* out);
// New line items, one for each stretch where two rules that pass the filter
// (all without one) lie on one another within the tolerance; none when
// there are none.
zitem* finddoublestretches(const zenviron* env, const zseldata* filter, float tolerance);
// 1 when two rules of the double-line filter lie on one another within the
// tolerance anywhere in the document, else 0.
int icheckdoublelines_impl(zdoc_tag* doc, float tolerance);
// The double-line stretches of the rules of the filter in the document's
// working section (a new list; none without a document or stretches).
zitem* igetdoublelines_impl(zdoc_tag* doc, const zseldata* filter, float tolerance);
// The same within a list of items (all kinds, tolerance 0.005): a new list,
// its own stretches lying on one another repaired; none when there are none.
zitem* listdoublelines(const zitem* list);
// Items of the list lying on others of it within the tolerance repaired
// (removed, trimmed or split) in place.
void removelistoverlaps(float tolerance, zitem** list);
// Runs of consecutive line items of the section tree (number order, one
// section at a time) that continue one another on one line or circle with
// one rule type and pointage become one item, the first of the run. Only a
// run whose first item passes the filter (all without one) is merged. The
// number of runs merged.
int mergesplitrules(zdoc_tag* doc, zitemtree* section, const zseldata* filter = nullptr);
// The document's split rules merged, then the rules that lie on others
// within the tolerance repaired by the overlap check.
void cleandoublelines(zdoc_tag* doc, float tolerance);
// 1 when at least one closed loop forms from the section's rules that pass
// the filter, gaps up to 1.5875 closed.
int inogapexists_impl(zdoc_tag* doc, const zseldata* filter, const zenviron* section);
