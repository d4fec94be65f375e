// The library search list: the folders and library files through which the
// core finds its standard files, and the sorted directory of named entries
// inside a library file.
#pragma once

#include <cstdint>

// One entry of the library search list.
struct zsearchentry {
  char path[260];        // folder ending in "\", or a library file's full path
  char filepart[260];    // second text given when the entry was added
  int32_t kind;          // 0 T plain files, 1 I compiled code and libraries, 2 W skipped, 3 L library
  int16_t filecode;      // kind 3: the library's file code; else 0
  zsearchentry* next;
};

enum : int32_t { kSearchText = 0, kSearchIcode = 1, kSearchSkip = 2, kSearchLibrary = 3 };

// One block of a library's in-memory directory.
constexpr int kLibDirKeys = 31;
struct zlibkey {
  int32_t w[4];          // base-40 words of characters 1-5, 6-10, 11-15, 16-19
};
struct zlibdirblock {
  zlibkey keys[kLibDirKeys];
  int32_t positions[kLibDirKeys];
  int16_t count;
  zlibdirblock* next;
};

// ---- front-end operations on the current list
bool ifindinsearchlist_impl(const char* path, int32_t kind);
int iaddsearch_impl(const char* path, const char* filepart, int32_t kind, bool infront);
int iremovesearch_impl(const char* path, int32_t kind);
void icopysearch_impl(const zsearchentry* list, zsearchentry** out);
void iclearsearch_impl(zsearchentry** list);

// ---- list operations
// Adds a new entry to *list; nothing is added when a message code is pending
// at the end (the code tells why).
void addsearchentry(const char* path, const char* filepart, int32_t kind, zsearchentry** list,
                    bool infront);
void removesearchentry(const char* path, int32_t kind, zsearchentry** list);
// Splits a library path (520-byte buffer: folder in the first 260, name in
// the second 260); true when there was no folder part while a list exists.
bool splitlibrarypath(char* buffer);
// The list as text from index start of buffer ("P,IL;=,T"); *end its end.
void searchlisttext(int start, char* buffer, int* end);

// ---- opening files through the list
// name holds 260 bytes; a library found by name writes its first entry's
// name back. *filecode 0 on failure ("UFANEX" with the name noted). runs:
// the caller runs what it opens, and a text command file may come back as
// a text file code where a compiled-code folder found it.
void openinsearchlist(uint8_t preferred, char* name, uint8_t* filecode, int32_t* position, bool runs = false);
void openlibraryentry(const char* entryname, uint8_t* filecode, int32_t* position);

// ---- library directories
void findinlibrary(uint8_t library, const char* name, int32_t* position);
void loadlibrarydirectory(uint8_t library);
void readfirstlibraryentry(uint8_t library, char* name, int32_t* position);
void sortlibrarydirectory(zlibdirblock* dir);
void packfilename(const char* name, zlibkey* key);
int32_t packnamechars(int first, int last, const char* text);
// The directory loaded for a file code (null when none), and its release.
zlibdirblock* librarydirectory(uint8_t library);
void freelibrarydirectory(uint8_t library);
