// Questions the front end asks about layers and item references.
#pragma once

struct zdoc_tag;
struct zview_tag;

// The layer number of a reference text's section ("(" section "," number
// ")"): n for "O" followed by n (with or without a leading ":"), 0 for "S"
// followed by a blank or ":", -1 for anything else.
int igetireflayernum_impl(const char* reftext);
// The stock colour of layer n (":O<n>", ":S:U" for 0): 1 with the four
// colour values when the layer holds a fill section (the last one wins), 2
// when it holds other things only, 0 when it is empty or missing.
int icheckstockcolor_impl(zdoc_tag* doc, zview_tag* view, int layer, int* cyan, int* magenta, int* yellow,
                          int* black);

struct zselection;
// True when the selection holds exactly one thing and that is a group
// section (class 900 to 1999); a section of a lower class counts by its
// contents.
bool icheckselgroup_impl(zdoc_tag* doc, zview_tag* view, const zselection* selection);

struct zenviron;
struct zitem;
struct zitemtree;
// The item a reference text names ("(" path "," number ")", the path from
// the view's working section): a copy the caller frees, with the
// environment of its section; none (and no code) when the text names
// nothing.
zitem* ilocateitemref_impl(zdoc_tag* doc, zview_tag* view, const char* reftext, zenviron* env);
// The next free item reference of the top-level layer holding the node (an
// overlay "O<n>", else the main layer) into buffer (kRefBufferSize bytes);
// 0 with an empty text when there is none.
int igetnextincitemref_impl(zdoc_tag* doc, zview_tag* view, const zitemtree* node, char* buffer);
// Every group section (class 900 and above) among the selected items is
// entered as an extension record of the view: a copy of its section item,
// its number and the path of the section holding it. The number entered.
int ifinishungroup_impl(zdoc_tag* doc, zview_tag* view, const zselection* selection);

// The top-level layer section above a node (the last section before the
// document's root); none for the root or a node outside a tree.
const zitemtree* toplayernode(const zitemtree* node);
// "(" path "," number/100 ")" into out (size bytes; two decimals at most,
// trailing zeros dropped). A path over 255 characters, or a text that does
// not fit, gives "UITLNG" and an empty text.
void formatitemref(const char* path, int pathlength, int number, char* out, int size);
// The node of the item or section a reference text names from the
// document's working section: the path up to the last comma (upper-cased,
// at most 255 characters), the number after it (at most 49 characters).
// None for anything else (a longer part gives "UITLNG"; a path that does
// not resolve leaves no code).
zitemtree* finditemrefnode(zdoc_tag* doc, const char* reftext);
