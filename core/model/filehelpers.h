// Small file and folder services: files and folders found through the
// search list, the server and client library folders, a file next to a
// document, the current folder, a file's time as text and new temporary
// file names. Existence is always the command layer's test (testfileexists),
// which also takes internet addresses and device names.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct stat;

constexpr int kHelperPathSize = 261;   // 260 characters and a terminator

// The first entry of the kind (other than ".\") whose folder holds the
// file; path gets the last path tried (empty when none was).
bool ifileexists_in_searchpath_impl(const char* name, int32_t kind, char* path);
// The library search: the first entry of the kind, the current folder too,
// whose folder holds the file; path gets the last path tried (empty when
// the list holds no entry of the kind).
bool findlibfile(const char* name, int32_t kind, char* path);
// The first entry of any kind whose folder holds name (a file or folder);
// path gets it, or the name itself when none does.
bool idirectoryexists_impl(const char* name, char* path);
// An entry whose last folder name is name (any letter case); path gets the
// entry's path without its trailing separator, or the name when none is.
bool findsubdirinsearchlist(const char* name, char* path);
bool igetserverlibdir_impl(char* path);
bool igetclientlibdir_impl(char* path);
// The file next to the document (or the reference path) when the name has
// a folder, then in the plain-file folders of the list; path gets the last
// path tried.
bool findinsearchpath(const zdoc_tag* doc, const char* name, const char* referencepath, char* path);
// The path up to and including its last "/", ":" or "\" (empty when none).
void directorypart(const char* path, char* out);

// The current folder the Windows way and its length.
void currentfoldertext(char* text, int* length);
// Makes the first length characters the current folder; code gets "UFAVOL"
// when that fails (or the text is 260 characters or longer), else blanks.
void changefolder(const char* text, int length, char* code);

// The file's modification time: mode above 0 the seconds as a number, else
// 14 characters "ddddd:hh:mm:ss" (days since 1 January 1970 right-aligned).
void formatfiletime(int mode, char* text, const struct stat& status);
// A new temporary file name with the extension: the file is created under
// that name exclusively, so the name never belonged to a file before. False
// when no name could be made.
bool maketempfilename(const char* extension, char* text);
