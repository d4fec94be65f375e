// Small run-time services of the command engine: variable-length bit sets,
// pooled node lists, form item pools, the start values of the prompt (form)
// area, multibyte character helpers and the font list of vector outputs.
#pragma once

#include <cstdint>

#include "core/lang/formrecords.h"

struct zlongstring;
struct zitem;
struct zdoc_tag;
struct zenviron;

// --- Bit sets. set[0] is n, the number of words in use; member k (k >= 0)
// is bit k % 32 of set[k / 32 + 1]. The storage is the caller's: a member
// beyond it must be refused by the caller (setwordsfor tells how many words
// a member needs).
constexpr int setwordsfor(int k) { return k / 32 + 1; }
// Whether k is a member; asked for every keyword a verb may take.
inline int inset(int k, const uint32_t* set) {
  if (k < 0) return 0;
  const auto w = static_cast<uint32_t>(k / 32);
  if (w >= set[0]) return 0;
  return static_cast<int>((set[w + 1] >> (k % 32)) & 1u);
}
uint32_t* addtoset(uint32_t* set, int k);
uint32_t* addrangetoset(uint32_t* set, int low, int high);
void removefromset(uint32_t* set, int k);
void setunion(uint32_t* out, const uint32_t* a, const uint32_t* b);
void setdiff(uint32_t* out, const uint32_t* a, const uint32_t* b);
int setequal(const uint32_t* a, const uint32_t* b);
void setfromword(uint32_t* set, uint32_t w);

// --- Pooled node lists. A node begins with its next link; released nodes go
// back to a process-wide free list and are reused before new memory.
struct zlistnode {
  zlistnode* next;
  int32_t kind;          // 0 empty, 1 geometry words, 2 name, 3 choice
  int32_t value;
  char name[10];         // kind 2, blank padded
  uint32_t words[14];    // kind 1: twelve words; copied nodes: 4 + 8 + 2
  int32_t count;
};

struct zlistholder {
  zlistnode* first;
  zlistnode* last;       // optional: null means "walk from first"
};

// A record that copynodelist copies: four leading words, a geometry record
// of eight words and two further words.
struct znodesource {
  znodesource* next;
  uint32_t words[4];
  const uint32_t* geometry;  // eight words
  uint32_t extra[2];
};

zlistnode* newlistnode();  // cleared node from the pool
void releasenodes(zlistholder* holder);
zlistnode* copynodelist(const znodesource* first);
zlistnode* appendtolist(zlistholder* holder, zlistnode* node);
zlistnode* appendnewnode(zlistholder* holder, zlistnode* node);
void appendnamenode(zlistholder* holder, const char* name);
// Returns the previous last node; *added receives the new node.
zlistnode* appendemptynode(zlistholder* holder, zlistnode** added);
void appendgeomnode(zlistholder* holder, const uint32_t words[12]);
// Nodes waiting in the free list (tests and diagnostics).
int freenodecount();

// The work record's entry list (choice lists of forms and prompts).
extern zlistholder worklist;
void releaseworklist();
void releasechoicenodes();

// --- Form records of the prompt area: core/lang/formrecords.h.

// --- Character helpers (code page aware: double-byte characters untouched).
int toupperchar(int c);
int wordlength(const char* text);
void uppercopy(char* dest, const char* source, int length);
// 2 when the byte two places before pos starts a double-byte character.
int charsize(const char* pos);
// The byte mapped to the font encoding with accents folded away.
int plainletter(int c);
// The accent fold alone, on a byte of the font encoding (HP Roman-8).
int plainroman8(int c);

// --- Output font lists (vector outputs).
struct zfontentry {
  zfontentry* next;
  int16_t kind;          // 3
  int16_t fontnumber;    // output number, from 41
  zlongstring* name;
};
// The fonts the texts and dimensions of the sections use (and, with
// withtextfont, the current text font), as a list numbered from 41 in list
// order; Courier stands first for any font the document lacks. In mode 1 a
// font is listed only when its name is in the file named by the command's
// font-list keyword. The list is the caller's (freefontlist). With numbers
// (kOutputFontSlots entries) each document font number gets its output
// number there: 0 for a font not listed, -1 for one left out.
constexpr int kOutputFontSlots = 80;
void collectfonts(zdoc_tag* doc, const zenviron* sections, int count, int mode, bool withtextfont,
                  zfontentry** out, int16_t* numbers = nullptr);
void freefontlist(zfontentry** list);
