// Dictionaries and translation lists: the phrases that command files show
// (texts with a letter and only printable ASCII) are collected per
// execution level, looked up by their exact wording and the name of the
// command file they come from, and replaced by their translation in the
// current language.
//
// A dictionary file holds one entry per phrase: a header line
// "--- (<file name>,<number>)", the phrase line and up to seven translation
// lines. A line is taken without its trailing blanks; a final "<" stands
// for a text that ends in a blank. Files named "*.TXT" hold their texts in
// the ANSI code page (mapped on reading and writing). A multiple
// translation list is a file of phrases, one a line.
//
// Phrases are found through 10,000 hash buckets of the dictionary; the
// DICtionary verb sets the file names and the flags of gdictionary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

constexpr int kDictLanguages = 7;
constexpr int kDictBuckets = 10000;
constexpr int kDictHistory = 5;
constexpr int kDictLevels = 40;
constexpr int kDictNameSize = 260;

struct zphrase {
  std::string filename;       // base name of the command file (a used entry: the full name)
  std::string base;           // the base name of filename
  int16_t number;             // 1..32,767 (0 for a phrase of a list)
  int16_t uses;               // how often the entry was found
  uint8_t otherlist;          // of the multiple translation list, or made by a lookup
  uint8_t shared;
  std::string phrase;
  std::string translations[kDictLanguages];
  uint8_t has[kDictLanguages];  // translation i is present
  int16_t hash;               // 1..10,000
  zphrase* next;              // in the dictionary's (or a level's) list
  zphrase* nextinbucket;
  zphrase* nextsame;          // the dictionary's next entry of the same phrase
};

struct zdictionary {
  std::string filename;
  int16_t languages;          // 1 until the first entry tells
  zphrase* first;
  zphrase* last;
  zphrase* buckets[kDictBuckets + 1];  // 1..10,000
  zphrase* bucketlast[kDictBuckets + 1];
  // The first entry of each phrase: phrases that crowd into few buckets are
  // still found at once.
  std::unordered_map<std::string_view, zphrase*> heads;  // keys are the entries' own phrases
};

struct zdictstate {
  std::string mainfile;       // empty: no dictionary
  uint8_t translate;          // texts are translated
  uint8_t verbose;            // reading writes its progress
  std::string languagefiles[kDictLanguages];  // an empty name ends the list
  std::string listfile;       // the multiple translation list
  std::string newfile;        // where new phrases are appended
  std::string unusedfile;     // second output: entries never found
  std::string otherfile;      // third output: entries of the list or made by lookups
  int16_t language;           // 1..7
  uint8_t writeusedonly;
  zdictionary* main;
  zdictionary* list;
  zphrase* newphrases;
  zphrase* newphraseslast;     // where the next new phrase is linked
  zphrase* levels[kDictLevels + 1];   // phrases met at each execution level
  zphrase* history[kDictHistory];     // lists of the last levels left
};

extern zdictstate gdictionary;

// The hash of a phrase: (5 c1 + 11 c2 + 17 c3 + ...) mod 10,000 + 1 over its
// bytes taken unsigned; 1 for the empty phrase.
int phrasehash(const char* text, int length);
// Reads the dictionaries by the file names (add: the main file is merged
// into the dictionary already loaded). A main file that cannot be read is
// no failure when no language files are named.
void readdictionaries(int add);
// Reads one file into dict (list mode: one phrase a line; merge mode:
// entries the main dictionary holds for the same file are passed over).
// "UIFLNG" / "UIDVAL" for a bad header and the channel's codes stop it.
void readdictfile(int listmode, int mergemode, zdictionary* dict);
// Merges a dictionary of other languages into the main one; other is
// consumed and freed.
void mergedictionary(zdictionary* other);
// Writes the main dictionary back (and the further outputs when named).
void writedictionaries();
// Looks a phrase of the command file levelfile up (search: in the main
// dictionary; record: a phrase not found is remembered as new). When found,
// *phrase / *length become the translation in the current language (phrase
// holds the text; at most capacity bytes) and *found the entry.
bool lookupphrase(int search, int record, const char* levelfile, int number, zphrase** found,
                  std::string* phrase);
// Records the phrase in the level's list unless it is there; its hash, and
// in *out (when given) the level's node of the phrase.
int registerphrase(int level, const char* levelfile, const char* phrase, int length, zphrase** out = nullptr);
// The last text of the parsed command, a phrase, is registered for the
// current level and, while translating, replaced by its translation.
void translatetextvalue();
// A phrase written into compiled code: while translation is on, the
// translation in the current language of a phrase the dictionary holds for
// the current command file. False (out unchanged) otherwise.
bool translatecompiledphrase(const char* text, int length, std::string* out);
// Lists the phrases of the highest level at or below level that has any.
void listphrases(int level, const char* name, int namelength);
// A level ends: its phrases go into the history of the last five lists.
void droplevelphrases(int level);
zdictionary* newdictionary(const std::string& filename);
void freedictionary(zdictionary** dict);
// Start-up and end: everything emptied, language 1.
void resetdictionaries();
void freedictionaries();
