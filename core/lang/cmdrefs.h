// Section and item references of a command: section paths and item numbers
// written in the command resolved into section environments, item copies
// and item geometry, and the section a command works on (possibly of a
// design file read for the command alone).
//
// Paths are relative to the working section, absolute with a leading ":",
// relative to the document with a leading "^"; a lone "*" repeats the
// section of an earlier text. Item numbers are the typed numbers times 100.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"
#include "core/model/item.h"

struct zselitemref;

// The section of text slot s from the current view's (else the document's)
// working section.
void getslotsection(int s, zenviron* env);
// The section of text slot s from the current view's environment, else the
// document's working section, retried relative to the document. Without
// either the environment is cleared and the result is 0, else 1.
int getkeysection(int s, zenviron* env);
// A copy of the item of that number in the section of the path text into
// *list; with fallback the nearest number below it when the section has no
// such item. A path that does not resolve is tried once more relative to
// the document. "UILNEX" when nothing is found.
void getitemref(const char* text, int length, int number, bool fallback, zitem** list);
// The item numbered by value v in the section of text slot s ("UILINV" for
// an item number that is no hundredth in range).
void getkeyitemref(int v, int s, zitem** list);
// The geometric line of that item: a line or arc's own, or a construction
// line's (*isconstruction set); "UILDAT" for any other kind.
void getkeyitemgeom(int v, int s, zgeomline* geometry, bool* isconstruction);
// The same through getkeysection; construction lines only when allowed; env
// receives the section. "UWSCUR" without a view or workspace.
void getitemgeom(bool constructions, zgeomline* geometry, bool* isconstruction, zenviron* env, int v, int s);
// The section of slot s and a copy of the item numbered by value v;
// "UISWRT" when write is set and the section is read-only.
void getkeysecref(int v, int s, bool write, zitem** list, zenviron* env);
// The same with write set; the item must be a line or arc ("UILDAT").
void getkeylinesecref(int v, int s, zitem** list, zenviron* env);
// A copy of a line, arc or construction item in design coordinates.
void getkeyitemcopy(int v, int s, bool write, zenviron* env, zitem** item);
// The item reference groups after keyword k (290: the references written
// without a keyword), skipping the first skip texts; one group per section
// with its ranges of item numbers (a reference written with one number
// names that one item; an open range, written "n..", runs to the last);
// null on any failure.
zselitemref* getkeyitemrefs(int k, int skip, const zenviron* base);
// The section the command works on ("FILe" reads a design for the command
// alone, marked temporary in the environment; "SECtion" names a section;
// "ALL" the document's working section; else the current view's).
void getcmdsection(zenviron* env, int write);
