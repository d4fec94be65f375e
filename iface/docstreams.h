// Exported services of the front end's file streams: the callback table
// the core's file layer reads and writes through, and restoring a pasted
// workspace.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zfileiofns_tag;

// The table (null: none) used by core file transfers that take no table of
// their own.
void isetfileiofns(const zfileiofns_tag* table);
const zfileiofns_tag* igetfileiofns();
// Restores a workspace file (by folder and name, or through the table)
// into the document's paste buffer with its top-left corner at (x, y);
// first is the EPSF mode (2: run the post-import step), second is passed
// through unused. count, when it holds 0, receives 1 when the pasted
// contents hold an image or a special section. 1 when an entry was made.
int irestorepaste(const char* folder, const char* name, const zfileiofns_tag* table, zdoc_tag* doc,
                  zview_tag* view, float x, float y, int first, int second, int* count);
// Makes the document a new empty design named path ("CREATE" run without
// view); false with the core's code, "UIFLNG" for a path the command
// cannot hold.
bool inewdocument(zdoc_tag* doc, const char* path);
