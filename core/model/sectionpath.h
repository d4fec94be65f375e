// Section path texts and their resolution into environments; items and
// sections by number; section names; section class queries.
//
// A path is a counted text: empty = the starting section; ":" first =
// absolute from the document's root; "^" climbs one section; names are
// separated by ":" and each selects a direct sub-section (or include).
#pragma once

#include <cstddef>
#include <cstdint>

struct zdoc_tag;
struct zitemtree;
struct zitem;
struct zenviron;
struct zsearch;

// ---- resolution
void lookupsection(int length, const char* text, const zenviron* from, zenviron* result, char* code);
void findsectionbyname(const char* text, int length, const zenviron* from, zenviron* result);
void findsectionincurrent(const char* text, int length, zenviron* result);
void resolvesectionname(const char* text, int length, const zenviron* from, zenviron* result);
zitemtree* findsubsection(zitemtree* node, const char* text);
zitemtree* findsection(zdoc_tag* doc, zitemtree* node, const char* text);
int igetsecenv_impl(zdoc_tag* doc, const char* text, zenviron* result);
int iemptysec_impl(zdoc_tag* doc, const char* text);
bool treenodeempty(const zitemtree* node);
int igetsecitemnum_impl(const char* text);
// One path step: the sub-section of that 10-character name below the
// environment's node (the environment enters an include it names). True
// when found; "USNNOT" in code for an include whose document has no tree.
bool findchildsection(zitemtree* start, const char* name, zenviron* env, char* code);
zdoc_tag* finddocofnode(zdoc_tag* doc, zitemtree* node);

// ---- items by number
void finditemnode(zitemtree* subtree, zitemtree* section, int number, zitemtree** result);
void finditembynum(zitemtree* section, int number, zitemtree** result);
// Item reference texts ("(" path "," number / 100 ")") fit in this many bytes.
constexpr int kRefTextSize = 4096;
void copysectionitem(const zenviron* env, int number, zitem** result);
void copyitembypath(const char* text, int length, int number, zitem** result, zenviron* env);
int itemfromreftext(zdoc_tag* doc, void* view, const char* text, zenviron* env, zitem** result);
int parseitemreftext(const char* text, char* path, int* number);
// text: kRefTextSize bytes.
void itemreftext(const zsearch* state, char* text);
// Sets the search's node stack to the referenced item of a section already on
// the stack (its walk then goes on after that item); 1 when done.
int positionsearchatref(zdoc_tag* doc, const char* text, zsearch* state);

// ---- placing items
// Adds the item at number *number to the environment's section and moves the
// number on by *step, narrowing the step before the next used number; with
// no room left the number becomes 0, the step 1, and "WILNUM" is reported.
void addnumbereditem(const zenviron* env, zitem* item, int* number, int* step);
// Adds the item at the current view's current number to its working
// section, shows it and advances the number. Without a view the item is
// freed and "UWSCUR" reported.
void addworkitem(zitem* item);

// ---- removal
void unlinkitembynum(zitemtree* section, int number, zitemtree** result);
void deleteitembynum(zitemtree* section, int number);
void deletesectionbypath(const char* text, int length);
int deletedocsection(zdoc_tag* doc, const char* text);
// Words "path:pattern" separated by blanks or control characters: the direct
// sub-sections of each path (from the working section) whose names match the
// pattern ("=" matches any run, case ignored) are deleted; a word whose path
// does not resolve is skipped.
void deletesectionsmatching(const char* text, int length);

// ---- names
void uniquesectionname(int mode, const zenviron* env, char* name);
// The name of a section generated for an item: the prefix and the item
// number, a multiple of 100 written divided by 100 and a number below 300
// with a leading "0".
void generatedsecname(int number, const char* prefix, char* text, size_t size);
void setgeneratedsecname(zitemtree* parent, zitemtree* node, int number, const char* prefix,
                         int16_t classcode);
// Wraps the list as a nested section named letter and number: a section
// reference item first, an end marker last.
void prependsectionitem(char letter, int number, int itemnumber, zitem** list);

// ---- class queries
zitemtree* outermostgroup(zitemtree* node, zitemtree** result, int* classcode);
bool isfixedgroup(const zitemtree* node);
// The enclosing appearance or group header (codes 900 to 1999) chosen by a
// level (3 fill groups, 4 stroke groups, other levels the first found).
zitemtree* groupatlevel(zitemtree* node, int level, int* classcode, int* flag);
// Copies of all items of the environment's section, each given the
// group's selection number.
void groupitems(const zenviron* env, int number, zitem** chain);
int groupcodesofenviron(const zenviron* env, int* flaga, int* flagb, int* first, int* second,
                        float* width);
// The next section below root after the given one (none: from the start) in
// number order that holds items but no sections, or whose sections hold none
// such; includes are skipped. None at the end.
zitemtree* nextsection(zitemtree* root, zitemtree* after);
