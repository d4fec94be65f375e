// What command handlers record before and after they change a design: section
// snapshots in the newest command record of the open undo step (before-images
// hold copies of an item range, after-ranges name what was made), the same
// ranges for congruent editing, and redraw hints for the current view.
//
// The wrappers record only while the document's `recording` flag is set
// (openundostep sets it); undorecorditems records whenever a step exists.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zitemtree;
struct zsearch;
struct zundosnap;

// The core of all recording: items first..last of env's section.
void undorecorditems(zdoc_tag* doc, const zenviron* env, int first, int last, bool before, bool nested);

// ---- wrappers
void undosaveitem(zdoc_tag* doc, const zenviron* env, int itemnum);
void undorecordnode(zdoc_tag* doc, zitemtree* node);
void undorecorditem(zdoc_tag* doc, const zenviron* env, const zitem* item);
void undorecordenvitem(zdoc_tag* doc, const zenviron* env, int itemnum);
void undorecordcuritem(zdoc_tag* doc, int itemnum);
// An item additematcurrent has just placed, recorded in the section that
// received it (what additematcurrent answers), which an item reference may
// have made other than the view's working section; hinted as
// undorecordcuritem hints. Without a section, undorecordcuritem.
void undorecordplaced(zdoc_tag* doc, zitemtree* section, int itemnum);
void undorecordrange(zdoc_tag* doc, const zenviron* env, int a, int b);
void undosavesection(zdoc_tag* doc, zitemtree* node);
void undorecordsectionall(zdoc_tag* doc, const zenviron* env);
void undosavelastitem(zdoc_tag* doc);
void undosavefounditem(zdoc_tag* doc, zsearch* state, const zitem* item);
void undosaveiteminsection(zdoc_tag* doc, zitemtree* section, int itemnum);
void undosavenode(zdoc_tag* doc, zitemtree* node);
void undosaverange(zdoc_tag* doc, const zenviron* env, int first, int last);
void undosaverangehinted(zdoc_tag* doc, const zenviron* env, int first, int last);
// env may be none: an environment is made on doc for the section.
void undosaverangein(const zenviron* env, zdoc_tag* doc, zitemtree* section, int first, int last,
                     bool hinted = false);
void undosaverangecong(zdoc_tag* doc, zitemtree* section, int first, int last);
void undosavearguments(zdoc_tag* doc);
void undorecordrangein(const zenviron* env, zdoc_tag* doc, zitemtree* section, int first, int last);
void undorecordrangehinted(zdoc_tag* doc, zitemtree* section, int first, int last);
void undorecordnodeitem(zdoc_tag* doc, zitemtree* node);
void undorecordkeyitem(zdoc_tag* doc);
void undorecordclippeditem(zdoc_tag* doc, int itemnum);
// Merges a node's extent into the newest command record's extent (changes
// that snapshots do not cover) and hints its item.
void extendundoextent(zdoc_tag* doc, zitemtree* node);

// ---- sections recorded whole
// Where the newest command record's snapshot lists stood, so that what is
// recorded later can be told from what came before.
struct zundocmd;
struct zundosnapmark {
  zundocmd* rec = nullptr;
  zundosnap* before = nullptr;  // the head of the before list then
  zundosnap* after = nullptr;   // the last range of the after list then
};
zundosnapmark markundosnaps(zdoc_tag* doc);
// For a change that recorded a section whole, its old state before the
// mark and the section node after the change: the snapshots recorded since
// the mark in that section or below it are dropped. Its whole image holds
// their items already, and an after-range below it would be looked for once
// undo has taken the whole section away. Nothing is dropped when the mark's
// record or its lists are no longer as they were.
void dropundosnapsbelow(zdoc_tag* doc, const zundosnapmark& mark, zitemtree* section);

// ---- item copies of snapshots
// Appends copies of the items first..last of the section (with the contents
// of sub-sections, each ended by an end marker, when nested) to *list. The
// copies hold uses of shared images and placed designs; `family` is the
// document whose family the placed designs belong to.
void copysnapitems(zdoc_tag* family, zitemtree* section, int first, int last, bool nested, zitem** list);
// Frees a snapshot's copies, giving back the uses they hold.
void freesnapitems(zdoc_tag* family, zitem** list);
// Copies a snapshot's item list; the copies hold uses as the originals do.
zitem* copysnapitemlist(zdoc_tag* family, const zitem* list);
// Gives back the uses one copy holds (its item is then owned elsewhere).
void releasesnapitem(zdoc_tag* family, zitem* item);
