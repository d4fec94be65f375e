// The section output search: a near search (core/model/search.h) that takes
// its filter from a selection record, walks a list of item references one
// after another, clips items to the selection's window, turns bridged and
// nicked lines, annotations and stroked graphics sections into plain output
// geometry, prepares texts for the output device and runs the items through
// output conversion stages (core/model/outstages.h). Products wait in the
// state's pending list and are handed out one at a time.
//
// Modes: 0 plain; 1 clipped to the selection's window; 2 the references
// read as one section; 3 and 4 each reference as a section of its own
// (3 refuses references into included documents); 5 as 2, clipped. Without a
// window mode 1 becomes 0 and mode 5 becomes 2.
//
// Every item handed out belongs to the caller. The caller may set the output
// settings of the state (textmode, bridgemode, limit, pending ...) after the
// start. The state goes back to its pool when the walk ends, fails or passes
// its limit, and the slot is cleared; with pending 2 an exhausted state stays
// with the caller, who ends it (endsearch).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zenviron;
struct zseldata;
struct zselitemref;
struct zsearch;
struct zoutstage;
struct zitem;

// "UFAINC" when the environment has no section (an include whose file could
// not be read has no tree). The stages (may be none) belong to the search
// from now on; the references stay the caller's.
zsearch* startsearch(const zenviron* env, const zseldata* selection, zselitemref* references, int rangesmode,
                     const ztransform_tag* transform, zoutstage* stages, int mode, zsearch** result);
// For modes 2 and above the command's item references limit the search, and
// the state frees their list at the end; when the references fail the
// message stays and no search starts.
zsearch* startcmdsearch(const zenviron* env, const zseldata* selection, int rangesmode,
                        const ztransform_tag* transform, zoutstage* stages, int mode, zsearch** result);
// The next item (a copy owned by the caller) into *item; none and the slot
// cleared when the search ends.
void nextsearchitem(zsearch** state, zitem** item);

// A search that looks for sections of one class code.
struct zsearchholder {
  zsearch* state;
  int16_t classcode;
};
// Mode 0, ranges mode 1, identity, no stages; with neither a selection nor
// references the search covers item numbers 100 to 10,100.
void startsearchholder(const zenviron* env, const zseldata* selection, zselitemref* references, int classcode,
                       zsearchholder* holder);
// Steps the search until a section of the holder's class comes; the section
// is not entered and *result is its environment. False when the search
// ended.
bool nextsectionofclass(zsearchholder* holder, zenviron* result);
// Limits the first section level to item numbers 100 to 10,100.
void setsearchfullrange(zsearch* state);

// The first pending product into *slot (none when there is none); returns
// its type (-1 for none). Section markers taken outside the stages keep the
// state's section level in step.
int takependingitem(zsearch* state, zitem** slot);
// Frees what a section search owns: its stages, the reference list it made,
// its selection and a set-aside outline (endsearch runs it).
void releasesectionsearch(zsearch* state);
