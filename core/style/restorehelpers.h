// Small services the workspace restore and the drawing code share: the
// end-of-file code kept aside, keyword prefixes, die-etch chains copied as
// lower etch, small arcs without bridges, an emptied standard-file record,
// and an item drawn from the coordinates of its section.
#pragma once

struct zitem;
struct zenviron;
struct zstdcfnrec;
struct zdoc_tag;
struct zdrawdevice;

// A pending "UIFEOF" moves to the work record's end-of-file code and the
// message code is cleared.
void keepeofcode();
// The token (length characters) starts with the whole keyword, case
// ignored (double-byte characters compared as they are).
bool isprefixof(const char* token, int length, const char* keyword);
// A copy of the chain with rule type 178 (the word after the rule type and
// the flag after it cleared, no bridges) appended to the list.
void copyasloweretch(const zitem* chain, zitem** list);
// Arcs of a radius between 0 and 15 lose their bridges.
void clearsmallarcbridges(zitem* chain);
// Empties the record (texts, kind and number); returns it.
zstdcfnrec* clearstdfileinfo(zstdcfnrec* rec);
// Draws an item given in the coordinates of the environment's section on
// the current view, when it is shown.
void echoenvitem(const zenviron* env, const zitem* item);
// After a file was read into the document: the extents of the included
// designs its top section places are worked out again.
void refreshembeddedextents(zdoc_tag* doc);
// Switches the device's drawing mode; a locked device refuses to switch it
// on ("ADVERS", nothing changed) and ignores a request to switch it off.
void setdrawmode(zdrawdevice* device, bool on);
