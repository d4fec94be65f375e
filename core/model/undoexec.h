// Undo and redo: steps taken off the undo list put the design back from
// their snapshots and saved variables; steps taken off the redo list run
// their command texts again or re-apply their exchanged snapshots.
//
// The UNDO and REDO verbs and the redo feeder of the interpreter are
// declared with the other handlers (handlers.h).
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zundocmd;
struct zplothints;

// Undoes the newest step; with repeat, steps that changed no geometry are
// undone together with the next one. reprint: the REPrint keyword.
void undosteps(zdoc_tag* doc, bool repeat, bool reprint = false);
// Sets the first redo step running. With the front end its commands run
// now; otherwise the interpreter takes them from the feeder.
void redostep(zdoc_tag* doc);
// The window front end's redo: doc and view current and the hints on the
// view for the call. With single false, following steps of dimension-size
// commands only are redone too. False, with the redo list as it was, when a
// step fails.
bool iexredogui_impl(zdoc_tag* doc, zview_tag* view, bool single, zplothints* hints);

// One record applied: a saved variable's value exchanged with the current
// one; a command record's snapshots put back and exchanged for what they
// replaced.
void undovariable(zdoc_tag* doc, zundocmd* rec);
void undosection(zdoc_tag* doc, zundocmd* rec);

// A redo that failed part way: the records already applied are undone again
// and the step goes back whole to the redo list.
void rollbackredo(zdoc_tag* doc);
// The record whose command text a running redo fed last (its command
// records its snapshots into that record).
const zundocmd* redofedrecord();

// The damage of the last UNDO widened as items draw (top-level coordinates).
const zsize_tag* undodamageextent();
