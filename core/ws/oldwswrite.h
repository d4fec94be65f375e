// Writing documents as old-format workspaces.
//
// The format has a fixed size in pages chosen when the file is made; a
// design that does not fit is written again at the next size (240, 500, 800,
// 1,200 pages) and beyond that in the native format. Images, file windows,
// record variables and names of five or more characters have no place in the
// format and are left out quietly. What it cannot encode (reals of 1e10 and
// more, bridges other than counts and end bridges, texts too long, curves
// that cannot be expanded) is left out too and counted: the save then ends
// with the warning "WOLDOM" and a console line that tells what was left out.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zfileiofns_tag;
struct zsize_tag;

// What the last save left out.
struct zoldleftout {
  int images;
  int filewindows;
  int beziers;       // Bezier curves that could not be turned into arcs and lines
  int bigreals;      // items and variables holding reals of 1e10 or more
  int recordvars;
  int longnames;     // variables named with five or more characters
  int bridges;       // lines whose bridges were not a count or end bridges
  int longtexts;     // texts of more than 32,767 characters
};

// A new workspace of size pages on the writer's file with its root section,
// variable chain and text chain.
void beginoldws(int size, const zsize_tag& rootextent);
// Writes one item into the current section; a sub-section opens a section
// that the next section end marker closes.
void writeolditem(zdoc_tag* doc, zitem* item);
// Variables by their packed name words.
void writeoldrealvar(int16_t word1, int16_t word2, float value);
void writeoldtextvar(int16_t word1, int16_t word2, const char* text, int length);
// A text in the text chain; the number of its first chunk (0 for no text).
int16_t writeoldtext(const char* text, int length);

// The whole save: the document under its own file name (through a
// temporary file beside it that replaces the target only when complete) or
// through the callbacks, starting at size pages.
void saveoldworkspace(zdoc_tag* doc, int size, const zfileiofns_tag* callbacks);
const zoldleftout& oldleftout();

void freeoldwriter();
