// Variable records of a workspace design: reals, texts (split into pieces of
// 255 characters under one key) and record heads followed by their members,
// depth first, in the variables area of the design.
#pragma once

#include <cstdint>
#include <functional>

struct zdoc_tag;
struct zwsstate;
struct zwsdirectory;
struct zvarrecord;

constexpr int kWsVarTextMax = 4095;

// Kind of a variable key: 0 real, 1 text, 2 record (absolute value modulo 39).
int wsvarkeykind(int32_t key);

void writewstextvar(zwsstate* st, int32_t key, const char* text, int length);
void writewsrealvar(zwsstate* st, int32_t key, float value);
void writewsgroupvar(zwsstate* st, int32_t key, int count);

// The key of the next variable record, 0 at the end of the variables area.
void nextwsrecord(int32_t* key, zwsstate* st);
void readwstext(zwsstate* st, char* text, int* length);
void readwsreal(zwsstate* st, float* value);
void readwsgroupcount(zwsstate* st, int* count);

// Reads the variables area of the design the directory names (the main design
// when none) into the document; failures stay in the message code.
void readwsvars(zdoc_tag* doc, zwsstate* st, zwsdirectory* dir);
void sortvarindex(zvarrecord** index);

// The top-level variables of the design the directory names (the main
// design when none), in the order they are stored, without reading them
// into a document: visit gets the name (as written, "$" ending a text), the
// kind (0 real, 1 text) and the value, a text's first piece only; it
// returns false to stop the walk. Members of records are passed over.
// Failures stay in the message code.
void walkwstopvars(zwsstate* st, zwsdirectory* dir,
                   const std::function<bool(const char* name, int kind, const char* text, int length, float value)>& visit);

// Writes the document's variables into the variables area of the design
// being written (depth first through the index). subset names one variable
// to write with its members (null: all); tune writes only the rule type table
// "TYPES." without "TYPES.NITEMS"; for revisions 1 to 3 "BRIF." is left out
// when "BRIF.LLIM0" is not defined. Returns whether any record was written.
bool writewsvariables(zdoc_tag* doc, zwsstate* st, const char* subset, bool tune, int revision);
// The packed (signed) key of a one-part name such as "BRIF." or "LLIM0".
int32_t wspackname(const char* name);
