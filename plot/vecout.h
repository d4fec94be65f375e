// The shared state of the vector writers: error accounting that turns the
// problems of one output run into a six-letter message code, guarded line
// writing, copying outside files into the output, the creation-date line,
// and small text and plane-geometry helpers.
//
// The output of a run is collected in memory and written to its file as a
// whole when the run finishes (a fresh file moved over the target), so a
// failed run never leaves a half-written file behind.
#pragma once

#include <cstdint>
#include <string>

#include "core/geom/geomtypes.h"

struct zitem;

struct zvecoutstate {
  uint8_t mask;          // character mask of names
  char letter;           // first character of the message code
  int threshold;         // writing stops once an error at or below it is recorded
  int slots[5];          // the five lowest errors, ascending (91: none)
  int lowest;
  uint8_t stop;
  bool open;             // an output is being collected
  std::string name;      // the file it goes to
  std::string bytes;     // what was written so far
  // The output item list the writers build, and items waiting to join it.
  zitem* itemfirst = nullptr;
  zitem* itemlast = nullptr;
  zitem* pendingfirst = nullptr;
  zitem* pendinglast = nullptr;
  int itemcount = 0;
  int sectionnumber = 0;     // item number of the next output section
};

extern zvecoutstate gvecout;

void resetoutputstate(int mask, char letter, int threshold);
void recordoutputerror(int code);
// Six blanks without an error, else the letter and the five slots ("-" above 90).
void outputmessagecode(char code[6]);
bool outputwritable();
// The text and a line feed.
void writeoutputtext(const char* text);
// The text as one line of a file: carriage return and line feed.
void writeoutputline(const char* text);
void writeoutputbytes(const char* data, size_t length);
// Copies an outside file into the output: the name may be a logical name
// (a setting naming the real file). Error 66 when it cannot be read.
void copyfiletooutput(const char* name);
// "%%CreationDate: " and the local date and time in 24 characters.
void writecreationdate();
// "Www Mmm dd hh:mm:ss yyyy" of the given time.
std::string creationdatetext(long long seconds);
// Starts collecting output for the file (nothing is created yet).
void vecoutopenfile(const char* name);
// Writes what was collected to the file; error 66 or 67 when it cannot be
// created or written (no partial file is left). The output is closed.
void vecoutclosefile();
// Drops what was collected without writing.
void vecoutabandonfile();

// The first occurrence of the pattern replaced (every one with all), cut to
// 4094 characters.
void replacetext(const char* pattern, std::string* text, const char* replacement, bool all);
// Distance and unit vector from a to b ((0, 0) under 0.005).
void unitdirection(zcoord_tag a, zcoord_tag b, zcoord_tag* direction, float* length);
// The arc from a through b to c (a straight line for collinear points).
void arcfromthreepoints(zcoord_tag a, zcoord_tag b, zcoord_tag c, zgeomline* out);

// At most count bytes of the text (whole double-byte characters, count cut
// to 5094) without trailing blanks.
std::string trimmedcopy(const char* text, int count);
// The text masked by the state's character mask, cut at the first character
// that becomes 0 or at 10, blank-padded to ten characters in dest; the
// length without trailing blanks.
int paddedname10(char dest[10], const char* text);
// The first occurrence of the pattern starting on a whole character, or
// null.
const char* findtext(const char* text, const char* pattern);
// The output item list: pending items join it at its end; sections named
// "A<k>" and end markers are appended (error 65 when none can be made).
void appendoutputitems();
void newoutputsection(int k, int classcode, float stroke);
void newoutputendmarker();
// Frees the output item list and the pending items.
void freeoutputitems();
// Where the line p0-p1 meets the line p2-p3; for parallel lines the ends
// the two lines share or the middle of their overlap.
void lineintersection(zcoord_tag p0, zcoord_tag p1, zcoord_tag p2, zcoord_tag p3, zcoord_tag* out1,
                      zcoord_tag* out2);
