// Selections as text: groups "(" path "," ranges ")" separated by blanks,
// item numbers written as the stored number over 100 ("1", "1.5", "1.01"),
// a range open at its end as "first..". Property pages and tools build
// command lines from them, undo records keep them, users type them.
#pragma once

#include <string>

#include "core/model/environ.h"

struct zdoc_tag;

struct zitemtree;
struct zselection;
struct zselitemref;

// The stored item number as text: at most two decimals, no trailing zeros.
std::string itemnumbertext(int number);

// The environment a level's texts are relative to: none for levels 51..56,
// ":L1" at level 20, the section "RUBBER:GEOM" below env's at level 12,
// env itself otherwise.
bool selenvironforlevel(int level, const zenviron* env, zenviron* out);

// Writes the selection's text into buffer (length bytes, terminated within
// them). Modes other than 0 sort the selection's entries (outside level 20)
// and write their compacted copy. 1 complete, 4 cut at the length, 0 when
// the level has no text form (the buffer is then untouched).
int iformatseltext(zselection* selection, int mode, char* buffer, int length);

// Reads a selection text relative to the document's working section into
// the selection's entries (replacing them, or appended). A path that does
// not resolve ends the reading without leaving a message code. Always 1.
int parseseltext(zdoc_tag* doc, const char* text, zselection* selection, int append);

// The text of those items of the holder's selection that are of the item
// type (rule kind selector for type 1 lines); as iformatseltext.
int igetselitemtext_impl(zselection* holder, int itemtype, int rulekind, int length, char* buffer, int mode);
// The names of the current document's layers the view's filter lets through,
// separated by blanks.
void igetlayertext_impl(char* buffer, int length);
// Where the section lies inside a design's base ":S" or an overlay ":O<n>":
// the levels climbed and the overlay number; the section one below the
// base's "U"/"D" child or directly below the overlay (the section itself
// and zeros elsewhere).
zitemtree* overlaysectionpath(zitemtree* section, int* depth, int* overlay);
// The reference text of the position next to a selection in a sequence:
// 1 a position beside the selection, 2 the next item of its overlay, 0 none
// (buffer emptied).
int igetseqitemref_impl(const zselitemref* entries, char* buffer, int length);
// The texts of the selection's text items by justification: mode 1 by its
// column (left, centre, right), otherwise by its row. 4 when one was cut.
int iconvseljustfgroup_impl(zselection* selection, int mode, char* first, char* second, char* third);
