// The colour table of a document: entries "TYPES.C%d." (n from 1, read in
// order until the first whose "CYAN" is missing), referred to by items and
// section headers as colour 1000 + n. Finding or adding a colour by its CMYK
// values folds near colours together.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zitem;
struct zitemtree;

constexpr int kColourNameSize = 20;   // 19 characters and a terminator
constexpr int kNoColour = 1000;

struct zcolourentry {
  char name[kColourNameSize];
  float cyan, magenta, yellow, black;
  zcolourentry* next;
};

// The section headers and items a merge renumbers, taken from a section tree
// or a flat item list.
struct zarrivals {
  std::vector<int16_t*> sectioncodes;   // class codes of section and include headers
  std::vector<zitem*> items;            // every other item
};
void collectarrivals(zitemtree* tree, zarrivals* out);
void collectarrivals(zitem* list, zarrivals* out);

// True when "TYPES.C%d.CYAN" exists; the four values (and with withname the
// name, at most 19 characters) of entry n.
bool readcolourentry(zdoc_tag* doc, bool withname, int n, float* c, float* m, float* y, float* k,
                     char* name);
// Appends the document's entries; returns start + the number read.
int readcolourentries(zdoc_tag* doc, int start, std::vector<zcolourentry>* entries);
// Writes entry n (1-based): the four values and the name (an empty name, or
// one beginning with a blank, deletes "NAME$").
void writecolourentry(zdoc_tag* doc, int n, const zcolourentry* entry);
// The document's entries as a pooled list.
void loadcolourlist(zdoc_tag* doc, zcolourentry** list);
void freecolourlist(zcolourentry** list);
void freecolourpool();
// Folds the new entries [start, end) of the table into those before them:
// map[i] is the index the entry start + i ends at (-1 for an entry no
// header of the arrivals uses when arrivals are given). The new entries kept
// are written from "TYPES.C%d" with start + 1.
void mergecolourentries(zdoc_tag* doc, std::vector<zcolourentry>* entries, int start, const zarrivals* arrivals,
                        std::vector<int16_t>* map);
// The colour entry number (1-based) of the CMYK values, added when new; 0
// while a message code is pending.
int igetcmykcolor_impl(zdoc_tag* doc, float c, float m, float y, float k);
// The colour number of the "CMYK" / "FCMYK" keyword of the parsed command
// (1000 for the name "-").
int addcurrentcolor(zdoc_tag* doc);
int addfillcolor();
