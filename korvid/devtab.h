// The device table: the text file "devtab" on the library search path that
// turns device names used in channel names into files, ports and printers,
// on this machine or on another one served by the device server.
//
// The table is written in the definition-file format of the command layer: a
// header between a line beginning with "bdef" and one beginning with "edef"
// gives each field name a column number, and every later line is an entry
// whose n-th word is the value of the field in column n. Comment lines (first
// non-blank character "#") and empty lines may stand anywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int kDefLineMax = 127;       // characters of a definition line
constexpr int kDefFieldMax = 15;       // fields of one header
constexpr int kDefFieldNameMax = 15;   // characters of a field name
constexpr int kDevNameSlot = 80;       // slot of a listed device name

struct zdeffield {
  char name[kDefFieldNameMax + 1];  // empty: end of the table
  int32_t column;                   // counted from 1
};

// One entry line, terminated, at most 127 characters.
struct zdefline {
  char text[kDefLineMax + 1];
};

// A table read from one definition file.
struct zdeftable {
  zdeffield fields[kDefFieldMax + 1];
  std::vector<zdefline> lines;
};

// ---- the definition-file readers
// The next line that is neither empty nor a comment into buffer (128 bytes),
// without its line end and with its leading blanks. A line longer than 127
// characters keeps its first 127; the rest of it is skipped, never read as
// another line. Returns the characters consumed (skipped lines included), or
// -1 at the end of the file.
int readdefline(FILE* file, char* buffer);
// Reads the header into fields (kDefFieldMax + 1 entries, ended by an empty
// name). Returns the characters consumed, or -1 when "bdef" or "edef" is
// missing.
int readdefheader(FILE* file, zdeffield* fields);
// The column of a field; a field the header does not define reads as the
// first word of a line (1).
int fieldcolumn(const char* name, const zdeffield* fields);
// Moves *cursor to the n-th word (from 1; words are separated by blanks or
// tabs) and returns its length; 0 (cursor at the end) when there is no such
// word.
int wordat(const char** cursor, int n);
// Stores every line after the header; returns how many.
int readdeflines(FILE* file, std::vector<zdefline>* lines);
// Every from character of text becomes to.
void replacetext(char from, char to, char* text);
// Header and entries of a whole file; false (and no entries) without a
// complete header.
bool readdeftable(FILE* file, zdeftable* table);
// The word of field name in an entry line (at most size - 1 characters).
void deffieldword(const zdeftable& table, const zdefline& line, const char* name, char* out, int size);

// ---- device lookup
// The device kind an entry gives a device name (matching the entry's "dname"
// over its whole length) and what the entry says: file (260 bytes), host and
// params (132 bytes each). 0 when no entry applies, or when the first entry
// that applies is direct only on another computer or has an unknown data
// link; then the outputs are empty.
int32_t matchdevtable(const zdeftable& table, const char* device, char* file, char* host, char* params);

// This computer's name (the host name); setmachinename replaces it for
// tests (null goes back to the system's).
const char* machinename();
void setmachinename(const char* name);

// Forgets the remembered device table file and its copy (tests).
void resetdevtab();

// ---- entry listing for the front end (each call reads the file again)
int iGetNumDriverDevices_impl();
// The "dname" of the entry at a 0-based index into name (80 bytes); empty
// for an index outside the table.
void iGetDriverDevice_impl(int index, char* name);
// Entry names into 80-byte slots; the number filled. With a prefix an entry
// is listed when its name begins with the prefix and is longer, cut after
// the one character that follows the prefix.
int iGetDriverDevices_impl(const char* prefix, char* names);
