// Item filters from user input and command state: range texts typed in
// dialogs ("v", "a..b", "..b", "a.."), the item references and filter words
// of the current command, filter texts in the command language's keyword
// syntax, the ITEMS selections of overlays and one-ups, and whether every
// rule of one type is selected.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zenviron;
struct zitemtree;
struct zseldata;
struct zselblock;
struct zselitemref;
struct zoverlayuse;

// Longest list text isetuprangesel_impl takes.
constexpr int kRangeListSize = 299;

// --- Range texts
// True when the text is one valid range: with the integer flag each part has
// fewer than 5 characters, all digits (an empty part passes); without it
// each part evaluates as an expression.
bool ioneselrangeok_impl(const char* text, int integerflag);
// Bounds read as decimals (times 100 with the items flag), truncated and
// kept within 0..32,767; "..b" starts at 0 and "a.." ends at 32,767.
void parseintrangetext(const char* text, int16_t* from, int16_t* to, int itemsflag);
// Parts evaluated as expressions; count 1 for a single value, 2 for a..b,
// 0 for an open range ("a.." ends at 9.9e9).
void parserealrangetext(const char* text, float* from, float* to, int* count);
// A range for a filter block: lengths in document units with the position
// tolerance, or degrees as radians.
void realrangefromtext(const char* text, int lengthflag, float* from, float* to);
bool numberinrangetext(const char* number, const char* range);
// A chain of ranges of the kind, one per comma-separated item (an empty item
// is 0..0); none for an empty text; "UITBUF" and none for a list over
// kRangeListSize characters.
void isetuprangesel_impl(int kind, const char* list, zselblock** chain);

// --- Command filters
// The tree of the items the current command's references (those without a
// keyword) name that pass the filter; none when the references fail.
void treeofcmditems(const zenviron* env, const zseldata* filter, zitemtree** tree);
// The tree of what the current command's filter words and references select.
void cmdselectedtree(const zenviron* env, zitemtree** tree);
// The filter a text in keyword syntax describes; false (with the message
// code) when it does not compile. The interpreter's position is kept.
bool parseselfiltertext(zdoc_tag* doc, const char* text, zseldata* filter);
// True when the list holds at least one rule of the code and as many as the
// environment holds; without a list both counts run over items 100 to 10,100.
bool iisallruleselected_impl(const zenviron* env, int code, const zselitemref* list);

// --- ITEMS selections
void overlayitemsblock(zdoc_tag* doc, const zoverlayuse* use, zselblock** chain, int withbase);
// The filter's ITEMS block becomes 10..20 and the sections of the overlays
// whose table entry it selects.
void ifixplotitemnums_impl(zdoc_tag* doc, const int16_t* table, zseldata* filter);
// Drops the layers of flagged one-ups from the filter's ITEMS selection.
void excludeflaggedoneups(zseldata* filter);
bool itemsblocknamessection(zdoc_tag* doc, const zseldata* filter, const char* name);
// The 10-character name cut after its last non-blank (the first character
// stays); out takes 11 bytes.
void trimsectionname(const char* name, char* out);
