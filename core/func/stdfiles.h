// The catalogue record of the standard a design was made from ("CFN.STD.",
// and the one before it, "CFN.DSTD.") and the list of files a design
// depends on: included designs and tool geometry named by its command log,
// lookup tables named in its formulas (LIBRARY, TLIBRARY) and its standard
// files, followed through every dependent design found.
#pragma once

#include <cstdint>

struct zdoc_tag;

constexpr int kStdFileNameSize = 260;
// Words of a scanned command are compared up to this many characters.
constexpr int kStdScanWordSize = 131;

struct zstdcfnrec {
  char file[kStdFileNameSize];
  int32_t kind;       // STYPE
  char iform[kStdFileNameSize];
  char dir[kStdFileNameSize];
  char res[kStdFileNameSize];
  int32_t oldmenus;   // OLDMN, 0 when missing
};

struct zdepfile {
  char path[kStdFileNameSize];
  uint8_t found;      // the file exists
  int32_t kind;       // 2 a workspace file, 0 a text file
};

// which 0 "CFN.STD.", 1 "CFN.DSTD."; mode 1 reads into rec, any other mode
// writes rec. 1, or 0 when reading and a member other than OLDMN is missing.
int igetsetstdfileinfo_impl(zdoc_tag* doc, int mode, int which, zstdcfnrec* rec);
// rec becomes the current standard's record; the one before becomes the
// previous record.
int isetstdcfnrec_impl(zdoc_tag* doc, const zstdcfnrec* rec);
// The files the design depends on (at most max); their count. The message
// code is blank on return.
int igetdependentfiles_impl(zdoc_tag* doc, int max, zdepfile* list);

// Adds one name (found on the library search list when it is bare); an
// empty name, a path already listed (case ignored) or a full list adds
// nothing.
void adddependentfile(const char* name, bool isworkspace, int* count, int max, zdepfile* list);
// The first word after the verb when the command's verb is the one given;
// false otherwise. name: kStdFileNameSize bytes.
bool getcmdfilearg(const char* command, int verb, char* name);
// The word after "INCLUDE" of a LOOPHATCH command; false otherwise.
bool getincludefile(const char* command, char* name);
// Adds the first argument of every call of the function word in the text
// (quoted parts skipped) as a text file.
void scanlibraryfiles(const char* word, const char* text, int* count, int max, zdepfile* list);
void scanlogfiles(zdoc_tag* doc, int* count, int max, zdepfile* list);
void scanstdfiles(zdoc_tag* doc, int* count, int max, zdepfile* list);
