// Rule type definitions as texts: the front end reads a TYPES entry into
// texts of blank-separated number words, and defines or redefines an entry
// from such texts. Entries made here get the code 40 + their entry number.
#pragma once

#include <string>

struct zdoc_tag;
struct zview_tag;
struct zselitemref;

// The texts of one definition.
struct zruletexts {
  std::string name;
  std::string help;
  int kind = 0;           // >= 0 plain rule of that generic type; < 0 a special group
  std::string texta;
  std::string textb;
  std::string common;
  std::string label;
  std::string wname;
};

// A value word: a signed real, or a fraction n/d or mixed number w+n/d,
// w-n/d. Empty: "UIDMIS"; a character above 127 or a denominator not above
// 1e-5: "UIDINV"; the value is then 0.
float parsevalueword(const std::string& word);
// Word n (1-based) of a text of blank-separated words (empty when missing).
std::string valueword(const std::string& text, int n);

// Fills the texts of entry `entry` (or of the entry named out->name when
// that is not empty and found). True only when found by its name.
bool igetruledata_impl(zdoc_tag* doc, zview_tag* view, int entry, zruletexts* out);
// Defines the entry: lookup below 0 replaces the entry of the same name,
// otherwise the entry whose TCODE rounded equals lookup; else a new entry.
// Returns the code (40 + entry number), 0 when TYPES cannot be reached.
int idefnewltype_impl(zdoc_tag* doc, const zruletexts& def, int lookup);
bool ifindtcode_impl(zdoc_tag* doc, const char* name, int* code);
void ifindltypename_impl(zdoc_tag* doc, zview_tag* view, int code, std::string* name);
// The code a definition will get.
int igettcodetobe_impl(zdoc_tag* doc, const zselitemref* selection, bool fresh, int entry, const zruletexts& def);
// The first entry 1..NTYPE whose NAME$ equals name (code < 0) or whose
// TCODE rounded equals code; false when none.
bool findtypeentry(zdoc_tag* doc, const char* name, int* entry, int code);
// The first code 41..79 no item uses and no protected name holds; 80 when
// none is free.
int firstfreespecialcode(zdoc_tag* doc);
// The front end's protected rule type names ("\\"-separated pairs).
void isetprotectedtypenames_impl(zdoc_tag* doc, const char* names);
