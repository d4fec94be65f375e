// Type tables and command text of designs from older forms: font rule types
// renumbered in order of first use, an older parametric standard's prompted
// texts folded into its log as calculated texts and its fit-design commands
// turned into file windows; and two lookups of the rule type table.
#pragma once

#include <cstdint>

struct zdoc_tag;

constexpr int kFontMapSize = 272;

// The font codes met while renumbering and the code each was given; it
// lives with a resize's scan record or with the caller, and entries stay
// until the caller empties it, so that repeated replays keep their numbers.
struct zfontmap {
  int32_t* count;
  int32_t* before;   // kFontMapSize entries
  int32_t* after;
};

// Renumbers the font rule types (41..79) of every text and dimension of the
// document from 41 in order of first use, identical fonts merged, and
// rebuilds the "TYPES.F<n>." records. With check, the colour records go too
// unless a special section holds a group.
void renumberfonttypes(zdoc_tag* doc, zfontmap table, bool check);
int mapfonttype(zdoc_tag* doc, int code, zfontmap table);
// With an empty table of its own.
void renumberdocfonts(zdoc_tag* doc, bool check = false);

// Folds the prompted-text menu of an older standard into its log; 1 when
// the log was converted.
int convertstandardlog(zdoc_tag* doc);
// Distinct prompted variable names of the log's text commands (at most
// 1,000); names receives them when given.
int collectpromptednames(zdoc_tag* doc, char (*names)[8] = nullptr);
// An old fit-design command: fills the four parts (each up to 4,095
// characters) and returns 1 when it is one.
int convertfitdesign(const char* line, char* window, char* offsetfirst, char* offsetrest,
                     char* itemref);

// Rule type code of the first rule type of that name, or -1.
int ifindlinetypebyname_impl(zdoc_tag* doc, const char* name);
// The plain rule type an output of that level uses in place of a special or
// tooling rule type, or -1 when it has none there; *offset receives the
// offset to draw it at (0 unless the table says otherwise).
int outputruletype(zdoc_tag* doc, int level, int code, float* offset);
