// Installation settings by name, and the library search list.
//
// A setting is looked up in order: the overrides given on the console's
// command line (-D NAME=VALUE), the product key, the family key (both in the
// settings store standing in for HKEY_LOCAL_MACHINE), then the process
// environment. Every lookup returns the same shared buffer, so a value must be
// copied before the next lookup.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/searchlist.h"  // zsearchentry

constexpr int kSettingBufferSize = 8192;
constexpr const char* kFamilyKey = "Software\\Plenor";
constexpr const char* kProductKeyPath = "Software\\Plenor\\Quorbyx";
constexpr const char* kDefaultLibrarySearch = "\\KM\\USER_LIBI;\\KM\\LIBKM;\\KM\\LIBI";

// The product key below the machine root; empty until start-up sets it, so a
// lookup before then skips it.
void setproductkey(const char* keypath);
const char* getproductkey();

// Overrides beat every other source; an empty value is stored and hides the
// setting like a missing one would not (it reads back as empty).
void setsettingoverride(const char* name, const char* value);
// Parses one "NAME=VALUE" text; false when there is no "=" or no name.
bool addsettingoverride(const char* assignment);
void clearsettingoverrides();

// The value of a named setting, or an empty text. Never null; valid until the
// next call.
const char* getenvsetting(const char* name);

// Reads one value of the machine-wide store into buffer (at most size - 1
// characters, always terminated); true when the value read is not empty.
// machine must be null (only the local store exists).
bool readregvalue(const char* valuename, const char* machine, char* buffer, int size,
                  const char* keypath);

// Folder texts of the library search path (INTSEARCH or the default), split
// at every ";" (empty elements kept), each cut to 259 characters.
std::vector<std::string> initsearchpath();

// The installation's start-up command files (the layout macros among them)
// lie in the "start" folder of its data folder: with no INTSEARCH of its own
// a program searches there first and then the default library folders. An
// INTSEARCH given (a -D setting, the settings store, the environment) stays.
void defaultinstallsearch(const std::string& datafolder);

// Makes a new list of ".\" and the library folders, each with the kinds 1, 0
// and 2, and makes it current. The previous list is not released.
void buildsearchlist();

// The current search list (null when empty) and its replacement; the old list
// is not released (its owner does that).
zsearchentry* getsearchlist();
zsearchentry* setsearchlist(zsearchentry* list);

// Allocated with new, uninitialised apart from zero fill; free with delete.
zsearchentry* newsearchentryrecord();
// Releases a list built by buildsearchlist (entries of kinds 0 to 2 only).
void freesearchentries(zsearchentry* list);

// Finds a file in ".", the INTSEARCH folders and PATH. 0 when found (name,
// a 260-character buffer, becomes the full path; st filled when not null) or
// when the name needs no search (empty or starting with "\"); -1 otherwise.
int findfileonpath(char* name, struct stat* st);
