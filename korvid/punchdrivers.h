// Punch driver libraries: outside shared libraries, one per output format of
// sample and cutting tables, found in the folders of the setting DRIVERPATH,
// bound by 21 exported names and accepted when their identification entry
// answers 10.
//
// Native code from outside runs in the process once a library loads, so a
// library is only taken from an absolute DRIVERPATH folder (never the current
// folder, an empty entry or a web address), by its format's code name, and
// only when it is a regular file that neither its group nor others may write,
// owned by root or by the user. Every name is bound before anything is called.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kPunchFormats = 30;
constexpr int kPunchEntryPoints = 21;
constexpr int kPunchIdSize = 100;

using zpunchentry = void (*)();

struct zpunchentrytable {
  zpunchentry entries[kPunchEntryPoints];
};

struct zpunchformat {
  char format[8];       // 3 to 5 capitals or digits and one lower-case letter; empty: unused row
  char library[16];     // "punch" and a lower-case code
  zpunchentrytable* table;  // once loaded
};

// The exported names, in binding order.
extern const char* const kPunchEntryNames[kPunchEntryPoints];

// 1 when the name abbreviates a punch format whose library loads and
// identifies itself, else 0.
int icheckpunchdriver_impl(const char* format);
// The driver's identification text without trailing blanks, in one static
// buffer that the next call overwrites; null without format or library.
const char* igetpunchid_impl(const char* format);

// The table row a name abbreviates (at least three characters equal, then
// the end or one digit 1-9 naming the unit), or null; unit 1 by default.
zpunchformat* findpunchformat(const char* name, int* unit);
// The entry table of a row, loading its library the first time.
zpunchentrytable* loadpunchdriver(zpunchformat* row);
// Loads library (base name) from the first DRIVERPATH folder that holds an
// acceptable one; 1 when one was loaded and accepted.
int loaddriverlibs(const char* library, const char* const* names, zpunchentrytable* table);

// Device and driver names: at least three characters of the entry equal,
// then the end of the name, or one digit 1-9 and the end (the unit).
bool matchdevicename(const char* entry, const char* name, int* unit);

// Test rows: sets row index of the table (format and library; empty texts
// clear it, forgetting a loaded table).
void setpunchformatrow(int index, const char* format, const char* library);
// Puts the fixed rows back, forgetting loaded tables.
void resetpunchformats();
// Row index of the table (null beyond it).
const zpunchformat* punchformatrow(int index);

// The system paths of the DRIVERPATH folders that may hold drivers, in order
// (relative folders, web addresses and overlong names left out).
std::vector<std::string> usabledriverfolders();
