// Exported redo and test-dump services.
#pragma once

struct zdoc_tag;
struct zselection;
struct zview_tag;
struct zplothints;

// Redoes the next step with the hints on the view for the call; a warning
// counts as success. With single false, following dimension-size steps are
// redone too.
bool iexredogui(zdoc_tag* doc, zview_tag* view, bool single, zplothints* hints);
// Writes the structure dump of the document: 0 when the file cannot be made.
int isavefortesting(zdoc_tag* doc, zview_tag* view, const char* path);

struct zundoinfo;
struct zundostep;
struct zundosel;

// ---- undo and redo of the front end (the document current for the call)
// Opens an undo record of the kind and adds the command to it.
void iaddundocmd(zdoc_tag* doc, zview_tag* view, int kind, const char* text);
// Clears the redo list; with the flag the undo list and counters too.
void iclearredo(zdoc_tag* doc, zview_tag* view, int flag);
void idelnextredo(zdoc_tag* doc, zview_tag* view);
int igetnextredocmdcnt(zdoc_tag* doc, zview_tag* view);
// The next redo step's commands in consecutive 4,096-byte slots; their count.
int igetnextredocmdlist(zdoc_tag* doc, zview_tag* view, char* buffer);
void isetnextredocmdlist(zdoc_tag* doc, zview_tag* view, const char* texts, int count);
void isetundoredocmdlist(zdoc_tag* doc, zview_tag* view, int index, const char* texts, int count);
void isetundolastitem(zdoc_tag* doc, zview_tag* view);
// Moves every undo step to the redo list; the document stays current. The
// redo list's first step.
zundostep* imoveundotoredo(zdoc_tag* doc);
bool irepeatedundocmd(zdoc_tag* doc, const char* text);
// Saves the variable's value (or that it does not exist yet) in the newest
// undo step, so that undo and redo of that step take the variable along.
// The caller makes sure the newest step is the one its change made.
void isaveundovar(zdoc_tag* doc, const char* name);
// Resets the document's undo record and returns it (none without a document).
zundoinfo* iinitundoinfo(zdoc_tag* doc);
// Selection texts kept with the newest undo and redo steps.
void isetUndoSelection1(zdoc_tag* doc, const char* text);
// The selection's text kept with the newest undo step: its references packed
// into texts each step record holds; a reference too long for any is left out.
void isetUndoSelection(zdoc_tag* doc, zselection* selection);
void isetRedoSelection1(zdoc_tag* doc, const char* text);
zundosel* igetUndoSelection(zdoc_tag* doc);
zundosel* igetRedoSelection(zdoc_tag* doc);
void idelundoseltext(zdoc_tag* doc);
void idelredoseltext(zdoc_tag* doc);
int igetreplaceredos(zdoc_tag* doc);
// Returns the flag as stored.
int isetreplaceredos(zdoc_tag* doc, int flag);
