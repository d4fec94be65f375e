// The command log and the standard command list of a design in its
// workspace file (the log area and the second text list), the check and
// repair of every logged line read back, the ".$" text file of a standard
// command list, and the copies of a standard's list and special sections.
//
// Log records and list records come from files: their kinds, counts and
// lengths are checked, a damaged area fails the restore with a message code,
// and a rejected line is repaired or dropped, never run.
#pragma once

#include <string>

struct zdoc_tag;
struct zview_tag;
struct zwsstate;

// One line of a document's standard command list.
struct zstdline {
  zstdline* next;
  std::string text;
};

// Longest joined line of a ".$" file.
constexpr int kStdLineMax = 4095;
// Width of the pieces iWriteVQLogFile_impl writes a long line in.
constexpr int kStdFilePiece = 130;
constexpr int kLogMessageSize = 4096;

// readwslog results.
enum : int {
  kLogReadNone = 0,       // the file has no log
  kLogReadAll = 1,        // every line accepted
  kLogReadDropped = 2,    // the first rejected line was dropped
  kLogReadRepaired = 3,   // the first rejected line was repaired and kept
  kLogReadConverted = 7,  // every line accepted, and the log converted to the current form
};
// readwsstdlist results.
enum : int {
  kStdReadNone = 0,
  kStdReadFile = 1,       // from the workspace file
  kStdReadText = 2,       // from the ".$" text file
  kStdRejectedFile = 3,
  kStdRejectedText = 4,
};

// ---- the list at the document
void freestdlist(zdoc_tag* doc);
// Appends a line (a copy of the text).
void addstdline(zdoc_tag* doc, const char* text, int length);
int countstdlines(const zdoc_tag* doc);

// ---- writing (the design's areas of the file being written)
int writewslog(zdoc_tag* doc, zwsstate* state);
int writewsstdlist(zdoc_tag* doc, zwsstate* state);

// ---- reading. message receives kLogMessageSize bytes.
int readwslog(zdoc_tag* doc, zwsstate* state, char* message);
int readwsstdlist(zwsstate* state, zdoc_tag* doc, const char* filename, char* message);
// Repairs the line in the command buffer that the parser rejected with
// "UIKNAM" or "UIDSUR" by removing the value words after the rejected word;
// 1 when the shortened line parses.
int repaircmdline();
// Reads a ".$" file into the document's list (what readwsstdlist does when
// the workspace holds no list).
int readstdtextfile(zdoc_tag* doc, const char* path, char* message);

// ---- exported
void iCopyVQLogFile_impl(zdoc_tag* from, zdoc_tag* to);
// 0 written, 1 when a file cannot be created.
int iWriteVQLogFile_impl(zdoc_tag* doc, const char* fullpath, const char* stdpath);
void icopypastefromstd_impl(zdoc_tag* stddoc, zdoc_tag* dest);
