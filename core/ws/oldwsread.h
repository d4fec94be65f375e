// Reading old-format workspaces: sections and items into a document's section
// tree, variables into its variable list, and single variables for callers
// that look into such a file without restoring it.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zfileiofns_tag;
struct zvarpath;

// Opens the workspace and finds its root section, variable chain and text
// chain; the number of pages, 0 with the file layer's code on failure.
int openoldws(const char* name, const zfileiofns_tag* callbacks);
// Ends the walk and closes the file.
void closeoldws();

// Every section and item into the document's section tree (replacing it on
// success); every defined variable into the document.
void readoldworkspace(zdoc_tag* doc);
void readoldvariables(zdoc_tag* doc);
// The whole restore of an old-format file into a document: 1 read, 0 failed
// (the document is left alone then).
int restoreoldformatfile(zdoc_tag* doc, const char* name, const zfileiofns_tag* callbacks);

// The depth-first walk of the sections: the next record, and the item of the
// current one (a section end marker when a section is left).
void nextoldrecord();
void readolditem(zitem** result);

// Variables: positioned on the first or next defined one (false at the
// end); the current one's name, real value and text.
bool nextoldvariable(bool restart);
inline bool firstoldvariable() { return nextoldvariable(true); }
void oldvariablename(char* text, int* length);
float oldvariablereal();
// At most capacity characters; "UIVUND" when no variable is current.
void oldvariabletext(char* text, int* length, int capacity);
// nextoldvariable, then the current name scanned as a variable name; false
// at the end (or with the scanner's code).
bool nextoldvariableparsed(bool restart, zvarpath* result);

// The characters of a text held in the text chain from its first chunk.
void readoldtext(int length, int16_t first, char* out, int capacity, int* got);

// The reader's free lists (the core's end).
void freeoldreadpools();
