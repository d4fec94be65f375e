// An item filter turned back into the keywords and values that would build
// it (style listings, the front end's selection pages), and the texts of a
// section's text items.
#pragma once

#include <string>

struct zseldata;
struct zselblock;
struct zitem;
struct zenviron;

// Appends the word of a filter block kind (the keyword's capitals, or
// "TEXT", "TYPE", "CLASS"); nothing for a kind without a word.
void appendfilterword(std::string& text, int kind);
// An item number in units: "%2.0f" when whole, "%3.1f" when whole in
// tenths, else "%4.2f". buffer holds at least 32 bytes.
void formatitemnumber(char* buffer, float value);
// The word of the list's kind, a blank and every range of the list, each
// range after a blank; lengths in the unit scale's units.
void appendfilterblocks(std::string& text, const zselblock* list, float unitscale);
// The kind words, each after a blank; nothing for a filter of every kind
// (lines only: for one of every kind of line).
void appendfilterkinds(std::string& text, bool linesonly, const zseldata* filter);
// The whole filter: the kind words, every block list after a blank (the
// section and included file names of a kind after one word, separated by
// commas), and " WIN" with the first window's corners when the filter has a
// window. The text builds the same filter again.
void filtertext(std::string& text, bool linesonly, float unitscale, const zseldata* filter);
// The rule type and pointage blocks of a filter only, as LINTYPE and
// LINPOI, separated by blanks.
void igettypepoisel_impl(const zseldata* filter, float unitscale, std::string& text);
// The texts of the text items of the section (and, with dimensions set,
// of its dimensions) as a new chain of text items that the caller frees.
zitem* igettextlist_impl(const zenviron* section, bool dimensions);
