// The line-type legend of the current document: the rule types its rules
// use, plain entries (a type code and a pointage) first, then named special
// rules, with their total lengths and costs. Built once per document and
// mode and kept in the work record.
#pragma once

#include <cstdint>

struct zdoc_tag;

constexpr int kLegendNamed = 40;
constexpr int kLegendPlain = 140;
constexpr int kLegendNameSize = 132;

struct zlegendnamed {
  char name[kLegendNameSize];
  zdoc_tag* source;        // the document whose TYPES records define the rule
  int16_t code;
};

struct zlegendplain {
  int16_t code;
  int16_t pointage;
};

struct zlegendtable {
  zdoc_tag* doc;
  int32_t mode;            // 1 special rules under their generic type, 2 by name
  zlegendnamed named[kLegendNamed];
  zlegendplain plain[kLegendPlain];
  int32_t plaincount;
  int32_t namedcount;
};

// The legend of the current document in the mode (1 or 2), built when none
// is kept for that document and mode; none without a current document. A
// design with more distinct types or names than the table holds leaves
// "ULGFUL" and the entries that fit.
zlegendtable* buildlegend(int mode);
void freelegend();

// Entry index (1-based): its code, whether its pointage matters (mode 2, a
// code used with several pointages), its name (kLegendNameSize bytes; empty
// for a plain entry), the defining document, pointage, rule cost and rule
// height (named entries). 1 for an existing entry, else 0.
int legendentry(int index, int mode, int* code, int* matters, char* name, zdoc_tag** source,
                int* pointage, float* cost, float* height);
// The total length of the entry's rules in the current document's units
// (how 1), or that length times the entry's rule cost (how 2; "UIDVAL" for a
// plain entry). False when there is no such entry.
bool legendlength(int how, int index, int mode, float* result);
// The entry's display name into text (kLegendNameSize + 16 bytes);
// "UIDVAL" and false for a missing entry.
bool legendname(int index, int mode, char* text);

