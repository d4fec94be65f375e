// The block sub-sections that new items of a layer go into: "U1", "U2" ...
// at item numbers 15000, 15100 ... (or "C1", "C2" ... at 100, 200 ...
// below 14900), each filled with items 100, 200 ... until its highest
// number passes 29499.
#pragma once

struct zdoc_tag;
struct zenviron;
struct zitemtree;

// The block where the section's next new item goes: its letter, its
// number (for "U" blocks the item number less 14900) and the item number
// inside it (100 in a new block). Mode 0 "U" blocks, other modes "C"
// blocks. 0 with "UILSEC" when the last item there is not a section.
int nextsubsectionref(const zenviron* env, int mode, char* letter, int* number, int* item);
// The same block made when missing (recorded for undo when made): the
// block's node, none with a message code.
zitemtree* newitemblock(zdoc_tag* doc, zitemtree* section, int mode, int* item);
