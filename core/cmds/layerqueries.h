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
